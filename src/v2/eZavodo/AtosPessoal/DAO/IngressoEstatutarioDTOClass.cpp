#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoEstatutarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/IngressoEstatutarioDTOClass.h"

const TAtosPessoalQuery& TIngressoEstatutarioDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_ING_EST", TIngressoEstatutarioDTO_Model::Meta, {TAtosPessoalArg::Id()},
        {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, "SEL.TBL_CONTRATO_ID", {},
        {{"TBL_CONTRATO_ID", "TBL_CONTRATO_ID"}, {"TBL_CONTRATO_CARGO_ID", "TBL_CONTRATO_CARGO_ID"}}, nullptr, nullptr, false, 0, false, 2};
    return query;
}
