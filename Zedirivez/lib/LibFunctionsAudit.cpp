/*
 * Turns one handled request into a JSON audit record and hands its text to TAuditQueue. The
 * THorseRequest overload of SendLogGw takes a size-limited snapshot and passes it to the other
 * overload, which has AuditRecord build the record, inserts "date", masks the result and pushes
 * it. Both stop early while the current gateway address is blank. Size limits are applied before
 * any parsing, so an oversized body or answer ends up as cut text instead of a JSON tree.
 */
#include "Zedirivez/lib/LibFunctionsAudit.h"

#include "Zedirivez/lib/AuditQueue.h"

#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/SecretRedaction.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <algorithm>

using json = nlohmann::ordered_json;
using platform::text::IsBlank;
using platform::text::SameText;

namespace {

// Invalid UTF-8 is replaced instead of making dump throw, so a text with broken characters still
// yields a record.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Headers, query entries or route parameters as an object of texts, secrets masked; "" when empty.
json Entries(const TRequestValue& AValues, bool AHeaders) {
    json out = json::object();
    for (auto& [name, value] : AValues) {
        // Only headers are skipped by this name; a query entry or route parameter called the same
        // still goes through the masking below.
        if (AHeaders && SameText(name, "authorization")) continue;
        out[name] = TSecretRedaction::Value(name, value);
    }
    return out.empty() ? json("") : out;
}

// The record's body or answer: a text longer than the record keeps is cut before it is parsed or masked.
bool Longer(const std::string& AText, size_t ATotal) {
    // An ATotal of 0 means the text is already whole, since 0 never exceeds its size. With a limit
    // of 1048576, a text of exactly that size is kept whole, but with an ATotal of 5000000 it
    // counts as longer.
    return AText.size() > TAuditSettings::AnswerMaxBytes || ATotal > AText.size();
}

// Looks only at the first non-blank character, because a JSON text that was cut no longer parses.
bool LooksJson(const std::string& AText) {
    const size_t b = AText.find_first_not_of(" \t\r\n");
    return b != std::string::npos && (AText[b] == '{' || AText[b] == '[');
}

// A body of the record's composition: parsed when whole and JSON, the cut text of a longer one.
json BodyValue(const std::string& AText, size_t ATotal) {
    if (Longer(AText, ATotal)) return TSecretRedaction::FirstBytes(AText, TAuditSettings::AnswerMaxBytes, ATotal);
    json parsed = json::parse(AText, nullptr, false);
    return parsed.is_discarded() ? json(AText) : parsed;
}

// Without an outgoing call the request body is returned untouched. Otherwise both bodies are
// nested under "original" and "custom", and the dumped text is parsed and masked later in
// AuditRecord.
std::string ComposedBody(const TRequestContent& AReq, const TRecSendRequest& ACustom) {
    if (IsBlank(ACustom.BaseURL)) return AReq.body;
    json out = json::object();
    if (!IsBlank(AReq.body)) out["original"] = BodyValue(AReq.body, AReq.BodyBytes);
    json custom = json::object();
    custom["endpoint"] = ACustom.BaseURL + ACustom.EndPoint;
    if (!IsBlank(ACustom.Body)) custom["body"] = BodyValue(ACustom.Body, ACustom.Body.size());
    out["custom"] = std::move(custom);
    return Dump(out);
}

}  // namespace

std::string TAuditSettings::CurrentUrl() { return TServerSettings::Ambiente == 1 ? GatewayUrlHomologacao : GatewayUrl; }

