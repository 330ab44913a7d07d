/*
 * Describes the read of pensioners' bonds as one static query without children, built on first
 * use.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/DadosVinculoPensionistaDTOClass.h"

const TAtosPessoalQuery& TDadosVinculoPensionistaDTO_DAO::Query() {
    // ControlRequired matches the length of Control: with 2, a contract id alone is not enough for
    // a control row.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_VIN_PEN",
        .Model = TDadosVinculoPensionistaDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Id()},
        .Columns = {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"},
        .OrderBy = "SEL.TBL_CONTRATO_ID",
        .Control = {{.From = "TBL_CONTRATO_ID", .To = "TBL_CONTRATO_ID"},
                    {.From = "TBL_CONTRATO_CARGO_ID", .To = "TBL_CONTRATO_CARGO_ID"}},
        .ControlRequired = 2};
    return query;
}
