/*
 * Carries notices to the message hub through a bounded queue in memory and takes the hub's
 * messages in. doWsMessage, called by the wsMessage route and by server code, puts a notice in the
 * queue and starts a pool job; DrainQueue takes notices out, and Relay turns each into send
 * parameters. Queue access is guarded by gQueueMutex, which isn't held during a send. In the other
 * direction, wsReceive checks the hub's Basic login and hands the text to a background job. Both
 * routes answer before the work is done, so later failures show up in the log.
 */
#include "Zedirivez/Horse/controllers/WebSocketMessage.h"


#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <deque>
#include <mutex>
#include <optional>

using platform::text::RemoveFirstText;
using platform::text::Trim;
using platform::text::Upper;
using json = nlohmann::ordered_json;

namespace {

const char* const kSendPool = "socketSendMessage";

// Notices waiting for the hub, oldest first.
std::mutex gQueueMutex;
std::deque<std::string> gQueue;

// Compares two secrets in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b) {
    // A difference in length is recorded at the start because the loop pads the shorter text with
    // zeros; without it, a text and the same text followed by a zero byte would compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::max(a.size(), b.size());
    // Runs over the longer text to its end and gathers differences with OR, as leaving at the
    // first mismatch would tell by its time how far the texts agree.
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>((i < a.size() ? a[i] : 0) ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

// A member read as text and taken as an integer: a number, or a text that is one; nothing otherwise.
std::optional<int> IntegerOf(const json& ANotice, const char* AKey) {
    auto it = ANotice.find(AKey);
    if (it == ANotice.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int>();
    if (!it->is_string()) return std::nullopt;
    const std::string text = Trim(it->get<std::string>());
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        // stoi stops at the first character that isn't part of the number, so "12x" would pass as
        // 12; asking that the whole text was used refuses it. Text that is no number, or is out of
        // int's range, throws and also gives nothing.
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<std::string> TextOf(const json& ANotice, const char* AKey) {
    auto it = ANotice.find(AKey);
    if (it == ANotice.end()) return std::nullopt;
    // A value that isn't text is given as its JSON form: the number 15 becomes "15".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void Relay(const std::string& ABody) {
    // The last argument turns off parse exceptions. Bad JSON comes back as a discarded value,
    // which isn't an object, so the test below handles it together with arrays and plain values.
    json notice = json::parse(ABody, nullptr, false);
    if (!notice.is_object()) {
        TLibFunctions::PrintLogs(Tlogs{"TWebSocketMessage.doWsMessage", "JSON invalido: " + ABody}, true);
        return;
    }
    try {
        TVars::getXvScokect()->SendMessage(TWebSocketMessage::ParamsFromNotice(notice));
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"TWebSocketMessage.doWsMessage", e.what()}, true);
    }
}

// Empties the queue, one notice at a time; several of these run at once on the pool.
void DrainQueue() {
    for (;;) {
        std::string body;
        {
            std::lock_guard lock(gQueueMutex);
            // Test and removal happen under one lock, since another job may take the last notice
            // between them. The lock is gone before Relay, so new notices can be queued during a
            // slow send.
            if (gQueue.empty()) return;
            body = std::move(gQueue.front());
            gQueue.pop_front();
        }
        Relay(body);
    }
}

// Leaves by exception, so callers need no return after it and the code following the call can rely
// on the check having passed.
void Unauthorized(horse::THorseResponse& Res) {
    Res.Send("Token Inválido, faça o login novamente.").ContentType("text/plain; charset=UTF-8").Status(401);
    throw horse::EHorseCallbackInterrupted();
}

// Answers 200 once the notice is queued. A body that isn't a JSON object gets the same answer and
// is reported in the log by Relay.
void WsMessage(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    TWebSocketMessage::doWsMessage(Req.Body());
    Res.Send(TReturnDefault::getReturn(true, "Menssagem Envidada", "")).Status(200);
}

void WsReceive(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    // The job holds its own copy of the body, because the request may be gone by the time it runs.
    horse::TWorkerPools::Pool("default").Enqueue(
        TVars::AddThreadMonitor([text = Req.Body()] { TVars::getXvScokect()->ReceiveMessage(text); }), "wsReceive");
    Res.Send(TReturnDefault::getReturn(true, "mensagem recebida do concentrador", "")).Status(200);
}

}  // namespace

void TWebSocketMessage::Registry() {
    // Each route has its own group because their checks differ: a local address or an access token
    // for senders, the hub's Basic login for what it delivers.
    horse::THorseGroup("api/v1/nimbrel").AddCallback(ValidateSender).Post("wsMessage", WsMessage);
    horse::THorseGroup("api/v1/nimbrel").AddCallback(Validate).Post("wsReceive", WsReceive);

    const json notice = {{"type", "object"},
                         {"description", "um aviso ao hub de mensagens: variant, typeProcess, o texto e seus destinatários"}};
    TRouteDoc send;
    send.Summary = "Aviso ao hub de mensagens";
    send.Description = "Põe o aviso do corpo na fila do hub de mensagens. Aceito de 127.0.0.1 sem token; de fora, "
                       "com o token de acesso.";
    send.Body = notice;
    send.Data = {{"type", "string"}};
    // Two alternatives: a bearer token, or the empty object, which in OpenAPI means no
    // credentials.
    send.Security = json::array({{{"bearer", json::array()}}, json::object()});
    send.Failures = {{401, "Unauthorized: de fora da máquina, sem token válido"}};
    send.SideEffects = {TSwaggerDoc::kExternalSend};
    TSwaggerDoc::DescribeRoute("post", "api/v1/nimbrel/wsMessage", std::move(send));
    TRouteDoc receive;
    receive.Summary = "Mensagem do hub de mensagens";
    receive.Description = "O hub entrega uma mensagem, tratada em segundo plano. Pede o login Basic do hub (o usuário "
                          "configurado e a senha do dia).";
    receive.Body = {{"type", "object"}};
    receive.Data = {{"type", "string"}};
    receive.Security = json::array({{{"basic", json::array()}}});
    receive.Failures = {{401, "Unauthorized: o texto \"Token Inválido, faça o login novamente.\" (text/plain)"}};
    receive.FailureSchemas = {{401, {{"type", "string"}}}};
    // The message is handled in the background.
    receive.SideEffects = {TSwaggerDoc::kServerState};
    TSwaggerDoc::DescribeRoute("post", "api/v1/nimbrel/wsReceive", std::move(receive));
}

// The password depends on the user and the day, so both sides must agree on the date; it changes
// when the server's date does.
std::string TWebSocketMessage::HubPassword(const std::string& AUser, const std::string& AYyyymmdd) {
    return TLibFunctions::GetMD5(AUser + AYyyymmdd);
}

void TWebSocketMessage::Validate(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next) {
    const std::string& expectedUser = TServerSettings::HubCallbackUser;
    // Without a configured user no login can match, so the route refuses everything until the
    // setting is filled.
    if (expectedUser.empty()) Unauthorized(Res);
    std::string header = Trim(Req.Headers().Get("authorization"));
    if (header.empty()) Unauthorized(Res);
    std::string decoded;
    try {
        decoded = TLibFunctions::DecodeBase64(Trim(RemoveFirstText(header, "Basic")));
    } catch (const std::exception&) {
        Unauthorized(Res);
    }
    const size_t colon = decoded.find(':');
    // Only the first colon separates: "hub:a:b" gives the user "hub" and the password "a:b". With
    // no colon the whole text is the user and the password is empty.
    const std::string user = decoded.substr(0, colon);
    const std::string password = colon == std::string::npos ? std::string() : decoded.substr(colon + 1);
    const std::string today = TBrFormat::FormatDateTime("yyyymmdd", TBrFormat::Now());
    // Both checks run whatever the first found, so the time says nothing of which one failed.
    const bool userOk = SameSecret(user, expectedUser);
    // The received password is folded to capitals and the expected one is left as it is, so this
    // relies on HubPassword giving its digest in capitals.
    const bool passwordOk = SameSecret(Upper(Trim(password)), HubPassword(expectedUser, today));
    if (!userOk || !passwordOk) Unauthorized(Res);
    Next();
}

// Compares the address as text: the IPv4 loopback range, the short IPv6 form, and IPv4 loopback
// mapped into IPv6. Another spelling of the same address counts as remote.
bool TWebSocketMessage::IsLoopback(const std::string& AAddress) {
    return AAddress.rfind("127.", 0) == 0 || AAddress == "::1" || AAddress.rfind("::ffff:127.", 0) == 0;
}

void TWebSocketMessage::ValidateSender(horse::THorseRequest& Req, horse::THorseResponse& Res,
                                       const horse::TNextProc& Next) {
    if (IsLoopback(Req.RemoteAddr())) {
        Next();
        return;
    }
    // Must come before AccessKey is read in the next call. CheckBearerToken receives Next, so it
    // decides whether the handler runs.
    TAuthSettings::EnsureKeys();
    TServerHorseAuthorization::CheckBearerToken(Req, Res, Next, TAuthSettings::AccessKey);
}

// Turns a notice into send parameters. New sets the starting values, and a member that is missing
// or of the wrong kind leaves its field at them.
TSendParams TWebSocketMessage::ParamsFromNotice(const json& ANotice) {
    TSendParams p;
    p.New();
    // A missing or unreadable number counts as 0 in all three switches, and 0 shares the case of
    // the ordinary kind: info, info and private. Numbers without a case keep the starting value.
    // Notice writes the last two kinds as the enums' own numbers, so the enums and these cases
    // have to change together.
    switch (IntegerOf(ANotice, "variant").value_or(0)) {
        case 0:
        case 1: p.VariantType = TtypeInfoVariantMessage::tivInfo; break;
        case 2: p.VariantType = TtypeInfoVariantMessage::tivSucess; break;
        case 4: p.VariantType = TtypeInfoVariantMessage::tivDanger; break;
        default: break;
    }
    switch (IntegerOf(ANotice, "typeProcess").value_or(0)) {
        case 0:
        case 3: p.TypeProcesso = TtypeProcesso::tpInfo; break;
        case 1: p.TypeProcesso = TtypeProcesso::tpLogin; break;
        case 2: p.TypeProcesso = TtypeProcesso::tpFile; break;
        case 4: p.TypeProcesso = TtypeProcesso::tpCallReport; break;
        case 5: p.TypeProcesso = TtypeProcesso::tpCallBack; break;
        default: break;
    }
    switch (IntegerOf(ANotice, "typeMessage").value_or(0)) {
        case 0:
        case 2: p.typeMessage = TtypeMessage::tmPrivate; break;
        case 1: p.typeMessage = TtypeMessage::tmPublic; break;
        case 3: p.typeMessage = TtypeMessage::tmGroup; break;
        case 4: p.typeMessage = TtypeMessage::tmUser; break;
        case 5: p.typeMessage = TtypeMessage::tmGetall; break;
        default: break;
    }
    if (auto v = TextOf(ANotice, "prefix-user")) p.prefixUser = *v;
    if (auto v = TextOf(ANotice, "sendTo")) p.sendTo = *v;
    if (auto v = TextOf(ANotice, "alias")) p.alias = *v;
    if (auto v = IntegerOf(ANotice, "sistema")) p.codSystem = *v;
    if (auto v = IntegerOf(ANotice, "internalEntity")) p.InternalEntity = *v;
    // Takes a real JSON boolean; the text "true" is ignored.
    if (auto it = ANotice.find("armazena"); it != ANotice.end() && it->is_boolean()) p.armazena = it->get<bool>();
    if (auto it = ANotice.find("message"); it != ANotice.end() && it->is_object()) p.body = it->dump();
    return p;
}

void TWebSocketMessage::doWsMessage(const std::string& ABody) {
    bool dropped = false;
    // A setting of 0 or less becomes 1. With a limit of 0 the loop below would go on removing from
    // an empty deque, and a negative one would turn into a huge size.
    size_t limit = static_cast<size_t>(std::max(1, TServerSettings::HubQueueLimit));
    {
        std::lock_guard lock(gQueueMutex);
        // A loop and not a single removal, since the limit may have been lowered between calls:
        // with 5 waiting and a limit of 2, four go and the new notice makes two.
        while (gQueue.size() >= limit) {
            gQueue.pop_front();
            dropped = true;
        }
        gQueue.push_back(ABody);
    }
    if (dropped)
        TLibFunctions::PrintLogs(Tlogs{"TWebSocketMessage.doWsMessage",
                                       "fila de mensagens ao concentrador cheia (" + std::to_string(limit) +
                                           "); descartada a mais antiga"},
                                 true);
    // Every notice brings a job: a job that finds the queue empty ends at once.
    horse::TWorkerPools::Pool(kSendPool).Enqueue(DrainQueue, "doWsMessage");
}

// Counts notices still waiting; those a job has already taken out for sending aren't included.
size_t TWebSocketMessage::Pending() {
    std::lock_guard lock(gQueueMutex);
    return gQueue.size();
}

// Gathers the addressee from the request into plain values, so that a message can be sent later
// without the request. For "armazena" the header's presence is enough; its value isn't read.
TWebSocketAddressee TWebSocketMessage::AddresseeOf(TRequestContent& Areq) {
    TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(Areq));
    TUserInfo user = TLibFunctionsDatabase::GetUserInfo(ctx.Ftoken, true);
    TWebSocketAddressee to;
    to.Entity = ctx.Fentidade;
    to.User = user.FUser;
    to.System = user.FInternalSystem;
    to.Armazena = Areq.header.ContainsKey("armazena");
    Areq.header.TryGetValue("prefix-user", to.PrefixUser);
    Areq.header.TryGetValue("alias", to.Alias);
    return to;
}

