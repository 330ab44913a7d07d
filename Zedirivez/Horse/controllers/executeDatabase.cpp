#include "Zedirivez/Horse/controllers/executeDatabase.h"

#include "Zedirivez/Horse/controllers/ProtocolRequest.h"
#include "Zedirivez/Horse/DAO/statusProtocol.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/db/SelectOnly.h"
#include "platform/db/StopGrace.h"
#include "platform/db/WithheldColumns.h"
#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/text/TextUtil.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Upper;
using platform::text::Trim;

namespace {

const char* const kTypeRequired = "Parametro Header \"type\" é requerido.";
const char* const kDone = "Comando executado com sucesso.";
const char* const kFailure = "Falha ao executar o commando";

// What one call asks for, read from the request.
struct TRun {
    TExecuteDatabaseType type = TExecuteDatabaseType::edtNone;
    bool withholdSecrets = true;  // a token that is neither an administrator's nor a technician's
    std::string sql;
    std::string digest;  // length and MD5 of the Base64 text: what the log says of the statement
    bool exportFieldsTypes = false;
    std::shared_ptr<TDatabase> connection;
};

TExecuteDatabaseType TypeOf(const horse::THorseRequest& req) {
    std::string value;
    if (!req.Headers().TryGetValue("type", value)) throw std::runtime_error(kTypeRequired);
    const std::string name = Lower(Trim(value));
    if (name.empty() || name == "edtnone") return TExecuteDatabaseType::edtNone;
    if (name == "edtexecute") return TExecuteDatabaseType::edtExecute;
    if (name == "edtopen") return TExecuteDatabaseType::edtOpen;
    throw std::runtime_error("Parametro Header \"type\" inválido: use edtExecute ou edtOpen.");
}

// A refusal of the caller's rights: answered 403.
struct ERefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The connection the statement runs on: the server's administrator connection for an administrator's
// token, otherwise the token's own database user, as on every other route. A run that writes needs an
// administrator's or a technician's token: the product's role grants every user everything, so the
// database user's own rights would not stop an operator from rewriting users or servers' addresses.
std::shared_ptr<TDatabase> ConnectionFor(horse::THorseRequest& req, TExecuteDatabaseType AType) {
    if (TServerHorseAuthorization::IsAdministrator(req)) return TLibFunctionsDatabase::newConnection();
    if (AType == TExecuteDatabaseType::edtExecute) throw ERefused(TServerHorseAuthorization::kAdministratorsOnly);
    const TVerifiedToken* verified = TVerifiedToken::Of(req);
    // The connection layer runs the portal's tokens, and every token on Firebird 2, as the administrator.
    if (!verified || TPortalSubject::IsPortal(TAccessToken::Subject(verified->claims)) ||
        TDatabaseSettings::FirebirdVersion == 2)
        throw ERefused(TServerHorseAuthorization::kAdministratorsOnly);
    return TLibFunctionsDatabase::newConnection(req);
}

TRun ReadRequest(horse::THorseRequest& req) {
    TRun run;
    run.type = TypeOf(req);
    run.connection = ConnectionFor(req, run.type);
    run.withholdSecrets = !TServerHorseAuthorization::IsAdministrator(req);
    json parsed;
    const json* body = req.JsonBody();
    if (!body) {
        parsed = json::parse(req.Body(), nullptr, false);
        body = &parsed;
    }
    if (!body->is_object()) throw std::runtime_error("O corpo da requisição não é um objeto JSON.");
    auto command = body->find("command");
    if (command == body->end() || !command->is_string())
        throw std::runtime_error("O corpo da requisição não tem o comando (\"command\").");
    if (auto e = body->find("exportFieldsTypes"); e != body->end() && e->is_boolean()) run.exportFieldsTypes = e->get<bool>();
    const std::string& text = command->get_ref<const std::string&>();
    if (!TLibFunctions::isBase64(text)) throw std::runtime_error("Codificação inválida");
    // Valid UTF-8 stays as it is; other bytes are ISO-8859-1 characters.
    run.sql = TTextCodec::CodePointsToUtf8(TTextCodec::Utf8ToCodePoints(TTextCodec::DecodeBase64(text)));
    run.digest = "comando de " + std::to_string(run.sql.size()) + " bytes, md5 " + TLibFunctions::GetMD5(text);
    // A read that names a secret is refused before anything runs or is recorded; one whose answer would carry
    // a secret under another name is refused once prepared (Rows).
    if (run.withholdSecrets && run.type == TExecuteDatabaseType::edtOpen)
        if (const std::string column = platform::db::SqlNamedWithheldColumn(run.sql, TExecuteDatabase::WithheldColumns());
            !column.empty())
            throw platform::db::EWithheldColumn(platform::db::WithheldColumnMessage(column));
    return run;
}

// How the rows of a query are read and written: from the open cursor a batch at a time, into text a piece
// at a time; a streamed answer takes the budget of answers in flight in whole steps.
constexpr int kBatchRows = 256;
constexpr size_t kPieceBytes = 256u << 10;
constexpr size_t kBudgetStep = 1u << 20;

// A query opened under the read-only guard and the guard of withheld values, with the batch of rows read
// last; the connection stays while the rows are read.
struct TOpenQuery {
    std::shared_ptr<TDatabase> connection;
    std::unique_ptr<platform::db::TFbRows> cursor;
    platform::db::TMemDataSet batch;
    bool more = false;  // the cursor may hold more rows
    int read = 0;       // rows read, at most kMaxFetchedRecords (the rest is left unread, as a dataset is)

