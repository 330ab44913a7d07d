/*
 * Talks to a message hub over HTTP: registers this server's name, port and callback route, posts
 * messages as JSON, and hands incoming texts to handlers stored by key. SendMessage builds a
 * document once and repeats PostOnce, which registers first when needed, pausing between failures
 * until it succeeds, reaches the failure limit or is closed. The failure counter and the
 * registered flag belong to the client, so one message's outcome affects the next. Receiving
 * shares only the logging with this path.
 */
#include "Zedirivez/lib/WebSocket.h"

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/TextUtil.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <vector>

using platform::text::IsBlank;
using platform::text::Trim;
using json = nlohmann::ordered_json;

namespace {

constexpr int kTimeoutMs = 2000;
// Counts failures in a row over the whole client, not per message.
constexpr int kMaxFailures = 10;

// Built from the settings at each request, so a changed host or port applies from the next one.
std::string HubBaseUrl() {
    return "http://" + TServerSettings::HubHost + ":" + std::to_string(TServerSettings::HubPort);
}

TRecResponse PostToHub(const std::string& AEndPoint, const std::string& ABody) {
    TRecSendRequest req;
    req.New();
    req.TipoRequisicao = TTipoRequisicao::trPost;
    req.BaseURL = HubBaseUrl();
    req.EndPoint = AEndPoint;
    req.TerminarComBarra = false;
    req.ContentType = "application/json";
    req.Accept = "*/*";
    req.TimeOut = kTimeoutMs;
    req.Body = ABody;
    return TLibFunctions::sendRequest(req);
}

}  // namespace

// Compares spelling and case exactly; a name not listed gives tmUnknow.
TtypeMessage TtypeMessageFromName(const std::string& AName) {
    static const std::pair<const char*, TtypeMessage> names[] = {
        {"tmUnknow", TtypeMessage::tmUnknow}, {"tmPublic", TtypeMessage::tmPublic}, {"tmPrivate", TtypeMessage::tmPrivate},
        {"tmGroup", TtypeMessage::tmGroup},   {"tmUser", TtypeMessage::tmUser},     {"tmGetall", TtypeMessage::tmGetall}};
    for (auto& [name, value] : names)
        if (AName == name) return value;
    return TtypeMessage::tmUnknow;
}

void TSendParams::New() {
    *this = TSendParams();
    // A negative code makes MessageJson send the client's own FCodigoSac; 0 leaves "sistema" out.
    codSystem = -1;
    typeMessage = TtypeMessage::tmPrivate;
    TypeProcesso = TtypeProcesso::tpInfo;
    VariantType = TtypeInfoVariantMessage::tivInfo;
}

TXvSocket::TXvSocket(int ACodigoSac, int ACodSistema, int AEntidade, const std::string& AUser, int ACallbackPort,
                     const std::string& ACallBackToute, int)
    : FCodigoSac(ACodigoSac),
      FCodSistema(ACodSistema),
      Fentidade(AEntidade),
      Fuser(AUser),
      FCallbackPort(ACallbackPort),
      FcallbackRoute(ACallBackToute) {}

void TXvSocket::Log(const std::string& text) const {
    if (!onLoginfo) return;
    // The hub's answers and deliveries are logged as they come: the key is masked should one echo it.
    std::string line = text;
    const std::string& key = TServerSettings::HubClientKey;
    // The test for an empty key is needed: find would match an empty text at once each time, and
    // the loop would never end.
    if (!key.empty())
        for (size_t p; (p = line.find(key)) != std::string::npos;) line.replace(p, key.size(), "***");
    onLoginfo(line);
}

bool TXvSocket::HasKey() {
    if (!TServerSettings::HubClientKey.empty()) return true;
    // exchange returns the earlier value, so only the first caller logs this, even when several
    // threads arrive together. The key itself is looked at again on each call.
    if (!FNoKeyLogged.exchange(true))
        Log("TXvSocket: HubClientKey não configurada; o servidor não se registra no concentrador de socket nem "
            "envia mensagens a ele");
    return false;
}

std::string TXvSocket::RegistrationJson() const {
    json doc;
    doc["registerName"] = Fuser;
    doc["registerSystem"] = FCodSistema;
    doc["registerEntity"] = Fentidade;
    doc["registerPort"] = FCallbackPort;
    doc["callbackRoute"] = FcallbackRoute;
    doc["callbackMethod"] = "POST";
    return doc.dump();
}

