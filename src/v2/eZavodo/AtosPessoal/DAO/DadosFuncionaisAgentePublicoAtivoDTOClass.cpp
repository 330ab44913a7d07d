/*
 * Describes the read of active agents' functional data as one static query without children, built
 * on first use.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/DadosFuncionaisAgentePublicoAtivoDTOClass.h"

const TAtosPessoalQuery& TDadosFuncionaisAgentePublicoAtivoDTO_DAO::Query() {
    // ControlRequired counts the two Control columns, so a row lacking either id gets no control
    // row; keep the number in step with that list.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_MOV_EX",
        .Model = TDadosFuncionaisAgentePublicoAtivoDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Movement(), TAtosPessoalArg::Id()},
        .Columns = {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"},
        .OrderBy = "SEL.TBL_CONTRATO_ID, SEL.DATAINICIOVIGENCIAVINCULO, SEL.CODIGOTIPOMOVIMENTACAO",
        .Control = {{.From = "TBL_CONTRATO_ID", .To = "TBL_CONTRATO_ID"},
                    {.From = "TBL_CONTRATO_CARGO_ID", .To = "TBL_CONTRATO_CARGO_ID"}},
        .ControlRequired = 2};
    return query;
}
