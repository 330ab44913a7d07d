/*
 * Describes how admissions by contract are read and which two ids their control rows carry.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoContratoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/IngressoContratoDTOClass.h"

// The values go by position, so they must follow the field order of TAtosPessoalQuery; the closing
// 2 is ControlRequired, which asks for both ids.
const TAtosPessoalQuery& TIngressoContratoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_ING_CON", TIngressoContratoDTO_Model::Meta, {TAtosPessoalArg::Id()},
        {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, "SEL.TBL_CONTRATO_ID", {},
        {{"TBL_CONTRATO_ID", "TBL_CONTRATO_ID"}, {"TBL_CONTRATO_CARGO_ID", "TBL_CONTRATO_CARGO_ID"}}, nullptr, nullptr, false, 0, false, 2};
    return query;
}
