/*
 * Keeps one client's websocket to the messaging gateway open, registers the user on it, sends JSON
 * messages and hands incoming ones to keyed handlers. Connect opens the component inside a nested
 * event loop and then sends the registration; SendMessage connects on demand and retries. In
 * single-task mode a listen thread takes the component over, pumps it and gives it back when it
 * ends, so calls from elsewhere are queued to it. A timer remakes a lost or silent connection.
 * FConnected, FStopListenEvent and FBusy tie these paths together, and the listen thread has to
 * end before anyone else touches the component.
 */
#include "RadOzar/Desktop/GatewaySocket.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/ServerConfig.h"

#include "platform/text/TextUtil.h"

#include <QEventLoop>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Trim;

namespace {

// Indexed by the numeric value of TGatewayTypeMessage and read in both directions, so the order
// has to follow the enum. A new kind also moves the bound 8 and the loop limit 9 in the two
// lookups below.
const char* const kWireNames[] = {"unknow", "public_msg", "private_msg", "group_msg", "username",
                                  "getAll", "userId",     "register",    "notifyUpdate"};

bool Blank(const std::string& s) { return Trim(s).empty(); }

// Runs the calling thread's event loop until ADone says so or AMs pass.
void WaitFor(int AMs, const std::function<void(QEventLoop&)>& AHook) {
    // The nested loop keeps delivering this thread's other events, timers included, while the
    // caller waits. Nothing tells the caller whether the hook's signal or the timeout ended the
    // wait, so it has to test the state itself.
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
    // The range check comes before the cast: 3 gives the kind named "group_msg", while 0, -1 and 9
    // all give tmUnknow.
    return AID >= 1 && AID <= 8 ? static_cast<TGatewayTypeMessage>(AID) : TGatewayTypeMessage::tmUnknow;
}

TGatewayTypeMessage TTypeMessageFn::Get(const std::string& AName) {
    // Both sides are lowered, so "GETALL" and "getAll" both give index 5. Unknown and empty names
    // fall through to tmUnknow.
    const std::string name = Lower(AName);
    for (int i = 0; i < 9; ++i)
        if (name == Lower(kWireNames[i])) return static_cast<TGatewayTypeMessage>(i);
    return TGatewayTypeMessage::tmUnknow;
}

std::string TTypeMessageFn::Get(TGatewayTypeMessage AType) {
    // tmUnknow gives an empty string, not the table's "unknow"; the lookup by name turns that
    // empty string back into tmUnknow.
    return AType == TGatewayTypeMessage::tmUnknow ? std::string() : kWireNames[static_cast<int>(AType)];
}

int TTypeMessageFn::GetID(TGatewayTypeMessage AType) { return static_cast<int>(AType); }

void TGatewaySendParams::New() {
    // Minus one makes BuildMessage send the client's own FCodigoSac as "sistema"; zero would leave
    // the field out.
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
    // The timer runs from construction on, so a client nobody has connected yet is connected by
    // Reconnect at the first tick, provided this thread runs an event loop.
    FTimer.setInterval(FSettings.ReconnectIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Reconnect(); });
    FTimer.start();
    FLastMessage = Now();
    // Connect reads the component's state without a null test, so one has to exist from the start.
    makeSocket();
}

TXvGatewaySocket::~TXvGatewaySocket() {
    // The order matters: the listen thread pumps the component and moves it back as it ends, so it
    // is stopped first. Only then can the component be closed and deleted from here.
    FStopListenEvent = true;
    StopListenThread();
    FTimer.stop();
    if (FWebSocket) {
        // Closing runs the client's own close handler (and the log callback) before the component goes.
        freeObject([this] {
            if (FConnected) FWebSocket->close();
        });
        // Unhooked before the deletion, so that signals raised while the component is destroyed do
        // not reach a client that is itself going away.
        QObject::disconnect(FWebSocket.get(), nullptr, this, nullptr);
        FWebSocket.reset();
    }
}

// Runs a release step whose failure must not escape, as the destructor needs. Only std::exception
// is absorbed; anything else thrown would leave a noexcept function and end the program.
void TXvGatewaySocket::freeObject(const std::function<void()>& AFree) noexcept {
    try {
        AFree();
    } catch (const std::exception& e) {
        try {
            Log(std::string("[TXvSocket.freeObject]: ") + e.what());
        } catch (const std::exception& again) {
            // The log callback refuses even this line: the standard error is what is left.
            std::fprintf(stderr, "[TXvSocket.freeObject]: %s (%s)\n", e.what(), again.what());
        }
    }
}

