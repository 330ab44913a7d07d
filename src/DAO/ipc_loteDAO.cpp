/*
 * Lists, saves and deletes payroll batches, their budget items and their deductions for the
 * accounting side. Reads take year, period and entity from the request's context, add the filter
 * of its query string and, outside the detail path, a page. The batch list first asks the
 * accounting server which batches it already has and leaves those out. Saves are UPDATE OR INSERT
 * statements, so the database decides between new and existing by the MATCHING key. TStatement
 * gathers SQL text and values together, and the order in which values are added gives their
 * parameter names.
 */
#include "src/DAO/ipc_loteDAO.h"
#include "Zedirivez/Constants/NoValue.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/DAO/RefusedColumn.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibCallHorse.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

using namespace platform::text;

namespace {

constexpr int32_t kAccountingTimeOutMs = 60000;

// ---- values of the statements ----
TValue IntNullAtOrBelow0(int32_t AValue) { return AValue <= 0 ? TValue::Null() : TValue::Int(AValue); }
// For fields where 0 means something: 0 stays 0 here, while IntNullAtOrBelow0 would store NULL.
// Only the kNoValue marker becomes NULL.
TValue IntAsIs(int32_t AValue) { return AValue == kNoValue ? TValue::Null() : TValue::Int(AValue); }
TValue Decimal(double AValue) { return TValue::Float(AValue); }
// Stores the trimmed text, so " 12 " is saved as "12"; blanks and the no-value marker become NULL.
TValue TextValue(const std::string& AValue) {
    const std::string t = Trim(AValue);
    return t.empty() || t == kNoValueText ? TValue::Null() : TValue::Text(t);
}
// A whole number is epoch time, else "dd/mm/yyyy" or ISO 8601; anything else is NULL.
TValue DateValue(const std::string& AValue) {
    const std::string t = Trim(AValue);
    if (t.empty()) return TValue::Null();
    int64_t unix = 0;
    TDateTime value = 0;
    bool zone = false;
    // Tried first, so a date written with digits alone, such as "20240315", is taken as epoch time
    // and never reaches the date formats.
    if (TBrFormat::TryStrToInt64(t, unix)) return TValue::Date(TBrFormat::UnixToDateTime(unix));
    if (TBrFormat::TryStrToDateTime(t, value) || TBrFormat::TryISO8601ToDate(t, value, zone)) return TValue::Date(value);
    return TValue::Null();
}

// Runs a statement whose values are the parameters ":p0", ":p1", ... in order.
struct TStatement {
    std::string sql;
    // values[i] belongs to the marker ":p" + i, so entries may only be appended, never removed or
    // reordered.
    std::vector<TValue> values;
    // Stores the value and returns the marker to write into the text: the first call gives ":p0",
    // the second ":p1". Use one call per expression, because C++ does not fix the order in which
    // operands of + are evaluated, and RunSave relies on values standing in column order.
    std::string Param(TValue AValue) {
        values.push_back(std::move(AValue));
        return ":p" + std::to_string(values.size() - 1);
    }
    // Binds the values under the names Param gave out, then opens. It changes nothing in the
    // statement, so a copy with another text can reuse the values, as the page counts do.
    IDataSetPtr Open(IConnection& AConnection) const {
        IDataSetPtr ds = AConnection.GetDataSet(sql, false);
        for (size_t i = 0; i < values.size(); ++i) ds->addParameter("p" + std::to_string(i), values[i]);
        ds->open();
        return ds;
    }
};

// Runs a save whose text names its columns ("INTO TABLE (A, B, ...) VALUES" with one parameter per column):
// a refusal of the database is raised with the database's message led by the field (the column in lower
// case, as the models' JSON names write it) when the values tell which one does not fit.
void RunSave(IConnection& AConnection, const TStatement& st) {
    try {
        AConnection.ExecuteSql(st.sql, st.values);
    } catch (const std::exception& e) {
        // Finds the table name and the column list in the text: in "INTO IPC_ITEM_DOTACAO (CDLOTE,
        // ...) VALUES", the first bracket after INTO opens the list. If the text has another
        // shape, the database's exception goes on unchanged.
        const size_t into = st.sql.find("INTO "), open = st.sql.find('(', into), close = st.sql.find(')', open);
        if (into == std::string::npos || open == std::string::npos || close == std::string::npos) throw;
        std::vector<TWrittenValue> written;
        std::stringstream columns(st.sql.substr(open + 1, close - open - 1));
        size_t n = 0;
        // The n-th column is paired with the n-th value. A literal among the VALUES would shift
        // the later pairs, so statements run here need a parameter for each column.
        for (std::string column; std::getline(columns, column, ','); ++n) {
            if (n >= st.values.size()) break;
            TWrittenValue v;
            v.Column = Trim(column);
            // Only integers and texts carry their value along. Entries of other kinds are added
            // with just the column name, so the list keeps one entry per column.
            if (st.values[n].Kind() == TValue::TKind::Int) {
                v.Kind = TWrittenValue::TKind::Integer;
                v.Integer = st.values[n].RawInt();
            } else if (st.values[n].Kind() == TValue::TKind::Text) {
                v.Kind = TWrittenValue::TKind::Text;
                v.Text = st.values[n].RawText();
            }
            written.push_back(std::move(v));
        }
        // "into + 5" skips "INTO ", which leaves the table name up to the bracket.
        const std::string column = RefusedColumn(AConnection, Trim(st.sql.substr(into + 5, open - into - 5)), e.what(), written);
        // The plain throw passes on the original exception, with its type, when no column could be
        // blamed.
        if (column.empty()) throw;
        // A refused COD_REDUZIDO, for example, is reported as "cod_reduzido: " followed by the
        // database's message.
        platform::RethrowWithMessage(Lower(column) + ": " + e.what());
    }
}

// Points into the request's own dictionary, so it must not be kept longer than the request.
const std::map<std::string, std::string>* QueryOf(THorseRequest& Req) { return &Req.Query().Dictionary(); }
// A path with "/detalhe" gets its rows unpaged and without a total count.
bool IsDetail(THorseRequest& Req) { return Req.PathInfo().find("/detalhe") != std::string::npos; }

template <class T>
std::unique_ptr<TIpcArrayList<T>> ListOf(TMemDataSet& ADataSet, const char* AArrayName) {
    auto list = std::make_unique<TIpcArrayList<T>>(AArrayName);
    list->Array() = TDAOFunctions::FillArray<T>(ADataSet);
    return list;
}

// The rows of an answer's "data": an array, the first member's array of an object, or the object itself.
nlohmann::json DataRows(const std::string& AContent) {
    // Text that is not JSON throws here; AccountingBatches passes the message on.
    nlohmann::json answer = nlohmann::json::parse(AContent);
    if (!answer.is_object() || !answer.contains("data")) return nlohmann::json::array();
    nlohmann::json data = answer["data"];
    if (data.is_array()) return data;
    if (data.is_object()) {
        // Only the first member is looked at, and the library's default object type keeps its keys
        // sorted, so first means first by name. {"lotes":[...]} gives the inner array, while
        // {"cdlote":7} becomes an array holding that one object.
        if (!data.empty() && data.begin()->is_array()) return *data.begin();
        return nlohmann::json::array({data});
    }
    return nlohmann::json::array();
}

int32_t BatchNumber(const nlohmann::json& ARow) {
    // find() is asked only of objects; for other JSON values the iterator is just the end, and the
    // function goes on to the exception.
    const auto it = ARow.is_object() ? ARow.find("cdlote") : ARow.end();
    if (ARow.is_object() && it != ARow.end()) {
        // Both 7 and "7" are accepted as a batch number.
        if (it->is_number_integer()) return it->get<int32_t>();
        int64_t value = 0;
        if (it->is_string() && TBrFormat::TryStrToInt64(Trim(it->get<std::string>()), value))
            return static_cast<int32_t>(value);
    }
    // A row without a number raises instead of being skipped, because a skipped batch would show
    // up in getIpcLote as if accounting did not have it.
    throw std::runtime_error("Resposta do servidor da contabilidade sem o número do lote: " + ARow.dump());
}

}  // namespace