void TWebSocketMessage::sendMessage(const std::string& Amessage, TRequestContent& Areq, TtypeMessage AtypeMessage,
                                    bool AShowLog) {
    try {
        // The other overload catches its own failures, so the catch here is for AddresseeOf, which
        // reads the context and the user. Either way the caller sees no exception.
        sendMessage(Amessage, AddresseeOf(Areq), AtypeMessage, AShowLog);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"UpdateProtocol-xvSocket.SendMessage", e.what()}, true);
    }
}

void TWebSocketMessage::sendMessage(const std::string& Amessage, const TWebSocketAddressee& ATo,
                                    TtypeMessage AtypeMessage, bool AShowLog) {
    try {
        json notice;
        notice["typeMessage"] = std::to_string(static_cast<int>(AtypeMessage));
        notice["variant"] = "0";
        notice["typeProcess"] = "0";
        if (ATo.Armazena) notice["armazena"] = true;
        if (ATo.Entity > 0) notice["internalEntity"] = std::to_string(ATo.Entity);
        notice["sendTo"] = ATo.User;
        notice["sistema"] = std::to_string(ATo.System);
        notice["prefix-user"] = ATo.PrefixUser;
        notice["alias"] = ATo.Alias;
        // ParamsFromNotice keeps "message" only when it is an object, hence the envelope around
        // the text.
        notice["message"] = TReturnDefault::getReturn(true, Amessage, "");
        if (AShowLog) TLibFunctions::PrintLogs(Tlogs{"UpdateProtocol-info", Amessage}, true);
        // dump throws on text that isn't valid UTF-8; such a message is then logged below and not
        // queued.
        doWsMessage(notice.dump());
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"UpdateProtocol-xvSocket.SendMessage", e.what()}, true);
    }
}
