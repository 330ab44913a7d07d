// The after-response step over HTTP, with a fake audit gateway: requests that changed data reach the
// gateway as audit records without any credential, the others never do; a GET asking for columns is cut
// to them; and the records' composition and the redaction of secrets on their own.
#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"
#include "Zedirivez/lib/AuditQueue.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/SecretRedaction.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "tests/audit/AuditPeers.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::LogService;
using testing_support::TFakeHttpPeer;

namespace audit_tests {

TFakeHttpPeer& Gateway() {
    static TFakeHttpPeer gateway;
    return gateway;
}

std::vector<json> AuditRecords() {
    horse::TWorkerPools::Pool("audit").WaitIdle();
    std::vector<json> out;
    for (auto& r : Gateway().Requests())
        if (r.path == "/api/v2/logs/audit/") out.push_back(json::parse(r.body));
    return out;
}

std::vector<json> WaitNotices(size_t count, const std::string& text) {
    std::vector<json> out;
    for (auto& r : LogService().WaitFor(count, [&](const testing_support::TRecordedRequest& r) {
             return r.path == "/" && r.body.find(text) != std::string::npos;
         }))
        out.push_back(json::parse(r.body)["data"]);
    return out;
}

}  // namespace audit_tests

using audit_tests::AuditRecords;
using audit_tests::Gateway;

namespace {

const json kRows = json::parse(R"({"status":true,"data":{"rows":[
    {"codigo":1,"nome":"Ana","pessoa":{"nome":"Ana Lima","docs":[{"n":"1"},{"n":"2"}]}},
    {"codigo":2,"nome":"Bia","pessoa":{"nome":"Bia Reis","docs":[]}},
    {"codigo":3}],
  "paginacao":{"total":1,"totalReg":3}}})");

// How many times the counting route ran.
std::atomic<int> gCounted{0};

void TestRoutes() {
    using horse::THorseRequest;
    using horse::THorseResponse;
    horse::THorse::Post("/test/audit/count", [](THorseRequest&, THorseResponse& res) {
        ++gCounted;
        res.Send(json{{"status", true}}).Status(201);
    });
    horse::THorse::Post("/test/audit/echo", [](THorseRequest&, THorseResponse& res) {
        res.Send(json{{"status", true}, {"data", {{"nome", "x"}, {"token", "eyJhbGciOi.eyJzdWIiOiJ4In0.c2lnbmF0dXJl"}}}})
            .Status(201);
    });
    horse::THorse::Post("/test/audit/pieces", [](THorseRequest&, THorseResponse& res) {
        auto piece = std::make_shared<int>(0);
        res.SendJsonPieces([piece](std::string& out) {
            const int n = (*piece)++;
            out += n == 0 ? R"({"status":true,"data":[)" : n < 4 ? R"({"n":")" + std::string(100, 'a' + n) + R"("},)" : R"({"senha":"x"}]})";
            return n < 4;
        });
    });
    horse::THorse::Put("/test/audit/fail", [](THorseRequest&, THorseResponse&) { throw std::runtime_error("falhou"); });
    horse::THorse::Delete("/test/RabbitQueue/x", [](THorseRequest&, THorseResponse& res) { res.Send("ok"); });
    horse::THorse::Post("/test/audit/refused", [](THorseRequest&, THorseResponse& res) { res.Send("no").Status(400); });
    horse::THorse::Patch("/test/audit/patch", [](THorseRequest&, THorseResponse& res) { res.Send("ok"); });
    horse::THorse::Get("/test/list", [](THorseRequest&, THorseResponse& res) { res.Send(kRows); });
    horse::THorse::Get("/test/list-text", [](THorseRequest&, THorseResponse& res) { res.SendJsonText(kRows.dump()); });
    horse::THorse::Get("/test/single", [](THorseRequest&, THorseResponse& res) {
        res.Send(json{{"status", true}, {"data", {{"codigo", 1}}}});
    });
    horse::THorse::Get("/test/bad-list", [](THorseRequest&, THorseResponse& res) { res.Send(kRows).Status(400); });
}

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    TestRoutes, "AuditGatewayUrl=" + Gateway().BaseUrl() + "/api/v2/logs/audit\r\n" +
                    "HubClientKey=0123456789abcdef0123456789abcdef\r\nHubRetryPause=0\r\n"));

