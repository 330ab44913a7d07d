// The hub client (registration, message document, retries, receiving), its process-wide singleton and the
// queue of notices in front of it, against a fake hub on 127.0.0.1; loose date texts.
#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/LibFunctionsTextUtil.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "Zedirivez/lib/WebSocket.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/BrFormat.h"
#include "platform/web/WorkerPool.h"
#include "src/RegisterRouters.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using testing_support::TFakeHttpPeer;
using json = nlohmann::ordered_json;

namespace {

// Expected as "auth" in the message documents below, and as *** wherever a log line would have
// shown it.
const std::string kKey = "0123456789abcdef0123456789abcdef";

// The settings, the hub client and the worker pools are shared by the process, so each test starts
// by pointing them at its own fake hub and ends by putting them back. The server's log service
// uses the same port as the hub: log posts land among the hub's requests, and tests tell them
// apart by path.
class HubClient : public ::testing::Test {
protected:
    // The places and the ini file must exist before setConfigSystem runs. The hub settings are
    // assigned after it, so the fake hub's address stands whatever it configured. Clearing the
    // singletons last makes the next client start from these values.
    void SetUp() override {
        testing_support::UsePlaces(dir);
        // The entity code 42 is what the process-wide client is later expected to carry.
        dir.Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=42\r\nCODIGO_ENT_ESTRUTURANTES=42\r\n");
        TRegisterRouters::setConfigSystem();
        TServerSettings::HubHost = "127.0.0.1";
        TServerSettings::HubPort = hub.Port();
        TServerSettings::LogServicePort = hub.Port();
        TServerSettings::HubClientKey = kKey;
        // Without a pause, the tests that fail ten times in a row finish at once; those about the
        // pause set their own.
        TServerSettings::HubRetryPauseMs = 0;
        TXvServer::clear();
        TVars::clear();
    }
    // The log pool is drained before the ports change, while the fake hub still exists to take its
    // posts: members are destroyed only after TearDown.
    void TearDown() override {
        TVars::clear();
        TXvServer::clear();
        horse::TWorkerPools::Pool("log").WaitIdle();
        TServerSettings::HubPort = 20096;
        TServerSettings::LogServicePort = 20096;
        TServerSettings::HubClientKey.clear();
        TServerSettings::HubRetryPauseMs = 3000;
    }
    // A client of this test, its log lines kept in `logged`.
    std::unique_ptr<TXvSocket> Client(int entity = 42) {
        // The name is passed in ready-made, so it stays the same for a client without an entity.
        // The first numbers include the client's own system, 3, which its documents show as
        // "sistema".
        auto socket = std::make_unique<TXvSocket>(3, 3, entity, "NIMBREL_PYX2003042HOST", 20030,
                                                  "/api/v1/nimbrel/wsReceive", -1);
        // The callback holds the fixture's address, so a client must not outlive its test.
        socket->onLoginfo = [this](const std::string& t) {
            std::lock_guard lock(logMutex);
            logged.push_back(t);
        };
        return socket;
    }
    // Returns a copy, so a test can walk the lines while a sending thread adds more.
    std::vector<std::string> Logged() {
        std::lock_guard lock(logMutex);
        return logged;
    }
    // The path must match exactly: "/" counts neither registrations nor log posts.
    size_t Posts(const std::string& path) {
        size_t n = 0;
        for (auto& r : hub.Requests()) n += r.path == path;
        return n;
    }
    // The contents of the server's log lines (they reach the fake hub's port too) holding the text.
    std::vector<std::string> ServerLogLinesWith(const std::string& text) {
        // Log lines are posted from a pool, so one written just before this call may still be
        // queued.
        horse::TWorkerPools::Pool("log").WaitIdle();
        std::vector<std::string> out;
        for (auto& r : hub.Requests()) {
            if (r.path != "/nimbrel/logs") continue;
            // Parsing without exceptions: a body that is not JSON gives a discarded value, which
            // is no object and is passed over.
            auto body = json::parse(r.body, nullptr, false);
            if (body.is_object() && body.value("CONTENT", "").find(text) != std::string::npos)
                out.push_back(body.value("CONTENT", ""));
        }
        return out;
    }
    testing_support::TTempDir dir;
    TFakeHttpPeer hub;
    // Guards `logged`, which is written on whichever thread is sending.
    std::mutex logMutex;
    std::vector<std::string> logged;
};

}  // namespace

