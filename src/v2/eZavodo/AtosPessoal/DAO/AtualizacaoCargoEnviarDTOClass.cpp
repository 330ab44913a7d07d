/*
 * Describes the envelopes that carry a law's position updates together with its documents, both
 * read as children of the row that holds LEI_CODIGO.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoEnviarDTOClass.h"

namespace {

// The unchecked cast relies on the query's Model being this row type, so this function cannot
// serve a query of another model.
void PositionUpdateTotals(TModelBase& ARow) {
    TotalizarTiposAtualizacao(static_cast<TAtualizacaoCargoEnviarDTO_Model&>(ARow));
}

}  // namespace

const TAtosPessoalQuery& TAtualizacaoCargoEnviarDTO_DAO::Query() {
    // The children are given as functions, not results; Lei picks the documents query meant for
    // laws.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_ATU_CAR_ENV",
        .Model = TAtualizacaoCargoEnviarDTO_Model::Meta,
        .Columns = {"LEI_CODIGO"},
        .OrderBy = "SEL.LEI_CODIGO",
        .Children = {{.Collection = "atualizacaoCargoDTO", .Query = TAtualizacaoCargoDTO_DAO::Query},
                     {.Collection = "documentos", .Query = TDocumentoAtosPessoalDTO_DAO::Lei}},
        .Control = {{.From = "LEI_CODIGO", .To = "PYX_LEI_ID"}},
        .Totals = PositionUpdateTotals,
        .ControlChildrenWithOwn = true};
    return query;
}