class AuditTrail : public ::testing::Test {
protected:
    void SetUp() override {
        AuditRecords();
        Gateway().ClearRequests();
        Gateway().Answer("/api/v2/logs/audit/", 201, "{}");
    }
};

}  // namespace

TEST_F(AuditTrail, AChangingRequestReachesTheGatewayWithoutCredentials) {
    auto api = ApiClient();
    auto res = api->Post("/test/audit/echo?q=1&token=abc.def.ghi",
                         {{"entidade", "7"}, {"Xvauthorization", "Bearer outro"}, {"x-trace", "t1"}},
                         R"({"nome":"Ana","senha":"segredo","itens":[{"password":"p"}]})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    auto records = AuditRecords();
    ASSERT_EQ(records.size(), 1u);
    const json& r = records[0];
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"entidade", "sistema", "modulo", "user", "idusuario", "urlHorse", "method",
                                              "date", "response", "ClientIP", "entcodigo", "params", "query", "header",
                                              "status", "body"}));
    EXPECT_EQ(r["entidade"], "7");
    EXPECT_EQ(r["sistema"], "3");
    EXPECT_EQ(r["modulo"], "SERVIDOR");
    EXPECT_EQ(r["user"], "SYSDBA");
    EXPECT_EQ(r["idusuario"], "1");
    EXPECT_EQ(r["urlHorse"], "/test/audit/echo");
    EXPECT_EQ(r["method"], "POST");
    EXPECT_TRUE(r["date"].is_number_integer());
    EXPECT_EQ(r["response"]["data"]["token"], "***");
    EXPECT_EQ(r["response"]["data"]["nome"], "x");
    EXPECT_EQ(r["ClientIP"], "127.0.0.1");
    EXPECT_EQ(r["entcodigo"], 1);
    EXPECT_EQ(r["params"], "");
    EXPECT_EQ(r["query"], json({{"q", "1"}, {"token", "***"}}));
    EXPECT_FALSE(r["header"].contains("authorization"));
    EXPECT_EQ(r["header"]["xvauthorization"], "***");
    EXPECT_EQ(r["header"]["x-trace"], "t1");
    EXPECT_EQ(r["status"], 201);
    EXPECT_EQ(r["body"], json::parse(R"({"nome":"Ana","senha":"***","itens":[{"password":"***"}]})"));
    // Nothing of the caller's token travels inside the record; the post itself carries it.
    const std::string token = testing_support::AdminToken();
    auto posted = Gateway().Requests();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].body.find(token), std::string::npos);
    EXPECT_EQ(posted[0].headers.find("Authorization")->second, "Bearer " + token);
}

// A whole JSON object reaches the record as an object however the client spaced it; an array stays a text
// (in the normalised form the request's copy keeps), and so does a body that is no JSON.
TEST_F(AuditTrail, AWholeBodyIsAnObjectWhateverItsSpacing) {
    const struct {
        std::string body, type;
        json expected;
    } cases[] = {
        {R"({"command":"SU5TRVJUIElOVE8gVCBWQUxVRVMgKDEpOw=="})", "application/json",
         json{{"command", "SU5TRVJUIElOVE8gVCBWQUxVRVMgKDEpOw=="}}},
        {R"({"command": "SU5TRVJUIElOVE8gVCBWQUxVRVMgKDEpOw=="})", "application/json",
         json{{"command", "SU5TRVJUIElOVE8gVCBWQUxVRVMgKDEpOw=="}}},
        {"{\r\n  \"a\" : 1 ,\n  \"b\" : [ 1, 2 ]\n}\n", "application/json", json{{"a", 1}, {"b", {1, 2}}}},
        {R"([ {"a": 1} ])", "application/json", json(R"([{"a":1}])")},
        {"not json", "text/plain", json("not json")},
    };
    auto api = ApiClient();
    for (const auto& c : cases) {
        ASSERT_EQ(api->Post("/test/audit/echo", c.body, c.type)->status, 201) << c.body;
        auto records = AuditRecords();
        ASSERT_EQ(records.size(), 1u) << c.body;
        EXPECT_EQ(records[0]["body"], c.expected) << c.body;
        Gateway().ClearRequests();
    }
}