// An answer of 400 counts as registered, like 200 and 201, while 404 and 500 do not, and then the
// hub's own answer goes to the log.
TEST_F(HubClient, RegistrationDocumentAndAnswers) {
    struct Case {
        int status;
        bool registered;
    } cases[] = {{200, true}, {201, true}, {400, true}, {404, false}, {500, false}};
    for (auto& c : cases) {
        hub.Answer("/register", c.status, "{\"motivo\":\"x\"}");
        // A new client for each status, so no registration carries over. The log lines do pile up
        // across the rounds, which is why only the last one is checked.
        auto socket = Client();
        socket->registerSocket();
        EXPECT_EQ(socket->Registered(), c.registered) << c.status;
        ASSERT_FALSE(Logged().empty());
        if (c.registered) EXPECT_EQ(Logged().back(), "Servidor registrado com o concentrador de socket");
        else EXPECT_EQ(Logged().back(), "TXvSocket.registerSocket: {\"motivo\":\"x\"}");
    }
    auto posts = hub.WaitFor(1, [](auto& r) { return r.path == "/register"; });
    ASSERT_FALSE(posts.empty());
    // Parsed with the ordered type: the default one would sort the keys, and the check of their
    // order below would mean nothing.
    auto body = nlohmann::ordered_json::parse(posts[0].body);
    std::vector<std::string> keys;
    for (auto& [k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"registerName", "registerSystem", "registerEntity", "registerPort",
                                              "callbackRoute", "callbackMethod"}));
    EXPECT_EQ(body["registerEntity"], 42);
    EXPECT_EQ(body["callbackMethod"], "POST");
}

// Both threads ask before any client exists, so creation and registration have to happen under one
// guard: two clients would show as different pointers or as a second registration.
TEST_F(HubClient, OneClientPerProcessEvenWhenThreadsAskAtOnce) {
    hub.Answer("/register", 200, "{}");
    std::shared_ptr<TXvSocket> a, b;
    std::thread t1([&] { a = TVars::getXvScokect(); });
    std::thread t2([&] { b = TVars::getXvScokect(); });
    t1.join();
    t2.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->Registered());
    EXPECT_EQ(a->Entidade(), 42);
    EXPECT_EQ(TSystemIdentity::CodigoEntidade, 42);
    // The name is built from a prefix, the port, the entity and the machine: port 20030, entity 42
    // and machine HOST would give NIMBREL_PYX2003042HOST.
    EXPECT_EQ(a->User(), "NIMBREL_PYX" + std::to_string(TSystemIdentity::HttpPort) + "42" + TLibFunctions::GetComputerName());
    size_t registrations = 0;
    for (auto& r : hub.Requests()) registrations += r.path == "/register";
    EXPECT_EQ(registrations, 1u);
    TVars::clear();
    // `a` still owns the old client here, so its address cannot be reused and a different pointer
    // does prove a new object.
    EXPECT_NE(TVars::getXvScokect(), a);  // a new client after clear
}

// One registration and two messages give a single log line between them, so a server without a key
// does not fill its log with every notice.
TEST_F(HubClient, WithoutAKeyNothingIsSentAndTheLogSaysSoOnce) {
    TServerSettings::HubClientKey.clear();
    auto socket = Client();
    TSendParams p;
    p.New();
    p.body = "olá";
    socket->registerSocket();
    socket->SendMessage(p);
    socket->SendMessage(p);
    EXPECT_FALSE(socket->Registered());
    EXPECT_EQ(Posts("/register") + Posts("/"), 0u);
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_NE(Logged()[0].find("HubClientKey"), std::string::npos) << Logged()[0];
}

