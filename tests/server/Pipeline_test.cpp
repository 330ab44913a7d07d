// The middleware chain over real HTTP on 127.0.0.1: the server is initialised and listening in this
// process, its log lines go to a fake log service.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/middlewares/HorseStandard.h"
#include "platform/text/BrFormat.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>

using json = nlohmann::ordered_json;
using testing_support::TFakeHttpPeer;
using testing_support::TRecordedRequest;
using testing_support::TTempDir;

namespace {

// Runs the whole middleware chain against a live server and checks what a client receives and what
// reaches the log. One environment prepares a temporary folder, a fake log service and a few test
// routes, then starts the server that the tests share. Requests go through Client(), which carries
// a valid token and leaves compressed answers untouched; log checks go through LogLinesWith(),
// which first drains the log pool. Several tests use the presence or absence of the "request-id"
// header to tell how far along the chain a request came. The two pointers are valid from SetUp to
// TearDown and shared by all helpers.
TTempDir* gDir = nullptr;
TFakeHttpPeer* gLogService = nullptr;

class ServerEnvironment : public ::testing::Environment {
public:
    // The order matters: the fake log service must exist before its port can be written to the
    // settings, and the folders and files must be in place before the server is initialised. The
    // test routes follow, and listening comes last.
    void SetUp() override {
        gDir = new TTempDir();
        gLogService = new TFakeHttpPeer();
        testing_support::UsePlaces(*gDir);
        gDir->Write("Vidazori.ini", "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nShowLogs=1\r\nLogServicePort=" +
                                        std::to_string(gLogService->Port()) + "\r\n");
        gDir->Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n");
        Tserver::RunMode = 2;
        Tserver::initialize();
        // Routes of the tests themselves, behind the same global chain.
        horse::THorse::Get("/test/throw", [](horse::THorseRequest&, horse::THorseResponse&) {
            // Worded like a database constraint error, so that the translation of such texts can
            // be tested without a database.
            throw std::runtime_error("violation of PRIMARY or UNIQUE KEY constraint \"PK_X\"");
        });
        horse::THorse::Get("/test/http-error", [](horse::THorseRequest&, horse::THorseResponse&) {
            // Carries a status of its own, 404, to show that an exception leaving a route is
            // answered with 500 all the same.
            throw horse::EHorseException(404, "recurso ausente");
        });
        horse::THorse::Get("/test/big", [](horse::THorseRequest&, horse::THorseResponse& res) {
            json rows = json::array();
            // Two hundred rows make an answer long enough to be compressed, while the 11 bytes of
            // "/test/small" stay below that size. The accented letter also shows that UTF-8
            // survives the round trip.
            for (int i = 0; i < 200; ++i) rows.push_back({{"codigo", i}, {"nome", "Funcionário " + std::to_string(i)}});
            res.Send(rows);
        });
        horse::THorse::Get("/test/small", [](horse::THorseRequest&, horse::THorseResponse& res) {
            res.Send(json{{"ok", true}});
        });
        horse::THorse::Post("/test/echo", [](horse::THorseRequest& req, horse::THorseResponse& res) {
            // Reports what a handler sees once the middlewares are done: the body after inflating,
            // its parsed form or null when there is none, and whatever is left of the
            // Content-Encoding header.
            res.Send(json{{"body", req.Body()},
                          {"parsed", req.JsonBody() ? *req.JsonBody() : json()},
                          {"encoding", req.Headers().Get("Content-Encoding")}});
        });
        // This path and the StatusProtocol one below exist for their wording, which decides how
        // the request is logged.
        horse::THorse::Get("/api/v1/nimbrel/wsMessage/probe", [](horse::THorseRequest&, horse::THorseResponse& res) {
            res.Send("ok");
        });
        horse::THorse::Get("/test/StatusProtocol/probe", [](horse::THorseRequest&, horse::THorseResponse& res) {
            res.Send("ok");
        });
        Tserver::StartSever(0);
    }
    // The server stops first so that no new work arrives, then the pools, whose log workers still
    // post to the fake service. Deleting the fake or the folder earlier would leave them working
    // on something gone.
    void TearDown() override {
        Tserver::Stop();
        horse::TWorkerPools::StopAll();
        delete gLogService;
        delete gDir;
    }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// Every request of these tests carries a valid access token: the routes lie behind the Authorization
// middleware.
std::string AccessToken() {
    // Made once, at the first request, and valid for an hour: dates count in days, so 1.0 / 24 is
    // one hour.
    static const std::string token = THorseAuth::MakeToken(
        TBrFormat::Now() + 1.0 / 24, false, "", R"({"index":"1","user":"X","key":""})");
    return token;
}

std::unique_ptr<httplib::Client> Client() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_default_headers({{"Authorization", "Bearer " + AccessToken()}});
    // With automatic decompression the library would unpack the body itself, and the tests could
    // no longer examine the bytes that were sent.
    c->set_decompress(false);
    c->set_read_timeout(10, 0);
    return c;
}

std::string Gzip(const std::string& s) { return horse::Deflate(s, true); }

std::string Gunzip(const std::string& s) {
    std::string out;
    bool tooLarge = false;
    // The limit of 1 GiB is far above anything the tests unpack, so a failure here means a broken
    // stream and not a size refusal.
    EXPECT_TRUE(horse::Inflate(s, true, 1u << 30, out, tooLarge));
    return out;
}

// The log lines the fake log service received whose content contains `text`, after the log pool has
// handed over everything queued so far.
std::vector<json> LogLinesWith(const std::string& text) {
    // Log lines are delivered by the pool after the answer; without this wait a missing line could
    // simply be a late one, and the checks for no line would prove nothing.
    horse::TWorkerPools::Pool("log").WaitIdle();
    std::vector<json> out;
    for (auto& r : gLogService->Requests()) {
        // Parsing without exceptions turns a body that is not JSON into a discarded value, which
        // is_object() then leaves out.
        auto body = json::parse(r.body, nullptr, false);
        if (body.is_object() && body.value("CONTENT", "").find(text) != std::string::npos) out.push_back(body);
    }
    return out;
}

}  // namespace

