// TXvGatewaySocket: the framework's client of the product family's messaging gateway, a WebSocket server
// (Qt WebSockets). One instance keeps one connection: it registers with the gateway each time it
// connects, sends JSON messages (public, private, group, user-registration and get-all requests) with
// retries, answers the gateway's "ping" with "pong", hands every other text to the extended handlers and
// reconnects by itself (a timer) when the connection drops or has been silent for two whole minutes.
//
// The gateway's address and the access value sent as "auth" are settings of the caller; the access value
// has no built-in default, and without it the client neither connects nor sends (it says so in its log).
// TLS certificates are verified. Lives on the thread of a Qt event loop (the desktop's main thread), its
// owner; the waits (connecting, the pause between send tries) run that loop with an end.
//
// Single-task mode (UseSingleTask): after each connect the component is handed to a listen thread of the
// client's own, which sends the registration and then pumps the component's events (data in, ping and
// pong, close) until the connection closes or StopListenEvent is set; it then hands the component back to
// the owner's thread and ends. At most one listen thread runs; a reconnection and the destructor stop it
// and wait for it, so that it never outlives the client or the component it pumps. Handlers then run on
// the listen thread; an error of one is logged and the loop goes on. Messages sent from another thread
// meanwhile are handed to the listen thread, which writes them at its next turn.
#pragma once

#include <nlohmann/json.hpp>

#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

enum class TGatewayTypeMessage { tmUnknow, tmPublic, tmPrivate, tmGroup, tmUser, tmGetAll, tmUserID, tmRegister, tmNotify };
enum class TGatewayTypeProcesso { tpNone, tpLogin, tpFile, tpInfo, tpCallReport, tpCallBack, tpEnvio };
enum class TGatewayTypeInfoVariantMessage { tivNone, tivInfo, tivSucess, tivWarning, tivDanger };

class TTypeMessageFn {
public:
    static TGatewayTypeMessage Get(int AID);
    static TGatewayTypeMessage Get(const std::string& AName);
    static std::string Get(TGatewayTypeMessage AType);
    static int GetID(TGatewayTypeMessage AType);
};

struct TGatewaySendParams {
    int32_t codSystem = -1;
    int32_t InternalEntity = 0;
    TGatewayTypeMessage typeMessage = TGatewayTypeMessage::tmPrivate;
    std::string sendTo, body;
    TGatewayTypeProcesso TypeProcesso = TGatewayTypeProcesso::tpInfo;
    TGatewayTypeInfoVariantMessage VariantType = TGatewayTypeInfoVariantMessage::tivInfo;
    bool Owns = false;
    std::string protocol, path;
    bool armazena = false;
    std::string alias, prefixUser;

    // The defaults; protocol, path and alias keep what they hold.
    void New();
};

struct TGatewaySettings {
    std::string Url;             // "wss://..." (or "ws://" for a gateway on this machine)
    std::string DevelopmentUrl;  // used on the makers' development machines
    std::string AccessValue;     // "auth" of every message; no default
    // The base address of the service that confirms a development machine ("/checkMaquina"); no default.
    std::string CheckServiceUrl;
    // In place of the built-in development-machine test (isMaquinaOrvane), when set.
    std::function<bool()> IsDevelopmentMachine;
    int ReconnectIntervalMs = 5000;
    int RetryPauseMs = 3000;
    int ConnectTimeoutMs = 10000;
    int SilenceMinutes = 2;  // whole minutes of silence that remake the connection
    // The longest message (and frame) read from the gateway; a longer one closes the connection. 0: Qt's own.
    quint64 MaxMessageBytes = quint64{16} << 20;
};

class TXvGatewaySocket : public QObject {
public:
    using TOnReceiveMessageEx = std::function<void(QObject* ASender, void* AController, const std::string& AKey,
                                                   TGatewayTypeMessage AType, const std::string& AMessage)>;
    using TGatewayOnReceiveMessage =
        std::function<void(QObject* ASender, const std::string& AKey, TGatewayTypeMessage AType, const std::string& AMessage)>;
    using TOnLogInfo = std::function<void(const std::string&)>;
    using TOnErrorConnect = std::function<void(const std::string&, const std::string&, const std::string&)>;
    // One extended handler: the controller given at registration (not owned) and the handler.
    struct TRecReceiveMessageEx {
        void* Controller = nullptr;
        TOnReceiveMessageEx OnReceiveMessageEx;
    };

    TXvGatewaySocket(int ACodigoSac, int ACodSistema, int AEntidade, const std::string& AUser, int AInternalEntity,
                     TGatewaySettings ASettings);
    ~TXvGatewaySocket() override;

    // Opens the connection and registers; true when it is open.
    bool Connect();
    // Builds and sends one message (connecting first when needed), with retries; never raises.
    void SendMessage(const TGatewaySendParams& AParams);
    // The JSON text a message is sent as.
    std::string BuildMessage(const TGatewaySendParams& AParams);