// The members depend on the audience, and an unset value is mostly left out rather than sent
// empty. With entity 0 a private message has no "entCodigo", yet a group message sends it as 0.
// The prefix is trimmed before the recipient is added: " px " and "joao" give "pxjoao".
TEST_F(HubClient, MessageDocuments) {
    auto withEntity = Client(42);
    auto withoutEntity = Client(0);
    const std::string user = "NIMBREL_PYX2003042HOST";
    // New() sets the defaults first, so each case states only what it changes.
    auto make = [](auto&& fill) {
        TSendParams p;
        p.New();
        fill(p);
        return p;
    };
    struct Case {
        const char* name;
        TXvSocket* socket;
        TSendParams params;
        // An ordered object: the order of the members is part of what is expected.
        json data;
    } cases[] = {
        {"private, plain text, own system", withEntity.get(),
         make([](TSendParams& p) { p.prefixUser = " px "; p.sendTo = "joao"; p.body = "olá"; }),
         {{"type", "private_msg"}, {"username", "pxjoao"}, {"clientId", "0c"}, {"entCodigo", 42}, {"variant", "info"},
          {"typeProcess", "info"}, {"alias", ""}, {"clientUsername", user}, {"auth", kKey}, {"sistema", 3},
          {"message", "olá"}}},
        {"private without entity", withoutEntity.get(), make([](TSendParams& p) { p.sendTo = "ana"; }),
         {{"type", "private_msg"}, {"username", "ana"}, {"clientId", "0c"}, {"variant", "info"},
          {"typeProcess", "info"}, {"alias", ""}, {"clientUsername", user}, {"auth", kKey}, {"sistema", 3}}},
        {"group without entity, JSON body, stored, no system", withoutEntity.get(),
         make([](TSendParams& p) {
             // No variant and system 0 drop "variant" and "sistema". A body that is itself JSON
             // goes in as an object, not as quoted text, while plain text such as "olá" stays a
             // string.
             p.typeMessage = TtypeMessage::tmGroup;
             p.VariantType = TtypeInfoVariantMessage::tivNone;
             p.codSystem = 0;
             p.alias = "al";
             p.body = R"({"status":true,"data":"x"})";
             p.armazena = true;
         }),
         {{"type", "group_msg"}, {"entCodigo", 0}, {"typeProcess", "info"}, {"alias", "al"}, {"clientUsername", user},
          {"auth", kKey}, {"message", {{"status", true}, {"data", "x"}}}, {"armazena", true}}},
        {"user, danger, report, entity, protocol, blank path, other system", withEntity.get(),
         make([](TSendParams& p) {
             // Here "text" carries the client's own name, a path of blanks is left out, and system
             // 7 takes the place of the client's 3.
             p.typeMessage = TtypeMessage::tmUser;
             p.VariantType = TtypeInfoVariantMessage::tivDanger;
             p.TypeProcesso = TtypeProcesso::tpCallReport;
             p.InternalEntity = 5;
             p.protocol = "P-1";
             p.path = "  ";
             p.codSystem = 7;
         }),
         {{"type", "username"}, {"text", user}, {"entCodigo", 42}, {"variant", "danger"}, {"typeProcess", "callReport"},
          {"alias", ""}, {"internalEntity", 5}, {"protocol", "P-1"}, {"clientUsername", user}, {"auth", kKey},
          {"sistema", 7}}},
        {"sending files", withEntity.get(),
         make([](TSendParams& p) {
             // For files the body's array goes under "fileNames" instead of "message", and
             // "processo" replaces "typeProcess".
             p.typeMessage = TtypeMessage::tmGetall;
             p.VariantType = TtypeInfoVariantMessage::tivSucess;
             p.TypeProcesso = TtypeProcesso::tpEnvio;
             p.path = "/tmp/x";
             p.body = R"(["a.pdf"])";
         }),
         {{"type", "getAll"}, {"variant", "success"}, {"processo", "ENVIO"}, {"alias", ""}, {"path", "/tmp/x"},
          {"clientUsername", user}, {"auth", kKey}, {"sistema", 3}, {"fileNames", json::array({"a.pdf"})}}},
        {"unknown audience, warning, login, blank body", withEntity.get(),
         make([](TSendParams& p) {
             // An audience that is not known gives neither "type" nor "entCodigo", and a blank
             // body gives no "message".
             p.typeMessage = TtypeMessage::tmUnknow;
             p.VariantType = TtypeInfoVariantMessage::tivWarning;
             p.TypeProcesso = TtypeProcesso::tpLogin;
             p.body = " ";
         }),
         {{"variant", "warning"}, {"typeProcess", "login"}, {"alias", ""}, {"clientUsername", user}, {"auth", kKey},
          {"sistema", 3}}},
    };
    for (auto& c : cases) {
        json doc = json::parse(c.socket->MessageJson(c.params));
        // Comparing the dumps makes member order count and shows both documents when they differ.
        EXPECT_EQ(doc.dump(), json({{"registerName", user}, {"data", c.data}}).dump()) << c.name;
    }
    // The document goes to "/" after the registration.
    withEntity->SendMessage(cases[0].params);
    // Log posts may arrive at any moment among the others, so they are taken out before positions
    // are checked.
    std::vector<testing_support::TRecordedRequest> posts;
    for (auto& r : hub.Requests())
        if (r.path != "/nimbrel/logs") posts.push_back(r);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].path, "/register");
    EXPECT_EQ(posts[1].path, "/");
    EXPECT_EQ(posts[1].body, withEntity->MessageJson(cases[0].params));
    // Tests the start of the header only, leaving room for a charset after it.
    EXPECT_EQ(posts[1].headers.find("Content-Type")->second.rfind("application/json", 0), 0u);
}

