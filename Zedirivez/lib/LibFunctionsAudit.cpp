#include "Zedirivez/lib/LibFunctionsAudit.h"

#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/SecretRedaction.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/WorkerPool.h"

using json = nlohmann::ordered_json;
using platform::text::IsBlank;
using platform::text::SameText;

namespace {

const char* const kPool = "audit";

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Headers, query entries or route parameters as an object of texts, secrets masked; "" when empty.
json Entries(const TRequestValue& AValues, bool AHeaders) {
    json out = json::object();
    for (auto& [name, value] : AValues) {
        if (AHeaders && SameText(name, "authorization")) continue;
        out[name] = TSecretRedaction::Value(name, value);
    }
    return out.empty() ? json("") : out;
}

std::string ComposedBody(const TRequestContent& AReq, const TRecSendRequest& ACustom) {
    if (IsBlank(ACustom.BaseURL)) return AReq.body;
    json out = json::object();
    if (!IsBlank(AReq.body)) {
        json parsed = json::parse(AReq.body, nullptr, false);
        out["original"] = parsed.is_discarded() ? json(AReq.body) : parsed;
    }
    json custom = json::object();
    custom["endpoint"] = ACustom.BaseURL + ACustom.EndPoint;
    if (!IsBlank(ACustom.Body)) {
        json parsed = json::parse(ACustom.Body, nullptr, false);
        custom["body"] = parsed.is_discarded() ? json(ACustom.Body) : parsed;
    }
    out["custom"] = std::move(custom);
    return Dump(out);
}

// Posts one record; the outcome is logged, never raised.
void Post(json ARecord, std::string AToken, std::string AUrl) {
    try {
        // "date": the local clock reading taken as UTC, after "method".
        json record = json::object();
        for (auto it = ARecord.begin(); it != ARecord.end(); ++it) {
            record[it.key()] = std::move(it.value());
            if (it.key() == "method") record["date"] = TBrFormat::DateTimeToUnix(TBrFormat::Now());
        }
        const std::string text = Dump(record);
        TRecSendRequest req;
        req.New();
        req.TipoRequisicao = TTipoRequisicao::trPost;
        req.Token = AToken;
        req.BaseURL = AUrl;
        req.Body = text;
        TRecResponse res = TLibFunctions::sendRequest(req, false);
        if (res.StatusCode != 200 && res.StatusCode != 201) TLibFunctions::PrintLogs(Tlogs{text}, "Audit", "log.log", false);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{e.what()}, true);
    }
}

}  // namespace

std::string TAuditSettings::CurrentUrl() { return TServerSettings::Ambiente == 1 ? GatewayUrlHomologacao : GatewayUrl; }

json TLibFunctions::AuditRecord(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
                                const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo) {
    const std::string body = ComposedBody(AReq, ACustomRequest);
    const TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(const_cast<TRequestContent&>(AReq)));
    json record = json::object();
    record["entidade"] = std::to_string(TServerSettings::Ambiente == 1 && ctx.Fentidade < 1 ? 79 : ctx.Fentidade);
    record["sistema"] = std::to_string(TSystemIdentity::SystemId);
    record["modulo"] = Amodulo;
    record["user"] = ctx.Fuser;
    record["idusuario"] = std::to_string(ctx.Fidusuario);
    record["urlHorse"] = AReq.Rota;
    record["method"] = AReq.Method.empty() ? std::string("POST") : AReq.Method;
    json response = json::parse(AresponseContent, nullptr, false);
    if (!response.is_discarded()) {
        TSecretRedaction::Json(response);
        // Too long to keep whole: the first bytes of its redacted text.
        if (AresponseContent.size() > TAuditSettings::AnswerMaxBytes)
            record["response"] = TLibFunctions::CutText(Dump(response), TAuditSettings::AnswerMaxBytes);
        else
            record["response"] = std::move(response);
    }
    record["ClientIP"] = AReq.ClienteIP;
    record["entcodigo"] = TSystemIdentity::CodigoEntidade.load();
    record["params"] = Entries(AReq.params, false);
    record["query"] = Entries(AReq.query, false);
    record["header"] = Entries(AReq.header, true);
    record["status"] = AStatusCode;
    json parsed = body.empty() || body[0] == '[' ? json() : json::parse(body, nullptr, false);
    if (parsed.is_object()) {
        TSecretRedaction::Json(parsed);
        record["body"] = std::move(parsed);
    } else {
        record["body"] = TSecretRedaction::Text(body);
    }
    return record;
}

void TLibFunctions::SendLogGw(THorseRequest& AReq, const TRecSendRequest& ACustomRequest,
                              const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo) {
    TRequestContent snapshot(&AReq, true);
    SendLogGw(snapshot, ACustomRequest, AresponseContent, AStatusCode, Amodulo);
}

void TLibFunctions::SendLogGw(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
                              const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo) {
    const std::string url = TAuditSettings::CurrentUrl();
    if (IsBlank(url)) return;
    json record = AuditRecord(AReq, ACustomRequest, AresponseContent, AStatusCode, Amodulo);
    // Masked here, on the thread whose work made the calls whose secrets it may echo.
    TSecretRedaction::ForExit(record);
    const TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(const_cast<TRequestContent&>(AReq)));
    auto& pool = horse::TWorkerPools::Pool(kPool);
    bool queued = pool.Enqueue(
        TVars::AddThreadMonitor([record = std::move(record), token = ctx.Ftoken, url]() mutable {
            Post(std::move(record), std::move(token), std::move(url));
        }),
        "SendLogGw");
    if (!queued)
        PrintLogs(Tlogs{"[TLibFunctions.SendLogGw]", "fila do gateway de auditoria cheia; registro descartado: " +
                                                         (AReq.Method.empty() ? std::string("POST") : AReq.Method) + " " +
                                                         AReq.Rota},
                  true);
}