TEST_F(AuditTrail, OnlySuccessfulChangingRequestsOutsideTheExceptionsAreForwarded) {
    auto api = ApiClient();
    EXPECT_EQ(api->Post("/test/audit/echo", {{"fromNode", "1"}}, "{}", "application/json")->status, 201);
    EXPECT_EQ(api->Delete("/test/RabbitQueue/x")->status, 200);
    EXPECT_EQ(api->Post("/test/audit/refused", "{}", "application/json")->status, 400);
    EXPECT_EQ(api->Put("/test/audit/fail", "{}", "application/json")->status, 500);
    EXPECT_EQ(api->Patch("/test/audit/patch", "{}", "application/json")->status, 200);
    EXPECT_EQ(api->Get("/test/list")->status, 200);
    for (auto& r : AuditRecords()) ADD_FAILURE() << r.dump();
}

TEST_F(AuditTrail, ARefusedRecordBecomesALogLineAndOneTheGatewayDidNotAnswerWaitsForIt) {
    Gateway().Answer("/api/v2/logs/audit/", 500, "erro");
    auto api = ApiClient();
    EXPECT_EQ(api->Post("/test/audit/echo?marca=recusado", "{\"senha\":\"s1\"}", "application/json")->status, 201);
    ASSERT_EQ(AuditRecords().size(), 1u);
    horse::TWorkerPools::Pool("log").WaitIdle();
    bool found = false;
    for (auto& r : LogService().Requests()) {
        if (r.path != "/nimbrel/logs" || r.body.find("recusado") == std::string::npos) continue;
        auto body = json::parse(r.body);
        found = true;
        EXPECT_NE(body["FILENAME"].get<std::string>().find("Audit/log.log"), std::string::npos);
        EXPECT_EQ(body["CONTENT"].get<std::string>().find("s1"), std::string::npos);
    }
    EXPECT_TRUE(found);
    Gateway().Answer("/api/v2/logs/audit/", 201, "{}");

    // A gateway that cannot be reached: the failure is logged and the record waits until it answers.
    const std::string saved = TAuditSettings::GatewayUrl;
    TAuditSettings::GatewayUrl = "http://127.0.0.1:1/api/v2/logs/audit";
    EXPECT_EQ(api->Post("/test/audit/echo?marca=esperou", "{}", "application/json")->status, 201);
    EXPECT_EQ(LogService()
                  .WaitFor(1,
                           [](const testing_support::TRecordedRequest& r) {
                               return r.path == "/nimbrel/logs" && r.body.find("127.0.0.1:1") != std::string::npos;
                           })
                  .size(),
              1u);
    EXPECT_EQ(TAuditQueue::State().memoryRecords, 1u);
    TAuditSettings::GatewayUrl = saved;
    size_t waited = 0;
    for (auto& r : AuditRecords()) waited += r.dump().find("esperou") != std::string::npos;
    EXPECT_EQ(waited, 1u);
    EXPECT_EQ(TAuditQueue::State().memoryRecords, 0u);
}

// Of a long answer, held whole or written while it is sent, the record keeps the first bytes and the size;
// the caller gets all of it.
TEST_F(AuditTrail, ALongAnswerIsKeptAsItsFirstBytesAndItsSize) {
    const testing_support::TTemporarily<size_t> cap(TAuditSettings::AnswerMaxBytes, 40);
    auto api = ApiClient();
    auto pieces = api->Post("/test/audit/pieces", "{}", "application/json");
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->status, 200);
    const std::string whole = pieces->body;
    EXPECT_EQ(whole.size(), 23u + 3 * 109 + 15) << whole;
    auto echo = api->Post("/test/audit/echo", "{}", "application/json");
    ASSERT_TRUE(echo);
    const std::string echoed = echo->body;
    auto records = AuditRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["response"], whole.substr(0, 40) + "... (" + std::to_string(whole.size()) + " bytes)");
    // The envelope's text as the record writes it: the token inside is masked.
    const std::string answer = json::parse(echoed).dump();
    const std::string expected = answer.substr(0, 40);
    EXPECT_EQ(records[1]["response"], expected + "... (" + std::to_string(answer.size()) + " bytes)") << answer;
}

