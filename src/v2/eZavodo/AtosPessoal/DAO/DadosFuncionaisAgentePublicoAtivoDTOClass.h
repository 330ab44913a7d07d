// The active agents' functional data of a window and a movement type: SP_EZAVODO_DTO_MOV_EX by the run's
// movement type and the request's id, by contract, bond start and movement code; a control row per item with
// both a contract and a contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DadosFuncionaisAgentePublicoAtivoDTOClass.h"

NB_ATOSPESSOAL_DAO(DadosFuncionaisAgentePublicoAtivoDTO, "SP_EZAVODO_DTO_MOV_EX",
                   .Args = {TAtosPessoalArg::Movement(), TAtosPessoalArg::Id()},
                   .Columns = {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID", "NUMEROCPF", "NUMERODAMATRICULA",
                               "CODIGOCARGO", "CODIGOTIPOMOVIMENTACAO", "CODIGOTIPOVINCULO",
                               "DATAINICIOVIGENCIAVINCULO", "CODIGOTIPOQUADROPESSOAL", "DATAINICIOVIGENCIACARGO",
                               "JORNADATRABALHOSEMANAL", "DESCRICAOLOTACAO", "TIPOUNIDADEGESTORADESTINOORIGEM",
                               "CODIGOENTEDESTINOORIGEM", "CODIGOTIPOONUS"},
                   .OrderBy = "SEL.TBL_CONTRATO_ID, SEL.DATAINICIOVIGENCIAVINCULO, SEL.CODIGOTIPOMOVIMENTACAO",
                   .Control = {{.From = "TBL_CONTRATO_ID"}, {.From = "TBL_CONTRATO_CARGO_ID"}}, .ControlRequired = 2)
