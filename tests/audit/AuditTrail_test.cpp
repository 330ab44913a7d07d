// The after-response step over HTTP, with a fake audit gateway: requests that changed data reach the
// gateway as audit records without any credential, the others never do; a GET asking for columns is cut
// to them; and the records' composition and the redaction of secrets on their own.
#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/SecretRedaction.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "tests/audit/AuditPeers.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>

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

void TestRoutes() {
    using horse::THorseRequest;
    using horse::THorseResponse;
    horse::THorse::Post("/test/audit/echo", [](THorseRequest&, THorseResponse& res) {
        res.Send(json{{"status", true}, {"data", {{"nome", "x"}, {"token", "eyJhbGciOi.eyJzdWIiOiJ4In0.c2lnbmF0dXJl"}}}})
            .Status(201);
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

TEST_F(AuditTrail, ARefusedRecordBecomesALogLineAndAnUnreachableGatewayAnError) {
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

    const std::string saved = TAuditSettings::GatewayUrl;
    TAuditSettings::GatewayUrl = "http://127.0.0.1:1/api/v2/logs/audit";
    EXPECT_EQ(api->Post("/test/audit/echo", "{}", "application/json")->status, 201);
    horse::TWorkerPools::Pool("audit").WaitIdle();
    TAuditSettings::GatewayUrl = saved;
    EXPECT_FALSE(testing_support::LogLinesWith("127.0.0.1:1").empty());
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

// An answer up to the record's cap is kept whole; of a longer one the first bytes of its redacted text.
TEST(AuditRecord, KeepsTheWholeAnswerUpToItsCapAndTheFirstBytesOfALongerOne) {
    const testing_support::TTemporarily<size_t> restore(TAuditSettings::AnswerMaxBytes, 64);
    TRecSendRequest none;
    none.New();
    TRequestContent req;
    const json whole = {{"senha", "x"}, {"a", std::string(30, 'a')}};
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, whole.dump(), 200, "X")["response"],
              (json{{"senha", "***"}, {"a", std::string(30, 'a')}}));
    const json longer = {{"senha", "x"}, {"a", std::string(200, 'a')}};
    const std::string masked = json{{"senha", "***"}, {"a", std::string(200, 'a')}}.dump();
    EXPECT_EQ(TLibFunctions::AuditRecord(req, none, longer.dump(), 200, "X")["response"],
              masked.substr(0, 64) + "... (" + std::to_string(masked.size()) + " bytes)");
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