// While the gateway holds its answer, the records behind wait within the memory bound and then in the
// spool file; when it answers, every record reaches it once, in the order the requests were made.
TEST_F(AuditTrail, RecordsWaitingForAHangingGatewayStayWithinTheBoundAndAllArriveInOrder) {
    const testing_support::TTemporarily<size_t> cap(TAuditSettings::AnswerMaxBytes, 16 << 10);
    const testing_support::TTemporarily<size_t> bound(TAuditSettings::QueueBytes, 64 << 10);
    std::mutex mutex;
    std::condition_variable cv;
    bool arrived = false, open = false;
    Gateway().Handle("/api/v2/logs/audit/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        arrived = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        res.set_content("{}", "application/json");
        res.status = 201;
    });
    struct TRestore {
        ~TRestore() { Gateway().Handle("/api/v2/logs/audit/", nullptr); }
    } restore;

    auto api = ApiClient();
    const std::string name(256 << 10, 'n');
    std::vector<size_t> sizes;
    for (int n = 0; n < 40; ++n) {
        const std::string body = R"({"senha":"segredo","marca":)" + std::to_string(n) + R"(,"name":")" + name + "\"}";
        sizes.push_back(body.size());
        ASSERT_EQ(api->Post("/test/audit/echo", body, "application/json")->status, 201);
        if (n == 0) {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
        }
    }
    const auto waiting = TAuditQueue::State();
    EXPECT_LE(waiting.memoryBytes, size_t{64} << 10);
    EXPECT_GT(waiting.spooledRecords, 0u);
    // The first one, still being posted, is among them.
    EXPECT_EQ(waiting.memoryRecords + waiting.spooledRecords, 40u);
    struct stat info {};
    ASSERT_EQ(::stat(TAuditQueue::SpoolFileName().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    std::vector<int> marks;
    for (auto& r : AuditRecords()) {
        const std::string text = r["body"].get<std::string>();
        EXPECT_EQ(text.find("segredo"), std::string::npos);
        ASSERT_LT(marks.size(), sizes.size());
        EXPECT_NE(text.find("(" + std::to_string(sizes[marks.size()]) + " bytes)"), std::string::npos)
            << text.substr(text.size() - 40);
        EXPECT_LT(text.size(), size_t{20} << 10);
        marks.push_back(std::stoi(text.substr(text.find("\"marca\":") + 8)));
    }
    std::vector<int> expected(40);
    for (int n = 0; n < 40; ++n) expected[n] = n;
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(TAuditQueue::State().spooledRecords, 0u);
    EXPECT_NE(::stat(TAuditQueue::SpoolFileName().c_str(), &info), 0) << "the spool file stays after it was sent";
}

// Once the spool holds its bound on disk, a request that would be audited is refused before its route runs
// (503, Retry-After) and the status route says the gateway is behind; requests that are not audited pass.
// When the gateway takes the records again, every record arrives and audited requests are done again.
TEST_F(AuditTrail, AtTheSpoolsBoundAnAuditedRequestIsRefusedBeforeItsRouteRuns) {
    const testing_support::TTemporarily<size_t> cap(TAuditSettings::AnswerMaxBytes, 16 << 10);
    const testing_support::TTemporarily<size_t> memory(TAuditSettings::QueueBytes, 32 << 10);
    const testing_support::TTemporarily<size_t> bound(TAuditSettings::SpoolBytes, 128 << 10);
    std::mutex mutex;
    std::condition_variable cv;
    bool arrived = false, open = false;
    Gateway().Handle("/api/v2/logs/audit/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        arrived = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        res.set_content("{}", "application/json");
        res.status = 201;
    });
    struct TRestore {
        ~TRestore() { Gateway().Handle("/api/v2/logs/audit/", nullptr); }
    } restore;
    auto release = [&] {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    };

    auto api = ApiClient();
    const std::string body = R"({"texto":")" + std::string(20 << 10, 't') + "\"}";
    int done = 0;
    std::optional<httplib::Response> refused;
    for (int n = 0; n < 40 && !refused; ++n) {
        const int before = gCounted;
        auto res = api->Post("/test/audit/count", body, "application/json");
        ASSERT_TRUE(res);
        if (res->status == 503) {
            EXPECT_EQ(gCounted, before) << "the refused request's route ran";
            refused = *res;
            break;
        }
        ASSERT_EQ(res->status, 201) << res->body;
        ++done;
        if (n == 0) {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
        }
    }
    if (!refused) release();
    ASSERT_TRUE(refused) << "no request was refused with the spool at " << TAuditQueue::State().spoolBytes << " bytes";
    EXPECT_GE(TAuditQueue::State().spoolBytes, size_t{128} << 10);
    EXPECT_EQ(refused->get_header_value("Retry-After"), std::to_string(TAuditSettings::SpoolRetryAfter));
    EXPECT_EQ(json::parse(refused->body)["status"], false);
    EXPECT_EQ(json::parse(refused->body)["data"], "Servidor ocupado");
    // A PUT and a DELETE are refused too; what is not audited is done.
    EXPECT_EQ(api->Put("/test/audit/fail", "{}", "application/json")->status, 503);
    EXPECT_EQ(api->Delete("/test/audit/count")->status, 503);
    const int counted = gCounted;
    EXPECT_EQ(api->Post("/test/audit/count", {{"fromNode", "1"}}, "{}", "application/json")->status, 201);
    EXPECT_EQ(gCounted, counted + 1);
    EXPECT_EQ(api->Delete("/test/RabbitQueue/x")->status, 200);
    EXPECT_EQ(api->Patch("/test/audit/patch", "{}", "application/json")->status, 200);
    EXPECT_EQ(api->Get("/test/list")->status, 200);
    const json status = Body(api->Get("/checkStatus"))["data"]["auditoria"];
    EXPECT_EQ(status["atrasado"], true) << status;
    EXPECT_EQ(status["recusando"], true) << status;
    EXPECT_GT(status["registrosNoArquivo"].get<int>(), 0) << status;
    EXPECT_EQ(status["limiteBytesArquivo"], 128 << 10) << status;

    release();
    int arrivedCount = 0;
    for (auto& r : AuditRecords()) arrivedCount += r["urlHorse"] == "/test/audit/count" && r["body"].is_string();
    EXPECT_EQ(arrivedCount, done);
    EXPECT_FALSE(TAuditQueue::Refusing());
    EXPECT_EQ(api->Post("/test/audit/count", "{}", "application/json")->status, 201);
    EXPECT_EQ(Body(api->Get("/checkStatus"))["data"]["auditoria"]["atrasado"], false);
}

