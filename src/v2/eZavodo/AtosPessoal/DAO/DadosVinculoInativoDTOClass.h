// The retired agents' bonds of a window: SP_EZAVODO_DTO_VIN_APO by the request's id, in contract order; a
// control row per item with both a contract and a contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DadosVinculoInativoDTOClass.h"

NB_ATOSPESSOAL_DAO(DadosVinculoInativoDTO, "SP_EZAVODO_DTO_VIN_APO", .Args = {TAtosPessoalArg::Id()},
                   .Columns = {"TBL_CONTRATO_ID", "NUMEROCPF", "NUMEROMATRICULA", "DATAINICIOVIGENCIAVINCULO",
                               "ESPECIFICACAOVINCULO", "NOMECARGOORIGEM", "TBL_CONTRATO_CARGO_ID", "CODIGOUGORIGEM"},
                   .OrderBy = "SEL.TBL_CONTRATO_ID",
                   .Control = {{.From = "TBL_CONTRATO_ID"}, {.From = "TBL_CONTRATO_CARGO_ID"}}, .ControlRequired = 2)