    // The next batch into `batch`; false once the rows have all been read.
    bool Next() {
        if (!more) return false;
        const int max = std::min(kBatchRows, kMaxFetchedRecords - read);
        more = cursor->Fetch(batch, max) && read + batch.RecordCount() < kMaxFetchedRecords;
        read += batch.RecordCount();
        if (!more) cursor.reset();  // the cursor and its transaction end once read
        return batch.RecordCount() > 0;
    }
    // About what the batch holds: its values' texts and their room.
    size_t BatchBytes() const {
        size_t bytes = 0;
        for (int i = 0; i < batch.RecordCount(); ++i)
            for (const TValue& v : batch.Row(i)) bytes += v.RawText().size() + 32;
        return bytes;
    }
};

std::shared_ptr<TOpenQuery> OpenQuery(const TRun& ARun) {
    auto query = std::make_shared<TOpenQuery>();
    query->connection = ARun.connection;
    platform::db::TFbAttachment& attachment = query->connection->Connection().Attachment();
    {
        // Only the caller's statement runs under the guards; they judge it as it is prepared.
        platform::db::TSelectOnlyScope readOnly;
        static const platform::db::TWithheldValues none;
        platform::db::TWithheldColumnsScope withheld(ARun.withholdSecrets ? TExecuteDatabase::Withheld() : none);
        query->cursor = attachment.OpenRows(ARun.sql);
    }
    query->more = true;
    query->Next();
    return query;
}

// The text of an answer of rows: the envelope of the rows' JSON array (as DataSetToJson gives it) written
// a piece at a time while the rows are read. An answer that passes ExecuteAnswerMaxMB raises.
class TRowsText {
public:
    TRowsText(TRequestRef ARequest, std::shared_ptr<TOpenQuery> AQuery, bool AExportFields, bool AEnsureAscii)
        : query_(std::move(AQuery)), exportFields_(AExportFields), ensureAscii_(AEnsureAscii) {
        static const std::string kMarker = "\u0001rows\u0001";
        json marker = kMarker;
        const json envelope = TReturnDefault::getReturn(ARequest, true, &marker, "");
        if (envelope.is_discarded()) throw std::runtime_error("Falha ao montar a resposta");
        const std::string text = envelope.dump(-1, ' ', ensureAscii_, json::error_handler_t::replace);
        const std::string quoted = json(kMarker).dump(-1, ' ', ensureAscii_);
        const size_t at = text.find(quoted);
        if (at == std::string::npos) throw std::runtime_error("Falha ao montar a resposta");
        head_ = text.substr(0, at) + "[";
        tail_ = "]" + text.substr(at + quoted.size());
    }

