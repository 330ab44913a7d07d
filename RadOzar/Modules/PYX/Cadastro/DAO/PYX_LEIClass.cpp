/*
 * Reads and updates law documents, composes the queries over four SICAP export procedures and
 * serves a search dialog. For an export, a builder turns the input fields into positional
 * arguments, SicapSQL frames them as a SELECT, and ReadSicap runs it through the reader class of
 * that procedure. SearchByWhere handles one stage per call, chosen by the action: look up a
 * document, describe the dialog's query, or take apart the row picked in it. It keeps no state
 * between stages; everything travels in the parameter record and the optional dictionary, and the
 * stages depend on one shared column order.
 */
#include "RadOzar/Modules/PYX/Cadastro/DAO/PYX_LEIClass.h"

#include "RadOzar/DatabaseClass.h"
#include "RadOzar/RadOzarStrings.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>
#include <vector>

using namespace platform::text;

namespace {

std::string Int(int32_t AValue) { return std::to_string(AValue); }
std::string Text(const std::string& AValue) {
    return TRadOzarStrings::FormatFieldStr(AValue, TTypeSTRField::tsfStringQuotedSQL);
}
std::string Date(TDateTime AValue) {
    // The formatter takes day-first text and gives a month-first literal, the order Firebird
    // expects with slashes: 5 March 2024 goes in as "05/03/2024" and comes out as '03/05/2024'.
    return TRadOzarStrings::FormatFieldStr(TBrFormat::FormatDateTime("dd/mm/yyyy", AValue), TTypeSTRField::tsfDateSQL);
}

std::string Join(const std::vector<std::string>& AItems) {
    std::string out;
    // The comma goes before each item but the first, so "1" and "2" give "1,2" and an empty list
    // gives an empty text.
    for (size_t i = 0; i < AItems.size(); ++i) out += (i ? "," : "") + AItems[i];
    return out;
}

// A whole decimal number, or the conversion error.
int32_t ToInteger(const std::string& AText) {
    const std::string text = Trim(AText);
    try {
        size_t used = 0;
        const long long value = std::stoll(text, &used);
        // The length test refuses trailing characters, as in "12abc". Parsing in 64 bits lets the
        // range test catch a number such as 3000000000 instead of cutting it down to 32 bits.
        if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
    } catch (const std::exception&) {
    }
    // Reached both when stoll throws (empty text, letters, a number beyond 64 bits) and when a
    // test above fails, so callers see one kind of error. The message quotes the text before
    // trimming.
    throw std::invalid_argument("'" + AText + "' is not a valid integer value");
}

std::string SicapSQL(const std::string& AProcedure, const std::string& AColumns, const std::vector<std::string>& AArgs,
                     bool AFormatXML, const std::string& ACondition) {
    // With AFormatXML the result reads "SELECT SEL.LINHA FROM P(1,2) SEL " plus the condition, and
    // AColumns is ignored; repeated lines are kept because each belongs to the file. AColumns must
    // end in a blank, since FROM follows it directly. ACondition is added in both forms, so
    // callers pass an empty one where no filter is wanted.
    return std::string("SELECT ") + (AFormatXML ? "" : "DISTINCT ") + (AFormatXML ? "SEL.LINHA " : AColumns) + "FROM " +
           AProcedure + "(" + Join(AArgs) + ") SEL " + ACondition;
}

const char* const kDocumentsCondition = " WHERE SEL.COD_ARQUIVO IS NOT NULL AND SEL.TIPO_ARQ IS NOT NULL ";

template <class TReader>
std::unique_ptr<TSICAP_XML_List> ReadSicap(const IConnectionPtr& AConnection, const std::string& ASQL) {
    // TReader only selects the DAO class; the reader ends with the call and the list passes to the
    // caller.
    TReader reader(AConnection);
    return reader.LoadListSQL(ASQL);
}

// Day 0 of a TDateTime is 30 December 1899, so an unset date becomes an empty text instead of that
// day.
std::string DateText(TDateTime AValue) { return AValue <= 0 ? std::string() : TBrFormat::DateToStr(AValue); }

}  // namespace

bool TPYX_LEIDAO::SavesColumn(const TFieldMeta& AField) const { return !SameText(AField.Column(), "ARQUIVO_LEI"); }

int32_t TPYX_LEIDAO::NextID() { return TRadOzarDatabase::NextID("PYX_LEI", "LEI_CODIGO", "", 1, false); }