// Every failure makes the client register again before the next try, in case the hub has lost it.
// Two failures and a success therefore take three posts and three registrations.
TEST_F(HubClient, AFailedPostIsRetriedAfterRegisteringAgainAndSuccessResetsTheCount) {
    int failuresLeft = 2;
    std::mutex m;
    hub.Handle("/", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m);
        // The counter falls on each post: 2 and 1 give 500, 0 gives 200, and below zero it keeps
        // answering 200.
        res.status = failuresLeft-- > 0 ? 500 : 200;
        // The answer repeats the key on purpose: the client logs the hub's answer, and the key
        // must be masked there.
        res.set_content("recusado com a chave " + kKey, "text/plain");
    });
    auto socket = Client();
    TSendParams p;
    p.New();
    p.body = "um";
    socket->SendMessage(p);
    EXPECT_EQ(Posts("/"), 3u);
    EXPECT_EQ(Posts("/register"), 3u);  // first use and after each failure
    EXPECT_EQ(socket->FailureCount(), 0);
    EXPECT_TRUE(socket->Registered());
    std::vector<std::string> errors;
    for (auto& line : Logged())
        if (line.rfind("TXvSocket.SendMessage", 0) == 0) errors.push_back(line);
    EXPECT_EQ(errors, (std::vector<std::string>{"TXvSocket.SendMessage[error(0)]=>recusado com a chave ***",
                                                "TXvSocket.SendMessage[error(1)]=>recusado com a chave ***"}));
    // After the success the next failure counts from 0 again.
    {
        // The handler reads the counter on the fake hub's thread.
        std::lock_guard lock(m);
        failuresLeft = 1;
    }
    socket->SendMessage(p);
    // The last line is the renewed registration, so the failure is the one before it.
    EXPECT_EQ(Logged()[Logged().size() - 2], "TXvSocket.SendMessage[error(0)]=>recusado com a chave ***");
    for (auto& line : Logged()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

// The first message is given up at the tenth failure, and the count stays at 10. The second starts
// from there, so its one failure makes 11 and it is dropped without a retry. Only a success would
// bring retries back.
TEST_F(HubClient, AMessageIsDroppedAfterTenFailuresInARowAndLaterOnesAreTriedOnce) {
    // Taking a port and giving it up yields one that refuses connections, without guessing a
    // number.
    TFakeHttpPeer* down = new TFakeHttpPeer();
    const int downPort = down->Port();
    delete down;  // nothing listens there any more
    struct Case {
        const char* name;
        int port;
    } cases[] = {{"hub answers 500", hub.Port()}, {"hub down", downPort}};
    hub.Answer("/", 500, "falhou");
    for (auto& c : cases) {
        TServerSettings::HubPort = c.port;
        hub.ClearRequests();
        auto socket = Client();
        TSendParams p;
        p.New();
        socket->SendMessage(p);
        EXPECT_EQ(socket->FailureCount(), 10) << c.name;
        socket->SendMessage(p);
        EXPECT_EQ(socket->FailureCount(), 11) << c.name;
        size_t errors = 0;
        // Matches the start of the line, whatever count it shows; 10 lines come from the first
        // message and 1 from the second.
        for (auto& line : Logged()) errors += line.rfind("TXvSocket.SendMessage[error(", 0) == 0;
        EXPECT_EQ(errors, 11u) << c.name;
        // With the hub down no request arrives, so posts can be counted only for the one that
        // answers.
        if (c.port == hub.Port()) {
            EXPECT_EQ(Posts("/"), 11u);
        }
        std::lock_guard lock(logMutex);
        logged.clear();
    }
}

// The pause is ten minutes, so a send that returns within ten seconds can only have been woken by
// Close.
TEST_F(HubClient, CloseEndsTheRetryPause) {
    TServerSettings::HubRetryPauseMs = 600000;
    hub.Answer("/", 500, "falhou");
    auto socket = Client();
    TSendParams p;
    p.New();
    // The future's destructor waits for the send to end. `closer` is declared after it and so is
    // destroyed first, which is what lets that wait finish.
    auto sending = std::async(std::launch::async, [&] { socket->SendMessage(p); });
    // Closed on every way out, so that a failing check does not wait for the pause.
    std::unique_ptr<TXvSocket, void (*)(TXvSocket*)> closer(socket.get(), [](TXvSocket* s) { s->Close(); });
    // The first post must have arrived before Close; otherwise the client would be closed before
    // sending, which is another case.
    ASSERT_EQ(hub.WaitFor(1, [](auto& r) { return r.path == "/"; }).size(), 1u);
    socket->Close();
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(Posts("/"), 1u);
}

// A stopping server closes the client first: what its runs report afterwards still goes out, once each.
TEST_F(HubClient, AClosedClientPostsEachMessageOnceWithoutRetry) {
    // With so long a pause, a client that still waited after a failure would hang the test instead
    // of passing slowly.
    TServerSettings::HubRetryPauseMs = 600000;
    auto socket = Client();
    socket->Close();
    TSendParams p;
    p.New();
    socket->SendMessage(p);
    EXPECT_EQ(Posts("/"), 1u);
    hub.Answer("/", 500, "falhou");
    socket->SendMessage(p);  // a failure is not retried, nor waited on
    EXPECT_EQ(Posts("/"), 2u);
}

// Each message goes to all handlers still registered, under the key each was added with. "tmGroup"
// arrives as ordinal 3; a type that is not known and text that is not JSON both arrive as 0, with
// the text untouched. Removing a key that was never added does nothing.
TEST_F(HubClient, ReceivedMessagesReachEveryHandler) {
    auto socket = Client();
    std::vector<std::string> calls;
    auto handler = [&](void* sender, const std::string& key, TtypeMessage type, const std::string& text) {
        EXPECT_EQ(sender, nullptr);
        calls.push_back(key + "|" + std::to_string(static_cast<int>(type)) + "|" + text);
    };
    socket->ReceiveMessage("sem handlers");  // only logged
    socket->addReceiveMessage("a", handler);
    socket->addReceiveMessage("b", handler);
    socket->addReceiveMessage("c", handler);
    socket->removeReceiveMessage("c");
    socket->removeReceiveMessage("nenhum");
    socket->ReceiveMessage(R"({"type":"tmGroup","x":1})");
    socket->ReceiveMessage(R"({"type":"outro"})");
    socket->ReceiveMessage("não é JSON");
    EXPECT_EQ(calls, (std::vector<std::string>{"a|3|{\"type\":\"tmGroup\",\"x\":1}", "b|3|{\"type\":\"tmGroup\",\"x\":1}",
                                               "a|0|{\"type\":\"outro\"}", "b|0|{\"type\":\"outro\"}",
                                               "a|0|não é JSON", "b|0|não é JSON"}));
    EXPECT_EQ(Logged().front(), "sem handlers");
}

// Ordinals may come as numbers or as digits in a string, and one without a meaning falls back to
// the default: audience 9 gives "private_msg", variant "x" gives "info". System "0" removes
// "sistema" rather than leaving the client's 3. A message is carried when it is an object, but the
// bare string "texto" is not.
TEST(HubNotice, OrdinalsAndMembersBecomeTheMessage) {
    // This test stands outside the fixture, so it sets the key and clears it itself. Building a
    // document sends nothing, so no hub is needed.
    TServerSettings::HubClientKey = kKey;
    TXvSocket socket(3, 3, 42, "U", 20030, "/r", -1);
    struct Case {
        json notice;
        json data;  // the members of the hub document that the case is about
    } cases[] = {
        {json::object(), {{"type", "private_msg"}, {"variant", "info"}, {"typeProcess", "info"}, {"sistema", 3}}},
        {{{"variant", 3}, {"typeProcess", 6}, {"typeMessage", 9}},
         {{"type", "private_msg"}, {"variant", "info"}, {"typeProcess", "info"}}},
        {{{"variant", "2"}, {"typeProcess", "4"}, {"typeMessage", "3"}},
         {{"type", "group_msg"}, {"variant", "success"}, {"typeProcess", "callReport"}}},
        {{{"variant", 4}, {"typeProcess", 1}, {"typeMessage", 1}},
         {{"type", "public_msg"}, {"variant", "danger"}, {"typeProcess", "login"}}},
        {{{"variant", "x"}, {"typeProcess", 5}, {"typeMessage", 4}},
         {{"type", "username"}, {"variant", "info"}, {"typeProcess", "callBack"}}},
        {{{"typeProcess", 2}, {"typeMessage", 5}}, {{"type", "getAll"}, {"typeProcess", "file"}}},
        {{{"sistema", "0"}, {"message", "texto"}}, {{"sistema", nullptr}, {"message", nullptr}}},
        {{{"sistema", 8}, {"internalEntity", "6"}, {"message", {{"a", 1}}}},
         {{"sistema", 8}, {"internalEntity", 6}, {"message", {{"a", 1}}}}},
        {{{"prefix-user", "p_"}, {"sendTo", "ze"}, {"alias", "al"}, {"armazena", true}},
         {{"username", "p_ze"}, {"alias", "al"}, {"armazena", true}}},
        {{{"armazena", false}}, {{"armazena", nullptr}}},
    };
    for (auto& c : cases) {
        json data = json::parse(socket.MessageJson(TWebSocketMessage::ParamsFromNotice(c.notice)))["data"];
        // Only the members a case lists are checked; an expected null means the member must be
        // absent.
        for (auto& [key, expected] : c.data.items()) {
            if (expected.is_null()) EXPECT_FALSE(data.contains(key)) << c.notice.dump() << " " << key;
            else EXPECT_EQ(data.value(key, json()), expected) << c.notice.dump() << " " << key;
        }
    }
    TServerSettings::HubClientKey.clear();
}

// With one sender held inside the hub's handler, the queue's content is known exactly: A is on its
// way, B and C fill the two places, and D makes room by dropping B. The hub then sees A, C and D
// in that order.
TEST_F(HubClient, NoticesWaitInABoundedQueueThatDropsTheOldest) {
    horse::TWorkerPools::Configure("socketSendMessage", 1, horse::TWorkerPools::kDefaultQueue);
    TServerSettings::HubQueueLimit = 2;
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false, released = false;
    hub.Handle("/", [&](const httplib::Request&, httplib::Response& res) {
        // Once released, the flag stays set, so the later messages pass through without waiting.
        std::unique_lock lock(m);
        arrived = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
        res.status = 200;
    });
    auto notice = [](const std::string& text) { return json{{"message", {{"data", text}}}}.dump(); };
    TWebSocketMessage::doWsMessage(notice("A"));
    {
        // A must have left the queue before the others come; if it were still waiting, it would be
        // the oldest and be dropped instead of B.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
    }
    // The only sender is busy with A: B and C wait, D pushes B out.
    for (const char* text : {"B", "C", "D"}) TWebSocketMessage::doWsMessage(notice(text));
    EXPECT_EQ(TWebSocketMessage::Pending(), 2u);
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    auto posts = hub.WaitFor(3, [](auto& r) { return r.path == "/"; });
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
    std::vector<std::string> sent;
    for (auto& r : hub.Requests())
        if (r.path == "/") sent.push_back(json::parse(r.body)["data"]["message"]["data"]);
    EXPECT_EQ(sent, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(ServerLogLinesWith("fila de mensagens ao concentrador cheia (2); descartada a mais antiga").size(), 1u);
    // A body that is not a notice is only logged.
    TWebSocketMessage::doWsMessage("não é JSON");
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
    EXPECT_EQ(ServerLogLinesWith("JSON invalido: não é JSON").size(), 1u);
    // Limit and pool belong to the process, so later tests would inherit these small sizes.
    TServerSettings::HubQueueLimit = 1000;
    horse::TWorkerPools::Configure("socketSendMessage", 10, horse::TWorkerPools::kDefaultQueue);
}

// A notice and the job that sends it are separate: C is kept in the notice queue although the pool
// refuses a job for it. A job already running or waiting must therefore send more than its own
// notice, or C would stay until some later one came.
TEST_F(HubClient, ANoticeThatFindsTheSendersQueueFullGoesOutWhenRoomFrees) {
    // One sender and one waiting place, the smallest pool in which a third notice finds no room.
    horse::TWorkerPools::Configure("socketSendMessage", 1, 1);
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false, released = false;
    hub.Handle("/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        arrived = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
        res.status = 200;
    });
    auto notice = [](const std::string& text) { return json{{"message", {{"data", text}}}}.dump(); };
    TWebSocketMessage::doWsMessage(notice("A"));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
    }
    // The sender is busy with A, B's job fills the pool's one place: C finds no room for a job of its own.
    TWebSocketMessage::doWsMessage(notice("B"));
    TWebSocketMessage::doWsMessage(notice("C"));
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    // No later notice comes: C goes out all the same.
    hub.WaitFor(3, [](auto& r) { return r.path == "/"; });
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
    std::vector<std::string> sent;
    for (auto& r : hub.Requests())
        if (r.path == "/") sent.push_back(json::parse(r.body)["data"]["message"]["data"]);
    EXPECT_EQ(sent, (std::vector<std::string>{"A", "B", "C"}));
    // Nothing is left behind: C was sent, not merely counted or dropped.
    EXPECT_EQ(TWebSocketMessage::Pending(), 0u);
    horse::TWorkerPools::Configure("socketSendMessage", 10, horse::TWorkerPools::kDefaultQueue);
}