    // Appends the next piece (about kPieceBytes); false once the answer is written whole.
    bool Piece(std::string& out) {
        if (done_) return false;
        const size_t start = out.size();
        if (!started_) {
            started_ = true;
            out += head_;
            if (exportFields_) TLibFunctions::AppendDataSetFieldTypes(out, query_->batch, ensureAscii_, first_);
        }
        while (out.size() - start < kPieceBytes) {
            TLibFunctions::AppendDataSetRows(out, query_->batch, exportFields_, ensureAscii_, first_, start + kPieceBytes);
            if (!query_->batch.Eof()) continue;
            if (!query_->Next()) {
                out += tail_;
                done_ = true;
                query_.reset();
                break;
            }
        }
        written_ += out.size() - start;
        if (written_ > TServerSettings::ExecuteAnswerMaxBytes)
            throw std::runtime_error("A resposta da consulta passa de " +
                                     std::to_string(TServerSettings::ExecuteAnswerMaxBytes >> 20) +
                                     " MB (ExecuteAnswerMaxMB); restrinja a consulta.");
        return !done_;
    }
    // The text whole.
    std::string Whole() {
        std::string text;
        while (Piece(text)) {
        }
        return text;
    }
    // What the rows hold at once besides the piece being written.
    size_t BatchBytes() const { return query_ ? query_->BatchBytes() : 0; }

private:
    std::shared_ptr<TOpenQuery> query_;
    bool exportFields_, ensureAscii_;
    std::string head_, tail_;
    bool started_ = false, first_ = true, done_ = false;
    size_t written_ = 0;
};

// The envelope of a query that found no rows, as DataSetToJson writes an empty dataset.
json EmptyRows(TRequestRef ARequest, TOpenQuery& AQuery, bool AExportFields) {
    json rows = TLibFunctions::DataSetToJson(AQuery.batch, AExportFields);
    return TReturnDefault::getReturn(ARequest, true, &rows, "");
}

size_t Steps(size_t bytes) { return (bytes + kBudgetStep - 1) / kBudgetStep * kBudgetStep; }

// An awaited query's answer. Rows that one batch holds are answered whole (a failure while they are read
// is the route's 400); longer ones are written while they are sent, reading the cursor as the caller reads
// the answer: they hold a piece and a batch at once, counted in the budget of answers in flight before the
// first byte goes (503 past it), and a failure after that, or an answer passing ExecuteAnswerMaxMB, cuts
// the answer (the connection ends, so the caller never takes it for a whole one).
void AnswerRows(horse::THorseRequest& req, horse::THorseResponse& res, const TRun& ARun) {
    std::shared_ptr<TOpenQuery> query = OpenQuery(ARun);
    if (query->batch.RecordCount() == 0) {
        res.Send(EmptyRows(TRequestRef(req), *query, ARun.exportFieldsTypes)).Status(200);
        return;
    }
    const bool whole = !query->more;
    auto text = std::make_shared<TRowsText>(TRequestRef(req), std::move(query), ARun.exportFieldsTypes, false);
    if (whole) {
        res.SendJsonText(text->Whole()).Status(200);
        return;
    }
    const size_t base = horse::TAnswerBudget::Share();
    size_t covered = Steps(2 * kPieceBytes + text->BatchBytes());
    horse::TAnswerBudget::Cover(base + covered);
    res.SendJsonPieces([text, base, covered](std::string& out) mutable {
           try {
               const bool more = text->Piece(out);
               if (const size_t held = 2 * out.size() + text->BatchBytes(); held > covered) {
                   covered = Steps(held);
                   horse::TAnswerBudget::Cover(base + covered);
               }
               return more;
           } catch (const std::exception& e) {
               TLibFunctions::PrintLogs(Tlogs{"[TExecuteDatabase.doAwait]", "resposta interrompida:", e.what()}, true);
               throw;
           }
       })
        .Status(200);
}

// A background query's answer: the envelope's text whole, as the protocol record keeps it.
std::string RowsText(const TRun& ARun, TRequestContent& ASnapshot) {
    std::shared_ptr<TOpenQuery> query = OpenQuery(ARun);
    if (query->batch.RecordCount() == 0)
        return EmptyRows(TRequestRef(ASnapshot), *query, ARun.exportFieldsTypes)
            .dump(-1, ' ', true, json::error_handler_t::replace);
    return TRowsText(TRequestRef(ASnapshot), std::move(query), ARun.exportFieldsTypes, true).Whole();
}

void AnswerFailure(horse::THorseResponse& res, const std::exception& e) {
    TLibFunctions::PrintLogs(Tlogs{"[TExecuteDatabase.doExecute]", e.what()}, true);
    const bool refused = dynamic_cast<const ERefused*>(&e) != nullptr ||
                         dynamic_cast<const platform::db::EWithheldColumn*>(&e) != nullptr;
    res.Send(TReturnDefault::getReturn(false, kFailure, e.what())).Status(refused ? 403 : 400);
}

// The background run: the record ends with status 2 and the result or 4 and the failure's message.
void RunInBackground(const std::shared_ptr<TRun>& run, const std::shared_ptr<TRequestContent>& snapshot,
                     const std::shared_ptr<TTblProtocoloRequisicoes>& record) {
    try {
        switch (run->type) {
            case TExecuteDatabaseType::edtNone: throw std::runtime_error(kTypeRequired);
            case TExecuteDatabaseType::edtExecute:
                run->connection->ExecuteSql(run->sql);
                record->Fresponse_content = kDone;
                break;
            case TExecuteDatabaseType::edtOpen:
                record->Fresponse_content = RowsText(*run, *snapshot);
                break;
        }
        record->Fstatus = 2;
    } catch (const std::exception& e) {
        record->Fstatus = 4;
        record->Fresponse_content = e.what();
    }
    run->connection.reset();
    // The record is written also when the stop's time has come.
    platform::db::TStopGraceScope closing;
    auto save = [&] {
        TProtocolRequestController::UpdateProtocol(*snapshot, *record, nullptr, TtypeProcesso::tpInfo,
                                                   TtypeMessage::tmPrivate, false);
    };
    try {
        save();
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TExecuteDatabase.doASync]", e.what()}, true);
        if (record->Fstatus == 4) return;
        record->Fstatus = 4;
        record->Fresponse_content = e.what();
        try {
            save();
        } catch (const std::exception& again) {
            TLibFunctions::PrintLogs(Tlogs{"[TExecuteDatabase.doASync]", again.what()}, true);
        }
    }
}

}  // namespace

