// The admissions by contract of a window: SP_EZAVODO_DTO_ING_CON by the request's id, in the order of their contracts; a
// control row per acknowledged admission that has both its contract and its contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/IngressoContratoDTOClass.h"

NB_ATOSPESSOAL_DAO(IngressoContratoDTO, "SP_EZAVODO_DTO_ING_CON", .Args = {TAtosPessoalArg::Id()},
                   .Columns = {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, .OrderBy = "SEL.TBL_CONTRATO_ID",
                   .Control = {{.From = "TBL_CONTRATO_ID"}, {.From = "TBL_CONTRATO_CARGO_ID"}}, .ControlRequired = 2)