// The missing request-id shows that the body check comes before the id is given, and the CORS
// header shows that that step came earlier still. No Origin is sent, so the allowed origin is "*".
TEST(Pipeline, RefusedJsonBodyStopsBeforeTheRequestId) {
    auto res = Client()->Post("/test/echo", "{not json", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_FALSE(res->has_header("request-id"));
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    auto body = json::parse(res->body);
    EXPECT_EQ(body["status"], false);
    EXPECT_EQ(body["error"], "Corpo da requisicao nao e um JSON valido.");
    EXPECT_FALSE(body.contains("data"));
}

// An empty body declared as JSON is refused, but a bare number such as 12 is accepted, because any
// JSON value will do and not just objects and arrays.
TEST(Pipeline, JsonBodyCheckAppliesOnlyToJsonWrites) {
    struct Case {
        std::string method, contentType, body;
        int status;
    } cases[] = {
        {"POST", "application/json", "", 400},
        {"PUT", "application/json; charset=utf-8", "[1,", 400},
        {"PATCH", "application/json", "{", 400},
        {"POST", "text/plain", "not json", 200},
        {"POST", "Application/JSON", "not json", 200},  // the check compares the content type exactly
        {"POST", "application/json", "  {\"a\": 1}  ", 200},
        {"POST", "application/json", "12", 200},
    };
    // With these routes in place, a PUT or PATCH body that got past the check would be answered
    // 200, so the expected 400 must come from the check.
    horse::THorse::Put("/test/echo", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send("ok"); });
    horse::THorse::Patch("/test/echo", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send("ok"); });
    for (auto& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = "/test/echo";
        req.body = c.body;
        req.set_header("Content-Type", c.contentType);
        auto res = Client()->send(req);
        ASSERT_TRUE(res) << c.method << " " << c.contentType;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.contentType << " " << c.body;
    }
}

// The path has no route, so the 204 has to come from the chain itself. The origin is echoed rather
// than given as "*" because browsers reject the wildcard when credentials are allowed.
TEST(Pipeline, PreflightIsAnsweredAtOnceWithTheCorsHeaders) {
    httplib::Request req;
    req.method = "OPTIONS";
    req.path = "/test/preflight-probe";
    req.set_header("Origin", "https://portal.example");
    auto res = Client()->send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    // No body, so no framing of one.
    EXPECT_FALSE(res->has_header("Content-Length"));
    EXPECT_FALSE(res->has_header("Transfer-Encoding"));
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "https://portal.example");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Credentials"), "true");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "*");
    EXPECT_EQ(res->get_header_value("Access-Control-Expose-Headers"), "*");
    EXPECT_FALSE(res->has_header("request-id"));
    // The odd path is the search text: no line may mention it, since a preflight ends before the
    // request is logged.
    EXPECT_TRUE(LogLinesWith("preflight-probe").empty());
}

TEST(Pipeline, GzipAndDeflateBodiesAreInflatedBeforeTheJsonCheck) {
    const std::string original = R"({"nome":"José","itens":[1,2,3]})";
    for (const char* encoding : {"gzip", "x-gzip", "deflate"}) {
        // The second argument selects the gzip format; "x-gzip" is another name for it, and
        // "deflate" alone takes the other form.
        std::string packed = horse::Deflate(original, std::string(encoding) != "deflate");
        httplib::Headers headers{{"Content-Encoding", encoding}};
        auto res = Client()->Post("/test/echo", headers, packed, "application/json");
        ASSERT_TRUE(res) << encoding;
        EXPECT_EQ(res->status, 200) << encoding;
        auto body = json::parse(res->body);
        EXPECT_EQ(body["body"], original) << encoding;
        EXPECT_EQ(body["parsed"]["nome"], "José") << encoding;
        // The header has to be gone by the time the handler runs, as the body it described is now
        // plain.
        EXPECT_EQ(body["encoding"], "") << encoding;
    }
}

