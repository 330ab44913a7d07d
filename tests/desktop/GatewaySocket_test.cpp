// The gateway client against a WebSocket server of the test on 127.0.0.1: registration, ping and pong,
// the handlers, send retries, the reconnect timer, the reconnection after a restart and after silence;
// and the messages it builds.
#include "RadOzar/Desktop/GatewaySocket.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/LibFunctionsHost.h"

#include <httplib.h>

#include <QTemporaryDir>
#include <QTest>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

using json = nlohmann::ordered_json;

namespace {

const char* const kAccess = "0123456789abcdef0123456789abcdef";
const char* const kNotAnObject = "Invalid class typecast: a mensagem JSON não é um objeto";

// A gateway of the test: keeps every text it receives and its clients.
class TFakeGateway {
public:
    TFakeGateway() : server_("gateway", QWebSocketServer::NonSecureMode) {
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* s = server_.nextPendingConnection()) {
                clients_.push_back(s);
                QObject::connect(s, &QWebSocket::textMessageReceived,
                                 [this](const QString& t) { received.push_back(t.toStdString()); });
            }
        });
    }
    bool Listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
    quint16 Port() const { return server_.serverPort(); }
    // Stops, telling its clients "going away" (1001).
    void Close() {
        for (QWebSocket* c : clients_) c->close(QWebSocketProtocol::CloseCodeGoingAway);
        server_.close();
        clients_.clear();
    }
    QWebSocket* Last() { return clients_.empty() ? nullptr : clients_.back(); }
    int Connections() const { return connections_ ? connections_ : static_cast<int>(clients_.size()); }
    // The registrations received so far.
    int Registrations() const {
        int n = 0;
        for (auto& t : received)
            if (t.find("\"type\":\"username\"") != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> received;

private:
    QWebSocketServer server_;
    std::vector<QWebSocket*> clients_;
    int connections_ = 0;
};

TGatewaySettings Settings(quint16 port) {
    TGatewaySettings s;
    s.Url = "ws://127.0.0.1:" + std::to_string(port);
    s.AccessValue = kAccess;
    s.ReconnectIntervalMs = 100;
    s.RetryPauseMs = 1;
    s.ConnectTimeoutMs = 3000;
    return s;
}

}  // namespace

TEST(GatewaySocket, RegistersOnConnectAndAnswersPingWithPong) {
    TFakeGateway gateway;
    ASSERT_TRUE(gateway.Listen());
    std::vector<std::string> log;
    TXvGatewaySocket client(55, 3, 0, "maria", 0, Settings(gateway.Port()));
    client.onLoginfo = [&log](const std::string& line) { log.push_back(line); };
    std::vector<std::pair<TGatewayTypeMessage, std::string>> got;
    int controller = 0;
    client.addReceiveMessageEx(&controller, "k1", [&](QObject*, void* c, const std::string& key, TGatewayTypeMessage t,
                                                      const std::string& m) {
        EXPECT_EQ(c, &controller);
        EXPECT_EQ(key, "k1");
        got.emplace_back(t, m);
    });
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.received.size() == 1; }, 5000));
    EXPECT_EQ(gateway.received[0],
              std::string("{\"type\":\"username\",\"text\":\"maria\",\"variant\":\"info\",\"typeProcess\":\"info\",\"alias\":\"\","
                          "\"clientUsername\":\"maria\",\"auth\":\"") +
                  kAccess + "\",\"sistema\":55}");

    gateway.Last()->sendTextMessage("ping");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.received.size() == 2; }, 5000));
    EXPECT_EQ(gateway.received[1], "pong");
    gateway.Last()->sendTextMessage("PING");
    gateway.Last()->sendTextMessage("{\"type\":\"NOTIFYUPDATE\",\"x\":1}");
    gateway.Last()->sendTextMessage("[1,2]");
    gateway.Last()->sendTextMessage("fim");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 3; }, 5000));
    EXPECT_EQ(got[0], std::make_pair(TGatewayTypeMessage::tmUnknow, std::string("PING")));
    EXPECT_EQ(got[1], std::make_pair(TGatewayTypeMessage::tmNotify, std::string("{\"type\":\"NOTIFYUPDATE\",\"x\":1}")));
    EXPECT_EQ(got[2], std::make_pair(TGatewayTypeMessage::tmUnknow, std::string("fim")));  // the array reached no one
    EXPECT_NE(std::find(log.begin(), log.end(), "[TXvSocket.onDataInEx]: " + std::string(kNotAnObject)), log.end());
    EXPECT_TRUE(client.connected());
}

