#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/DadosFuncionaisAgentePublicoAtivoDTOClass.h"

const TAtosPessoalQuery& TDadosFuncionaisAgentePublicoAtivoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_MOV_EX", TDadosFuncionaisAgentePublicoAtivoDTO_Model::Meta,
        {TAtosPessoalArg::Movement(), TAtosPessoalArg::Id()}, {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"},
        "SEL.TBL_CONTRATO_ID, SEL.DATAINICIOVIGENCIAVINCULO, SEL.CODIGOTIPOMOVIMENTACAO", {},
        {{"TBL_CONTRATO_ID", "TBL_CONTRATO_ID"}, {"TBL_CONTRATO_CARGO_ID", "TBL_CONTRATO_CARGO_ID"}}, nullptr, nullptr, false, 0, false, 2};
    return query;
}
