#include "RadOzar/Desktop/GatewaySocket.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/ServerConfig.h"

#include "platform/text/TextUtil.h"

#include <QEventLoop>
#include <QUrl>

#include <filesystem>
#include <stdexcept>

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Trim;

namespace {

const char* const kWireNames[] = {"unknow", "public_msg", "private_msg", "group_msg", "username",
                                  "getAll", "userId",     "register",    "notifyUpdate"};

bool Blank(const std::string& s) { return Trim(s).empty(); }

// Runs the calling thread's event loop until ADone says so or AMs pass.
void WaitFor(int AMs, const std::function<void(QEventLoop&)>& AHook) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (AHook) AHook(loop);
    timeout.start(AMs);
    loop.exec();
}

}  // namespace

// ---- message kinds ----

TGatewayTypeMessage TTypeMessageFn::Get(int AID) {
    return AID >= 1 && AID <= 8 ? static_cast<TGatewayTypeMessage>(AID) : TGatewayTypeMessage::tmUnknow;
}

TGatewayTypeMessage TTypeMessageFn::Get(const std::string& AName) {
    const std::string name = Lower(AName);
    for (int i = 0; i < 9; ++i)
        if (name == Lower(kWireNames[i])) return static_cast<TGatewayTypeMessage>(i);
    return TGatewayTypeMessage::tmUnknow;
}

std::string TTypeMessageFn::Get(TGatewayTypeMessage AType) {
    return AType == TGatewayTypeMessage::tmUnknow ? std::string() : kWireNames[static_cast<int>(AType)];
}

int TTypeMessageFn::GetID(TGatewayTypeMessage AType) { return static_cast<int>(AType); }

void TGatewaySendParams::New() {
    codSystem = -1;
    InternalEntity = 0;
    typeMessage = TGatewayTypeMessage::tmPrivate;
    sendTo.clear();
    body.clear();
    TypeProcesso = TGatewayTypeProcesso::tpInfo;
    VariantType = TGatewayTypeInfoVariantMessage::tivInfo;
    Owns = false;
    armazena = false;
    prefixUser.clear();
}

// ---- the client ----

TXvGatewaySocket::TXvGatewaySocket(int ACodigoSac, int ACodSistema, int AEntidade, const std::string& AUser,
                                   int AInternalEntity, TGatewaySettings ASettings)
    : FCodigoSac(ACodigoSac),
      FCodSistema(ACodSistema),
      Fentidade(AEntidade),
      FinternalEntity(AInternalEntity),
      Fuser(AUser),
      FSettings(std::move(ASettings)) {
    FTimer.setInterval(FSettings.ReconnectIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Reconnect(); });
    FTimer.start();
    FLastMessage = Now();
    makeSocket();
}

TXvGatewaySocket::~TXvGatewaySocket() {
    FTimer.stop();
    if (FWebSocket) {
        QObject::disconnect(FWebSocket.get(), nullptr, this, nullptr);
        if (FConnected) FWebSocket->close();
        FWebSocket.reset();
    }
}

bool TXvGatewaySocket::isMaquinaOrvane() const {
    const TVariables* vars = CurrentVars();
    if (!vars) return false;
    std::error_code ec;
    const std::string marker = TServerPlaces::ToLocalPath(vars->SystemInformation.Orvane.PathXVINI);
    if (marker.empty() || !std::filesystem::exists(marker, ec)) return false;
    try {
        if (Trim(FSettings.CheckServiceUrl).empty())
            throw std::runtime_error("endereço do serviço de verificação não configurado");
        const nlohmann::ordered_json name = Trim(TLibFunctions::GetComputerName());
        const nlohmann::ordered_json volume = Trim(TLibFunctions::GetVolumeSerial());
        TRecSendRequest req;
        req.New();
        req.TipoRequisicao = TTipoRequisicao::trPost;
        req.BaseURL = FSettings.CheckServiceUrl;
        req.EndPoint = "/checkMaquina";
        req.TerminarComBarra = false;
        req.ContentType = "application/json";
        req.Accept = "*/*";
        req.TimeOut = FSettings.ConnectTimeoutMs;
        req.Body = "{\"hostname\":" + name.dump() + ", \"volume\":" + volume.dump() + "}";
        return TLibFunctions::sendRequest(req).StatusCode == 200;
    } catch (const std::exception& e) {
        Log(std::string("[TXvSocket.isMaquinaOrvane.GetSerial]: ") + e.what());
        return false;
    }
}

