/*
 * Builds a statement over the accounting tables, sends it to the accounting server and turns the
 * JSON answer into models; a second, independent path reads one payroll year from this server's
 * own connection. In doList the SQL of doGetSelectList is wrapped with the paging header,
 * AccountingRequest packs it into an HTTP request, AnswerRows digs the rows out of the answer and
 * FillFromRow copies each into a model. The statement has to be generated while the Firebird 3
 * scope is open, and the request is made after that scope has closed. doListComplementar shares
 * only the request and the connection with that path.
 */
#include "src/v2/Lancamentos/Apontamento/DAO/DiariasClass.h"

#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibCallHorse.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

using json = nlohmann::ordered_json;
using platform::text::Trim;

namespace {

constexpr int kTimeOutMs = 10000;

// The joins are all inner, so a commitment appears only when it has a settlement with an
// allowance, and once for each such allowance. COALESCE reads a null ENVIAR_DADOS_PORTAL as 'N',
// which keeps those entities out. FillFromRow finds values by the output names used here, so an
// alias and the model's column have to change together.
const char* const kDiarias =
    "SELECT C.CRE_NOME AS NOME, C.CRE_CPF AS CPF, (SELECT RETORNA FROM PREENCHE_DATA(DI.DIA_DT_SAIDA)) SAIDA, (SELECT "
    "RETORNA FROM PREENCHE_DATA(DI.DIA_DT_RETORNO)) RETORNO, (SELECT RETORNA FROM "
    "PREENCHE_DATA(DI.CFPESSD_DATADOCUMENTODIARIA)) DATA_DIARIA, E.EMP_N_EMPENHO, E.EXE_ANO, E.ENT_CODIGO FROM "
    "CON_EMPENHO E JOIN CON_ENTIDADE ENT ON (E.ENT_CODIGO = ENT.ENT_CODIGO) JOIN CON_CREDOR C ON (E.CRE_CODIGO = "
    "C.CRE_CODIGO) JOIN TBO_DESPESA D ON (D.EXE_ANO = E.EXE_ANO AND E.ENT_CODIGO = D.ENT_CODIGO AND D.DES_CODREDUZIDO "
    "= E.DES_CODREDUZIDO) JOIN CON_LIQUIDACAO L ON (E.EXE_ANO = L.EXE_ANO AND E.ENT_CODIGO = L.ENT_CODIGO AND "
    "E.EMP_N_EMPENHO = L.EMP_N_EMPENHO) JOIN CON_DIARIA DI ON (L.EXE_ANO = DI.EXE_ANO AND L.ENT_CODIGO = DI.ENT_CODIGO "
    "AND L.EMP_N_EMPENHO = DI.EMP_N_EMPENHO AND L.LIQ_NUMERO = DI.LIQ_NUMERO) WHERE "
    "COALESCE(ENT.ENVIAR_DADOS_PORTAL,'N') = 'S' ORDER BY DI.CFPESSD_DATADOCUMENTODIARIA DESC";

// TBL_PROVENTO is joined by month and year as well as code, so each line gets the description
// valid in its own month and is not multiplied by the other months. There is no ORDER BY, so
// callers cannot count on a row order.
const char* const kComplementar =
    "SELECT CTR.CONT_CODIGO AS MATRICULA , CTR.CONT_COD_FUNCIONARIO FUNCIONARIO , FUN.FUN_NOME NOME , P.COD_PROV CODIGO "
    ", PROV.PROV_DESCRICAO PROVENTO , P.BASE , P.REF , P.VALOR , P.ANO , P.MES FROM TBL_FLPAGTO_PROV P JOIN TBL_PROVENTO "
    "PROV ON (PROV.MES = P.MES AND PROV.ANO = P.ANO AND PROV.PROV_CODIGO = P.COD_PROV) JOIN TBL_ABFEC_TIPO ABF ON "
    "(ABF.MES = P.MES AND ABF.ANO = P.ANO AND ABF.TIPO = P.TIPO AND ABF.DIARIAS = 1) JOIN TBL_CONTRATO CTR ON "
    "(P.COD_CONTR = CTR.CONT_CODIGO) JOIN TBL_FUNCIONARIO FUN ON (FUN.FUN_CODIGO = CTR.CONT_COD_FUNCIONARIO) WHERE "
    "P.ANO = :ANO";

// The snapshot branch looks the name up in lower case and so relies on the snapshot's header keys
// being stored that way. A request that is neither live nor a snapshot gives an empty text, which
// AccountingRequest treats as no header.
std::string Header(TRequestRef req, const std::string& name) {
    if (req.IsLive()) return req.live->Headers().Get(name);
    if (req.IsSnapshot()) {
        auto it = req.snapshot->header.find(platform::text::Lower(name));
        if (it != req.snapshot->header.end()) return it->second;
    }
    return "";
}

// The text of a row value (numbers without a decimal part as integers).
std::string ValueText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    // This test comes before is_number, which also holds for integers; a large integer would
    // otherwise pass through a double and could lose digits.
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number()) return TBrFormat::FloatToStr(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    // Null, arrays and objects end up as an empty text.
    return "";
}