// Two tests in order of cost: the local marker path has to exist, and only then is the check
// service asked, with status 200 meaning yes. Missing variables, a missing marker, an unset
// address or a failed request all give false, which leaves Connect on the normal address.
bool TXvGatewaySocket::isMaquinaOrvane() const {
    const TVariables* vars = CurrentVars();
    if (!vars) return false;
    std::error_code ec;
    const std::string marker = TServerPlaces::ToLocalPath(vars->SystemInformation.Orvane.PathXVINI);
    if (marker.empty() || !std::filesystem::exists(marker, ec)) return false;
    try {
        if (Trim(FSettings.CheckServiceUrl).empty())
            throw std::runtime_error("endereço do serviço de verificação não configurado");
        // Held as JSON values so that dump() adds the quotes and escapes: a computer called PC-1
        // goes into the body as "hostname":"PC-1".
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

// The callback runs on the calling thread, which may be the listen thread, and what it throws
// passes on to the caller. Without a callback the line is dropped.
void TXvGatewaySocket::Log(const std::string& ALine) const {
    if (onLoginfo) onLoginfo(ALine);
}

std::string TXvGatewaySocket::Url() const {
    // Connect may write FUrl on another thread, so the copy is taken under the lock.
    std::lock_guard lock(FMutex);
    return FUrl;
}

bool TXvGatewaySocket::OnListenThread() const {
    const QThread* listen = FListenQThread.load();
    return listen && QThread::currentThread() == listen;
}

// Decides where a handler's exception ends. On the listen thread it is logged, so the pump goes
// on. Elsewhere it is logged under AOutsideListen when the caller gave that prefix, as for
// received text, and otherwise it leaves through the signal, as for the disconnect handler.
void TXvGatewaySocket::Deliver(const std::function<void()>& AEvent, const char* AOutsideListen) {
    if (!OnListenThread() && !AOutsideListen) {
        AEvent();
        return;
    }
    try {
        AEvent();
    } catch (const std::exception& e) {
        Log(std::string(OnListenThread() ? "[TXvSocket.listenEvent.Thread.Events.Except]: " : AOutsideListen) + e.what());
    }
}

// A QTimer may be started and stopped only on its own thread. From the listen thread the call is
// queued and takes effect when the timer's thread next runs its event loop. Starting a running
// timer begins its interval again.
void TXvGatewaySocket::TimerStart() {
    if (QThread::currentThread() == FTimer.thread()) FTimer.start();
    else QMetaObject::invokeMethod(&FTimer, [this] { FTimer.start(); }, Qt::QueuedConnection);
}

void TXvGatewaySocket::TimerStop() {
    if (QThread::currentThread() == FTimer.thread()) FTimer.stop();
    else QMetaObject::invokeMethod(&FTimer, [this] { FTimer.stop(); }, Qt::QueuedConnection);
}

// Replaces the component with a fresh, unopened one that belongs to the calling thread. The listen
// thread must not be pumping the old one at that moment, so callers stop it first.
void TXvGatewaySocket::makeSocket() {
    if (FWebSocket) {
        try {
            FWebSocket->abort();
        } catch (const std::exception& e) {
            Log(std::string("[TXvSocket.makeSocket]: ") + e.what());
        }
        QObject::disconnect(FWebSocket.get(), nullptr, this, nullptr);
        FWebSocket.release()->deleteLater();  // its own signals may be on the way
    }
    FWebSocket = std::make_unique<QWebSocket>();
    FOpened = false;
    FClosing = false;
    QWebSocket* ws = FWebSocket.get();
    // Direct connections: the handlers run on the thread that pumps the component (the listen thread in
    // single-task mode).
    QObject::connect(
        ws, &QWebSocket::textMessageReceived, this, [this](const QString& text) { Deliver([&] { onDataInEx(text); }, "[TXvSocket.onDataInEx]: "); },
        Qt::DirectConnection);
    QObject::connect(
        ws, &QWebSocket::disconnected, this, [this] { Deliver([this] { onDisconnected(); }); }, Qt::DirectConnection);
    QObject::connect(
        ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        [this, ws](QAbstractSocket::SocketError) { Deliver([&] { Log(ws->errorString().toStdString()); }); },
        Qt::DirectConnection);
    // The closing handshake, of either side (a message over the limit included), comes before the close; a
    // peer gone without one never starts it.
    QObject::connect(ws, &QWebSocket::aboutToClose, this, [this] { FClosing = true; }, Qt::DirectConnection);
    QObject::connect(ws, &QWebSocket::connected, this, [this] { onConnected(); }, Qt::DirectConnection);
    // What the gateway sends is bounded: a longer message closes the connection (1009) before it is held.
    if (FSettings.MaxMessageBytes > 0) {
        // A message may arrive in several frames, so one limit bounds each frame and the other
        // their sum. A setting of zero or less keeps Qt's own limits.
        ws->setMaxAllowedIncomingMessageSize(FSettings.MaxMessageBytes);
        ws->setMaxAllowedIncomingFrameSize(FSettings.MaxMessageBytes);
    }
    // In single-task mode every message goes out as one frame.
    if (FUseSingleTask) ws->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
}

void TXvGatewaySocket::onConnected() {
    // Clears a closing mark left from before, so that a later break without a handshake is
    // reported as 1006. FConnected is what Connect tests after its wait.
    FClosing = false;
    FConnected = true;
}

namespace {
// Counts the calls in progress so that Reconnect stays out while they wait in a nested event loop,
// where its timer can still fire. It is a counter because calls nest: SendMessage may call
// Connect, which sends the registration through SendMessage again. The destructor lowers it on
// exceptions too.
struct TBusy {
    explicit TBusy(std::atomic<int>& n) : n_(n) { ++n_; }
    ~TBusy() { --n_; }
    std::atomic<int>& n_;
};
}  // namespace

// Returns true when the connection is open, also when it already was. A failure restarts the timer
// for a later try, then returns false if onConnectError is set and throws if it is not. A missing
// access value returns false without calling onConnectError.
bool TXvGatewaySocket::Connect() {
    TBusy busy(FBusy);
    try {
        if (FListenThread && !OnListenThread()) {
            // Connected and pumped by the listen thread: nothing to do. Otherwise the component comes back here.
            if (FConnected && !FListenThread->isFinished()) return true;
            // Waits until the thread has handed the component back; before that, the code below
            // must not use it.
            StopListenThread();
        }
        FConnected = false;
        // The timer ticks on and comes back here each time, so FNoAccessNoted keeps the log to one
        // line.
        if (FSettings.AccessValue.empty()) {
            if (!FNoAccessNoted) Log("[TXvSocket.Connect]: sem o valor de acesso do gateway (configuração); nada é enviado.");
            FNoAccessNoted = true;
            TimerStart();
            return false;
        }
        std::string url = FSettings.Url;
        // A check given in the settings replaces isMaquinaOrvane and so spares its HTTP request.
        // An empty DevelopmentUrl keeps the normal address even on a development machine.
        const bool development = FSettings.IsDevelopmentMachine ? FSettings.IsDevelopmentMachine() : isMaquinaOrvane();
        if (development && !FSettings.DevelopmentUrl.empty()) url = FSettings.DevelopmentUrl;
        {
            std::lock_guard lock(FMutex);
            FUrl = url;
        }
        if (FWebSocket->state() == QAbstractSocket::ConnectedState) {
            FConnected = true;  // the flag follows the component, which is still open
            // Caught below, where this very text is searched for in lower case and turned into a
            // true result. The two literals have to stay in step.
            throw std::runtime_error("the websocket is already connected");
        }
        // (The listen thread keeps the component it pumps: it hands that one back when it ends.)
        if (FOpened && !OnListenThread()) makeSocket();
        // Marks the component as used: the next Connect from outside the listen thread begins with
        // a new one.
        FOpened = true;
        QWebSocket* ws = FWebSocket.get();
        // open() returns at once, so the quit hooks are made before it and no outcome is missed.
        // Connected, disconnected, an error or the timeout ends the wait, and FConnected alone
        // then decides whether it succeeded.
        WaitFor(FSettings.ConnectTimeoutMs, [ws, &url](QEventLoop& loop) {
            QObject::connect(ws, &QWebSocket::connected, &loop, &QEventLoop::quit);
            QObject::connect(ws, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
            QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &loop, &QEventLoop::quit);
            ws->open(QUrl(QString::fromStdString(url)));
        });
        if (!FConnected) {
            const std::string reason = ws->errorString().isEmpty() ? "sem resposta de " + url : ws->errorString().toStdString();
            // Drops the unfinished attempt, so that it cannot complete after the failure has been
            // reported.
            ws->abort();
            throw std::runtime_error(reason);
        }
        TGatewaySendParams registration;
        registration.New();
        registration.InternalEntity = FinternalEntity;
        registration.typeMessage = TGatewayTypeMessage::tmUser;
        // The registration is the first message on a new connection. In single-task mode the
        // listen thread sends it, since that thread owns the component from then on.
        if (FUseSingleTask) listenEvent(registration);
        else SendMessage(registration);
        TimerStart();
        FLastMessage = Now();
        return true;
    } catch (const std::exception& e) {
        TimerStart();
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

void TXvGatewaySocket::listenEvent(const TGatewaySendParams& ARegistration) {
    if (FListenThread && !FListenThread->isFinished()) return;  // one runs: it sends nothing more
    StopListenThread();                                          // one that ended is waited for
    FListeningEvent = true;
    FStopListenEvent = false;
    QWebSocket* ws = FWebSocket.get();
    QThread* owner = QThread::currentThread();
    // The thread sends the registration and then pumps the component until the connection drops or
    // a stop is asked for. It works on the captured pointer, so the component it was given is the
    // one it returns to the owner's thread.
    FListenThread.reset(QThread::create([this, ws, owner, ARegistration] {
        try {
            SendMessage(ARegistration);
            QEventLoop events;
            while (FConnected && !FStopListenEvent) {
                try {
                    // Blocks until an event arrives, so setting the stop flag alone would not end
                    // the loop; SetStopListenEvent posts an event for that. A failing event is
                    // logged and the loop goes on.
                    events.processEvents(QEventLoop::WaitForMoreEvents);
                } catch (const std::exception& e) {
                    Log(std::string("[TXvSocket.listenEvent.Thread.Events.Except]: ") + e.what());
                }
            }
        } catch (const std::exception& e) {
            Log(std::string("[TXvSocket.listenEvent.Thread.Except]: ") + e.what());
        }
        // The component goes back to the owner's thread, whose event loop delivers its events from now on.
        ws->moveToThread(owner);
        FListeningEvent = false;
    }));
    // Qt lets only the thread an object lives in push it to another. The move is therefore made
    // here before the start, and the move back is made by the listen thread itself.
    ws->moveToThread(FListenThread.get());
    // Set before the start, so that OnListenThread already answers true when the thread sends its
    // registration.
    FListenQThread = FListenThread.get();
    FListenThread->start();
}

void TXvGatewaySocket::SetStopListenEvent(bool AValue) {
    // The flag is set before the wake-up event is posted, so the loop finds it when it wakes.
    FStopListenEvent = AValue;
    // The listen loop may be waiting for an event of the component: one more wakes it.
    if (AValue && FListenQThread.load() && FWebSocket)
        QMetaObject::invokeMethod(FWebSocket.get(), [] {}, Qt::QueuedConnection);
}

// Must be called from another thread, because a thread cannot wait for itself; Connect tests
// OnListenThread first. It also collects a thread that ended by itself, since FListenThread stays
// set until this runs.
void TXvGatewaySocket::StopListenThread() {
    if (!FListenThread) return;
    SetStopListenEvent(true);
    FListenThread->wait();
    FListenThread.reset();
    FListenQThread = nullptr;
    FListeningEvent = false;
}

// Text that parses as JSON is embedded as that value and other text as a string: {"a":1} becomes
// an object, 42 a number and hello the string "hello". AOk turns false only on an exception, and
// BuildMessage then leaves the body out.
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

// Fields are written in the order they are added, as the JSON type keeps insertion order. Invalid
// UTF-8 makes dump() throw, which SendMessage counts as a failed try.
std::string TXvGatewaySocket::BuildMessage(const TGatewaySendParams& p) {
    using M = TGatewayTypeMessage;
    json o = json::object();
    const M t = p.typeMessage;
    if (t == M::tmPublic || t == M::tmPrivate || t == M::tmGroup || t == M::tmUser || t == M::tmGetAll)
        o["type"] = TTypeMessageFn::Get(t);
    if (t == M::tmPrivate) {
        // Only the prefix is trimmed: " ab " and "maria" give "abmaria".
        o["username"] = Trim(p.prefixUser) + p.sendTo;
        o["clientId"] = "0c";
        if (Fentidade > 0) o["entCodigo"] = Fentidade;
    }
    if (t == M::tmUser) {
        o["text"] = Fuser;
        if (Fentidade > 0) o["entCodigo"] = Fentidade;
    }
    // A group message carries entCodigo even when it is zero; the private and user kinds send it
    // only above zero.
    if (t == M::tmGroup) o["entCodigo"] = Fentidade;
    static const char* const kVariants[] = {"", "info", "success", "warning", "danger"};
    // The enum's numeric value is the index here and in kProcesses, so both tables have to follow
    // their enums.
    if (p.VariantType != TGatewayTypeInfoVariantMessage::tivNone) o["variant"] = kVariants[static_cast<int>(p.VariantType)];
    static const char* const kProcesses[] = {"info", "login", "file", "info", "callReport", "callBack"};
    const bool envio = p.TypeProcesso == TGatewayTypeProcesso::tpEnvio;
    // tpEnvio goes out as "processo" instead of "typeProcess", and its body further down as
    // "fileNames" instead of "message".
    if (!envio) o["typeProcess"] = kProcesses[static_cast<int>(p.TypeProcesso)];
    else o["processo"] = "ENVIO";
    o["alias"] = p.alias;
    if (p.InternalEntity > 0) o["internalEntity"] = p.InternalEntity;
    if (!Blank(p.protocol)) o["protocol"] = p.protocol;
    if (!Blank(p.path)) o["path"] = p.path;
    o["clientUsername"] = Fuser;
    o["auth"] = FSettings.AccessValue;
    // With FCodigoSac 12, a codSystem of 7 sends 7, -1 sends 12 and 0 sends no field.
    if (p.codSystem != 0) o["sistema"] = p.codSystem > 0 ? p.codSystem : FCodigoSac;
    if (!Blank(p.body)) {
        bool ok = false;
        json body = CastMessage(p.body, ok);
        if (ok) o[envio ? "fileNames" : "message"] = std::move(body);
    }
    if (p.armazena) o["armazena"] = true;
    return o.dump();
}

// Tries until the message is handed over or the tenth failure is counted, and reports giving up
// only through the log. FCountSend belongs to the client, not the call, and a success clears it;
// after a message given up at ten, the next failing one therefore gets a single try.
void TXvGatewaySocket::SendMessage(const TGatewaySendParams& AParams) {
    if (FSettings.AccessValue.empty()) {
        Connect();  // notes the missing setting once
        return;
    }
    TBusy busy(FBusy);
    for (;;) {
        try {
            // Connect may return false instead of throwing when onConnectError is set, so the flag
            // is tested again before sending.
            if (!FConnected) Connect();
            const std::string text = BuildMessage(AParams);
            if (!FConnected) throw std::runtime_error("o socket não está conectado");
            QWebSocket* ws = FWebSocket.get();
            if (FListenQThread.load() && !OnListenThread()) {
                // The listen thread owns the component: the text goes at its next turn.
                QMetaObject::invokeMethod(
                    ws, [ws, message = QString::fromStdString(text)] { ws->sendTextMessage(message); },
                    Qt::QueuedConnection);
            } else {
                if (ws->state() != QAbstractSocket::ConnectedState) throw std::runtime_error("o socket não está conectado");
                // Qt returns the number of bytes sent; zero or less counts as a failed try.
                if (ws->sendTextMessage(QString::fromStdString(text)) <= 0) throw std::runtime_error("envio recusado");
            }
            FCountSend = 0;
            return;
        } catch (const std::exception& e) {
            Log("[TXvSocket.SendMessage.error." + std::to_string(FCountSend.load()) + "]: " + e.what());
            // A listen thread asked to end gives its registration up at once.
            if (OnListenThread() && FStopListenEvent) return;
            // A pause that keeps this thread's events running, including those of the socket it
            // may own.
            WaitFor(FSettings.RetryPauseMs, nullptr);
            if (++FCountSend >= 10) return;
        }
    }
}

void TXvGatewaySocket::addReceiveMessage(const std::string& AKey, TGatewayOnReceiveMessage AHandler) {
    std::lock_guard lock(FMutex);
    FReceiveMessage[AKey] = std::move(AHandler);
}

// The same key replaces the earlier entry. AController is not owned, only handed back to the
// handler, so it has to outlive the handler's use of it.
void TXvGatewaySocket::addReceiveMessageEx(void* AController, const std::string& AKey, TOnReceiveMessageEx AHandler) {
    std::lock_guard lock(FMutex);
    FReceiveMessageEx[AKey] = TRecReceiveMessageEx{AController, std::move(AHandler)};
}

void TXvGatewaySocket::removeReceiveMessage(const std::string& AKey) {
    std::lock_guard lock(FMutex);
    FReceiveMessage.erase(AKey);
}

std::map<std::string, TXvGatewaySocket::TGatewayOnReceiveMessage> TXvGatewaySocket::onReceiveMessages() const {
    std::lock_guard lock(FMutex);
    return FReceiveMessage;
}

std::map<std::string, TXvGatewaySocket::TRecReceiveMessageEx> TXvGatewaySocket::ReceiveMessagesEx() const {
    std::lock_guard lock(FMutex);
    return FReceiveMessageEx;
}

void TXvGatewaySocket::onDataInEx(const QString& AText) {
    // Every incoming text counts as a sign of life, pings included, so a quiet but answering
    // gateway is not reconnected.
    FLastMessage = Now();
    const std::string text = AText.toStdString();
    if (text == "ping") {
        if (FWebSocket->sendTextMessage("pong") <= 0) {
            // With the flag down, the next timer tick makes Reconnect build a new connection.
            FConnected = false;
            Log("[TXvSocket.onDataInExError]: " + text);
        }
        return;
    }
    Log("[TXvSocket.onDataInEx]: " + text);
    // Text that is not JSON still reaches the handlers, unchanged and as tmUnknow.
    json parsed = json::parse(text, nullptr, false);
    TGatewayTypeMessage type = TGatewayTypeMessage::tmUnknow;
    std::string message = text;
    if (!parsed.is_discarded()) {
        // JSON of another kind reaches no handler: the event fails.
        if (!parsed.is_object()) throw std::runtime_error("Invalid class typecast: a mensagem JSON não é um objeto");
        // A missing or non-string "type" becomes an empty name and so tmUnknow; the message is
        // still dispatched.
        const auto it = parsed.find("type");
        type = TTypeMessageFn::Get(it != parsed.end() && it->is_string() ? it->get<std::string>() : std::string());
        message = parsed.dump();
    }
    // A handler may add or replace handlers: the dispatch walks a copy.
    const auto handlers = ReceiveMessagesEx();
    // Handlers run in key order on the thread that pumps the component and without the lock, so
    // they may register others. An exception from one skips the rest and is logged by Deliver.
    for (const auto& [key, entry] : handlers)
        if (entry.OnReceiveMessageEx) entry.OnReceiveMessageEx(FWebSocket.get(), entry.Controller, key, type, message);
}

void TXvGatewaySocket::onDisconnected() {
    FConnected = false;
    // Without a closing handshake the socket reports "normal"; a connection that broke is abnormal (1006).
    const int code = !FClosing ? 1006 : FWebSocket ? static_cast<int>(FWebSocket->closeCode()) : 0;
    const std::string reason = FWebSocket ? FWebSocket->closeReason().toStdString() : std::string();
    Log("[TXvSocket.onDisconnected]: StatusCode: " + std::to_string(code) + " Description: " + reason);
    // A normal close, one without a status and one that broke (1006) end the automatic reconnection until the
    // next send or Connect; after every other code (a gateway going away, 1001) the timer remakes it.
    if (code == 1000 || code == 1005 || code == 1006) {
        // Only the flag is set, because in single-task mode this runs on the listen thread, which
        // cannot wait for itself. The loop ends after this event.
        FStopListenEvent = true;
        TimerStop();
    }
}

void TXvGatewaySocket::Reconnect() {
    if (FBusy) return;
    // Whole minutes, rounded down: with SilenceMinutes at 5, a silence of 4 minutes 59 seconds
    // counts as 4 and the connection stays.
    const auto silence = std::chrono::duration_cast<std::chrono::minutes>(Now() - FLastMessage.load()).count();
    if (FConnected && silence < FSettings.SilenceMinutes) return;
    try {
        Log("[TXvSocket.Reconnect]: The network is reconnecting.");
        // The listen thread ends and gives the component back; then its events are unhooked.
        StopListenThread();
        // Unhooked before makeSocket aborts the component, so that the abort does not run
        // onDisconnected, which could stop the timer.
        if (FWebSocket) QObject::disconnect(FWebSocket.get(), nullptr, this, nullptr);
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
        // The handler is set even when OnErrorConnect is empty, so through this handle a failed
        // Connect returns false instead of throwing.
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
    // Nothing connects here. settings() is called for each client made, so a client gets the
    // values current at its creation.
    TVariables::XvGatewaySocketMaker = [settings = std::move(ASettings)](const TXvGatewaySocketParams& AParams) {
        return std::unique_ptr<IXvGatewaySocket>(std::make_unique<TFrameworkGatewaySocket>(AParams, settings()));
    };
}
