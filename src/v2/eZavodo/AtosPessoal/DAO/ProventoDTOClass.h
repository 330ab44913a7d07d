// The earnings of a grant: SP_EZAVODO_DTO_PRV by the grant's retirement and pension ids, in the order of their ids.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ProventoDTOClass.h"

NB_ATOSPESSOAL_DAO(ProventoDTO, "SP_EZAVODO_DTO_PRV",
                   .Args = {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"),
                            TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                   .Columns = {TAtosPessoalColumn::SelectOnly("EZAVODO_PROVENTO_ID")},
                   .OrderBy = "SEL.EZAVODO_PROVENTO_ID")