// A batch of an entity route lets its body's text go once it is parsed: its record still has the body.
TEST_F(AuditTrail, AnEntityBatchsRecordHasItsBody) {
    testing_support::Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 8611");
    const json item = {{"codigoContrato", 8611}, {"codigo", nullptr}, {"ano", 2025}, {"mes", 1}, {"tpLancamento", "D"},
                       {"inicioTpFalta", 0}, {"dataInicio", "02/01/2025"}, {"fimTpFalta", 0}, {"diasFaltas", 1},
                       {"diasAfastado", 0}, {"valorAjusteCalculo", 0}, {"justificativa", 0}, {"observacao", "auditada"}};
    auto res = ApiClient()->Post("/api/v2/nimbrel/pyx/tbl_faltas/", json{{"modelArray", {item, item}}}.dump(),
                                 "application/json");
    testing_support::Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 8611");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    auto records = AuditRecords();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0]["body"].is_object()) << records[0]["body"];
    EXPECT_EQ(records[0]["body"]["modelArray"].size(), 2u) << records[0]["body"];
    EXPECT_EQ(records[0]["body"]["modelArray"][1]["observacao"], "auditada");
}

TEST(AuditRecord, ComposesTheBodyFromTheRequestAndTheCustomCall) {
    TRecSendRequest none;
    none.New();
    TRecSendRequest custom;
    custom.New();
    custom.BaseURL = "https://corte.example/api";
    custom.EndPoint = "/envio";
    custom.Body = R"({"login":"u","senha":"p"})";
    struct TCase {
        std::string body;
        const TRecSendRequest* custom;
        json expected;
    };
    const std::vector<TCase> cases = {
        {"", &none, ""},
        {"[1,2]", &none, "[1,2]"},
        {R"({"a":1})", &none, {{"a", 1}}},
        {"a=1&senha=2", &none, "a=1&senha=***"},
        {"texto livre", &custom,
         {{"original", "texto livre"}, {"custom", {{"endpoint", "https://corte.example/api/envio"}, {"body", {{"login", "u"}, {"senha", "***"}}}}}}},
        {"", &custom, {{"custom", {{"endpoint", "https://corte.example/api/envio"}, {"body", {{"login", "u"}, {"senha", "***"}}}}}}},
    };
    for (const auto& c : cases) {
        TRequestContent req;
        req.body = c.body;
        json record = TLibFunctions::AuditRecord(req, *c.custom, "não é JSON", 200, "EZAVODO");
        EXPECT_EQ(record["body"], c.expected) << c.body;
        EXPECT_FALSE(record.contains("response"));
        EXPECT_EQ(record["method"], "POST");
        EXPECT_EQ(record["modulo"], "EZAVODO");
    }
}

