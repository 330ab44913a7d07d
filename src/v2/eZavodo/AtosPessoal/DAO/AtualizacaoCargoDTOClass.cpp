/*
 * Gives the envelopes of a legal text their position updates, as two queries made from one
 * description that differ only in the flag "N" or "S".
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoDTOClass.h"

namespace {

// A change here reaches both queries. Parent("LEI_CODIGO") takes its value from the enclosing row,
// so the result only works as a child of a row that carries that column.
TAtosPessoalQuery PositionUpdates(const char* AComplemento) {
    return {.Procedure = "SP_EZAVODO_DTO_ATU_CAR",
            .Model = TAtualizacaoCargoDTO_Model::Meta,
            .Args = {TAtosPessoalArg::Parent("LEI_CODIGO"), TAtosPessoalArg::Text(AComplemento)},
            .Columns = {"ALTERACAOFUNCAOPESSOAL_ID", "LEI_CODIGO"},
            .OrderBy = "SEL.LEI_CODIGO, SEL.CODIGOCARGO",
            .Control = {{.From = "codigoCargo", .To = "TBL_CARGOS_ID"},
                        {.From = "ALTERACAOFUNCAOPESSOAL_ID", .To = "ALTERACAOFUNCAOPESSOAL_ID"}}};
}

}  // namespace

const TAtosPessoalQuery& TAtualizacaoCargoDTO_DAO::Query() {
    static const TAtosPessoalQuery query = PositionUpdates("N");
    return query;
}

const TAtosPessoalQuery& TAtualizacaoCargoDTO_DAO::Complemento() {
    static const TAtosPessoalQuery query = PositionUpdates("S");
    return query;
}