const std::vector<platform::db::TWithheldColumn>& TExecuteDatabase::WithheldColumns() {
    static const std::vector<platform::db::TWithheldColumn> columns = [] {
        // The users' passwords have no model; every other secret is a write-only field of a model's table.
        std::vector<platform::db::TWithheldColumn> out = {{"TBL_USUARIO", "SENHA"}, {"TBL_USUARIO", "PWS_MD5"}};
        for (const TModelMeta* meta : TModelMeta::All()) {
            if (!meta->HasTableName || meta->TableName.empty()) continue;
            for (const TFieldMeta& f : meta->Fields) {
                if (!f.WriteOnly) continue;
                platform::db::TWithheldColumn column{Upper(meta->TableName), Upper(f.Column())};
                if (std::none_of(out.begin(), out.end(), [&](const auto& c) {
                        return c.Relation == column.Relation && c.Field == column.Field;
                    }))
                    out.push_back(std::move(column));
            }
        }
        return out;
    }();
    return columns;
}

const std::vector<platform::db::TWithheldColumn>& TExecuteDatabase::WithheldRelations() {
    // Every caller's requests and answers (an administrator's answer may hold what the others may not read).
    static const std::vector<platform::db::TWithheldColumn> relations = {{"TBL_PROTOCOLO_REQUISICOES", "RESPONSE_CONTENT"}};
    return relations;
}

const platform::db::TWithheldValues& TExecuteDatabase::Withheld() {
    static const platform::db::TWithheldValues values{WithheldColumns(), WithheldRelations()};
    return values;
}

