// The hub client's registration and its process-wide singleton, against a fake hub on 127.0.0.1; loose
// date texts.
#include "Zedirivez/lib/LibFunctionsHost.h"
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

#include <thread>

using testing_support::TFakeHttpPeer;

namespace {

class HubClient : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::UsePlaces(dir);
        dir.Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=42\r\nCODIGO_ENT_ESTRUTURANTES=42\r\n");
        TRegisterRouters::setConfigSystem();
        TServerSettings::HubHost = "127.0.0.1";
        TServerSettings::HubPort = hub.Port();
        TServerSettings::LogServicePort = hub.Port();
        TXvServer::clear();
        TVars::clear();
    }
    void TearDown() override {
        TVars::clear();
        TXvServer::clear();
        horse::TWorkerPools::Pool("log").WaitIdle();
        TServerSettings::HubPort = 20096;
        TServerSettings::LogServicePort = 20096;
    }
    testing_support::TTempDir dir;
    TFakeHttpPeer hub;
};

}  // namespace

TEST_F(HubClient, RegistrationDocumentAndAnswers) {
    struct Case {
        int status;
        bool registered;
    } cases[] = {{200, true}, {201, true}, {400, true}, {404, false}, {500, false}};
    for (auto& c : cases) {
        hub.Answer("/register", c.status, "{\"motivo\":\"x\"}");
        std::vector<std::string> logged;
        TXvSocket socket(3, 3, 42, "NIMBREL_PYX2003042HOST", 20030, "/api/v1/nimbrel/wsReceive", -1);
        socket.onLoginfo = [&](const std::string& t) { logged.push_back(t); };
        socket.registerSocket();
        EXPECT_EQ(socket.Registered(), c.registered) << c.status;
        ASSERT_FALSE(logged.empty());
        if (c.registered) EXPECT_EQ(logged.back(), "Servidor registrado com o concentrador de socket");
        else EXPECT_EQ(logged.back().rfind("TXvSocket.registerSocket: ", 0), 0u) << logged.back();
    }
    auto posts = hub.WaitFor(1, [](auto& r) { return r.path == "/register"; });
    ASSERT_FALSE(posts.empty());
    auto body = nlohmann::ordered_json::parse(posts[0].body);
    std::vector<std::string> keys;
    for (auto& [k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"registerName", "registerSystem", "registerEntity", "registerPort",
                                              "callbackRoute", "callbackMethod"}));
    EXPECT_EQ(body["registerEntity"], 42);
    EXPECT_EQ(body["callbackMethod"], "POST");
}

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
    EXPECT_EQ(a->User(), "NIMBREL_PYX" + std::to_string(TSystemIdentity::HttpPort) + "42" + TLibFunctions::GetComputerName());
    size_t registrations = 0;
    for (auto& r : hub.Requests()) registrations += r.path == "/register";
    EXPECT_EQ(registrations, 1u);
    TVars::clear();
    EXPECT_NE(TVars::getXvScokect(), a);  // a new client after clear
}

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
        TDateTime d = 123;
        EXPECT_EQ(TLibFunctions::TryStrToDateEx(c.text, d), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss", d), c.expected) << c.text;
        else EXPECT_EQ(d, 0) << c.text;
    }
}