    void addReceiveMessage(const std::string& AKey, TGatewayOnReceiveMessage AHandler);
    void addReceiveMessageEx(void* AController, const std::string& AKey, TOnReceiveMessageEx AHandler);
    void removeReceiveMessage(const std::string& AKey);
    // The handler maps as they stand (copies).
    std::map<std::string, TGatewayOnReceiveMessage> onReceiveMessages() const;
    std::map<std::string, TRecReceiveMessageEx> ReceiveMessagesEx() const;

    TOnLogInfo onLoginfo;
    TOnErrorConnect onConnectError;
    bool connected() const { return FConnected; }
    // The gateway URL of the current (or last) connection.
    std::string Url() const;
    bool TimerActive() const { return FTimer.isActive(); }
    int FailedSends() const { return FCountSend; }
    QWebSocket* WebSocket() const { return FWebSocket.get(); }

    // Single-task mode, taken at the next connect (and the component's configuration at the next one made).
    bool UseSingleTask() const { return FUseSingleTask; }
    void SetUseSingleTask(bool AValue) { FUseSingleTask = AValue; }
    // Asks the listen loop to end (it ends at its next turn); cleared when a listen thread starts.
    bool StopListenEvent() const { return FStopListenEvent; }
    void SetStopListenEvent(bool AValue);
    // Whether a listen thread runs.
    bool ListeningEvent() const { return FListeningEvent; }
    void SetListeningEvent(bool AValue) { FListeningEvent = AValue; }

    // The clock of the silence test (steady); tests move it.
    std::function<std::chrono::steady_clock::time_point()> Now = [] { return std::chrono::steady_clock::now(); };
    // The timer's tick, callable directly.
    void Reconnect();
    // The development-machine test, run at every Connect: the marker file that the current framework
    // variables name (SystemInformation.Orvane.PathXVINI) exists, and the check service answers 200 to a
    // POST of this machine's name and volume serial. False without current variables or on any failure.
    bool isMaquinaOrvane() const;

    // Makes the framework variables' gateway socket (TVariables::XVSocket) one of these, with the settings
    // that ASettings gives when it is made.
    static void InstallAsFrameworkSocket(std::function<TGatewaySettings()> ASettings);

private:
    void makeSocket();
    // Starts the listen thread with the registration message, unless one runs.
    void listenEvent(const TGatewaySendParams& ARegistration);
    // Asks the listen thread to end and waits for it (the component is back on this thread then).
    void StopListenThread();
    bool OnListenThread() const;
    // Runs one event of the component: on the listen thread an error is logged and the loop goes on. An
    // event that only Qt's own loop delivers (a message received) names AOutsideListen, the line that logs
    // its error there; the others' errors reach the caller that caused them (a close, say).
    void Deliver(const std::function<void()>& AEvent, const char* AOutsideListen = nullptr);
    void onConnected();
    void onDataInEx(const QString& AText);
    void onDisconnected();
    // Starts or stops the reconnect timer on its own thread.
    void TimerStart();
    void TimerStop();
    // Frees an object through AFree; a failure is logged as "[TXvSocket.freeObject]: " and the message.
    void freeObject(const std::function<void()>& AFree) noexcept;
    void Log(const std::string& ALine) const;
    nlohmann::ordered_json CastMessage(const std::string& ABody, bool& AOk) const;

    int FCodigoSac, FCodSistema, Fentidade, FinternalEntity;
    std::string Fuser;
    TGatewaySettings FSettings;
    std::string FUrl;
    std::unique_ptr<QWebSocket> FWebSocket;
    mutable std::mutex FMutex;  // the handler maps and FUrl
    std::map<std::string, TGatewayOnReceiveMessage> FReceiveMessage;
    std::map<std::string, TRecReceiveMessageEx> FReceiveMessageEx;
    std::atomic<int> FCountSend{0};
    std::atomic<bool> FUseSingleTask{false};
    std::atomic<bool> FStopListenEvent{false};
    std::atomic<bool> FListeningEvent{false};
    std::atomic<bool> FConnected{false};
    QTimer FTimer;
    std::atomic<std::chrono::steady_clock::time_point> FLastMessage;
    bool FNoAccessNoted = false;
    // A connect or a send is waiting: the timer's tick leaves the connection alone meanwhile.
    std::atomic<int> FBusy{0};
    // The connection's closing handshake began (a close frame sent or received); a connection that ends
    // without one broke (1006).
    std::atomic<bool> FClosing{false};
    // The component has been asked to open: a closed one is not opened again (Qt sends nothing on a component
    // whose closing handshake has run), a new one takes its place.
    bool FOpened = false;
    // The listen thread of single-task mode, made and waited for on the owner's thread.
    std::unique_ptr<QThread> FListenThread;
    std::atomic<QThread*> FListenQThread{nullptr};
};