void TXvSocket::registerSocket() {
    if (FRegistred || !HasKey()) return;
    try {
        TRecResponse res = PostToHub("/register", RegistrationJson());
        // A 400 also counts as registered, so it is not tried again on the next send.
        if (res.StatusCode == 200 || res.StatusCode == 201 || res.StatusCode == 400) {
            Log("Servidor registrado com o concentrador de socket");
            FRegistred = true;
        } else {
            // Caught just below, so a refusal and a failed request end alike: logged, with
            // FRegistred still false and no exception of that kind for the caller.
            throw std::runtime_error(res.Content);
        }
    } catch (const std::exception& e) {
        Log(std::string("TXvSocket.registerSocket: ") + e.what());
    }
}

std::string TXvSocket::MessageJson(const TSendParams& p) const {
    json data = json::object();
    // An unknown type writes no "type" at all.
    switch (p.typeMessage) {
        case TtypeMessage::tmPublic: data["type"] = "public_msg"; break;
        case TtypeMessage::tmPrivate:
            data["type"] = "private_msg";
            // Only the prefix is trimmed, and nothing separates the parts: " loja " and "ana" give
            // "lojaana".
            data["username"] = Trim(p.prefixUser) + p.sendTo;
            data["clientId"] = "0c";
            if (Fentidade > 0) data["entCodigo"] = Fentidade;
            break;
        case TtypeMessage::tmGroup:
            data["type"] = "group_msg";
            // Sent even when it is 0 or less, unlike in the private and user messages, which leave
            // it out then.
            data["entCodigo"] = Fentidade;
            break;
        case TtypeMessage::tmUser:
            data["type"] = "username";
            data["text"] = Fuser;
            if (Fentidade > 0) data["entCodigo"] = Fentidade;
            break;
        case TtypeMessage::tmGetall: data["type"] = "getAll"; break;
        case TtypeMessage::tmUnknow: break;
    }
    switch (p.VariantType) {
        case TtypeInfoVariantMessage::tivInfo: data["variant"] = "info"; break;
        case TtypeInfoVariantMessage::tivSucess: data["variant"] = "success"; break;
        case TtypeInfoVariantMessage::tivWarning: data["variant"] = "warning"; break;
        case TtypeInfoVariantMessage::tivDanger: data["variant"] = "danger"; break;
        case TtypeInfoVariantMessage::tivNone: break;
    }
    switch (p.TypeProcesso) {
        case TtypeProcesso::tpNone:
        case TtypeProcesso::tpInfo: data["typeProcess"] = "info"; break;
        case TtypeProcesso::tpLogin: data["typeProcess"] = "login"; break;
        case TtypeProcesso::tpFile: data["typeProcess"] = "file"; break;
        case TtypeProcesso::tpCallReport: data["typeProcess"] = "callReport"; break;
        case TtypeProcesso::tpCallBack: data["typeProcess"] = "callBack"; break;
        // This process differs twice: it is named under "processo" instead of "typeProcess", and
        // its body goes under "fileNames" instead of "message".
        case TtypeProcesso::tpEnvio: data["processo"] = "ENVIO"; break;
    }
    data["alias"] = p.alias;
    if (p.InternalEntity > 0) data["internalEntity"] = p.InternalEntity;
    if (!IsBlank(p.protocol)) data["protocol"] = p.protocol;
    if (!IsBlank(p.path)) data["path"] = p.path;
    data["clientUsername"] = Fuser;
    data["auth"] = TServerSettings::HubClientKey;
    if (p.codSystem > 0) data["sistema"] = p.codSystem;
    else if (p.codSystem < 0) data["sistema"] = FCodigoSac;
    if (!IsBlank(p.body)) {
        // Parsed without exceptions. A body that is valid JSON is embedded as such, so 123 becomes
        // a number and an object stays an object; other text is sent as a string.
        json parsed = json::parse(p.body, nullptr, false);
        data[p.TypeProcesso == TtypeProcesso::tpEnvio ? "fileNames" : "message"] =
            parsed.is_discarded() ? json(p.body) : parsed;
    }
    if (p.armazena) data["armazena"] = true;
    json doc;
    doc["registerName"] = Fuser;
    doc["data"] = std::move(data);
    // The texts must be valid UTF-8, as dump throws on anything else.
    return doc.dump();
}