void TXvGatewaySocket::Log(const std::string& ALine) const {
    if (onLoginfo) onLoginfo(ALine);
}

void TXvGatewaySocket::makeSocket() {
    if (FWebSocket) {
        QObject::disconnect(FWebSocket.get(), nullptr, this, nullptr);
        FWebSocket->abort();
        FWebSocket.release()->deleteLater();  // its own signals may be on the way
    }
    FWebSocket = std::make_unique<QWebSocket>();
    QWebSocket* ws = FWebSocket.get();
    QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this](const QString& text) { onDataInEx(text); });
    QObject::connect(ws, &QWebSocket::disconnected, this, [this] { onDisconnected(); });
    QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, ws](QAbstractSocket::SocketError) { Log(ws->errorString().toStdString()); });
    // A close frame takes the socket from connected straight to unconnected; a connection that broke (the
    // peer gone without a close frame) passes through the closing state of its TCP socket first.
    QObject::connect(ws, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ClosingState) FBroken = true;
    });
    QObject::connect(ws, &QWebSocket::connected, this, [this] {
        FBroken = false;
        FConnected = true;
    });
}

namespace {
struct TBusy {
    explicit TBusy(int& n) : n_(n) { ++n_; }
    ~TBusy() { --n_; }
    int& n_;
};
}  // namespace

bool TXvGatewaySocket::Connect() {
    TBusy busy(FBusy);
    try {
        FConnected = false;
        if (FSettings.AccessValue.empty()) {
            if (!FNoAccessNoted) Log("[TXvSocket.Connect]: sem o valor de acesso do gateway (configuração); nada é enviado.");
            FNoAccessNoted = true;
            FTimer.start();
            return false;
        }
        std::string url = FSettings.Url;
        const bool development = FSettings.IsDevelopmentMachine ? FSettings.IsDevelopmentMachine() : isMaquinaOrvane();
        if (development && !FSettings.DevelopmentUrl.empty()) url = FSettings.DevelopmentUrl;
        QWebSocket* ws = FWebSocket.get();
        if (ws->state() == QAbstractSocket::ConnectedState) throw std::runtime_error("the websocket is already connected");
        WaitFor(FSettings.ConnectTimeoutMs, [ws, &url](QEventLoop& loop) {
            QObject::connect(ws, &QWebSocket::connected, &loop, &QEventLoop::quit);
            QObject::connect(ws, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
            QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &loop, &QEventLoop::quit);
            ws->open(QUrl(QString::fromStdString(url)));
        });
        if (!FConnected) {
            const std::string reason = ws->errorString().isEmpty() ? "sem resposta de " + url : ws->errorString().toStdString();
            ws->abort();
            throw std::runtime_error(reason);
        }
        TGatewaySendParams registration;
        registration.New();
        registration.InternalEntity = FinternalEntity;
        registration.typeMessage = TGatewayTypeMessage::tmUser;
        SendMessage(registration);
        FTimer.start();
        FLastMessage = Now();
        return true;
    } catch (const std::exception& e) {
        FTimer.start();
        const std::string message = e.what();
        if (Lower(message).find("the websocket is already connected") != std::string::npos) return true;
        if (onConnectError) {
            onConnectError(message, "", "");
            return false;
        }
        Log("[TXvSocket.Connect]: " + message);
        throw std::runtime_error("Falha de conexão com o Socket de mensageria: " + message);
    }
}

