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

json Rows(TDatabase& ADatabase, const TRun& ARun) {
    platform::db::TMemDataSet rows;
    // Attached first: only the caller's statement runs under the read-only guard.
    platform::db::TFbAttachment& attachment = ADatabase.Connection().Attachment();
    {
        platform::db::TSelectOnlyScope readOnly;
        static const platform::db::TWithheldValues none;
        platform::db::TWithheldColumnsScope withheld(ARun.withholdSecrets ? TExecuteDatabase::Withheld() : none);
        attachment.Query(ARun.sql, {}, rows, kMaxFetchedRecords);
    }
    return TLibFunctions::DataSetToJson(rows, ARun.exportFieldsTypes);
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
            case TExecuteDatabaseType::edtOpen: {
                json rows = Rows(*run->connection, *run);
                json envelope = TReturnDefault::getReturn(TRequestRef(*snapshot), true, &rows, "");
                record->Fresponse_content = envelope.dump(-1, ' ', true, json::error_handler_t::replace);
                break;
            }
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
            case TExecuteDatabaseType::edtOpen: {
                json rows = Rows(*run.connection, run);
                res.Send(TReturnDefault::getReturn(TRequestRef(req), true, &rows, "")).Status(200);
                break;
            }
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
