/*
 * Describes how statutory admissions are read by the request's id, in contract order, and how they
 * are recorded.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoEstatutarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/IngressoEstatutarioDTOClass.h"

// Both ids keep their names in the control row, and ControlRequired asks for the two together, so
// an admission with only one of them gets no row.
const TAtosPessoalQuery& TIngressoEstatutarioDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_ING_EST",
        .Model = TIngressoEstatutarioDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Id()},
        .Columns = {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"},
        .OrderBy = "SEL.TBL_CONTRATO_ID",
        .Control = {{.From = "TBL_CONTRATO_ID", .To = "TBL_CONTRATO_ID"},
                    {.From = "TBL_CONTRATO_CARGO_ID", .To = "TBL_CONTRATO_CARGO_ID"}},
        .ControlRequired = 2};
    return query;
}