TEST(GatewaySocket, ReconnectsAfterTheGatewayRestartsAndAfterTwoMinutesOfSilence) {
    TFakeGateway gateway;
    ASSERT_TRUE(gateway.Listen());
    const quint16 port = gateway.Port();
    TXvGatewaySocket client(55, 3, 9, "maria", 4, Settings(port));
    auto now = std::chrono::steady_clock::now();
    client.Now = [&now] { return now; };
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 1; }, 5000));

    gateway.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.connected(); }, 5000));
    EXPECT_TRUE(client.TimerActive());  // 1001: the timer reconnects
    ASSERT_TRUE(gateway.Listen(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 2; }, 10000));
    EXPECT_TRUE(client.connected());

    now += std::chrono::seconds(119);
    client.Reconnect();
    QTest::qWait(0);
    EXPECT_EQ(gateway.Registrations(), 2);
    now += std::chrono::seconds(1);
    client.Reconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 3; }, 5000));
}

// A normal close (1000) and a connection that broke (1006) stop the timer until the next send or Connect; a
// gateway going away (1001) is reconnected at the next tick.
TEST(GatewaySocket, NormalAndBrokenClosesStopTheTimerAndGoingAwayDoesNot) {
    enum class TClose { Normal, Broken, GoingAway };
    for (auto [close, timer, code] : {std::tuple{TClose::Normal, false, 1000}, std::tuple{TClose::Broken, false, 1006},
                                      std::tuple{TClose::GoingAway, true, 1001}}) {
        TFakeGateway gateway;
        ASSERT_TRUE(gateway.Listen());
        std::vector<std::string> log;  // outlives the client, whose end logs
        TXvGatewaySocket client(55, 3, 0, "maria", 0, Settings(gateway.Port()));
        client.onLoginfo = [&log](const std::string& line) { log.push_back(line); };
        ASSERT_TRUE(client.Connect());
        ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Last() != nullptr; }, 5000));
        if (close == TClose::Normal) gateway.Last()->close(QWebSocketProtocol::CloseCodeNormal);
        else if (close == TClose::Broken) gateway.Last()->abort();
        else gateway.Last()->close(QWebSocketProtocol::CloseCodeGoingAway);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.connected(); }, 5000));
        EXPECT_EQ(client.TimerActive(), timer) << code;
        const std::string prefix = "[TXvSocket.onDisconnected]: StatusCode: " + std::to_string(code);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
            << code;
        if (!timer) {
            // The next Connect reconnects and arms the timer again.
            ASSERT_TRUE(client.Connect());
            EXPECT_TRUE(client.TimerActive()) << code;
            EXPECT_TRUE(client.connected()) << code;
            EXPECT_TRUE(QTest::qWaitFor([&] { return gateway.Connections() == 2; }, 5000)) << code;
        }
    }
}

// A message longer than the limit closes the connection (1009) before it is held, and reaches no handler.
// The close is waited on as its log line and the gateway's end of the connection, which stay: the client's
// state does not, since after a 1009 the reconnect timer (100 ms here) connects again.
TEST(GatewaySocket, AMessageOverTheLimitClosesTheConnectionUnread) {
    TFakeGateway gateway;
    ASSERT_TRUE(gateway.Listen());
    TGatewaySettings settings = Settings(gateway.Port());
    settings.MaxMessageBytes = 1024;
    std::vector<std::string> got, log;
    TXvGatewaySocket client(55, 3, 0, "maria", 0, settings);
    client.onLoginfo = [&log](const std::string& line) { log.push_back(line); };
    client.addReceiveMessageEx(nullptr, "k", [&](QObject*, void*, const std::string&, TGatewayTypeMessage,
                                                 const std::string& m) { got.push_back(m); });
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 1; }, 5000));
    QWebSocket* first = gateway.Last();
    first->sendTextMessage("curta");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, 5000));
    first->sendTextMessage(QString(4096, QChar('A')));
    auto closedOverTheLimit = [&log] {
        return std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("[TXvSocket.onDisconnected]: StatusCode: 1009", 0) == 0;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(closedOverTheLimit, 5000)) << ::testing::PrintToString(log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(got, std::vector<std::string>{"curta"});
}