// Recipient and system come from the token's subject, while prefix and alias come from the
// headers: "px_" and JOAO give "px_JOAO", and internalSystem 7 becomes "sistema".
TEST_F(HubClient, ANoticeForTheUserOfASnapshot) {
    json subject = {{"index", "1"}, {"user", TLibSystemSecurity::EncodeBase31("JOAO")}, {"internalSystem", 7}};
    // Dates count in days, so adding 1.0 puts this one a day ahead.
    const std::string token = THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
    struct Case {
        bool armazena;
        TtypeMessage type;
        const char* expectedType;
    } cases[] = {{true, TtypeMessage::tmPrivate, "private_msg"}, {false, TtypeMessage::tmGroup, "group_msg"}};
    for (auto& c : cases) {
        // Makes the first post and the count of log lines belong to this round alone.
        hub.ClearRequests();
        TRequestContent snapshot;
        snapshot.header.AddOrSetValue("authorization", "Bearer " + token);
        snapshot.header.AddOrSetValue("entidade", "42");
        snapshot.header.AddOrSetValue("prefix-user", "px_");
        snapshot.header.AddOrSetValue("alias", "al");
        // The header is empty on purpose: its presence asks for storage, not its value.
        if (c.armazena) snapshot.header.AddOrSetValue("armazena", "");
        TWebSocketMessage::sendMessage("protocolo pronto", snapshot, c.type, true);
        auto posts = hub.WaitFor(1, [](auto& r) { return r.path == "/"; });
        ASSERT_EQ(posts.size(), 1u);
        json data = json::parse(posts[0].body)["data"];
        EXPECT_EQ(data["type"], c.expectedType);
        if (c.type == TtypeMessage::tmPrivate) {
            EXPECT_EQ(data["username"], "px_JOAO");
        }
        EXPECT_EQ(data["alias"], "al");
        EXPECT_EQ(data["sistema"], 7);
        EXPECT_EQ(data.contains("armazena"), c.armazena);
        EXPECT_EQ(data["message"]["status"], true);
        EXPECT_EQ(data["message"]["data"], "protocolo pronto");
        EXPECT_EQ(ServerLogLinesWith("UpdateProtocol-info").size(), 1u);
    }
}

// A date without a time is refused, as is the year 1999 even in a valid form. A trailing "Z" is
// accepted without shifting the hour, and a fraction of a second is accepted but not compared,
// since the format stops at seconds.
TEST(TryStrToDateEx, ReadsTheTwoForms) {
    struct Case {
        std::string text;
        bool ok;
        std::string expected;  // dd/mm/yyyy hh:nn:ss
    } cases[] = {
        {"2026-12-31 10:20:30", true, "31/12/2026 10:20:30"},
        {"2026-12-31T10:20:30Z", true, "31/12/2026 10:20:30"},
        {"31/12/2026T10:20:30.123", true, "31/12/2026 10:20:30"},
        {"31/12/2026", false, ""},
        {"1999-12-31 10:20:30", false, ""},
        {"abc", false, ""},
    };
    for (auto& c : cases) {
        // Starts away from zero, so the check below proves that a refused text sets the result to
        // 0 rather than leaving it alone.
        TDateTime d = 123;
        EXPECT_EQ(TLibFunctions::TryStrToDateEx(c.text, d), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss", d), c.expected) << c.text;
        else EXPECT_EQ(d, 0) << c.text;
    }
}