void TExecuteDatabase::Registry() {
    horse::TWorkerPools::Configure(kPool, 4, 100);
    horse::THorseGroup("api/v1/nimbrel/").Post("execute/", doExecute);
    TRouteDoc doc;
    doc.Summary = "Executa um comando SQL";
    doc.Description = "Roda o comando do corpo (em Base64). type edtExecute executa, só com o token de um "
                      "administrador ou técnico, e responde \"Comando executado com sucesso.\"; edtOpen só lê, como o "
                      "usuário do token, e responde as linhas em data. Com useSocket: true roda em segundo plano e "
                      "responde o registro de protocolo, que o fim da execução atualiza.";
    auto header = [](const char* name, json values, const char* description, bool required) {
        json p = {{"name", name}, {"in", "header"}, {"required", required}, {"type", "string"},
                  {"enum", values}, {"description", description}};
        p["x-example"] = values.front();
        return p;
    };
    doc.Parameters = json::array({header("type", {"edtExecute", "edtOpen"}, "executar ou ler", true),
                                  header("useSocket", {"false", "true"}, "\"true\": em segundo plano", false)});
    // With useSocket the answer is a protocol record and the caller hears of the end through the hub.
    for (json& notice : TSwaggerDoc::NoticeHeaders()) doc.Parameters.push_back(std::move(notice));
    doc.SideEffects = {TSwaggerDoc::kWrite, TSwaggerDoc::kServerState, TSwaggerDoc::kExternalSend};
    doc.Body = {{"type", "object"},
                {"required", {"command"}},
                {"properties", {{"command", {{"type", "string"}, {"format", "byte"}, {"description", "o comando SQL em Base64"}}},
                                {"exportFieldsTypes", {{"type", "boolean"}, {"description", "edtOpen: traz os tipos das colunas"}}}}},
                {"example", {{"command", "U0VMRUNUIDEgRlJPTSBSREIkREFUQUJBU0U="}}}};
    doc.Failures = {{403, "Forbidden: edtExecute sem token de administrador ou técnico, um token que não lê "
                          "(portal, ou Firebird 2), ou uma consulta desse token que lê uma senha ou segredo guardado"}};
    TSwaggerDoc::DescribeRoute("post", "api/v1/nimbrel/execute/", std::move(doc));
}

void TExecuteDatabase::doExecute(horse::THorseRequest& req, horse::THorseResponse& res) {
    std::string useSocket = "false";
    req.Headers().TryGetValue("useSocket", useSocket);
    useSocket = Lower(Trim(useSocket));
    if (useSocket == "false") doAwait(req, res);
    else if (useSocket == "true") doASync(req, res);
    else AnswerFailure(res, std::runtime_error("Parametro Header \"useSocket\" inválido: use true ou false."));
}

void TExecuteDatabase::doAwait(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        TRun run = ReadRequest(req);
        TLibFunctions::PrintLogs(Tlogs{"[TExecuteDatabase.doAwait]", run.digest}, true);
        switch (run.type) {
            case TExecuteDatabaseType::edtNone: throw std::runtime_error(kTypeRequired);
            case TExecuteDatabaseType::edtExecute:
                run.connection->ExecuteSql(run.sql);
                res.Send(TReturnDefault::getReturn(true, kDone, "")).Status(200);
                break;
            case TExecuteDatabaseType::edtOpen:
                AnswerRows(req, res, run);
                break;
        }
    } catch (const std::exception& e) {
        AnswerFailure(res, e);
    }
}

void TExecuteDatabase::doASync(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        auto run = std::make_shared<TRun>(ReadRequest(req));
        TLibFunctions::PrintLogs(Tlogs{"[TExecuteDatabase.doASync]", run->digest}, true);
        auto snapshot = std::make_shared<TRequestContent>(&req, true);
        snapshot->DetachRequest();
        std::shared_ptr<TTblProtocoloRequisicoes> record = TProtocolRequestController::initializeProtocol(req);
        // The answer is taken before the run may change the record.
        json data = record->ToJson();
        const bool queued = horse::TWorkerPools::Pool(kPool).Enqueue(
            TVars::AddThreadMonitor([run, snapshot, record] { RunInBackground(run, snapshot, record); }), "doASync");
        if (!queued) {
            record->Fstatus = 4;
            record->Fresponse_content = "Fila de execuções cheia; tente novamente mais tarde.";
            TStatusProtocolDAO(TLibFunctionsDatabase::newConnection()).AppendEditRecord(*record);
            throw std::runtime_error(record->Fresponse_content);
        }
        res.Send(TReturnDefault::getReturn(TRequestRef(req), true, &data, "")).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(res, e);
    }
}