// Single-task mode: a listen thread of the client's own sends the registration and pumps the connection
// (pong, handlers, an error of a handler logged, messages sent from outside) and ends with its connection;
// stopped, it hands the connection back to the client's thread; each reconnection starts a new one, and the
// client's end waits for it.
TEST(GatewaySocket, InSingleTaskModeAListenThreadOfItsOwnPumpsTheConnection) {
    TFakeGateway gateway;
    ASSERT_TRUE(gateway.Listen());
    const quint16 port = gateway.Port();
    auto client = std::make_unique<TXvGatewaySocket>(55, 3, 0, "maria", 0, Settings(port));
    // Read by the listen thread too.
    std::atomic<std::chrono::steady_clock::time_point> now{std::chrono::steady_clock::now()};
    client->Now = [&now] { return now.load(); };
    std::mutex mutex;
    std::vector<std::string> log;
    std::vector<std::thread::id> handledOn;
    client->onLoginfo = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        log.push_back(line);
    };
    client->addReceiveMessageEx(nullptr, "k", [&](QObject*, void*, const std::string&, TGatewayTypeMessage, const std::string& m) {
        if (m == "falha") throw std::runtime_error("o tratador falhou");
        std::lock_guard lock(mutex);
        handledOn.push_back(std::this_thread::get_id());
    });
    auto handled = [&] {
        std::lock_guard lock(mutex);
        return handledOn.size();
    };
    auto logged = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    const auto mainThread = std::this_thread::get_id();

    EXPECT_FALSE(client->UseSingleTask());
    client->SetUseSingleTask(true);
    ASSERT_TRUE(client->Connect());
    EXPECT_TRUE(client->ListeningEvent());
    EXPECT_EQ(client->Url(), "ws://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 1; }, 5000));
    gateway.Last()->sendTextMessage("ping");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.received.size() == 2; }, 5000));
    EXPECT_EQ(gateway.received[1], "pong");
    gateway.Last()->sendTextMessage("falha");
    gateway.Last()->sendTextMessage("[1,2]");  // JSON, but not an object: the event fails, the loop goes on
    gateway.Last()->sendTextMessage("oi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled() == 1; }, 5000));
    EXPECT_NE(handledOn[0], mainThread);
    EXPECT_TRUE(logged("[TXvSocket.listenEvent.Thread.Events.Except]: o tratador falhou"));
    EXPECT_TRUE(logged("[TXvSocket.listenEvent.Thread.Events.Except]: " + std::string(kNotAnObject)));
    // A message sent from the client's thread goes through the listen thread.
    TGatewaySendParams p;
    p.New();
    p.body = "de fora";
    client->SendMessage(p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.received.size() == 3; }, 5000));
    EXPECT_EQ(json::parse(gateway.received[2])["message"], "de fora");

    // A restart of the gateway ends the listen thread with its connection; the timer reconnects, and a new
    // listen thread registers again.
    gateway.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->connected(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->ListeningEvent(); }, 5000));
    ASSERT_TRUE(gateway.Listen(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 2; }, 10000));
    EXPECT_TRUE(client->ListeningEvent());
    gateway.Last()->sendTextMessage("de novo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled() == 2; }, 5000));
    EXPECT_NE(handledOn[1], mainThread);

    // Stopped, the loop ends and the client's own thread delivers the connection's events again.
    client->SetStopListenEvent(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->ListeningEvent(); }, 5000));
    EXPECT_TRUE(client->connected());
    gateway.Last()->sendTextMessage("de volta");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled() == 3; }, 5000));
    EXPECT_EQ(handledOn[2], mainThread);
    // Connecting an open connection changes nothing: it stays open and known as such.
    EXPECT_TRUE(client->Connect());
    EXPECT_TRUE(client->connected());
    EXPECT_EQ(gateway.Registrations(), 2);

    // Two minutes of silence remake the connection with a listen thread again; the client's end stops that
    // thread and waits for it (a thread left running would abort the program here).
    now = now.load() + std::chrono::minutes(2);
    client->Reconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.Registrations() == 3; }, 5000));
    EXPECT_TRUE(client->ListeningEvent());
    client.reset();
}

