/*
 * Describes the read of retired agents' bonds as one static query without children.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/DadosVinculoInativoDTOClass.h"

const TAtosPessoalQuery& TDadosVinculoInativoDTO_DAO::Query() {
    // The values are positional, so they must follow the member order of TAtosPessoalQuery,
    // placeholders included.
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_VIN_APO", TDadosVinculoInativoDTO_Model::Meta, {TAtosPessoalArg::Id()},
        {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, "SEL.TBL_CONTRATO_ID", {},
        {{"TBL_CONTRATO_ID", "TBL_CONTRATO_ID"}, {"TBL_CONTRATO_CARGO_ID", "TBL_CONTRATO_CARGO_ID"}}, nullptr, nullptr, false, 0, false, 2};
    return query;
}