// Ignores letter case, since the answering server chooses how column names are written. The row
// must be an object, because key() throws on other kinds; doList checks that first. The pointer
// leads into the row and is good only as long as the row lives unchanged.
const json* Member(const json& row, const std::string& column) {
    for (auto it = row.begin(); it != row.end(); ++it)
        if (platform::text::SameText(it.key(), column)) return &it.value();
    return nullptr;
}

// One model from a row of the accounting server's answer: integers from numbers or integer texts (no value
// otherwise), texts from the value's text.
void FillFromRow(TModelBase& model, const json& row) {
    for (auto& f : model.GetMeta().Fields) {
        const json* v = Member(row, f.Column());
        // A column missing from the row leaves the field as Create made it, whereas a column
        // present with null overwrites it: with kNoValue for an integer, with an empty text
        // otherwise.
        if (!v) continue;
        if (f.IsInteger()) {
            // The number 12 and the text " 12 " both give 12; 12.5, null and "abc" give kNoValue.
            // The failed conversion resets n, so nothing the attempt may have left in it is used.
            int64_t n = kNoValue;
            if (v->is_number_integer()) n = v->get<int64_t>();
            else if (!(v->is_string() && TBrFormat::TryStrToInt64(Trim(v->get<std::string>()), n))) n = kNoValue;
            f.Set(model, TValue::Int(n));
        } else {
            f.Set(model, TValue::Text(ValueText(*v)));
        }
    }
}

// The rows of an execute answer: "data" as an array, an object whose first member is an array, or one
// object as the one row.
json AnswerRows(const std::string& content) {
    // With exceptions turned off, broken JSON comes back as a discarded value, which is no object
    // either, so both cases meet in the same error.
    json answer = json::parse(content, nullptr, false);
    if (!answer.is_object()) throw std::runtime_error("Resposta da contabilidade não é um objeto JSON.");
    auto data = answer.find("data");
    if (data == answer.end() || data->is_null()) return json::array();
    if (data->is_array()) return *data;
    if (data->is_object()) {
        // {"data": {"x": [a, b]}} gives the two rows a and b, while {"data": {"NOME": "A"}} is
        // itself the one row. The empty() test has to come first because an empty object has no
        // first member to look at.
        if (!data->empty() && data->begin()->is_array()) return *data->begin();
        return json::array({*data});
    }
    throw std::runtime_error("Resposta da contabilidade sem linhas legíveis.");
}

}  // namespace

std::string TApontamentoDiariasDAOClass::doGetSelectList() {
    auto* query = QueryKeys();
    // Column names of the accounting database are not this server's to name.
    if (query && (query->count("AllowCustomField") || query->count("allowcustomfield")))
        throw std::invalid_argument("Parâmetros inválidos");
    // The outer select gives the filter a WHERE of its own, although kDiarias already ends in a
    // WHERE and an ORDER BY, and lets it name output columns such as NOME.
    std::string sql = std::string("SELECT * FROM ( ") + kDiarias + ") ";
    std::string filter = TLibFunctionsDatabase::getFilter(ModelClass(), query, true);
    if (!filter.empty()) sql += " WHERE " + filter;
    return sql;
}

// The target is resolved first and the headers are built afterwards from an empty list, so
// whatever headers makeParams set do not reach the accounting server.
TRecSendRequest TApontamentoDiariasDAOClass::AccountingRequest(TRequestRef ARequest, IConnection& AConnection,
                                                               const std::string& ASql) {
    const std::string server = Trim(Header(ARequest, "server"));
    // Base64 keeps the JSON body plain ASCII; dump() would throw on a statement holding bytes that
    // are not valid UTF-8.
    const std::string body = json{{"command", TLibFunctions::EncodeBase64(ASql)}}.dump();
    TRecSendRequest request;
    try {
        request = TLibCallHorse::makeParams(TTipoRequisicao::trPost, "/api/v1/nimbrel/execute", body, AConnection, 0,
                                            TLibCallHorse::kSistemaContabilidade, ARequest, server);
    } catch (const ETargetServer& e) {
        if (!server.empty())
            throw std::runtime_error("O servidor " + server + " não é um servidor da contabilidade cadastrado.");
        platform::RethrowWithMessage(std::string("Servidor da contabilidade não cadastrado: ") + e.what());
    }
    request.TerminarComBarra = false;
    request.TimeOut = kTimeOutMs;
    // The gateway routes by "sistema"; the caller's own "server" header, and only it, goes on.
    const std::string gatewayUrl = Trim(TServerSettings::GatewayUrl);
    // The configured address gets its scheme before the comparison so that both sides have the
    // same form. An empty setting is ruled out first and means that no gateway is in use.
    const bool gateway = !gatewayUrl.empty() && request.BaseURL == TLibCallHorse::WithScheme(gatewayUrl);
    request.GetHeader().Clear();
    if (gateway) request.GetHeader().Add("sistema", std::to_string(TLibCallHorse::kSistemaContabilidade));
    if (!server.empty()) request.GetHeader().Add("server", server);
    request.GetHeader().Add("type", "edtopen");
    return request;
}

