// The pensioners' bonds of a window: SP_EZAVODO_DTO_VIN_PEN by the request's id, in contract order; a control
// row per item with both a contract and a contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DadosVinculoPensionistaDTOClass.h"

NB_ATOSPESSOAL_DAO(DadosVinculoPensionistaDTO, "SP_EZAVODO_DTO_VIN_PEN", .Args = {TAtosPessoalArg::Id()},
                   .Columns = {"TBL_CONTRATO_ID", "NUMEROCPF", "NUMEROMATRICULA", "DATAINICIOVIGENCIAVINCULO",
                               "ESPECIFICACAOVINCULO", "CPFINSTITUIDORPENSAO", "NOMEINSTITUIDORPENSAO",
                               "TBL_CONTRATO_CARGO_ID"},
                   .OrderBy = "SEL.TBL_CONTRATO_ID",
                   .Control = {{.From = "TBL_CONTRATO_ID"}, {.From = "TBL_CONTRATO_CARGO_ID"}}, .ControlRequired = 2)