std::unique_ptr<TPYX_LEIModel> TPYX_LEIDAO::LoadByKey(const TPYX_LEIModel& AParams) {
    // LEI_CODIGO is selected too, so the loaded model can be handed to UpdateHash, which finds its
    // row by that code.
    return LoadSQL(std::string("SELECT AL.ARQUIVO_LEI, AL.LEI_HASH_ARQUIVO, AL.ARQ_REPOSITORIO, AL.ARQ_NOMEARQPDF, "
                               "AL.LEI_DATAPUBLICACAO, AL.LEI_CODIGO ") +
                   "FROM PYX_LEI AL " + "WHERE AL.LEI_CODIGO      = " + Int(AParams.FLEI_CODIGO) + " ");
}

bool TPYX_LEIDAO::UpdateHash(const TPYX_LEIModel& AParams) {
    try {
        Database().SetSQL(std::string("UPDATE PYX_LEI AL ") + " SET AL.LEI_HASH_ARQUIVO = " +
                          Text(AParams.FLEI_HASH_ARQUIVO) + " " + "WHERE AL.LEI_CODIGO      = " +
                          Int(AParams.FLEI_CODIGO) + " ");
        Database().Execute(true, false);
        // True also when no row has the code.
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

std::string TPYX_LEIDAO::SICAP_PLANOCARGO_SQL(const TSICAP_XML& p, bool AFormatXML) {
    std::string codes;
    // The filter "3, 5,,7" gives ",3,5,7" and so "IN (0,3,5,7)"; blank items are skipped. The
    // leading 0 keeps the list valid SQL when the filter is empty, and then only rows with
    // ESTRUTURA 0 match. Each item goes through ToInteger, so only whole numbers enter the
    // statement and anything else raises an error before the query runs.
    for (const std::string& item : TRadOzarStrings::Split(p.FFILTRO, ","))
        if (!Trim(item).empty()) codes += "," + Int(ToInteger(item));
    // Unlike the other three exports, this one filters the line form as well, so the lines and the
    // documents cover the same ESTRUTURA values.
    const std::string condition = AFormatXML ? " WHERE ESTRUTURA IN (0" + codes + ") "
                                             : " WHERE  SEL.COD_ARQUIVO IS NOT NULL AND SEL.TIPO_ARQ IS NOT NULL AND "
                                               "ESTRUTURA IN (0" + codes + ")";
    return SicapSQL("SICAP_XML_PLANOCARGO", "SEL.TIPO_ARQ, SEL.COD_ARQUIVO, SEL.NOME_DOCUMENTO, SEL.ESTRUTURA ",
                    {Int(p.FIN_ENTIDADE_UG), Int(p.FIN_MES), Int(p.FIN_ANO), Int(p.FIN_CARGAINICIAL), Text(p.FIN_TIPO),
                     Int(p.FIN_UG_INDIVIDUAL)},
                    AFormatXML, condition);
}

std::string TPYX_LEIDAO::SICAP_ADMISSAO_SQL(const TSICAP_XML& p, bool AFormatXML) {
    // COALESCE takes the UA column and falls back to the ADA one when it is NULL, separately for
    // the name and for the hash. The order of the arguments is the procedure's parameter order;
    // most are plain integers, so a swap would raise no error here.
    return SicapSQL("SICAP_XML_ADMISSAO",
                    "SEL.TIPO_ARQ, SEL.COD_ARQUIVO, COALESCE(SEL.UANOMEARQUIVO, SEL.ADANOMEARQUIVO) NOME_DOCUMENTO, "
                    "COALESCE(SEL.UAARQUIVOHASH, SEL.ADAARQUIVOHASH) ARQUIVO_HASH ",
                    {Int(p.FIN_ENTIDADE_UG), Int(p.FIN_MES), Int(p.FIN_ANO), Int(p.FIN_CARGAINICIAL), Text(p.FIN_TIPO),
                     Int(p.FIN_CONC_ANO), Int(p.FIN_CONC_NUM), Date(p.FIN_DT_INI_ADM), Date(p.FIN_DT_FIM_ADM),
                     Int(p.FIN_TIPO_ADM), Int(p.FIN_UG_INDIVIDUAL), Int(p.FIN_TAG)},
                    AFormatXML, AFormatXML ? "" : kDocumentsCondition);
}

std::string TPYX_LEIDAO::SICAP_VACANCIA_SQL(const TSICAP_XML& p, bool AFormatXML) {
    // FIN_FILTRO is passed on whole as one quoted text. It is a different field from FFILTRO,
    // which the PLANOCARGO builder splits into codes.
    return SicapSQL("SICAP_XML_VACANCIA", "SEL.TIPO_ARQ, SEL.COD_ARQUIVO, SEL.NOME_DOCUMENTO, SEL.ARQUIVO_HASH ",
                    {Int(p.FIN_ENTIDADE_UG), Int(p.FIN_MES), Int(p.FIN_ANO), Int(p.FIN_CARGAINICIAL), Text(p.FIN_TIPO),
                     Int(p.FIN_UG_INDIVIDUAL), Text(p.FIN_FILTRO), Int(p.FIN_EXPORT_VACANCIA_BAIXA_PORTARIA),
                     Int(p.FIN_TAG)},
                    AFormatXML, AFormatXML ? "" : kDocumentsCondition);
}

std::string TPYX_LEIDAO::SICAP_FOLHAPAGAMENTO_SQL(const TSICAP_XML& p, bool AFormatXML) {
    // Here FIN_UG_INDIVIDUAL comes after FIN_FILTRO, while the VACANCIA builder places it before;
    // the argument lists cannot be copied from one to the other.
    return SicapSQL("SICAP_XML_FOLHAPAGAMENTO", "SEL.TIPO_ARQ, SEL.COD_ARQUIVO, SEL.NOME_DOCUMENTO, SEL.ARQUIVO_HASH ",
                    {Int(p.FIN_ENTIDADE_UG), Int(p.FIN_MES), Int(p.FIN_ANO), Int(p.FIN_CARGAINICIAL), Text(p.FIN_TIPO),
                     Text(p.FIN_MATRICULAS), Text(p.FIN_FILTRO), Int(p.FIN_UG_INDIVIDUAL), Int(p.FIN_TAG)},
                    AFormatXML, AFormatXML ? "" : kDocumentsCondition);
}

std::unique_ptr<TSICAP_XML_List> TPYX_LEIDAO::LoadSICAP_XML_PLANOCARGO_List(const TSICAP_XML& AParams, bool AFormatXML) {
    // The statement is built before the reader exists, so a bad code in FFILTRO surfaces as
    // std::invalid_argument without a query.
    return ReadSicap<TSICAP_XML_PLANOCARGO_DAO>(Connection(), SICAP_PLANOCARGO_SQL(AParams, AFormatXML));
}
std::unique_ptr<TSICAP_XML_List> TPYX_LEIDAO::LoadSICAP_XML_ADMISSAO_List(const TSICAP_XML& AParams, bool AFormatXML) {
    return ReadSicap<TSICAP_XML_ADMISSAO_DAO>(Connection(), SICAP_ADMISSAO_SQL(AParams, AFormatXML));
}
std::unique_ptr<TSICAP_XML_List> TPYX_LEIDAO::LoadSICAP_XML_VACANCIA_List(const TSICAP_XML& AParams, bool AFormatXML) {
    return ReadSicap<TSICAP_XML_VACANCIA_DAO>(Connection(), SICAP_VACANCIA_SQL(AParams, AFormatXML));
}
std::unique_ptr<TSICAP_XML_List> TPYX_LEIDAO::LoadSICAP_XML_FOLHAPAGAMENTO_List(const TSICAP_XML& AParams,
                                                                                bool AFormatXML) {
    return ReadSicap<TSICAP_XML_FOLHAPAGAMENTO_DAO>(Connection(), SICAP_FOLHAPAGAMENTO_SQL(AParams, AFormatXML));
}

TRecSearchSelectParams TPYX_LEIDAO::SearchByWhere(const TRecSearchSelectParams& AParams,
                                                  TRadOzarExDict* AResultDictionary) {
    // The order here is the order of FieldsResult below, and the parse stage assigns values to
    // these keys by position.
    static const char* const kKeys[] = {"LEI.LEI_CODIGO", "LEI.LEI_DESCRICAO", "LEI.LEI_NUM",
                                        "LEI.LEI_ANO",    "LEI.DATA_DOCUMENTO", "LEI.LEI_DATAPUBLICACAO"};
    // All changes go to this copy, which is the return value; AParams stays as given.
    TRecSearchSelectParams result = AParams;
    result.Input.ID = Trim(result.Input.ID);
    result.Input.Where = Trim(result.Input.Where);
    const TTypeSearchSelectAction action = result.Action;

    std::string sql;
    if (action == TTypeSearchSelectAction::tssaSearch || action == TTypeSearchSelectAction::tssaSelect) {
        sql = std::string(" SELECT ") + "     LEI.LEI_CODIGO " + "   , LEI.LEI_DESCRICAO " + "   , LEI.LEI_NUM " +
              "   , LEI.LEI_ANO " + "   , LEI.DATA_DOCUMENTO " + "   , LEI.LEI_DATAPUBLICACAO " + "  FROM PYX_LEI LEI ";
        if (AResultDictionary) {
            // Old entries are dropped and the six keys set to empty texts, so a caller finds every
            // key even when no document is found.
            AResultDictionary->Info().clear();
            for (const char* key : kKeys) AResultDictionary->Info()[key] = "";
        }
    }

    if (action == TTypeSearchSelectAction::tssaSearch) {
        // With neither a code nor a condition the SELECT would cover the whole table and pick an
        // arbitrary document, so nothing is run. The output fields return as they came in.
        if (result.Input.ID.empty() && result.Input.Where.empty()) return result;
        if (!result.Input.ID.empty())
            sql += TRadOzarDatabase::SQLWhereAnd("LEI.LEI_CODIGO = " + Int(ToInteger(result.Input.ID)),
                                                 TTipoAddSQL::tpAddWhere);
        // The condition opens the WHERE itself when there is no code, and otherwise joins the
        // code's condition with AND.
        sql += TRadOzarDatabase::SQLWhereAnd(result.Input.Where, result.Input.ID.empty() ? TTipoAddSQL::tpAddWhere
                                                                                         : TTipoAddSQL::tpAddAnd);
        std::unique_ptr<TPYX_LEIModel> found = LoadSQL(sql);
        // When nothing matches, SearchSelectResult keeps the value it came with and the dictionary
        // its empty texts.
        if (found) {
            result.Output.SearchSelectResult = Int(found->FLEI_CODIGO);
            if (AResultDictionary) {
                auto& d = AResultDictionary->Info();
                d["LEI.LEI_CODIGO"] = Int(found->FLEI_CODIGO);
                d["LEI.LEI_DESCRICAO"] = found->FLEI_DESCRICAO;
                d["LEI.LEI_NUM"] = found->FLEI_NUM;
                d["LEI.LEI_ANO"] = Int(found->FLEI_ANO);
                d["LEI.DATA_DOCUMENTO"] = DateText(found->FDATA_DOCUMENTO);
                d["LEI.LEI_DATAPUBLICACAO"] = DateText(found->FLEI_DATAPUBLICACAO);
            }
        }
        return result;
    }

    if (action == TTypeSearchSelectAction::tssaSelect) {
        // This stage runs no query: it only describes one for the dialog, in brackets and with the
        // caller's condition inside.
        sql = "(" + sql + TRadOzarDatabase::SQLWhereAnd(result.Input.Where, TTipoAddSQL::tpAddWhere) + " )";
        TRecSearchSelectParamsInput& in = result.Input;
        in.Title = "Pesquisa documentos digitais";
        // Clears what an earlier use of the same record may have left, so that the query set below
        // is not mixed with old tables, filters or orders.
        in.Table.clear();
        in.Filter.clear();
        in.PreFilter.clear();
        in.Order.clear();
        in.FieldsName.clear();
        in.SQLOld.clear();
        in.FieldsWithAlias.clear();
        in.FirstResult.clear();
        in.Fields = TVariant(std::string());
        in.FirstEnter = true;
        in.FirstSearch = true;
        in.UseClauseDistinct = false;
        in.SQL = sql;
        // The names before the first "!" must be columns of the SELECT above; the text after it is
        // the caption.
        in.Params = std::string(";LEI_DESCRICAO") + ";LEI_CODIGO!Código!S!7" + ";LEI_DESCRICAO!Descrição!S!30" +
                    ";LEI_NUM!Número!S!7" + ";LEI_ANO!Ano!S!7" + ";DATA_DOCUMENTO!Data documento!S!10" +
                    ";LEI_DATAPUBLICACAO!Data publicação!S!10";
        in.FieldsResult = "LEI_CODIGO;LEI_DESCRICAO;LEI_NUM;LEI_ANO;DATA_DOCUMENTO;LEI_DATAPUBLICACAO";
        in.FormWidth = 650;
        return result;
    }

    if (action == TTypeSearchSelectAction::tssaParse && result.Output.Result.ValueInteger == 1) {
        // The values sit at the odd positions: "a!7!b!Text" splits into a, 7, b and Text, and
        // position 1 gives the code 7.
        const std::vector<std::string> parts = TRadOzarStrings::Split(result.Output.Result.ValueString, "!");
        result.Output.SearchSelectResult = parts.at(1);
        if (AResultDictionary) {
            auto& d = AResultDictionary->Info();
            // Key i takes part 1 + 2i, that is 1, 3, 5, 7, 9 and 11. With a dictionary the text
            // must therefore have at least 12 parts, without one at least 2; at() throws
            // std::out_of_range otherwise.
            for (int i = 0; i < 6; ++i) d[kKeys[i]] = parts.at(static_cast<size_t>(1 + 2 * i));
        }
    }
    // Other actions, and a parse whose ValueInteger is not 1, return the record with only ID and
    // Where trimmed.
    return result;
}
