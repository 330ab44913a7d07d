// The hub's routes on the running server: "wsReceive" behind the hub's Basic credentials, "wsMessage" for
// senders on this machine or with a valid token. The server's hub port is the fake log service's, so the
// notices relayed to the hub are recorded there.
#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::LogService;
using testing_support::LogLinesWith;

namespace {

// Exercises the two hub routes on a server that the registered environment starts once for the
// whole test program. The first tests post over real HTTP and then look at two sides: the answer,
// and what the fake log service recorded. Because work goes on in worker pools after the answer, a
// test waits for the pool or for the recorded request before it counts. The sender check is called
// directly instead, with a request built by hand, since a real connection could not pretend to
// come from another machine.
const char* const kHubUser = "concentrador01";

// Registration happens while statics are initialised, before any test runs, and gtest takes
// ownership of the object. The settings given here are added to the server's own, and kHubUser
// must be the same name the tests sign in with.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    nullptr, std::string("HubCallbackUser=") + kHubUser +
                 "\r\nHubClientKey=0123456789abcdef0123456789abcdef\r\nHubRetryPause=0\r\n"));

// Sends no Authorization header of its own, so each test decides exactly which credentials the
// server sees. The port is asked for at each call because it is known once the server listens.
std::unique_ptr<httplib::Client> PlainClient() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(30, 0);
    return c;
}

std::string Basic(const std::string& user, const std::string& password) {
    return "Basic " + TLibFunctions::EncodeBase64(user + ":" + password);
}

}  // namespace