// Each failure has its own status: 400 for damaged data, 415 for an encoding not supported and 413
// for too much data. The last body is small on the wire but inflates to 64 MiB plus one byte, so
// the limit applies to the inflated size. The 20 bytes kept of the truncated stream include the
// complete 10-byte gzip header, so the error lies in the data after it.
TEST(Pipeline, BadCompressedBodiesGetAClearClientError) {
    struct Case {
        std::string encoding, body;
        int status;
    } cases[] = {
        {"gzip", "this is not gzip", 400},
        {"gzip", Gzip(std::string(1000, 'x')).substr(0, 20), 400},  // truncated stream
        {"br", "whatever", 415},
        {"gzip", Gzip(std::string(64u * 1024u * 1024u + 1u, ' ')), 413},
    };
    for (auto& c : cases) {
        httplib::Headers headers{{"Content-Encoding", c.encoding}};
        auto res = Client()->Post("/test/echo", headers, c.body, "application/json");
        ASSERT_TRUE(res) << c.encoding;
        EXPECT_EQ(res->status, c.status) << c.encoding;
        EXPECT_FALSE(res->body.empty());
        EXPECT_FALSE(res->has_header("request-id"));
    }
}

TEST(Pipeline, LargeAnswersAreCompressedSmallOnesAreNot) {
    // When both encodings are offered, gzip wins; deflate is used when it stands alone.
    auto big = Client()->Get("/test/big", {{"Accept-Encoding", "gzip, deflate"}});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->get_header_value("Content-Encoding"), "gzip");
    auto rows = json::parse(Gunzip(big->body));
    EXPECT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows[5]["nome"], "Funcionário 5");

    auto deflated = Client()->Get("/test/big", {{"Accept-Encoding", "deflate"}});
    ASSERT_TRUE(deflated);
    EXPECT_EQ(deflated->get_header_value("Content-Encoding"), "deflate");

    auto plain = Client()->Get("/test/big");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(json::parse(plain->body).size(), 200u);

    auto small = Client()->Get("/test/small", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->has_header("Content-Encoding"));
    EXPECT_EQ(small->body, R"({"ok":true})");
}

TEST(Pipeline, AnExceptionThatEscapesARouteIsA500Envelope) {
    for (const char* path : {"/test/throw", "/test/http-error"}) {
        auto res = Client()->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 500) << path;
        // The id is present here, unlike in the refusals above, because the route ran after it had
        // been given.
        EXPECT_TRUE(res->has_header("request-id")) << path;
        auto body = json::parse(res->body);
        EXPECT_EQ(body["status"], false);
        EXPECT_EQ(body["data"], "Falha ao processar a requisicao.");
        EXPECT_TRUE(body.contains("errorOriginal"));
    }
    auto res = Client()->Get("/test/throw");
    auto body = json::parse(res->body);
    // A database text is translated for the user and kept as it was.
    EXPECT_EQ(body["message"], "Esse registro não pode ser salvo/alterado, pois existem duplicidades de chave.");
    EXPECT_EQ(body["errorOriginal"], "violation of PRIMARY or UNIQUE KEY constraint \"PK_X\"");
    // The line names the C++ type of the exception, which the envelope sent to the client is not
    // checked for.
    EXPECT_FALSE(LogLinesWith("[HandleException - excecao nao tratada na rota] std::runtime_error").empty());
}

TEST(Pipeline, UnknownRoutesAndMethods) {
    auto res = Client()->Get("/no/such/route");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->body, "Not Found");
    // The path exists for GET, so another method gives 405 and not 404.
    auto wrongMethod = Client()->Delete("/diag/memory");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
}

TEST(Pipeline, EveryAnswerCarriesItsOwnRequestId) {
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        auto res = Client()->Get("/testeLocalStorage", {{"teste-async-local", "valor " + std::to_string(i)}});
        ASSERT_TRUE(res);
        std::string id = res->get_header_value("request-id");
        // A GUID in braces: 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
        ASSERT_EQ(id.size(), 38u);
        EXPECT_EQ(id.front(), '{');
        EXPECT_EQ(id.back(), '}');
        ids.insert(id);
        auto body = json::parse(res->body);
        EXPECT_EQ(body["requestId"], id);
        // A different value goes out each time, so one left over from an earlier request would
        // show up here.
        EXPECT_EQ(body["testeAsyncLocal"], "valor " + std::to_string(i));
    }
    // The set drops duplicates, so three entries mean three different ids.
    EXPECT_EQ(ids.size(), 3u);
}