// Returns false and leaves the list untouched when there are no rows; true means at least one
// model was added.
bool TApontamentoDiariasDAOClass::doList(TModelListBase& AList) {
    std::string statement;
    {
        // The accounting server's database is a Firebird 3 one, whatever this server's is.
        TLibFunctionsDatabase::TGenerationScope fb3(3);
        // The block limits the Firebird 3 rules to this one statement; AccountingRequest, which
        // works on this server's own connection, runs outside them.
        statement = " SELECT " + TLibFunctionsDatabase::getpaginateHeader(FRequest, true, false) + " TMP.* FROM (" +
                    doGetSelectList() + ") TMP ";
    }
    TRecSendRequest request = AccountingRequest(FRequest, *Fconnection, statement);
    json rows;
    // Failures from here to the catch are logged in detail and reach the caller as one fixed
    // message. Errors in the filter or in finding the server arise earlier and keep their own
    // text.
    try {
        TRecResponse answer = TLibFunctions::sendRequest(request);
        if (answer.StatusCode != 200 && answer.StatusCode != 201)
            throw std::runtime_error(answer.Content.empty() ? "HTTP " + std::to_string(answer.StatusCode) : answer.Content);
        // An empty body counts as no rows; passed to AnswerRows it would be refused as not being
        // an object.
        rows = answer.Content.empty() ? json::array() : AnswerRows(answer.Content);
        for (auto& row : rows)
            if (!row.is_object()) throw std::runtime_error("Resposta da contabilidade sem linhas legíveis.");
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"TApontamentoDiariasDAOClass.doList", e.what()}, TServerSettings::ShowLogs);
        throw std::runtime_error("Falha ao requisitar as diarias na contabilidade");
    }
    if (rows.empty()) return false;
    // The total is repeated on every row, so the first is enough. It may arrive as a number or as
    // text, and without the column the paging count is left alone.
    if (const json* count = Member(rows[0], "QTD_REGISTROS")) {
        int64_t n = 0;
        if (count->is_number_integer()) n = count->get<int64_t>();
        else if (count->is_string()) TBrFormat::TryStrToInt64(count->get<std::string>(), n);
        TLibFunctionsDatabase::getpaginateCount(FRequest, static_cast<int>(n));
    }
    for (auto& row : rows) {
        auto model = ModelClass().Create();
        FillFromRow(*model, row);
        AList.Add(std::move(model));
    }
    return true;
}

std::optional<json> TApontamentoDiariasDAOClass::doListComplementar() {
    std::string text;
    if (FRequest.IsLive()) text = FRequest.live->Params().Get("ano");
    else if (FRequest.IsSnapshot()) text = FRequest.snapshot->params.count("ano") ? FRequest.snapshot->params.at("ano") : "";
    int ano = 0;
    // A text that is no number is refused here, before the database is asked; " 2024 " passes as
    // 2024.
    if (!TBrFormat::TryStrToInt(Trim(text), ano)) throw std::invalid_argument("'" + text + "' não é um ano válido");
    auto ds = Fconnection->GetDataSet(kComplementar, false);
    ds->addParameter("ANO", TValue::Int(ano));
    ds->open();
    auto& rows = ds->DataSet();
    if (rows.IsEmpty()) return std::nullopt;
    // Both helpers read the row the dataset currently stands on, so they are of use only inside
    // the loop. A null code stays null in the JSON, while a null amount becomes zero.
    auto integer = [&](const char* name) -> json {
        auto f = rows.FieldByName(name);
        if (f.IsNull()) return nullptr;
        return f.AsInteger();
    };
    auto money = [&](const char* name) {
        auto f = rows.FieldByName(name);
        // Parsing the formatted text puts it into the answer as a JSON value of its own instead of
        // a quoted string.
        return json::parse(TLibFunctions::CurToFBCur(f.IsNull() ? 0.0 : f.AsFloat()));
    };
    json out = json::array();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        json line;
        line["ano"] = integer("ANO");
        line["mes"] = integer("MES");
        line["matricula"] = integer("MATRICULA");
        line["funcionario"] = integer("FUNCIONARIO");
        line["nome"] = rows.FieldByName("NOME").AsString();
        line["codigo"] = integer("CODIGO");
        line["provento"] = rows.FieldByName("PROVENTO").AsString();
        line["base"] = money("BASE");
        line["ref"] = json::parse(TLibFunctions::CurToFBCurStr(rows.FieldByName("REF").AsString()));
        line["valor"] = money("VALOR");
        out.push_back(std::move(line));
    }
    return out;
}
