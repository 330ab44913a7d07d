#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ServidorDTOClass.h"

const TAtosPessoalQuery& TServidorDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_SER", TServidorDTO_Model::Meta, {TAtosPessoalArg::Id()}, {"TBL_FUNCIONARIO_ID", "TBL_CONTRATO_ID"},
        "SEL.TBL_CONTRATO_ID", {}, {{"TBL_FUNCIONARIO_ID", "TBL_FUNCIONARIO_ID"}, {"TBL_CONTRATO_ID", "TBL_CONTRATO_ID"}},
        nullptr, nullptr, false, 0, false, 2};
    return query;
}