// An answer up to the record's cap is kept whole; of a longer one the first bytes, redacted, and its size.
TEST(AuditRecord, KeepsTheWholeAnswerUpToItsCapAndTheFirstBytesOfALongerOne) {
    const testing_support::TTemporarily<size_t> restore(TAuditSettings::AnswerMaxBytes, 64);
    TRecSendRequest none;
    none.New();
    TRequestContent req;
    const json whole = {{"senha", "x"}, {"a", std::string(30, 'a')}};
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, whole.dump(), 200, "X")["response"],
              (json{{"senha", "***"}, {"a", std::string(30, 'a')}}));
    const json longer = {{"senha", "x"}, {"a", std::string(200, 'a')}};
    // The first 64 bytes, with the two that the mask adds.
    const std::string masked = json{{"senha", "***"}, {"a", std::string(200, 'a')}}.dump();
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, longer.dump(), 200, "X")["response"],
              masked.substr(0, 66) + "... (" + std::to_string(longer.dump().size()) + " bytes)");
}

// A text cut at the record's cap is masked as far as it goes: the cut may fall in a secret's name, in its
// value, in a credential, in a JSON text carried as a string, or in a form.
TEST(AuditRecord, ALongBodyIsCutBeforeItIsReadAndMaskedAsFarAsItGoes) {
    struct TCase {
        std::string text;
        size_t limit;
        std::string kept;
    };
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.assinatura";
    const std::vector<TCase> cases = {
        {R"({"nome":"ana","senha":"segredo-longo","x":1})", 24, R"({"nome":"ana","senha":"***")"},
        {R"({"nome":"ana","senha":{"a":"segredo","b":[1,2]},"x":1})", 30, R"({"nome":"ana","senha":"***")"},
        {R"({"nome":"ana","senha":12345678,"x":1})", 26, R"({"nome":"ana","senha":"***")"},
        {R"({"nome":"ana","senha":null,"x":1})", 30, R"({"nome":"ana","senha":null,"x")"},
        {R"({"nome":"ana","sen)", 16, R"({"nome":"ana","s)"},
        {"{\"a\":\"" + jwt + "\",\"b\":2}", 20, R"({"a":"***)"},
        {R"({"a":"Bearer abcdefghij","b":2})", 16, R"({"a":"***)"},
        {R"([{"k":"[{\"senha\":\"segredo\",\"n\":1}]"},2])", 36, R"([{"k":"[{\"senha\":\"***\",\"n\")"},
        {R"({"k":"{\"senha\":\"segredo\"}","n":"valor"})", 38, R"({"k":"{\"senha\":\"***\"}","n":"va)"},
        {"nome=ana&password=segredo&x=1", 22, "nome=ana&password=***"},
        {R"({"n":"a\u00e9b","m":"\u00e9\u00e9\u00e9"})", 30, R"({"n":"a\u00e9b","m":"\u00e9\u0)"},
        {"{\"m\":\"a\xC3\xA9\xC3\xA9\"}", 9, "{\"m\":\"a\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const std::string cut = TSecretRedaction::FirstBytes(c.text.substr(0, c.limit), c.limit, c.text.size() + 1000);
        EXPECT_EQ(cut, c.kept + "... (" + std::to_string(c.text.size() + 1000) + " bytes)") << c.text;
    }

    // The record of a request whose body is past the cap holds its first bytes and its size, masked.
    const testing_support::TTemporarily<size_t> restore(TAuditSettings::AnswerMaxBytes, 40);
    TRecSendRequest none;
    none.New();
    TRequestContent req;
    req.body = R"({"nome":"ana","senha":"segredo","lista":)";
    req.BodyBytes = 10u << 20;
    const json record = TLibFunctions::AuditRecord(req, none, "{}", 200, "X");
    EXPECT_EQ(record["body"], std::string(R"({"nome":"ana","senha":"***","lista":... (10485760 bytes))"));
}

TEST(AuditRecord, HomologationWithoutAnEntityNamesEntity79) {
    TRecSendRequest none;
    none.New();
    TRequestContent req;
    req.header["entidade"] = "0";
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, "{}", 200, "SERVIDOR")["entidade"], "0");
    TServerSettings::Ambiente = 1;
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, "{}", 200, "SERVIDOR")["entidade"], "79");
    req.header["entidade"] = "12";
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, "{}", 200, "SERVIDOR")["entidade"], "12");
    TServerSettings::Ambiente = 0;
}