TEST(Pipeline, TheNamedPoolsHaveTheSizesOfTheServer) {
    EXPECT_EQ(horse::TWorkerPools::Pool("log").MaxWorkers(), 15u);
    EXPECT_EQ(horse::TWorkerPools::Pool("socketSendMessage").MaxWorkers(), 10u);
    // A single worker means that the tasks of this pool run one after another.
    EXPECT_EQ(horse::TWorkerPools::Pool("customPath").MaxWorkers(), 1u);
}

TEST(Pipeline, DiagMemoryAnswersFourteenIntegers) {
    auto res = Client()->Get("/diag/memory");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto body = json::parse(res->body);
    const char* members[] = {"allocatedMB",         "totalReservedMB",      "retidoMB",
                             "allocatedBytes",      "totalReservedBytes",   "retidoBytes",
                             "smallAllocatedBytes", "smallReservedBytes",   "mediumAllocatedBytes",
                             "mediumReservedBytes", "largeAllocatedBytes",  "largeReservedBytes",
                             "mediumBlockCount",    "largeBlockCount"};
    // Must stop the test on a mismatch, since the loop below uses its counter as an index into the
    // 14 names. The ordered JSON type keeps the members as they were sent, so their order is
    // checked too.
    ASSERT_EQ(body.size(), 14u);
    size_t i = 0;
    for (auto& [k, v] : body.items()) {
        EXPECT_EQ(k, members[i++]);
        EXPECT_TRUE(v.is_number_integer()) << k;
    }
    EXPECT_EQ(body["retidoBytes"].get<long long>(),
              body["totalReservedBytes"].get<long long>() - body["allocatedBytes"].get<long long>());
}

TEST(Pipeline, RequestLogLinesReachTheLogServiceInTheirFormat) {
    // Longer than the log allows: of these 200 characters, 60 are expected in the line.
    std::string agent(200, 'A');
    horse::THorse::Get("/test/log-format", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send("ok"); });
    auto res = Client()->Get("/test/log-format?x=1", {{"User-Agent", agent}, {"xvRemote", "10.1.2.3"},
                                                 {"idsistemaorigem", "7"}});
    ASSERT_TRUE(res);
    // The blank after the path is part of the search and shows that the query "?x=1" is not logged
    // with the route.
    auto lines = LogLinesWith("ROTA:  /test/log-format ");
    ASSERT_EQ(lines.size(), 1u);
    const json& entry = lines[0];
    std::vector<std::string> keys;
    for (auto& [k, v] : entry.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"FILENAME", "INTERNAL_ID", "TITLE", "CONTENT", "STATUS"}));
    EXPECT_EQ(entry["TITLE"], "log");
    EXPECT_EQ(entry["STATUS"], 0);
    EXPECT_EQ(entry["INTERNAL_ID"].get<std::string>().size(), 38u);
    const std::string today = TBrFormat::FormatDateTime("ddmmyyyy", TBrFormat::Now());
    EXPECT_EQ(entry["FILENAME"], gDir->Path() + "log/NIMBREL_PYX_" + today + ".log3");
    const std::string content = entry["CONTENT"];
    EXPECT_EQ(content.rfind("[", 0), 0u);
    EXPECT_NE(content.find("]-> [NIMBREL_PYX v. "), std::string::npos);
    EXPECT_NE(content.find(":- METHOD: GET ORIGEM: 7 USER:   ROTA:  /test/log-format IP_CLIENT: 10.1.2.3 GW: 127.0.0.1 "
                           "AGENT: " + std::string(60, 'A') + " "),
              std::string::npos)
        << content;
}

TEST(Pipeline, HubTrafficIsLoggedApartAndProtocolPollsNotAtAll) {
    ASSERT_TRUE(Client()->Get("/api/v1/nimbrel/wsMessage/probe"));
    ASSERT_TRUE(Client()->Get("/test/StatusProtocol/probe"));
    auto hub = LogLinesWith("/api/v1/nimbrel/wsMessage/probe");
    ASSERT_EQ(hub.size(), 1u);
    const std::string today = TBrFormat::FormatDateTime("yyyymmdd", TBrFormat::Now());
    // Hub traffic goes to the "socket" folder in a file dated yyyymmdd, whereas the general log
    // above sits in "log" and is dated ddmmyyyy.
    EXPECT_EQ(hub[0]["FILENAME"], gDir->Path() + "socket/webSocket" + today + ".log3");
    EXPECT_TRUE(LogLinesWith("StatusProtocol").empty());
}