json TXvGatewaySocket::CastMessage(const std::string& ABody, bool& AOk) const {
    AOk = true;
    try {
        json parsed = json::parse(ABody, nullptr, false);
        if (!parsed.is_discarded()) return parsed;
        return json(ABody);
    } catch (const std::exception& e) {
        Log(std::string("[TXvSocket.CastMessage]: ") + e.what());
        AOk = false;
        return {};
    }
}

std::string TXvGatewaySocket::BuildMessage(const TGatewaySendParams& p) {
    using M = TGatewayTypeMessage;
    json o = json::object();
    const M t = p.typeMessage;
    if (t == M::tmPublic || t == M::tmPrivate || t == M::tmGroup || t == M::tmUser || t == M::tmGetAll)
        o["type"] = TTypeMessageFn::Get(t);
    if (t == M::tmPrivate) {
        o["username"] = Trim(p.prefixUser) + p.sendTo;
        o["clientId"] = "0c";
        if (Fentidade > 0) o["entCodigo"] = Fentidade;
    }
    if (t == M::tmUser) {
        o["text"] = Fuser;
        if (Fentidade > 0) o["entCodigo"] = Fentidade;
    }
    if (t == M::tmGroup) o["entCodigo"] = Fentidade;
    static const char* const kVariants[] = {"", "info", "success", "warning", "danger"};
    if (p.VariantType != TGatewayTypeInfoVariantMessage::tivNone) o["variant"] = kVariants[static_cast<int>(p.VariantType)];
    static const char* const kProcesses[] = {"info", "login", "file", "info", "callReport", "callBack"};
    const bool envio = p.TypeProcesso == TGatewayTypeProcesso::tpEnvio;
    if (!envio) o["typeProcess"] = kProcesses[static_cast<int>(p.TypeProcesso)];
    else o["processo"] = "ENVIO";
    o["alias"] = p.alias;
    if (p.InternalEntity > 0) o["internalEntity"] = p.InternalEntity;
    if (!Blank(p.protocol)) o["protocol"] = p.protocol;
    if (!Blank(p.path)) o["path"] = p.path;
    o["clientUsername"] = Fuser;
    o["auth"] = FSettings.AccessValue;
    if (p.codSystem != 0) o["sistema"] = p.codSystem > 0 ? p.codSystem : FCodigoSac;
    if (!Blank(p.body)) {
        bool ok = false;
        json body = CastMessage(p.body, ok);
        if (ok) o[envio ? "fileNames" : "message"] = std::move(body);
    }
    if (p.armazena) o["armazena"] = true;
    return o.dump();
}

void TXvGatewaySocket::SendMessage(const TGatewaySendParams& AParams) {
    if (FSettings.AccessValue.empty()) {
        Connect();  // notes the missing setting once
        return;
    }
    TBusy busy(FBusy);
    for (;;) {
        try {
            if (!FConnected) Connect();
            const std::string text = BuildMessage(AParams);
            if (!FConnected || FWebSocket->state() != QAbstractSocket::ConnectedState)
                throw std::runtime_error("o socket não está conectado");
            if (FWebSocket->sendTextMessage(QString::fromStdString(text)) <= 0) throw std::runtime_error("envio recusado");
            FCountSend = 0;
            return;
        } catch (const std::exception& e) {
            Log("[TXvSocket.SendMessage.error." + std::to_string(FCountSend.load()) + "]: " + e.what());
            WaitFor(FSettings.RetryPauseMs, nullptr);
            if (++FCountSend >= 10) return;
        }
    }
}

void TXvGatewaySocket::addReceiveMessage(const std::string& AKey, TGatewayOnReceiveMessage AHandler) {
    FReceiveMessage[AKey] = std::move(AHandler);
}

void TXvGatewaySocket::addReceiveMessageEx(void* AController, const std::string& AKey, TOnReceiveMessageEx AHandler) {
    FReceiveMessageEx[AKey] = TRecReceiveMessageEx{AController, std::move(AHandler)};
}