// ---- batches ----

std::vector<int32_t> TIpcLoteDAO::AccountingBatches(THorseRequest& Req) {
    // Asks the accounting server for the batches of the request's year, period and entity, which
    // travel as headers. Errors from the connection, the status check and the parsing all leave
    // through the same catch.
    try {
        const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
        TRecSendRequest request = TLibCallHorse::makeParams(TTipoRequisicao::trGet,
                                                            "/api/v1/nimbrel/tarvesk/ipc/lote/folha/?[r0]=cdlote", "",
                                                            *Fconnection, 0, TLibCallHorse::kSistemaContabilidade, Req);
        request.TerminarComBarra = false;
        request.TimeOut = kAccountingTimeOutMs;
        request.GetHeader().Add("exercicio", std::to_string(ctx.Fexercicio));
        request.GetHeader().Add("competencia", std::to_string(ctx.Fcompetencia));
        request.GetHeader().Add("entidade", std::to_string(ctx.Fentidade));
        const TRecResponse answer = TLibFunctions::sendRequest(request, TServerSettings::ShowLogs);
        // Any other status is a failure: the error is the body the server sent or, without one, a
        // text such as "HTTP 503".
        if (answer.StatusCode != 200 && answer.StatusCode != 201)
            throw std::runtime_error(answer.Content.empty() ? "HTTP " + std::to_string(answer.StatusCode) : answer.Content);
        std::vector<int32_t> numbers;
        // Must come before the parsing, since an empty text is not valid JSON. An empty body
        // simply means no batches.
        if (Trim(answer.Content).empty()) return numbers;
        for (const auto& row : DataRows(answer.Content)) numbers.push_back(BatchNumber(row));
        return numbers;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

std::unique_ptr<TIpcLoteArrayList> TIpcLoteDAO::getIpcLote(THorseRequest& Req) {
    const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
    std::string exclusion;
    // Numbers 12 and 15 give "*12;*15;", which MakeFilter turns into a condition on IL.CDLOTE.
    // When the accounting request fails, the exception ends the listing, so no list appears
    // without the exclusion.
    for (int32_t number : AccountingBatches(Req)) exclusion += "*" + std::to_string(number) + ";";
    std::string exclusionCondition;
    // Without numbers the condition stays empty, as a lone " and " would break the SQL.
    if (!Trim(exclusion).empty())
        exclusionCondition = " and " + TLibFunctionsDatabase::MakeFilter("IL.CDLOTE", exclusion, false, false, false);

    TStatement st;
    std::string select =
        "( SELECT IL.CDLOTE, IL.IDSISTEMA, IL.ANO, IL.TPLOTE, IL.DTINICIO, IL.DTFIM, IL.VLTOTAL, IL.QTDTOTAL, "
        "IL.SITUACAO, IL.USUARIO, IL.DATAMOD, IL.ID_CONFIG, IL.ANO_CONTABIL, IL.MES_CONTABIL, IL.VERSAO_CALCULO, "
        "ID.ENT_CODIGO"
        " , (ID.CDLOTE || ID.IDSISTEMA || ID.ANO || ID.TPLOTE || ID.ENT_CODIGO) CHAVE"
        " ,  CASE IL.TPLOTE WHEN 1 THEN 'L' WHEN 2 THEN 'C' WHEN 3 THEN 'B' ELSE 'X' END TIPOLOTE"
        " FROM IPC_LOTE IL"
        " JOIN IPC_ITEM_DOTACAO ID ON (ID.ANO = IL.ANO AND ID.TPLOTE = IL.TPLOTE AND ID.IDSISTEMA = IL.IDSISTEMA AND "
        "ID.CDLOTE = IL.CDLOTE AND ID.MES_CONTABIL = IL.MES_CONTABIL AND ID.ENT_CODIGO =";
    // The entity is part of the inner join, so a batch is listed only if it has an item of this
    // entity; the period is tested on the item as well.
    select += " " + st.Param(TValue::Int(ctx.Fentidade)) + ")";
    // A NULL SITUACAO counts as 0, so batches saved without one are listed too.
    select += " WHERE COALESCE(IL.SITUACAO,0)=0 AND IL.ANO= " + st.Param(TValue::Int(ctx.Fexercicio));
    select += " AND ID.COMPETENCIA= " + st.Param(TValue::Int(ctx.Fcompetencia));
    select += exclusionCondition;
    select += " ORDER BY IL.CDLOTE, IL.ANO, IL.TPLOTE)";

    // The query is wrapped as TMP so that the filter can use computed columns such as CHAVE and
    // TIPOLOTE, which a WHERE at the inner level could not name.
    st.sql = "SELECT " + TLibFunctionsDatabase::getpaginateHeader(Req, false, false) + " TMP.* FROM " + select + " AS TMP";
    const std::string filter = TLibFunctionsDatabase::getFilter(TIpcLote::Meta(), QueryOf(Req), true);
    if (!filter.empty()) st.sql += " WHERE " + filter;
    IDataSetPtr ds = st.Open(*Fconnection);
    // Nothing found is a null pointer, not an empty list.
    if (ds->DataSet().IsEmpty()) return nullptr;
    return ListOf<TIpcLote>(ds->DataSet(), "ipcLoteArray");
}

// Year, user and entity come from the request's context and not from the object, whose own values
// for them are ignored. The action argument is unused, since the statement itself chooses between
// update and insert.
TIpcLote& TIpcLoteDAO::AppendEditRecord(TIpcLote& AIpcLote, TTipoAcaoGravar, THorseRequest& Req) {
    const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
    TStatement st;
    st.sql = "UPDATE OR INSERT INTO IPC_LOTE (CDLOTE, IDSISTEMA, ANO, TPLOTE, DTINICIO, DTFIM, VLTOTAL, QTDTOTAL, "
             "SITUACAO, USUARIO, DATAMOD, ENT_CODIGO) VALUES (";
    st.sql += st.Param(IntNullAtOrBelow0(AIpcLote.Fcdlote)) + ", ";
    st.sql += st.Param(IntNullAtOrBelow0(AIpcLote.Fidsistema)) + ", ";
    st.sql += st.Param(IntAsIs(ctx.Fexercicio)) + ", ";
    st.sql += st.Param(IntNullAtOrBelow0(AIpcLote.Ftplote)) + ", ";
    st.sql += st.Param(DateValue(AIpcLote.Fdtinicio)) + ", ";
    st.sql += st.Param(DateValue(AIpcLote.Fdtfim)) + ", ";
    st.sql += st.Param(Decimal(AIpcLote.Fvltotal)) + ", ";
    st.sql += st.Param(IntNullAtOrBelow0(AIpcLote.Fqtdtotal)) + ", ";
    st.sql += st.Param(IntAsIs(AIpcLote.Fsituacao)) + ", ";
    st.sql += st.Param(IntAsIs(ctx.Fidusuario)) + ", ";
    // A literal in the middle: eleven parameters serve twelve columns, so this text does not fit
    // the column-by-column pairing of RunSave.
    st.sql += "CURRENT_DATE, ";
    st.sql += st.Param(IntAsIs(ctx.Fentidade)) + ")";
    // RETURNING makes the save give back a row, which is why it is opened like a query.
    st.sql += " MATCHING (CDLOTE, IDSISTEMA, ANO, TPLOTE) RETURNING CDLOTE";
    IDataSetPtr ds = st.Open(*Fconnection);
    TMemDataSet& row = ds->DataSet();
    if (!row.IsEmpty()) {
        row.First();
        // A batch number of 0 or below was sent as NULL, so the number the row really has is
        // copied back into the caller's object.
        AIpcLote.Fcdlote = row.FieldByName("CDLOTE").AsInteger();
    }
    return AIpcLote;
}

// Deletes items, then the batch, then deductions. The order matters: the items are found through
// the batch row, which must still exist, and the deductions test whether any such row is left, so
// the batch must be gone by then.
bool TIpcLoteDAO::DeleteRecordById(int32_t Aid, THorseRequest& Req) {
    try {
        const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
        // The three statements share this list. They first mention :id, :ano and :entidade in this
        // order, which has to stay so because the values carry no names.
        const std::vector<TValue> key = {TValue::Int(Aid), TValue::Int(ctx.Fexercicio), TValue::Int(ctx.Fentidade)};
        // The rows that go are the request's entity's; their items go by the batch's whole key, whatever the
        // entity an item was saved with (a batch carries items of other entities, and of none). A batch saved
        // with type 0 holds NULL there while its items hold 0.
        Fconnection->ExecuteSql(
            "DELETE FROM IPC_ITEM_DOTACAO ID WHERE ID.CDLOTE=:id AND ID.ANO=:ano AND EXISTS "
            "(SELECT 1 FROM IPC_LOTE IL WHERE IL.CDLOTE=:id AND IL.ANO=:ano AND IL.ENT_CODIGO=:entidade AND "
            "IL.IDSISTEMA IS NOT DISTINCT FROM ID.IDSISTEMA AND (IL.TPLOTE IS NOT DISTINCT FROM ID.TPLOTE OR "
            "(IL.TPLOTE IS NULL AND ID.TPLOTE = 0)))",
            key);
        // When no batch row matches, the items' EXISTS found none either, so false means that
        // nothing was deleted.
        if (Fconnection->ExecuteSql("DELETE FROM IPC_LOTE WHERE CDLOTE=:id AND ANO=:ano AND ENT_CODIGO=:entidade", key) == 0)
            return false;
        // A deduction names only the batch's number and year: all of them go once no row of that number and
        // year is left; while another entity's row of them stays, only the request's entity's.
        Fconnection->ExecuteSql(
            "DELETE FROM IPC_ITEM_DOTACAO_DESCONTO IDD WHERE IDD.CDLOTE=:id AND IDD.ANO=:ano AND (IDD.ENT_CODIGO=:entidade "
            "OR NOT EXISTS (SELECT 1 FROM IPC_LOTE IL WHERE IL.CDLOTE=:id AND IL.ANO=:ano))",
            key);
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// ---- items ----

std::unique_ptr<TIpcItemDotacaoArrayList> TIpcItemDotacaoDAO::getIpcItemDotacao(THorseRequest& Req) {
    // Reads the items of the request's year, period and entity. The inner query is kept as a text
    // of its own because the count below uses it a second time.
    const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
    TStatement st;
    std::string inner =
        "(SELECT ID.CDLOTE, ID.IDSISTEMA, ID.ANO, ID.TPLOTE, ID.CDITEM, ID.COMPETENCIA, ID.TIPO_FOLHA, ID.NUM_FOLHA, "
        "ID.NUM_SEQ, ID.ENT_CODIGO, ID.COD_CONTA_CORRENTE, ID.COD_REDUZIDO, ID.DOTACAO, ID.SUB_ELEMENTO, "
        "ID.FONTE_RECURSO, ID.DESDOBRAMENTO_FONTE, ID.CREDOR, ID.HISTORICO, ID.VALOR, ID.FOL_DESCRICAO, "
        "ID.FOL_QTD_FUNC, ID.FOL_VALOR_BRUTO, ID.FOL_VALOR_DESCONTOS, ID.FOL_VALOR_LIQUIDO, ID.DTLANCAMENTO, "
        "ID.PROV_CODIGO, ID.COD_GENERO_DESP, ID.CHAVE, ID.ANO_CONTABIL, ID.MES_CONTABIL FROM IPC_ITEM_DOTACAO ID";
    inner += " WHERE ID.ANO= " + st.Param(TValue::Int(ctx.Fexercicio));
    inner += " AND ID.COMPETENCIA= " + st.Param(TValue::Int(ctx.Fcompetencia));
    inner += " AND ID.ENT_CODIGO= " + st.Param(TValue::Int(ctx.Fentidade)) + " )";
    const bool paged = !IsDetail(Req);
    const std::string filter = TLibFunctionsDatabase::getFilter(TIpcItemDotacao::Meta(), QueryOf(Req), true);
    st.sql = "SELECT " + (paged ? TLibFunctionsDatabase::getpaginateHeader(Req, false, false) : std::string()) +
             " TMP.* FROM " + inner + " AS TMP";
    if (!filter.empty()) st.sql += " WHERE " + filter;
    IDataSetPtr ds = st.Open(*Fconnection);
    // Returns before the count, so no total is reported for an empty result.
    if (ds->DataSet().IsEmpty()) return nullptr;
    auto list = ListOf<TIpcItemDotacao>(ds->DataSet(), "ipcItemDotacaoArray");
    if (paged) {
        // The count runs over the same rows, its values bound the same way.
        TStatement count = st;
        // The copy keeps the values, so :p0 to :p2 inside the reused inner text still find theirs.
        count.sql = "SELECT COUNT(TMP.CDLOTE) QTD FROM " + inner + " AS TMP";
        // The same condition without its order, which a count cannot take.
        const std::string where = TLibFunctionsDatabase::getFilter(TIpcItemDotacao::Meta(), QueryOf(Req), false);
        if (!where.empty()) count.sql += " WHERE " + where;
        IDataSetPtr counted = count.Open(*Fconnection);
        counted->DataSet().First();
        // Hands the total of all matching rows, not just the page, to the paging of this request.
        TLibFunctionsDatabase::getpaginateCount(Req, counted->DataSet().FieldByName("QTD").AsInteger());
    }
    return list;
}

// Sums the items per COD_REDUZIDO and lists the batches they come from. Items of 100.00 in batch 3
// and 50.00 in batch 4 under one code give a single row with valor_pyx 150.00 and both numbers in
// LOTES.
TMemDataSet TIpcItemDotacaoDAO::getValorDotacaoEmpenhar(THorseRequest& Req) {
    const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
    // Asked for without an order, because the condition is placed in front of the GROUP BY.
    std::string filter = TLibFunctionsDatabase::getFilter(TIpcItemDotacao::Meta(), QueryOf(Req), false);
    if (!Trim(filter).empty()) filter = " and " + filter;
    TStatement st;
    st.sql = "SELECT * FROM (SELECT ID.COD_REDUZIDO , LIST(DISTINCT ID.CDLOTE) LOTES , COALESCE(SUM(ID.VALOR), 0) AS "
             "valor_pyx FROM IPC_ITEM_DOTACAO ID WHERE ID.ANO= " + st.Param(TValue::Int(ctx.Fexercicio));
    st.sql += " AND ID.COMPETENCIA= " + st.Param(TValue::Int(ctx.Fcompetencia));
    st.sql += " AND ID.ENT_CODIGO= " + st.Param(TValue::Int(ctx.Fentidade));
    st.sql += filter + " GROUP BY 1 )";
    IDataSetPtr ds = st.Open(*Fconnection);
    return ds->DataSet();
}

TIpcItemDotacao& TIpcItemDotacaoDAO::AppendEditRecord(TIpcItemDotacao& i, TTipoAcaoGravar, THorseRequest&) {
    std::string sub = Trim(i.Fsub_elemento);
    // Pads to two digits: "5" is stored as "05" and "12" stays as it is. An empty text is left
    // empty, so that TextValue stores NULL and not "00".
    if (!sub.empty() && sub.size() < 2) sub = std::string(2 - sub.size(), '0') + sub;
    TStatement st;
    st.sql = "UPDATE OR INSERT INTO IPC_ITEM_DOTACAO (CDLOTE, IDSISTEMA, ANO, TPLOTE, CDITEM, COMPETENCIA, TIPO_FOLHA, "
             "NUM_FOLHA, NUM_SEQ, ENT_CODIGO, COD_CONTA_CORRENTE, COD_REDUZIDO, DOTACAO, SUB_ELEMENTO, FONTE_RECURSO, "
             "DESDOBRAMENTO_FONTE, CREDOR, HISTORICO, VALOR, FOL_DESCRICAO, FOL_QTD_FUNC, FOL_VALOR_BRUTO, "
             "FOL_VALOR_DESCONTOS, FOL_VALOR_LIQUIDO, DTLANCAMENTO, PROV_CODIGO, COD_GENERO_DESP, CHAVE, ANO_CONTABIL, "
             "MES_CONTABIL) VALUES (";
    // The thirty values stand in the order of the column list above; a new column needs its value
    // at the same position. The IntAsIs fields keep a 0: TPLOTE 0 stays 0 in an item, while the
    // batch itself stores NULL for it, a difference TIpcLoteDAO::DeleteRecordById allows for.
    const std::vector<TValue> values = {
        IntNullAtOrBelow0(i.Fcdlote),          IntNullAtOrBelow0(i.Fidsistema),     IntNullAtOrBelow0(i.Fano),
        IntAsIs(i.Ftplote),                    IntNullAtOrBelow0(i.Fcditem),        IntNullAtOrBelow0(i.Fcompetencia),
        IntAsIs(i.Ftipo_folha),                IntNullAtOrBelow0(i.Fnum_folha),     IntNullAtOrBelow0(i.Fnum_seq),
        IntNullAtOrBelow0(i.Fent_codigo),      IntNullAtOrBelow0(i.Fcod_conta_corrente),
        IntNullAtOrBelow0(i.Fcod_reduzido),    TextValue(i.Fdotacao),               TextValue(sub),
        TextValue(i.Ffonte_recurso),           IntAsIs(i.Fdesdobramento_fonte),     IntNullAtOrBelow0(i.Fcredor),
        TextValue(i.Fhistorico),               Decimal(i.Fvalor),                   TextValue(i.Ffol_descricao),
        IntNullAtOrBelow0(i.Ffol_qtd_func),    Decimal(i.Ffol_valor_bruto),         Decimal(i.Ffol_valor_descontos),
        Decimal(i.Ffol_valor_liquido),         DateValue(i.Fdtlancamento),          IntNullAtOrBelow0(i.Fprov_codigo),
        IntNullAtOrBelow0(i.Fcod_genero_desp), TextValue(i.Fchave),                 IntNullAtOrBelow0(i.Fano_contabil),
        IntNullAtOrBelow0(i.Fmes_contabil)};
    for (size_t n = 0; n < values.size(); ++n) st.sql += (n ? ", " : "") + st.Param(values[n]);
    st.sql += ") MATCHING (CDLOTE, IDSISTEMA, ANO, TPLOTE, CDITEM)";
    // Each column has its parameter here, as RunSave needs to name a refused field. No row comes
    // back, so the object returned is just as the caller passed it.
    RunSave(*Fconnection, st);
    return i;
}

bool TIpcItemDotacaoDAO::DeleteRecordById(int32_t Aid) {
    try {
        // False means that no item had this number; it is not an error.
        return Fconnection->ExecuteSql("DELETE FROM IPC_ITEM_DOTACAO WHERE CDITEM=:id", {TValue::Int(Aid)}) > 0;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

bool TIpcItemDotacaoDAO::DeleteRecordByIdMaster(int32_t Acdlote, int32_t Aidsistema, int32_t Aano, int32_t Atplote) {
    try {
        // A batch, system or year of 0 or below is bound as NULL, and "= NULL" matches no row, so
        // such a call deletes nothing and returns false. The type is compared with IS NOT DISTINCT
        // FROM, so the kNoValue marker finds items whose type is NULL, while 0 finds those that
        // hold 0.
        return Fconnection->ExecuteSql("DELETE FROM IPC_ITEM_DOTACAO WHERE CDLOTE=:cdlote AND IDSISTEMA=:idsistema "
                                       "AND ANO=:ano AND TPLOTE IS NOT DISTINCT FROM :tplote",
                                       {IntNullAtOrBelow0(Acdlote), IntNullAtOrBelow0(Aidsistema),
                                        IntNullAtOrBelow0(Aano), IntAsIs(Atplote)}) > 0;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// ---- deductions ----

std::unique_ptr<TIpcItemDotacaoDescontoArrayList> TIpcItemDotacaoDescontoDAO::getIpcItemDotacaoDesconto(
    THorseRequest& Req) {
    // Adds up deductions that agree in all grouped columns and shows the lowest CODIGO for the
    // group: entries 10 and 11 of 30.00 and 20.00 come as one row with CODIGO 10 and VALOR 50.00.
    // USUARIO and DATAMOD are grouped as well, so entries saved by different users or on different
    // dates stay apart.
    const TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
    TStatement st;
    std::string inner =
        "(SELECT MIN(IDD.CODIGO) CODIGO , IDD.ANO , IDD.MES , IDD.ENT_CODIGO , IDD.CDLOTE , IDD.TCE_CODIGO , "
        "IDD.CODREDUZIDO , COALESCE(SUM(IDD.VALOR), 0) VALOR , IDD.USUARIO , IDD.DATAMOD , IDD.COD_CONTA_CORRENTE , "
        "IDD.ANO_CONTABIL , IDD.MES_CONTABIL FROM IPC_ITEM_DOTACAO_DESCONTO IDD";
    inner += " WHERE IDD.ANO= " + st.Param(TValue::Int(ctx.Fexercicio));
    inner += " AND IDD.MES= " + st.Param(TValue::Int(ctx.Fcompetencia));
    inner += " AND IDD.ENT_CODIGO= " + st.Param(TValue::Int(ctx.Fentidade));
    inner += " GROUP BY IDD.ANO, IDD.MES, IDD.ENT_CODIGO, IDD.CDLOTE, IDD.TCE_CODIGO, IDD.CODREDUZIDO, IDD.USUARIO, "
             "IDD.DATAMOD, IDD.COD_CONTA_CORRENTE, IDD.ANO_CONTABIL, IDD.MES_CONTABIL )";
    const bool paged = !IsDetail(Req);
    const std::string filter = TLibFunctionsDatabase::getFilter(TIpcItemDotacaoDesconto::Meta(), QueryOf(Req), true);
    st.sql = "SELECT " + (paged ? TLibFunctionsDatabase::getpaginateHeader(Req, false, false) : std::string()) +
             " TMP.* FROM " + inner + " AS TMP";
    if (!filter.empty()) st.sql += " WHERE " + filter;
    IDataSetPtr ds = st.Open(*Fconnection);
    if (ds->DataSet().IsEmpty()) return nullptr;
    auto list = ListOf<TIpcItemDotacaoDesconto>(ds->DataSet(), "ipcItemDotacaoDescontoArray");
    if (paged) {
        TStatement count = st;
        // Counts the grouped rows, as the page shows them: the two entries that were added up
        // count as one.
        count.sql = "SELECT COUNT(TMP.CODIGO) QTD FROM " + inner + " AS TMP";
        // The same condition without its order, which a count cannot take.
        const std::string where = TLibFunctionsDatabase::getFilter(TIpcItemDotacaoDesconto::Meta(), QueryOf(Req), false);
        if (!where.empty()) count.sql += " WHERE " + where;
        IDataSetPtr counted = count.Open(*Fconnection);
        counted->DataSet().First();
        TLibFunctionsDatabase::getpaginateCount(Req, counted->DataSet().FieldByName("QTD").AsInteger());
    }
    return list;
}

TIpcItemDotacaoDesconto& TIpcItemDotacaoDescontoDAO::AppendEditRecord(TIpcItemDotacaoDesconto& d, TTipoAcaoGravar,
                                                                      THorseRequest&) {
    TStatement st;
    st.sql = "UPDATE OR INSERT INTO IPC_ITEM_DOTACAO_DESCONTO (CODIGO, ANO, MES, ENT_CODIGO, CDLOTE, TCE_CODIGO, "
             "CODREDUZIDO, VALOR, USUARIO, DATAMOD, COD_CONTA_CORRENTE, ANO_CONTABIL, MES_CONTABIL) VALUES (";
    // Thirteen values in the order of the columns above. Unlike the batch save, year, entity, user
    // and date are taken from the object, not from the request.
    const std::vector<TValue> values = {
        IntNullAtOrBelow0(d.Fcodigo),     IntNullAtOrBelow0(d.Fano),        IntNullAtOrBelow0(d.Fmes),
        IntNullAtOrBelow0(d.Fent_codigo), IntNullAtOrBelow0(d.Fcdlote),     IntNullAtOrBelow0(d.Ftce_codigo),
        IntNullAtOrBelow0(d.Fcodreduzido), Decimal(d.Fvalor),               IntNullAtOrBelow0(d.Fusuario),
        DateValue(d.Fdatamod),            IntNullAtOrBelow0(d.Fcod_conta_corrente),
        IntNullAtOrBelow0(d.Fano_contabil), IntNullAtOrBelow0(d.Fmes_contabil)};
    for (size_t n = 0; n < values.size(); ++n) st.sql += (n ? ", " : "") + st.Param(values[n]);
    // A deduction is recognised by CODIGO and ANO together. The statement returns a row, so it is
    // opened as a query and a refusal keeps the database's plain message, without the field name
    // RunSave would add.
    st.sql += ") MATCHING (CODIGO, ANO) RETURNING CODIGO";
    IDataSetPtr ds = st.Open(*Fconnection);
    TMemDataSet& row = ds->DataSet();
    if (!row.IsEmpty()) {
        row.First();
        // Gives the caller the stored CODIGO, which matters when the object came with 0 and NULL
        // was sent.
        d.Fcodigo = row.FieldByName("CODIGO").AsInteger();
    }
    return d;
}

bool TIpcItemDotacaoDescontoDAO::DeleteRecordById(int32_t Aid) {
    try {
        return Fconnection->ExecuteSql("DELETE FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CODIGO=:id", {TValue::Int(Aid)}) > 0;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// Removes the deductions of one entity only, while TIpcLoteDAO::DeleteRecordById may also remove
// those of other entities once no batch row of that number and year is left.
bool TIpcItemDotacaoDescontoDAO::DeleteRecordByIdMaster(int32_t Acdlote, int32_t Aano, int32_t Aentidade) {
    try {
        // The values are bound as they come: a 0 is compared as 0, not turned into NULL as in the
        // items' delete.
        return Fconnection->ExecuteSql(
                   "DELETE FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CDLOTE=:cdlote AND ANO=:ano AND ENT_CODIGO=:entidade",
                   {TValue::Int(Acdlote), TValue::Int(Aano), TValue::Int(Aentidade)}) > 0;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
