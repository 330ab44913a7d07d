// The servants of a window: SP_EZAVODO_DTO_SER by the request's id, in contract order; a control row per
// servant with both an employee and a contract id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ServidorDTOClass.h"

NB_ATOSPESSOAL_DAO(ServidorDTO, "SP_EZAVODO_DTO_SER", .Args = {TAtosPessoalArg::Id()},
                   .Columns = {"TBL_FUNCIONARIO_ID", "TBL_CONTRATO_ID"}, .OrderBy = "SEL.TBL_CONTRATO_ID",
                   .Control = {{.From = "TBL_FUNCIONARIO_ID"}, {.From = "TBL_CONTRATO_ID"}}, .ControlRequired = 2)