// The handler maps as the client holds them: a plain handler removed, an extended one replaced.
TEST(GatewaySocket, TheHandlerMapsAreReadAsTheyStand) {
    TXvGatewaySocket client(55, 3, 0, "maria", 0, Settings(1));
    int first = 0, second = 0;
    client.addReceiveMessage("a", [](QObject*, const std::string&, TGatewayTypeMessage, const std::string&) {});
    client.addReceiveMessage("b", [](QObject*, const std::string&, TGatewayTypeMessage, const std::string&) {});
    client.removeReceiveMessage("a");
    client.removeReceiveMessage("nenhum");
    auto plain = client.onReceiveMessages();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain.begin()->first, "b");
    client.addReceiveMessageEx(&first, "k", nullptr);
    client.addReceiveMessageEx(&second, "k", [](QObject*, void*, const std::string&, TGatewayTypeMessage, const std::string&) {});
    auto extended = client.ReceiveMessagesEx();
    ASSERT_EQ(extended.size(), 1u);
    EXPECT_EQ(extended["k"].Controller, &second);
    EXPECT_TRUE(extended["k"].OnReceiveMessageEx);
}

// The client's end closes an open connection, which runs its close handler and so the log callback; an
// error there is logged, and the end goes on.
TEST(GatewaySocket, AFailureWhileFreeingTheConnectionIsLogged) {
    TFakeGateway gateway;
    ASSERT_TRUE(gateway.Listen());
    std::vector<std::string> log;
    {
        TXvGatewaySocket client(55, 3, 0, "maria", 0, Settings(gateway.Port()));
        ASSERT_TRUE(client.Connect());
        client.onLoginfo = [&log](const std::string& line) {
            if (line.rfind("[TXvSocket.onDisconnected]", 0) == 0) throw std::runtime_error("registro recusado");
            log.push_back(line);
        };
    }
    EXPECT_NE(std::find(log.begin(), log.end(), "[TXvSocket.freeObject]: registro recusado"), log.end());
}

TEST(GatewaySocket, TenFailedSendsInARowAreTriedThenEachLaterMessageOnce) {
    TFakeGateway closed;
    ASSERT_TRUE(closed.Listen());
    const quint16 port = closed.Port();
    closed.Close();
    TXvGatewaySocket client(55, 3, 0, "maria", 0, Settings(port));
    std::vector<std::string> errors;
    client.onLoginfo = [&errors](const std::string& line) {
        if (line.rfind("[TXvSocket.SendMessage.error.", 0) == 0) errors.push_back(line.substr(0, line.find(']')));
    };
    TGatewaySendParams p;
    p.New();
    p.body = "oi";
    client.SendMessage(p);
    ASSERT_EQ(errors.size(), 10u);
    EXPECT_EQ(errors.front(), "[TXvSocket.SendMessage.error.0");
    EXPECT_EQ(errors.back(), "[TXvSocket.SendMessage.error.9");
    client.SendMessage(p);
    ASSERT_EQ(errors.size(), 11u);
    EXPECT_EQ(errors.back(), "[TXvSocket.SendMessage.error.10");
}