void TXvSocket::PostOnce(const std::string& document) {
    // The post is made even if this registration fails, because registerSocket reports that only
    // in the log.
    if (!FRegistred) registerSocket();
    TRecResponse res = PostToHub("/", document);
    if (res.StatusCode == 200 || res.StatusCode == 201) {
        FcountSend = 0;
        return;
    }
    // Makes the next attempt register again before it posts. A request that itself throws does not
    // get here and leaves the flag as it was.
    FRegistred = false;
    throw std::runtime_error(res.Content);
}

void TXvSocket::Pause() {
    std::unique_lock lock(FCloseMutex);
    // Returns early once the client is closed, also when Close came before the wait. A negative
    // setting counts as no pause.
    FCloseCv.wait_for(lock, std::chrono::milliseconds(std::max(0, TServerSettings::HubRetryPauseMs)),
                      [this] { return FClosed; });
}

void TXvSocket::SendMessage(const TSendParams& Aparams) {
    if (!HasKey()) return;
    const std::string document = MessageJson(Aparams);
    // A closed client (the server stops) still posts each message once, without pause or retry: the last
    // progress of a run that the stop ends reaches the hub.
    auto closed = [this] {
        std::lock_guard lock(FCloseMutex);
        return FClosed;
    };
    for (;;) {
        try {
            PostOnce(document);
            return;
        } catch (const std::exception& e) {
            // The count is logged before it is raised, so the first failure of a row shows 0.
            Log("TXvSocket.SendMessage[error(" + std::to_string(FcountSend.load()) + ")]=>" + e.what());
        }
        if (closed()) return;
        Pause();
        // From 0, the tenth failure in a row brings the count to 10 and the message is dropped.
        // The count stays there, so the next message that fails is dropped after one attempt,
        // until some post succeeds and resets it.
        if (closed() || ++FcountSend >= kMaxFailures) return;
    }
}

void TXvSocket::Close() {
    {
        // The flag changes under the mutex Pause waits with; otherwise a thread between its test
        // and its sleep could miss the notification and sit out the full pause.
        std::lock_guard lock(FCloseMutex);
        FClosed = true;
    }
    FCloseCv.notify_all();
}

void TXvSocket::ReceiveMessage(const std::string& AText) {
    Log(AText);
    // The handlers are copied so that they run without the lock and may add or remove handlers
    // themselves. One removed meanwhile can therefore still receive this message.
    std::vector<std::pair<std::string, TonReceiveMessage>> handlers;
    {
        std::lock_guard lock(FHandlersMutex);
        for (auto& [key, handler] : FReceiveMessage)
            if (handler) handlers.emplace_back(key, handler);
    }
    json parsed = json::parse(AText, nullptr, false);
    // Text that is no JSON, and JSON that is no object, such as an array, goes to the handlers
    // untouched with tmUnknow.
    if (parsed.is_object()) {
        auto it = parsed.find("type");
        TtypeMessage type =
            TtypeMessageFromName(it != parsed.end() && it->is_string() ? it->get<std::string>() : "tmUnknow");
        // Handlers get the object written out again, without the original spacing but with its
        // keys in the same order.
        const std::string text = parsed.dump();
        // They run one after another on the calling thread, so an exception from one keeps the
        // rest from being called.
        for (auto& [key, handler] : handlers) handler(nullptr, key, type, text);
    } else {
        for (auto& [key, handler] : handlers) handler(nullptr, key, TtypeMessage::tmUnknow, AText);
    }
}

void TXvSocket::addReceiveMessage(const std::string& AKey, TonReceiveMessage AReceiveMessage) {
    std::lock_guard lock(FHandlersMutex);
    // A second handler under the same key replaces the first. An empty one is stored and counted,
    // but ReceiveMessage skips it.
    FReceiveMessage[AKey] = std::move(AReceiveMessage);
}

void TXvSocket::removeReceiveMessage(const std::string& AKey) {
    std::lock_guard lock(FHandlersMutex);
    // A key that is not there is no error; nothing changes.
    FReceiveMessage.erase(AKey);
}

size_t TXvSocket::ReceiveMessageCount() const {
    std::lock_guard lock(FHandlersMutex);
    return FReceiveMessage.size();
}