void TXvGatewaySocket::removeReceiveMessage(const std::string& AKey) { FReceiveMessage.erase(AKey); }

void TXvGatewaySocket::onDataInEx(const QString& AText) {
    FLastMessage = Now();
    const std::string text = AText.toStdString();
    if (text == "ping") {
        if (FWebSocket->sendTextMessage("pong") <= 0) {
            FConnected = false;
            Log("[TXvSocket.onDataInExError]: " + text);
        }
        return;
    }
    Log("[TXvSocket.onDataInEx]: " + text);
    json parsed = json::parse(text, nullptr, false);
    TGatewayTypeMessage type = TGatewayTypeMessage::tmUnknow;
    std::string message = text;
    if (!parsed.is_discarded()) {
        if (!parsed.is_object()) {
            // JSON of another kind reaches no handler.
            Log("[TXvSocket.onDataInEx]: mensagem JSON que não é um objeto ignorada");
            return;
        }
        const auto it = parsed.find("type");
        type = TTypeMessageFn::Get(it != parsed.end() && it->is_string() ? it->get<std::string>() : std::string());
        message = parsed.dump();
    }
    // A handler may add or replace handlers: the dispatch walks a copy.
    const auto handlers = FReceiveMessageEx;
    for (const auto& [key, entry] : handlers)
        if (entry.OnReceiveMessageEx) entry.OnReceiveMessageEx(FWebSocket.get(), entry.Controller, key, type, message);
}

void TXvGatewaySocket::onDisconnected() {
    FConnected = false;
    // Without a close frame the socket reports "normal"; a connection that broke is abnormal (1006).
    const int code = FBroken ? 1006 : FWebSocket ? static_cast<int>(FWebSocket->closeCode()) : 0;
    const std::string reason = FWebSocket ? FWebSocket->closeReason().toStdString() : std::string();
    Log("[TXvSocket.onDisconnected]: StatusCode: " + std::to_string(code) + " Description: " + reason);
    // A close on purpose (normal, or without a status) ends the automatic reconnection until the next send
    // or Connect; a connection that broke (1006, and every other code) is remade by the timer.
    if (code == 1000 || code == 1005) FTimer.stop();
}

void TXvGatewaySocket::Reconnect() {
    if (FBusy) return;
    const auto silence = std::chrono::duration_cast<std::chrono::minutes>(Now() - FLastMessage).count();
    if (FConnected && silence < FSettings.SilenceMinutes) return;
    try {
        Log("[TXvSocket.Reconnect]: The network is reconnecting.");
        makeSocket();
        Connect();
    } catch (const std::exception& e) {
        Log(std::string("[TXvSocket.Reconnect.Exception]: ") + e.what());
        FTimer.start();
    }
}

namespace {

// The framework variables' handle of a client.
class TFrameworkGatewaySocket : public IXvGatewaySocket {
public:
    TFrameworkGatewaySocket(const TXvGatewaySocketParams& AParams, TGatewaySettings ASettings)
        : FSocket(AParams.CodigoSac, AParams.CodSistema, AParams.Entidade, AParams.User, AParams.InternalEntity,
                  std::move(ASettings)) {
        FSocket.onLoginfo = AParams.OnLog;
        FSocket.onConnectError = [error = AParams.OnErrorConnect](const std::string& AMessage, const std::string&,
                                                                   const std::string&) {
            if (error) error(AMessage);
        };
    }
    bool Connected() const override { return FSocket.connected(); }
    bool Connect() override { return FSocket.Connect(); }

private:
    TXvGatewaySocket FSocket;
};

}  // namespace

void TXvGatewaySocket::InstallAsFrameworkSocket(std::function<TGatewaySettings()> ASettings) {
    TVariables::XvGatewaySocketMaker = [settings = std::move(ASettings)](const TXvGatewaySocketParams& AParams) {
        return std::unique_ptr<IXvGatewaySocket>(std::make_unique<TFrameworkGatewaySocket>(AParams, settings()));
    };
}