TEST(GatewaySocket, WithoutTheAccessValueNothingConnects) {
    TFakeGateway gateway;
    ASSERT_TRUE(gateway.Listen());
    TGatewaySettings settings = Settings(gateway.Port());
    settings.AccessValue.clear();
    TXvGatewaySocket client(55, 3, 0, "maria", 0, settings);
    std::vector<std::string> log;
    client.onLoginfo = [&log](const std::string& l) { log.push_back(l); };
    EXPECT_FALSE(client.Connect());
    TGatewaySendParams p;
    p.New();
    client.SendMessage(p);
    QTest::qWait(50);
    EXPECT_EQ(gateway.Connections(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("valor de acesso"), std::string::npos);
}

TEST(GatewaySocket, MessagesCarryTheKeysTheirKindAsks) {
    TXvGatewaySocket client(55, 3, 0, "maria", 0, Settings(1));
    TXvGatewaySocket withEntity(55, 3, 9, "maria", 0, Settings(1));
    auto build = [](TXvGatewaySocket& c, std::function<void(TGatewaySendParams&)> set) {
        TGatewaySendParams p;
        p.New();
        set(p);
        return json::parse(c.BuildMessage(p));
    };
    // The system code: -1 sends the SAC code, 0 none, 7 itself.
    EXPECT_EQ(build(client, [](auto& p) {})["sistema"], 55);
    EXPECT_FALSE(build(client, [](auto& p) { p.codSystem = 0; }).contains("sistema"));
    EXPECT_EQ(build(client, [](auto& p) { p.codSystem = 7; })["sistema"], 7);
    // A private message.
    json priv = build(withEntity, [](auto& p) {
        p.prefixUser = " usr_ ";
        p.sendTo = "joao";
    });
    EXPECT_EQ(priv.dump(), std::string("{\"type\":\"private_msg\",\"username\":\"usr_joao\",\"clientId\":\"0c\",\"entCodigo\":9,"
                                       "\"variant\":\"info\",\"typeProcess\":\"info\",\"alias\":\"\",\"clientUsername\":\"maria\","
                                       "\"auth\":\"") + kAccess + "\",\"sistema\":55}");
    // Group messages carry the entity even when it is 0; these kinds send no "type".
    EXPECT_EQ(build(client, [](auto& p) { p.typeMessage = TGatewayTypeMessage::tmGroup; })["entCodigo"], 0);
    for (auto t : {TGatewayTypeMessage::tmUserID, TGatewayTypeMessage::tmRegister, TGatewayTypeMessage::tmNotify,
                   TGatewayTypeMessage::tmUnknow})
        EXPECT_FALSE(build(client, [t](auto& p) { p.typeMessage = t; }).contains("type"));
    // A send of files: "processo" and "fileNames", neither "typeProcess" nor "message".
    json envio = build(client, [](auto& p) {
        p.TypeProcesso = TGatewayTypeProcesso::tpEnvio;
        p.body = "[\"a.pdf\",\"b.pdf\"]";
    });
    EXPECT_EQ(envio["processo"], "ENVIO");
    EXPECT_EQ(envio["fileNames"], json::array({"a.pdf", "b.pdf"}));
    EXPECT_FALSE(envio.contains("typeProcess"));
    EXPECT_FALSE(envio.contains("message"));
    // Bodies: blanks send nothing, words a string, an object itself.
    EXPECT_FALSE(build(client, [](auto& p) { p.body = "   "; }).contains("message"));
    EXPECT_EQ(build(client, [](auto& p) { p.body = "bom dia"; })["message"], "bom dia");
    EXPECT_EQ(build(client, [](auto& p) { p.body = "{\"a\":1}"; })["message"], json({{"a", 1}}));
    const std::string extra = build(client, [](auto& p) {
                                  p.armazena = true;
                                  p.protocol = " 12 ";
                                  p.path = "  ";
                                  p.InternalEntity = 3;
                              }).dump();
    EXPECT_NE(extra.find("\"internalEntity\":3,\"protocol\":\" 12 \",\"clientUsername\""), std::string::npos) << extra;
    EXPECT_NE(extra.find("\"armazena\":true"), std::string::npos);
}

TEST(GatewaySocket, MessageKindsByNumberAndName) {
    EXPECT_EQ(TTypeMessageFn::Get(8), TGatewayTypeMessage::tmNotify);
    EXPECT_EQ(TTypeMessageFn::Get(0), TGatewayTypeMessage::tmUnknow);
    EXPECT_EQ(TTypeMessageFn::Get(9), TGatewayTypeMessage::tmUnknow);
    EXPECT_EQ(TTypeMessageFn::Get(std::string("GETALL")), TGatewayTypeMessage::tmGetAll);
    EXPECT_EQ(TTypeMessageFn::Get(std::string("nada")), TGatewayTypeMessage::tmUnknow);
    EXPECT_EQ(TTypeMessageFn::Get(TGatewayTypeMessage::tmUnknow), "");
    EXPECT_EQ(TTypeMessageFn::GetID(TGatewayTypeMessage::tmPublic), 1);
}

namespace {

// The development-machine check service of the test: answers "/checkMaquina" with the status it is given and
// keeps the bodies it received.
class TFakeCheckService {
public:
    TFakeCheckService() {
        server_.Post("/checkMaquina", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            bodies_.push_back(req.body);
            res.status = status_;
            res.set_content("{}", "application/json");
        });
        // Bound and listening here: a request that comes before the accept loop runs waits in the backlog.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TFakeCheckService() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Answer(int AStatus) {
        std::lock_guard lock(mutex_);
        status_ = AStatus;
    }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    int status_ = 200;
    int port_ = 0;
};

}  // namespace