TEST(SecretRedaction, MasksSecretNamesAndCredentialValuesOnly) {
    using TSecretRedaction::Text;
    EXPECT_EQ(Text(R"({"Senha":"x","tokenRefresh":"y","key":"k","chave":"c","n":[{"api-key":1}],"a":"Bearer z"})"),
              R"({"Senha":"***","tokenRefresh":"***","key":"***","chave":"c","n":[{"api-key":"***"}],"a":"***"})");
    EXPECT_EQ(Text(R"({"modelArray":"[{\"nome\":\"a\", \"senha\":\"x\"}]","lista":"[1, 2]"})"),
              R"({"modelArray":"[{\"nome\":\"a\",\"senha\":\"***\"}]","lista":"[1, 2]"})");
    EXPECT_EQ(Text("Basic dXNlcjpw"), "***");
    EXPECT_EQ(Text("nome=ana&password=p&x"), "nome=ana&password=***&x");
    EXPECT_EQ(Text("uma frase com senha=1 no meio"), "uma frase com senha=1 no meio");
    EXPECT_EQ(TSecretRedaction::Value("x-trace", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc"), "***");
    EXPECT_EQ(TSecretRedaction::Value("x-trace", "eyJ curto"), "eyJ curto");
}

TEST(Projection, AGetAskingForColumnsKeepsOnlyThemInEachRow) {
    auto api = ApiClient();
    for (const char* path : {"/test/list", "/test/list-text"}) {
        auto res = api->Get(std::string(path) + "?[r0]=codigo&[r1]=pessoa.nome&[R2]=pessoa.docs[1].n&[r3]=falta&outro=1");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        json body = Body(res);
        // The order of a row's columns is not defined.
        EXPECT_EQ(nlohmann::json(body["data"]), nlohmann::json::parse(R"({"rows":[
            {"codigo":1,"pessoa.docs[1].n":"2","pessoa.nome":"Ana Lima"},
            {"codigo":2,"pessoa.nome":"Bia Reis"},
            {"codigo":3}],"paginacao":{"total":1,"totalReg":3}})")) << path;
        EXPECT_EQ(body["status"], true);
    }
}

TEST(Projection, OtherAnswersAndRequestsAreLeftAsTheyAre) {
    auto api = ApiClient();
    struct TCase {
        std::string path;
        int status;
        json data;
    };
    const std::vector<TCase> cases = {
        {"/test/list?[r2]=codigo", 200, kRows["data"]},
        {"/test/single?[r0]=codigo", 200, {{"codigo", 1}}},
        {"/test/bad-list?[r0]=codigo", 400, kRows["data"]},
    };
    for (const auto& c : cases) {
        auto res = api->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        EXPECT_EQ(Body(res)["data"], c.data) << c.path;
    }
}

TEST(Projection, AnEntityListIsCutToTheColumnsItAsksFor) {
    testing_support::Sql("UPDATE OR INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO, ENT_ENDERECO) "
                         "VALUES (8601, 'Prefeitura', 'Rua A') MATCHING (ENT_CODIGO)");
    auto api = ApiClient();
    auto res = api->Get("/api/v2/nimbrel/pyx/tbl_entidade?[r0]=entCodigo&[r1]=entDescricao",
                        {{"XV-Paginate", "true"}, {"offset", "5"}, {"page", "1"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json body = Body(res);
    testing_support::Sql("DELETE FROM TBL_ENTIDADE WHERE ENT_CODIGO = 8601");
    ASSERT_TRUE(body["data"]["modelArray"].is_array()) << res->body;
    bool seen = false;
    for (auto& row : body["data"]["modelArray"]) {
        EXPECT_EQ(row.size(), 2u) << row.dump();
        if (row["entCodigo"] == 8601) seen = row["entDescricao"] == "Prefeitura";
    }
    EXPECT_TRUE(seen) << res->body;
}