TEST(HubRoutes, WsReceiveAcceptsOnlyTheHubsCredentialsOfToday) {
    const std::string today = TBrFormat::FormatDateTime("yyyymmdd", TBrFormat::Now());
    // Date values count in days, so subtracting 1.0 gives the same time yesterday.
    const std::string yesterday = TBrFormat::FormatDateTime("yyyymmdd", TBrFormat::Now() - 1.0);
    const std::string password = TWebSocketMessage::HubPassword(kHubUser, today);
    struct Case {
        const char* name;
        std::string authorization;  // empty: no header
        int status;
    } cases[] = {
        {"no header", "", 401},
        {"wrong user", Basic("concentrador02", TWebSocketMessage::HubPassword("concentrador02", today)), 401},
        {"yesterday's password", Basic(kHubUser, TWebSocketMessage::HubPassword(kHubUser, yesterday)), 401},
        {"no password", Basic(kHubUser, ""), 401},
        {"a bearer token", "Bearer " + testing_support::AdminToken(), 401},
        {"today's password in lower case", Basic(kHubUser, platform::text::Lower(password)), 200},
        {"scheme in lower case, blanks around the password", "basic " + TLibFunctions::EncodeBase64(std::string(kHubUser) + ": " + password + " "), 200},
    };
    // Each case's name travels in the body as "caso", which lets the log checks after the loop
    // tell which deliveries got through.
    for (auto& c : cases) {
        httplib::Headers headers;
        // An empty text leaves the header out altogether, which is a different request from one
        // with an empty header.
        if (!c.authorization.empty()) headers.emplace("Authorization", c.authorization);
        const std::string body = std::string(R"({"type":"tmPublic","caso":")") + c.name + "\"}";
        auto res = PlainClient()->Post("/api/v1/nimbrel/wsReceive", headers, body, "application/json");
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        if (c.status == 401) {
            // The refusal is plain text rather than a JSON envelope, so it is compared as it
            // stands and not parsed.
            EXPECT_EQ(res->body, "Token Inválido, faça o login novamente.") << c.name;
        } else {
            auto answer = json::parse(res->body);
            EXPECT_EQ(answer["status"], true) << c.name;
            EXPECT_EQ(answer["data"], "mensagem recebida do concentrador") << c.name;
        }
        EXPECT_EQ(res->body.find(password), std::string::npos);
    }
    // What the hub delivered reaches the hub client, which logs it.
    horse::TWorkerPools::Pool("default").WaitIdle();
    // One line proves that the accepted body was handed on once. The refused "wrong user" body
    // must leave none, as it has to stop before the hub client.
    EXPECT_EQ(LogLinesWith("today's password in lower case").size(), 1u);
    EXPECT_TRUE(LogLinesWith("wrong user").empty());
    for (auto& line : LogLinesWith(kHubUser)) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST(HubRoutes, WsReceiveRefusesEveryoneWhileTheHubUserIsNotSet) {
    // The setting is a static shared with the server running in this process, so clearing it takes
    // effect there at once and it is put back for the other tests.
    const std::string saved = TServerSettings::HubCallbackUser;
    TServerSettings::HubCallbackUser.clear();
    const std::string today = TBrFormat::FormatDateTime("yyyymmdd", TBrFormat::Now());
    // The empty name matches the cleared setting and comes with the password that belongs to it,
    // so a plain comparison of names would let it in. The second name is the one that was valid
    // until now.
    for (const std::string& user : {std::string(), std::string(kHubUser)}) {
        httplib::Headers headers{{"Authorization", Basic(user, TWebSocketMessage::HubPassword(user, today))}};
        auto res = PlainClient()->Post("/api/v1/nimbrel/wsReceive", headers, "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401) << "user '" << user << "'";
    }
    TServerSettings::HubCallbackUser = saved;
}

TEST(HubRoutes, WsMessageAnswersAtOnceAndRelaysTheNotice) {
    // Requests recorded by earlier tests would otherwise count towards the single relay expected
    // below.
    LogService().ClearRequests();
    const json notice = {{"typeMessage", 3}, {"variant", "2"}, {"typeProcess", 6}, {"alias", "al"},
                         {"message", {{"status", true}, {"data", "pronto"}}}};
    auto res = PlainClient()->Post("/api/v1/nimbrel/wsMessage", notice.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto answer = json::parse(res->body);
    EXPECT_EQ(answer["status"], true);
    EXPECT_EQ(answer["data"], "Menssagem Envidada");
    // The answer does not wait for the relay, so the test does; the filter keeps just the posts to
    // "/".
    auto posts = LogService().WaitFor(1, [](auto& r) { return r.path == "/"; });
    ASSERT_EQ(posts.size(), 1u);
    json data = json::parse(posts[0].body)["data"];
    // The codes of the notice go out as names: typeMessage 3 becomes "group_msg", variant "2"
    // becomes "success" and typeProcess 6 becomes "info". The variant is sent as a text and the
    // other two as numbers.
    EXPECT_EQ(data["type"], "group_msg");
    EXPECT_EQ(data["variant"], "success");
    EXPECT_EQ(data["typeProcess"], "info");
    EXPECT_EQ(data["alias"], "al");
    EXPECT_EQ(data["message"]["data"], "pronto");
    EXPECT_EQ(data["sistema"], 3);  // no "sistema" in the notice: the server's own

    // A body that is no notice is answered the same and only logged.
    res = PlainClient()->Post("/api/v1/nimbrel/wsMessage", "isto não é JSON", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["data"], "Menssagem Envidada");
    // The sender already has its 200, so the parse failure can be seen in the log alone, once this
    // pool has finished.
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
    EXPECT_EQ(LogLinesWith("JSON invalido: isto não é JSON").size(), 1u);
}

TEST(HubRoutes, WsMessageFromAnotherMachineNeedsAValidToken) {
    struct Case {
        const char* name;
        std::string remote;
        std::string authorization;
        bool passes;
    } cases[] = {
        {"loopback, no token", "127.0.0.1", "", true},
        {"loopback IPv6, no token", "::1", "", true},
        {"mapped loopback, no token", "::ffff:127.0.0.1", "", true},
        {"other machine, no token", "10.1.2.3", "", false},
        {"other machine, forged token", "10.1.2.3", "Bearer a.b.c", false},
        {"other machine, valid token", "10.1.2.3", "Bearer " + testing_support::AdminToken(), true},
        {"address that only starts like loopback", "1270.0.0.1", "", false},
    };
    for (auto& c : cases) {
        horse::THorseRequest req;
        req.Init(horse::TMethodType::mtPost, "POST", "/api/v1/nimbrel/wsMessage", "", c.remote, 5555);
        if (!c.authorization.empty()) req.Headers().AddOrSetValue("authorization", c.authorization);
        horse::THorseResponse res;
        bool next = false;
        bool interrupted = false;
        try {
            TWebSocketMessage::ValidateSender(req, res, [&] { next = true; });
        } catch (const horse::EHorseCallbackInterrupted&) {
            interrupted = true;
        }
        // Exactly one of the two must happen: the chain goes on, or the interruption exception
        // ends it with 401. "1270.0.0.1" shares its first characters with the loopback network and
        // still has to be refused.
        EXPECT_EQ(next, c.passes) << c.name;
        EXPECT_EQ(interrupted, !c.passes) << c.name;
        if (!c.passes) {
            EXPECT_EQ(res.Status(), 401) << c.name;
        }
    }
}