// The second gateway address is taken on a development machine: the marker file of the framework variables
// exists and the check service confirms the machine's name and volume; at every connection.
TEST(GatewaySocket, ADevelopmentMachineConnectsToTheSecondGateway) {
    TFakeGateway normal, development;
    ASSERT_TRUE(normal.Listen());
    ASSERT_TRUE(development.Listen());
    TFakeCheckService check;
    QTemporaryDir dir;
    const std::string marker = dir.filePath("XV.INI").toStdString();
    std::ofstream(marker) << "[XV]\n";
    struct Case {
        const char* name;
        bool variables;
        std::string markerPath;
        int answer;
        bool serviceConfigured;
        bool toDevelopment;
        size_t asked;  // requests the check service gets
    } cases[] = {
        {"no current variables", false, marker, 200, true, false, 0},
        {"no marker file", true, marker + ".nao", 200, true, false, 0},
        {"confirmed", true, marker, 200, true, true, 1},
        {"refused", true, marker, 403, true, false, 1},
        {"no check service", true, marker, 200, false, false, 0},
    };
    for (const Case& c : cases) {
        TVariables vars;
        vars.SystemInformation.Orvane.PathXVINI = c.markerPath;
        std::unique_ptr<TVariables::TScope> scope;
        if (c.variables) scope = std::make_unique<TVariables::TScope>(vars);
        check.Answer(c.answer);
        const size_t before = check.Bodies().size();
        const int normalBefore = normal.Registrations(), developmentBefore = development.Registrations();
        TGatewaySettings settings = Settings(normal.Port());
        settings.DevelopmentUrl = "ws://127.0.0.1:" + std::to_string(development.Port());
        if (c.serviceConfigured) settings.CheckServiceUrl = check.Url();
        std::vector<std::string> logged;
        TXvGatewaySocket client(55, 3, 0, "maria", 0, settings);
        client.onLoginfo = [&](const std::string& l) { logged.push_back(l); };
        ASSERT_TRUE(client.Connect()) << c.name;
        EXPECT_EQ(client.Url(), c.toDevelopment ? settings.DevelopmentUrl : settings.Url) << c.name;
        TFakeGateway& expected = c.toDevelopment ? development : normal;
        const int expectedBefore = c.toDevelopment ? developmentBefore : normalBefore;
        EXPECT_TRUE(QTest::qWaitFor([&] { return expected.Registrations() == expectedBefore + 1; }, 5000)) << c.name;
        EXPECT_EQ((c.toDevelopment ? normal : development).Registrations(), c.toDevelopment ? normalBefore : developmentBefore)
            << c.name;
        const auto bodies = check.Bodies();
        ASSERT_EQ(bodies.size() - before, c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(bodies.back(), "{\"hostname\":\"" + TLibFunctions::GetComputerName() + "\", \"volume\":\"" +
                                         TLibFunctions::GetVolumeSerial() + "\"}")
                << c.name;
        }
        if (!c.serviceConfigured) {
            bool said = false;
            for (const auto& l : logged) said = said || l.find("[TXvSocket.isMaquinaOrvane.GetSerial]: ") == 0;
            EXPECT_TRUE(said) << c.name;
        }
    }
}
