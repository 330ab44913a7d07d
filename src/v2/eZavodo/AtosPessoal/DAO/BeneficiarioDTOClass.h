// The beneficiaries of a pension: SP_EZAVODO_DTO_BEN by the pension id, in the order of their ids.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/BeneficiarioDTOClass.h"

NB_ATOSPESSOAL_DAO(BeneficiarioDTO, "SP_EZAVODO_DTO_BEN", .Args = {TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                   .Columns = {TAtosPessoalColumn::SelectOnly("EZAVODO_BENEFICIARIO_ID")},
                   .OrderBy = "SEL.EZAVODO_BENEFICIARIO_ID")
