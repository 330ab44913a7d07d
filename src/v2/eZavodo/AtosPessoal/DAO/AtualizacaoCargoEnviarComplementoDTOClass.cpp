/*
 * Describes the envelopes of complement updates. The flag "S" goes to the envelope's own procedure
 * as an argument and to the child's through Complemento, and the two must agree.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoEnviarComplementoDTOClass.h"

namespace {

// Fits the typed totals function to the TModelBase signature of Totals. The cast is unchecked and
// holds because the query below names this same row type as its Model.
void ComplementTotals(TModelBase& ARow) {
    TotalizarTiposAtualizacao(static_cast<TAtualizacaoCargoEnviarComplementoDTO_Model&>(ARow));
}

}  // namespace

const TAtosPessoalQuery& TAtualizacaoCargoEnviarComplementoDTO_DAO::Query() {
    // LEI_CODIGO must stay among the columns: the child query takes it from this row, and Control
    // writes it as PYX_LEI_ID.
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_ATU_CAR_ENV",
                                         .Model = TAtualizacaoCargoEnviarComplementoDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Text("S")},
                                         .Columns = {"LEI_CODIGO"},
                                         .OrderBy = "SEL.LEI_CODIGO",
                                         .Children = {{.Collection = "atualizacoes",
                                                       .Query = TAtualizacaoCargoDTO_DAO::Complemento}},
                                         .Control = {{.From = "LEI_CODIGO", .To = "PYX_LEI_ID"}},
                                         .Totals = ComplementTotals,
                                         .ControlChildrenWithOwn = true};
    return query;
}