json TLibFunctions::AuditRecord(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
                                const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo,
                                size_t AresponseBytes) {
    const std::string body = ComposedBody(AReq, ACustomRequest);
    const TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(const_cast<TRequestContent&>(AReq)));
    json record = json::object();
    // With Ambiente 1, an Fentidade of 0 is written as "79"; in any other environment it stays
    // "0".
    record["entidade"] = std::to_string(TServerSettings::Ambiente == 1 && ctx.Fentidade < 1 ? 79 : ctx.Fentidade);
    record["sistema"] = std::to_string(TSystemIdentity::SystemId);
    record["modulo"] = Amodulo;
    record["user"] = ctx.Fuser;
    record["idusuario"] = std::to_string(ctx.Fidusuario);
    record["urlHorse"] = AReq.Rota;
    record["method"] = AReq.Method.empty() ? std::string("POST") : AReq.Method;
    // An answer that is not JSON, including an empty one, leaves the record without a "response"
    // member on either path.
    if (Longer(AresponseContent, AresponseBytes)) {
        // Too long to keep whole: the first bytes of its redacted text, nothing more read.
        if (LooksJson(AresponseContent))
            record["response"] = TSecretRedaction::FirstBytes(AresponseContent, TAuditSettings::AnswerMaxBytes,
                                                              std::max(AresponseBytes, AresponseContent.size()));
    } else if (json response = json::parse(AresponseContent, nullptr, false); !response.is_discarded()) {
        TSecretRedaction::Json(response);
        record["response"] = std::move(response);
    }
    record["ClientIP"] = AReq.ClienteIP;
    record["entcodigo"] = TSystemIdentity::CodigoEntidade.load();
    record["params"] = Entries(AReq.params, false);
    record["query"] = Entries(AReq.query, false);
    record["header"] = Entries(AReq.header, true);
    record["status"] = AStatusCode;
    // Applies only when the body is the request's own: BodyBytes says nothing about the size of a
    // composed text. A snapshot holding 1 MiB of a 5 MiB body is cut, although its text alone is
    // within the limit.
    const bool cut = IsBlank(ACustomRequest.BaseURL) && AReq.BodyBytes > AReq.body.size();
    // The null value used for empty, array and oversized bodies is not an object, so an array body
    // is recorded as masked text, just like one that fails to parse.
    json parsed = body.empty() || body[0] == '[' || cut || Longer(body, 0) ? json() : json::parse(body, nullptr, false);
    if (cut || Longer(body, 0)) {
        record["body"] = TSecretRedaction::FirstBytes(body, TAuditSettings::AnswerMaxBytes, cut ? AReq.BodyBytes : body.size());
    } else if (parsed.is_object()) {
        TSecretRedaction::Json(parsed);
        record["body"] = std::move(parsed);
    } else {
        record["body"] = TSecretRedaction::Text(body);
    }
    return record;
}

void TLibFunctions::SendLogGw(THorseRequest& AReq, const TRecSendRequest& ACustomRequest,
                              const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo,
                              size_t AresponseBytes) {
    // Tested before the snapshot, so no request data is copied while forwarding is off.
    if (IsBlank(TAuditSettings::CurrentUrl())) return;
    // Of a long body only what the record keeps is copied.
    TRequestContent snapshot(&AReq, true, TAuditSettings::AnswerMaxBytes);
    SendLogGw(snapshot, ACustomRequest, AresponseContent, AStatusCode, Amodulo, AresponseBytes);
}

void TLibFunctions::SendLogGw(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
                              const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo,
                              size_t AresponseBytes) {
    if (IsBlank(TAuditSettings::CurrentUrl())) return;
    json made = AuditRecord(AReq, ACustomRequest, AresponseContent, AStatusCode, Amodulo, AresponseBytes);
    // "date": the local clock reading taken as UTC, when the record is made, after "method".
    json record = json::object();
    // ordered_json appends new keys at the end, so the record is rebuilt member by member to place
    // "date" right after "method". The values are moved out, and made must not be read after the
    // loop.
    for (auto it = made.begin(); it != made.end(); ++it) {
        record[it.key()] = std::move(it.value());
        if (it.key() == "method") record["date"] = TBrFormat::DateTimeToUnix(TBrFormat::Now());
    }
    // Masked here, on the thread whose work made the calls whose secrets it may echo.
    TSecretRedaction::ForExit(record);
    // The token goes to the queue beside the record's text, not as a member of it.
    const TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(const_cast<TRequestContent&>(AReq)));
    TAuditQueue::Push(Dump(record), ctx.Ftoken);
}
