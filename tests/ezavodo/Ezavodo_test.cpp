// The eZavodo client against a fake eZavodo: the configuration routes, the login and its per-unit cache,
// the exchange (renewal on 401, error texts, audit, redacted logs), the submission records, the reader of
// repository files, and an eZavodo that misbehaves (huge answers, slow answers, answers that echo secrets).
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/service/MainThread.h"
#include "platform/text/BrFormat.h"
#include "platform/text/SecretText.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/Auth/AuthController.h"
#include "tests/fakes/FakeEzavodo.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/Spellings.h"
#include "tests/fakes/TestPlaces.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace testing_support;
using json = nlohmann::ordered_json;
using TEzv = TEzavodoConfigControllerClass;

namespace {

// Both values go into the server's settings and into the fakes, which must agree for a login to
// succeed. The tests also search answers and logs for them, so they have to be texts that would
// not turn up there by chance.
const char* const kCodigoAcesso = "12345678901234";
const char* const kSenha = "s3nh@#12";

// Created on first use, because the settings text built during static initialisation already needs
// its address. It is never deleted, so requests that are still running when the process ends do
// not meet a destroyed fake.
TFakeEzavodo& Producao() {
    static auto* fake = new TFakeEzavodo();
    return *fake;
}
TFakeEzavodo& Homologacao() {
    static auto* fake = new TFakeEzavodo();
    return *fake;
}
// Receives the audit records. Its address is the AuditGatewayUrl of the settings, so a test can
// read here what the server would have sent to the real gateway.
TFakeHttpPeer& Gateway() {
    static auto* peer = new TFakeHttpPeer();
    return *peer;
}

// A guarded route whose handler never asks for its unit: it answers whatever unit the path names.
std::atomic<int> gNeverAskedRuns{0};
// Handed to the server's environment, which has the other routes as well; the test route is then
// reached over HTTP like them, with the guard in front of its handler.
void GuardedTestRoutes() {
    horse::THorse::Get("/test/ezavodo/never-asks/:codigoUG",
                       TEzavodoUnits::Route(
                           "codigoUG",
                           [](horse::THorseRequest& req, horse::THorseResponse& res) {
                               // Counted on the server's thread and read on the test's, hence the
                               // atomic. The count tells whether the handler ran, which the answer
                               // alone would not prove.
                               ++gNeverAskedRuns;
                               res.Send(json{{"status", true}, {"data", req.Params().Get("codigoUG")}});
                           },
                           TEzavodoUnits::Refusal("Falha da rota de teste")));
}

// Runs before main, so the environment is registered before GoogleTest starts, and GoogleTest then
// owns it. The settings are lines separated by CRLF; building them starts the fakes, whose
// addresses the server has to know when it reads its configuration.
const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    GuardedTestRoutes, std::string("EzavodoCodigoAcesso=") + kCodigoAcesso + "\r\nEzavodoSenha=" + kSenha +
                 "\r\nEzavodoUrlProducao=" + Producao().BaseUrl() + "\r\nEzavodoUrlHomologacao=" +
                 Homologacao().BaseUrl() + "\r\nAuditGatewayUrl=" + Gateway().BaseUrl() +
                 "/api/v2/logs/audit\r\nShowLogs=1\r\n"));

const char* const kBase = "/api/v2/nimbrel/ezavodo";

// The token names an entity and an index, but has neither the "user" nor the "key" that
// EntityToken puts into an administrator's token. The group's routes are expected to answer it
// with 401.
std::string PortalToken() {
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", R"({"index":"5","entCodigo":1})");
}

// Reads the first column of the first row as an integer, so it serves for a MAX or a single value
// as well as for a COUNT. A value that is no number makes std::stoi throw and fails the test.
int Count(const std::string& sql) {
    auto row = TLibFunctionsDatabase::newConnection()->GetValueFromSql(sql);
    return std::stoi(row.begin()->second.AsText());
}

// Deletes before inserting, so it can be called again for the same unit within a test. An ambiente
// of 1 selects the homologation token, 0 and 2 the production one. The name is always "Unidade N",
// by which a test can tell an untouched row from an overwritten one.
void Config(int unit, const std::string& homologacao, const std::string& producao, int ambiente) {
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = " + std::to_string(unit));
    Sql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES (" +
        std::to_string(unit) + ", 'Unidade " + std::to_string(unit) + "', '" + homologacao + "', '" + producao +
        "', " + std::to_string(ambiente) + ")");
}

// A request of a unit, carrying the administrator's token (user 1) and another "idusuario", as the Authorization
// middleware hands it on: its token verified and kept.
horse::THorseRequest Request(const std::string& unit) {
    horse::THorseRequest r;
    if (!unit.empty()) r.Params().AddOrSetValue("codigo_ug", unit);
    r.Headers().AddOrSetValue("authorization", "Bearer " + AdminToken());
    // Differs from the token's user on purpose: a submission stored with WS_USUARIO 77 would mean
    // that the user had been read from this header. The tests expect 1.
    r.Headers().AddOrSetValue("idusuario", "77");
    TVerifiedToken::Keep(r, TVerifiedToken{AdminToken(), TAccessToken::Verify(AdminToken(), "").claims});
    return r;
}

// Whom the client acts for on a request: the context that the group's guard reads for it (its unit checked once).
const TEzavodoContext& As(horse::THorseRequest& r) { return *TEzavodoUnits::Of(r); }

// The context that the guard of a route naming no unit reads for a request: its caller's, without a unit.
TEzavodoContext Unnamed(horse::THorseRequest& r) {
    // A copy, because the context that the guard keeps belongs to the request. The handler fills
    // it while the guard runs; a refusal would leave it as constructed, with no entity of the
    // caller in it.
    TEzavodoContext context;
    horse::THorseResponse res;
    TEzavodoUnits::Guarded(
        "", "v2", [&context](horse::THorseRequest& req, horse::THorseResponse&) { context = As(req); },
        TEzavodoUnits::Refusal("Falha da rota de teste"))(r, res);
    return context;
}

TRecSendRequest Post(const std::string& endPoint, const std::string& body) {
    TRecSendRequest p;
    p.TipoRequisicao = TTipoRequisicao::trPost;
    p.EndPoint = endPoint;
    p.Body = body;
    return p;
}

// Server, fakes and database live as long as the process, so each test begins by undoing what
// earlier ones left: cached keys, recorded calls, prepared answers and submission rows. Many
// expectations are exact counts and depend on that.
class Ezavodo : public ::testing::Test {
protected:
    // Some tests call this again in the middle to start a new case, so each step has to be
    // repeatable: rows are deleted before they are inserted.
    void SetUp() override {
        TServerSettings::Ambiente = 0;
        // A key left from an earlier test would let a send go out without a login, and the
        // expected login counts would be one short.
        TEzv::ClearCache();
        Producao().Clear();
        Homologacao().Clear();
        for (auto* fake : {&Producao(), &Homologacao()}) {
            fake->Credentials(kCodigoAcesso, kSenha);
            fake->Unit("42", "tok-prod-42");
            fake->Unit("43", "tok-prod-43");
        }
        Homologacao().Unit("42", "tok-homo-42");
        Config(42, "tok-homo-42", "tok-prod-42", 0);
        Config(43, "tok-homo-43", "tok-prod-43", 0);
        // The whole table is emptied, not just one unit's rows, because the tests count it without
        // a condition.
        Sql("DELETE FROM EZAVODO_REMESSA");
        // The units of entity 1, the tokens' (77 without configuration; 501-503 configured by the tests), and
        // unit 44 of entity 2.
        Sql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG IN ('42', '43', '44', '45', '77', '501', '502', '503')");
        for (const char* unit : {"42", "43", "45", "77", "501", "502", "503"})
            Sql(std::string("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '") + unit + "')");
        Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (2, '44')");
    }
    void TearDown() override { TServerSettings::Ambiente = 0; }
};

// ---- configuration routes -------------------------------------------------------------------------

TEST_F(Ezavodo, ConfigurationIsSavedUpdatedListedAndDeletedWithoutItsTokens) {
    auto c = ApiClient();
    json row = {{"codUg", 501}, {"nome", "Prefeitura"}, {"tokenHomologacao", "th-501"},
                {"tokenProducao", "tp-501"}, {"ambiente", 1}, {"dataInicio", "01/02/2024"}};
    auto saved = c->Post(std::string(kBase) + "/config", row.dump(), "application/json");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    // The saved row is answered without its tokens, although the caller has just sent them.
    EXPECT_EQ(saved->body.find("th-501"), std::string::npos);
    EXPECT_EQ(saved->body.find("tp-501"), std::string::npos);

    row["nome"] = "Prefeitura Municipal";
    row["tokenProducao"] = "tp-501-b";
    ASSERT_EQ(c->Post(std::string(kBase) + "/config", row.dump(), "application/json")->status, 200);
    // The second POST has the same codUg, so it has to update the row found; a second insert would
    // make this 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 501"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 501 AND TOKEN_PRODUCAO = 'tp-501-b' "
                    "AND NOME = 'Prefeitura Municipal'"),
              1);

    auto list = c->Get(std::string(kBase) + "/config");
    ASSERT_EQ(list->status, 200) << list->body;
    json rows = Body(list)["data"]["modelArray"];
    // At least the rows of 42 and 43 from SetUp and the one saved here. Other rows may be in the
    // table, so the number is a lower bound.
    ASSERT_GE(rows.size(), 3u);
    for (auto& r : rows) {
        EXPECT_FALSE(r.contains("tokenHomologacao")) << r.dump();
        EXPECT_FALSE(r.contains("tokenProducao")) << r.dump();
    }
    // Searching for "tp-501" also covers the current token "tp-501-b", which begins with it.
    for (const char* token : {"th-501", "tp-501", "tok-prod-42", "tok-homo-42"})
        EXPECT_EQ(list->body.find(token), std::string::npos) << token;

    // The tokens are not a filter either: no answer tells a token's text by the rows it selects.
    auto probe = c->Get(std::string(kBase) + "/config?tokenProducao=tp-501-b");
    EXPECT_NE(probe->status, 200);

    ASSERT_EQ(c->Delete(std::string(kBase) + "/config?codUg=501")->status, 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 501"), 0);
}

TEST_F(Ezavodo, ConfigurationWithoutBothTokensIsRefusedAndNothingWritten) {
    auto c = ApiClient();
    // Each row lacks one of the two tokens. Both are needed because the server's environment and
    // the unit's choice decide later which one a login uses.
    for (json row : {json{{"codUg", 502}, {"tokenProducao", "tp"}}, json{{"codUg", 502}, {"tokenHomologacao", "th"}}}) {
        auto res = c->Post(std::string(kBase) + "/config", row.dump(), "application/json");
        EXPECT_EQ(res->status, 400) << res->body;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 502"), 0);
}

// A unit's configuration (its tokens) is saved and deleted only by a caller of the unit's entity: a save of
// another entity's unit, or a delete whose keys select one, is refused and changes nothing.
TEST_F(Ezavodo, ConfigurationOfAnotherEntitysUnitIsNeitherSavedNorDeleted) {
    auto c = ApiClient();  // entity 1
    // Written straight to the database with known values, so that an overwrite through the route
    // can be seen in the token or in the name.
    Config(44, "tok-homo-44", "tok-prod-44", 0);
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 9044");
    const json foreign = {{"codUg", 44}, {"nome", "Outra"}, {"tokenHomologacao", "th-x"}, {"tokenProducao", "tp-x"}};
    const json unknown = {{"codUg", 9044}, {"tokenHomologacao", "th-x"}, {"tokenProducao", "tp-x"}};
    // Unit 501 belongs to the caller and 44 does not. The whole batch has to fail: if the units
    // were checked one by one while saving, 501 would already be written when 44 is refused.
    const json batch = {{"modelArray", {{{"codUg", 501}, {"tokenHomologacao", "th"}, {"tokenProducao", "tp"}}, foreign}}};
    for (const json& body : {foreign, unknown, batch}) {
        auto res = c->Post(std::string(kBase) + "/config", body.dump(), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << res->body;
        EXPECT_NE(res->body.find("Unidade gestora não pertence à entidade do usuário."), std::string::npos) << res->body;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 44 AND TOKEN_PRODUCAO = 'tok-prod-44' AND "
                    "NOME = 'Unidade 44'"),
              1);
    // 501 comes from the batch and 9044 from the unit that belongs to no entity, which is refused
    // with the same text as a foreign one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG IN (501, 9044)"), 0);

    // A delete that selects a foreign unit, alone or beside one of the caller's, deletes nothing.
    for (const char* keys : {"?codUg=44", "?codUg=42%3B44", "?codUg=40-44"}) {
        // The keys are a filter and not just a number: %3B is an encoded ";", so "42;44" is a
        // list, and "40-44" is a range that contains 44. The check therefore has to look at the
        // rows selected and not at the text of the key.
        auto res = c->Delete(std::string(kBase) + "/config" + keys);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << keys << ": " << res->body;
        EXPECT_NE(res->body.find("Unidade gestora não pertence à entidade do usuário."), std::string::npos) << res->body;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG IN (42, 44)"), 2);
    // The caller's own unit is deleted as before.
    Config(503, "th-503", "tp-503", 0);
    EXPECT_EQ(c->Delete(std::string(kBase) + "/config?codUg=503")->status, 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 503"), 0);
    // SetUp resets the configurations of 42 and 43 only, so this row would remain for the tests
    // that follow.
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 44");
}

// The group's guard reads the caller and checks the unit of the path once per request, for the handler and
// the exchange after it; a route that names no unit checks none. Each route still answers its own text.
TEST_F(Ezavodo, TheGroupsGuardChecksTheUnitOnceAndTheTokenIsVerifiedOnce) {
    Producao().Answer("/planejamento/planoplurianual/enviar", 200,
                      R"({"codigoRegistroInformacao":"PPA-42","idRemessaOnline":742,"restricoesCONs":[]})");
    Producao().Answer("/servicosGerais/consultarPorCodigoRegistroInformacao", 200,
                      R"({"codigoRegistroInformacao":"PPA-42","restricoesCONs":[]})");
    const std::string plan = R"({"exercicio":2025,"documentos":[]})";
    // The order of the cases matters. The last query names no unit and succeeds because "/auth/42"
    // has made 42 the last unit of this entity. The refused unit 44 still costs its one check,
    // since the check is what refuses it.
    const struct {
        const char* method;
        std::string path, body;
        int status;
        uint64_t checks;
    } cases[] = {
        {"GET", "/auth/42", "", 200, 1},
        {"POST", "/planoPluriAnual/42", plan, 200, 1},
        {"POST", "/planoPluriAnual/44", plan, 400, 1},
        {"POST", "/servicos-gerais/cancelarPorCodigoRegistroInformacao/44", R"({"codigoRegistro":"R","justificativa":"x"})",
         400, 1},
        {"GET", "/servicos-gerais/consultarPorCodigoRegistroInformacao/PPA-42", "", 200, 0},
    };
    auto c = ApiClient();
    for (auto& k : cases) {
        // Both counters grow for as long as the process runs, so the test compares the difference
        // across one request. That works because no other request is under way meanwhile.
        const uint64_t checks = TEzavodoUnits::Checks();
        const uint64_t verified = TAccessToken::Verifications();
        const std::string path = std::string(kBase) + k.path;
        auto res = std::string(k.method) == "GET" ? c->Get(path) : c->Post(path, k.body, "application/json");
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, k.status) << k.path << ": " << res->body;
        EXPECT_EQ(TEzavodoUnits::Checks() - checks, k.checks) << k.path;
        EXPECT_EQ(TAccessToken::Verifications() - verified, 1u) << k.path;
    }
}

TEST_F(Ezavodo, PortalTokensAndVersionThreeReachNoRouteOfTheGroup) {
    // A client of its own, since the one from ApiClient carries the administrator's token.
    httplib::Client portal("127.0.0.1", horse::THorse::Port());
    portal.set_default_headers({{"Authorization", "Bearer " + PortalToken()}});
    json row = {{"codUg", 503}, {"tokenHomologacao", "th"}, {"tokenProducao", "tp"}};
    EXPECT_EQ(portal.Post(std::string(kBase) + "/config", row.dump(), "application/json")->status, 401);
    EXPECT_EQ(portal.Delete(std::string(kBase) + "/config?codUg=42")->status, 401);
    EXPECT_EQ(portal.Get(std::string(kBase) + "/auth/42")->status, 401);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_CONFIG WHERE COD_UG = 503"), 0);
    // The refusal comes before the handlers: not even the login route, asked for a configured
    // unit, got as far as eZavodo.
    EXPECT_EQ(Producao().Logins(), 0u);
    // Asked with the administrator's token, so the 404 is about the path and not about the caller:
    // the group has no route under v3.
    EXPECT_EQ(ApiClient()->Get("/api/v3/nimbrel/ezavodo/auth/42")->status, 404);
}

// ---- login ------------------------------------------------------------------------------------------

TEST_F(Ezavodo, LoginRouteLogsInAsTheRoutesUnitAndAnswersWithoutTheKey) {
    auto res = ApiClient()->Get(std::string(kBase) + "/auth/42");
    ASSERT_EQ(res->status, 200) << res->body;
    auto logins = Producao().Calls("/autenticacao/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].method, "POST");
    // The unit and its token go in the query, the access code and the password in headers, and the
    // body stays empty. Because the token is part of the URL, an error text that quotes the URL
    // has to be masked too.
    EXPECT_EQ(logins[0].Query("codigoUg"), "42");
    EXPECT_EQ(logins[0].Query("tokenAmbiente"), "tok-prod-42");
    EXPECT_EQ(logins[0].Header("codigoAcesso"), kCodigoAcesso);
    EXPECT_EQ(logins[0].Header("senha"), kSenha);
    EXPECT_TRUE(logins[0].body.empty());
    json data = Body(res)["data"];
    EXPECT_EQ(data["chave"], "***");
    EXPECT_EQ(data["authToken"], "***");
    EXPECT_EQ(data["nomeUsuario"], "Usuario 42");
    EXPECT_EQ(res->body.find("chave-42"), std::string::npos);
    // The masking concerns the answer only. The real key is kept in the cache, where the unit's
    // next send finds it.
    EXPECT_TRUE(TEzv::HasKey("42"));
    // Neither the access code, the password nor the key reaches a log line.
    EXPECT_TRUE(LogLinesWith(kSenha).empty());
    EXPECT_TRUE(LogLinesWith("chave-42").empty());
    EXPECT_TRUE(LogLinesWith("tok-prod-42").empty());
}

TEST_F(Ezavodo, LoginOfAUnitWithoutConfigurationOrWithAnUnreadableCodeFails) {
    const char* const noConfig = "Configurações do e-Zavodo para a Unidade Gestora não encontrada";
    const char* const notOurs = "Unidade gestora não pertence à entidade do usuário.";
    const struct {
        const char* unit;
        const char* data;
    } cases[] = {{"77", noConfig}, {"42-43", notOurs}, {"42%3B43", notOurs}, {"0x2A", notOurs}};
    // 77 belongs to the caller's entity and fails for want of a configuration. The others fail
    // earlier, at the ownership check: a range, a list ("%3B" is ";") and "0x2A", which is 42 in
    // hexadecimal but is not accepted as unit 42.
    for (auto& c : cases) {
        auto res = ApiClient()->Get(std::string(kBase) + "/auth/" + c.unit);
        ASSERT_EQ(res->status, 400) << c.unit;
        json body = Body(res);
        EXPECT_EQ(body["data"], c.data) << c.unit;
        // Position 0 means that the sentence begins with this text; what follows it is left open.
        EXPECT_EQ(body["error"].get<std::string>().find("Não foi possível autenticar"), 0u) << body.dump();
    }
    EXPECT_EQ(Producao().Logins(), 0u);
}

TEST_F(Ezavodo, TheTokenFollowsTheServersEnvironmentAndTheUnitsChoice) {
    // The server's environment picks the service: 0 is production, 1 homologation. On the
    // homologation service the unit's choice is ignored and its homologation token used; on
    // production, a choice of 1 still sends the homologation token. The stored AMBIENTE follows
    // the token: 1 for homologation, 2 for production.
    struct TCase {
        int serverAmbiente, rowAmbiente;
        TFakeEzavodo* service;
        const char* token;
        int recordAmbiente;
    } cases[] = {{0, 1, &Producao(), "tok-homo-42", 1},
                 {0, 0, &Producao(), "tok-prod-42", 2},
                 {0, 2, &Producao(), "tok-prod-42", 2},
                 {1, 0, &Homologacao(), "tok-homo-42", 1},
                 {1, 2, &Homologacao(), "tok-homo-42", 1}};
    for (auto& c : cases) {
        // Starts over for each case. With the key of the case before still cached, the send would
        // not log in and there would be no token to look at. It also sets the environment back to
        // 0, so the case's own values have to come after it.
        SetUp();
        // Both services accept the expected token, so a call to the wrong one would succeed there
        // and be noticed by the missing login at the right one.
        Producao().Unit("42", c.token);
        Homologacao().Unit("42", c.token);
        TServerSettings::Ambiente = c.serverAmbiente;
        Config(42, "tok-homo-42", "tok-prod-42", c.rowAmbiente);
        auto req = Request("42");
        auto result = TEzv::send(As(req), req, Post("/planejamento/envio", R"({"a":1})"), false);
        ASSERT_EQ(c.service->Logins(), 1u) << c.serverAmbiente << "/" << c.rowAmbiente;
        EXPECT_EQ(c.service->Calls("/autenticacao/login")[0].Query("tokenAmbiente"), c.token);
        // The id handed back in the result is the key of the stored row, so this also ties the
        // answer to the record in the database.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE AMBIENTE = " + std::to_string(c.recordAmbiente) +
                        " AND ID = " + std::to_string(result.model(0).FIdControleInterno)),
                  1)
            << c.serverAmbiente << "/" << c.rowAmbiente;
    }
}

TEST_F(Ezavodo, AFailedLoginReportsStatusAndTextAndKeepsThePreviousKey) {
    auto req = Request("42");
    // Puts a key into the cache for the failing login to leave alone. doAuth logs in even though
    // that key is still valid, otherwise the prepared failure would not be met.
    TEzv::send(As(req), req, Post("/x", "{}"), false);
    ASSERT_TRUE(TEzv::HasKey("42"));
    Producao().FailLogins(1, 500, "fora do ar");
    try {
        TEzv::doAuth(As(req));
        FAIL() << "the login succeeded";
    } catch (const std::exception& e) {
        // The text is eZavodo's status, " - " and its body as it came.
        EXPECT_EQ(std::string(e.what()), "500 - fora do ar");
    }
    // A failed renewal must not throw away a key that may still work.
    EXPECT_TRUE(TEzv::HasKey("42"));
}

TEST_F(Ezavodo, OnlyALoginThatSucceededIsRecordedAndTheCacheIsBounded) {
    const auto auth = [](const std::string& unit) { return ApiClient()->Get(std::string(kBase) + "/auth/" + unit); };
    // The order matters twice: 42 logs in last, so it becomes the entity's last unit, and 43 is
    // the oldest when the bound is reached further down.
    ASSERT_EQ(auth("43")->status, 200);
    ASSERT_EQ(auth("42")->status, 200);
    // A unit without configuration, an unreadable one, and one whose login eZavodo refuses leave no trace.
    Config(45, "tok-homo-45", "tok-prod-45", 0);
    // Three different reasons: 77 has no configuration, "0x2A" is no unit of the caller, and 45 is
    // configured but not yet known to the fake, which refuses its token.
    for (const char* junk : {"77", "0x2A", "45"}) EXPECT_EQ(auth(junk)->status, 400) << junk;
    EXPECT_EQ(TEzv::CachedUnits(), 2u);
    EXPECT_EQ(TEzv::LastUnit(1), "42");
    // A call that names no unit still works as the last unit that logged in.
    auto none = Request("");
    TEzv::send(Unnamed(none), none, Post("/p", "{}"), false);
    auto calls = Producao().Calls("/p");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].keyUnit, "42");

    // Beyond the bound, the unit that logged in longest ago makes room.
    const size_t bound = TEzv::MaxUnits;
    // The cache already holds 42 and 43. With room for two, the login of 45 has to push one out,
    // and 43 is the one with the older login.
    TEzv::MaxUnits = 2;
    Producao().Unit("45", "tok-prod-45");
    EXPECT_EQ(auth("45")->status, 200);
    // Set back before the expectations, since the bound is static and would apply to the tests
    // after this one.
    TEzv::MaxUnits = bound;
    EXPECT_EQ(TEzv::CachedUnits(), 2u);
    EXPECT_FALSE(TEzv::HasKey("43"));
    EXPECT_TRUE(TEzv::HasKey("42"));
    EXPECT_TRUE(TEzv::HasKey("45"));
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 45");
}

// ---- the exchange -----------------------------------------------------------------------------------

TEST_F(Ezavodo, KeysAreCachedPerUnitAndRenewedAfterTwoHours) {
    auto a = Request("42"), b = Request("43");
    TEzv::send(As(a), a, Post("/p", "{}"), false);
    // The second send finds the key of the first, hence one login for two posts.
    TEzv::send(As(a), a, Post("/p", "{}"), false);
    EXPECT_EQ(Producao().Logins(), 1u);
    TEzv::send(As(b), b, Post("/p", "{}"), false);
    TEzv::send(As(a), a, Post("/p", "{}"), false);
    // One login for each unit. Going back to 42 after 43 needs no third, because a unit's key is
    // kept under its own code and not replaced by the next unit's.
    EXPECT_EQ(Producao().Logins(), 2u);
    auto calls = Producao().Calls("/p");
    ASSERT_EQ(calls.size(), 4u);
    const char* units[] = {"42", "42", "43", "42"};
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].keyUnit, units[i]) << i;
    EXPECT_EQ(calls[0].Header("AUTH_TOKEN"), calls[3].Header("AUTH_TOKEN"));

    // Moves the time of the login two hours back, which is enough for the key to count as old. The
    // one hour given to 43 below is not, so its send reuses the key and the count stays at 3.
    TEzv::AgeLogin("42", 2);
    TEzv::send(As(a), a, Post("/p", "{}"), false);
    EXPECT_EQ(Producao().Logins(), 3u);
    TEzv::AgeLogin("43", 1);
    TEzv::send(As(b), b, Post("/p", "{}"), false);
    EXPECT_EQ(Producao().Logins(), 3u);
}

TEST_F(Ezavodo, ManyUnitsSendingAtOnceEachUseTheirOwnKey) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] {
            // Odd threads send as 42, even ones as 43, so the two units are constantly mixed: 8
            // threads with 5 posts each give the 40 calls expected below.
            const std::string unit = i % 2 ? "42" : "43";
            auto req = Request(unit);
            // The body names its unit because the calls arrive in no fixed order. It is what lets
            // each recorded call be compared with the key it carried.
            for (int n = 0; n < 5; ++n) TEzv::send(As(req), req, Post("/p", json{{"unit", unit}}.dump()), false);
        });
    for (auto& t : threads) t.join();
    auto calls = Producao().Calls("/p");
    ASSERT_EQ(calls.size(), 40u);
    // Each post carries the key eZavodo handed to its own unit.
    for (auto& c : calls) EXPECT_EQ(c.keyUnit, json::parse(c.body)["unit"]) << c.body;

    // A key that expired is renewed for its own unit, once, and the post sent again with it.
    Producao().ExpireKeys();
    // Forgets the 40 calls but not that the keys have expired, so the list that follows begins
    // with the refused post.
    Producao().Clear();
    auto b = Request("43");
    TEzv::send(As(b), b, Post("/p", json{{"unit", "43"}}.dump()), false);
    calls = Producao().Calls();
    // The post with the old key, the login, and the post again. A login for the wrong unit, or a
    // second renewal, would change this list.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].path, "/autenticacao/login");
    EXPECT_EQ(calls[1].Query("codigoUg"), "43");
    EXPECT_EQ(calls[2].keyUnit, "43");
}

TEST_F(Ezavodo, AnExpiredKeyIsRenewedOnceAndTheSameBodyIsSentAgain) {
    auto req = Request("42");
    TEzv::send(As(req), req, Post("/p", "{}"), false);
    Producao().ExpireKeys();
    // A body that would not survive being parsed and written again: 1.50 would come back as 1.5.
    // Comparing it byte by byte with both posts shows that the caller's text itself is sent each
    // time.
    const std::string body = R"({"exercicio":2024,"descricao":"Educação \"básica\"","valor":1.50})";
    auto result = TEzv::send(As(req), req, Post("/p", body), false);
    EXPECT_EQ(Producao().Logins(), 2u);
    auto calls = Producao().Calls("/p");
    ASSERT_EQ(calls.size(), 3u);
    // The fake no longer recognises the key, so it assigns this call to no unit. calls[0] is the
    // send that filled the cache; the refused post and its repetition are the two after it.
    EXPECT_TRUE(calls[1].keyUnit.empty());
    EXPECT_EQ(calls[2].keyUnit, "42");
    EXPECT_EQ(calls[1].body, body);
    EXPECT_EQ(calls[2].body, body);
    EXPECT_GT(result.model(0).FIdControleInterno, 0);

    // A resend that eZavodo refuses fails with its answer as it came.
    Producao().ExpireKeys();
    // The answer to the repeated post. Its text reaches the caller as it is, without the "[TCE] "
    // that an error on the first post gets in front of its message.
    Producao().Answer("/p", 400, R"({"mensagem":"A"})");
    try {
        TEzv::send(As(req), req, Post("/p", body), false);
        FAIL() << "the send succeeded";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), R"({"mensagem":"A"})");
    }
}

// The cache is empty here, so a send to another end point would begin with a login. For the login
// end point itself that would mean logging in in order to log in.
TEST_F(Ezavodo, TheLoginEndPointNeverLogsInByItself) {
    auto req = Request("42");
    try {
        TEzv::sendJson(As(req), req, Post("/autenticacao/login", ""), false);
    } catch (const std::exception&) {
        // Whatever eZavodo answers: what matters is what went first.
    }
    auto calls = Producao().Calls();
    ASSERT_FALSE(calls.empty());
    // The call itself went first, without a login of the exchange's own before it.
    EXPECT_EQ(calls[0].Header("codigoAcesso"), "");
    // Without a key and without the access code, this is the caller's own call and not a login
    // made by the exchange.
    EXPECT_EQ(calls[0].Header("AUTH_TOKEN"), "");
}

TEST_F(Ezavodo, ErrorAnswersBecomeOneNormalisedText) {
    // A text in objetoErro is appended to the message after a CRLF; an object stays a field of its
    // own. The message gets "[TCE] " and moves behind the other keys. File contents are removed,
    // also inside nested errors and their documents. Without a message the JSON is merely written
    // compactly, and what is no JSON is returned unchanged.
    struct TCase {
        const char* answer;
        const char* expected;
    } cases[] = {
        {R"({"mensagem":"A","objetoErro":"B","codigo":3})", "{\"codigo\":3,\"mensagem\":\"[TCE] A\\r\\nB\"}"},
        {R"({"mensagem":"A","objetoErro":{"campo":"x"}})", R"({"objetoErro":{"campo":"x"},"mensagem":"[TCE] A"})"},
        {R"({"objetoErro.arquivo":"QUJD","mensagem":"A","erros":[{"objetoErro.arquivo":"QUJD","objetoErro":{"documentos":[{"arquivo":"QUJD","nome":"a.pdf"}]}}]})",
         R"({"erros":[{"objetoErro":{"documentos":[{"nome":"a.pdf"}]}}],"mensagem":"[TCE] A"})"},
        {R"({"codigo": 5, "texto": "sem mensagem"})", R"({"codigo":5,"texto":"sem mensagem"})"},
        {"<html>fora do ar</html>", "<html>fora do ar</html>"},
    };
    for (auto& c : cases) EXPECT_EQ(TEzv::NormalizeError(c.answer), c.expected) << c.answer;

    // Through the exchange: the gateway gets the record first, then the caller the text.
    auto req = Request("42");
    Producao().Answer("/p", 422, cases[0].answer);
    try {
        TEzv::send(As(req), req, Post("/p", "{}"), false);
        FAIL() << "the send succeeded";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), cases[0].expected);
    }
    // Only an acceptance is recorded as a submission; the refused one leaves no row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 0);
}

// The client works as the context it is handed, the one its route's guard kept: a background copy of a request
// that carries no token nor parameter logs in as the context's unit and records the context's user.
TEST_F(Ezavodo, TheClientWorksAsTheContextItsRoutesGuardKept) {
    auto context = std::make_shared<TEzavodoContext>();
    context->Entity = 1;
    // Neither the administrator's 1 nor the header's 77, so the row stored below shows where its
    // user came from.
    context->User = 7;
    context->Unit = "42";
    horse::THorseRequest live;
    TEzavodoUnits::Keep(live, context);
    // The exchange needs a request to audit the call as, but takes neither unit nor user from it.
    // This copy has no token and no parameter, so both can come from the context alone.
    TRequestContent copy(&live);
    copy.DetachRequest();
    Producao().Answer("/p", 200, R"({"codigoRegistroInformacao":"CTX-1","idRemessaOnline":950})");
    TEzv::send(*context, copy, Post("/p", "{}"), false);
    auto logins = Producao().Calls("/autenticacao/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Query("codigoUg"), "42");
    // Count reads the value of the column here, so the 7 is the user and not a number of rows.
    EXPECT_EQ(Count("SELECT WS_USUARIO FROM EZAVODO_REMESSA WHERE WS_PROTOCOLO = 'CTX-1'"), 7);
}

// Whom a call acts for is its context alone: a context that names no unit is refused as a unit without
// configuration, or works as its entity's last unit, whatever unit the request's parameters name.
TEST_F(Ezavodo, AContextNamingNoUnitTakesNoUnitFromTheRequest) {
    auto req = Request("42");
    const TEzavodoContext context = Unnamed(req);
    ASSERT_TRUE(context.Unit.empty());
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not stand in one list.
    for (auto call : {+[](const TEzavodoContext& c, horse::THorseRequest& r) { TEzv::send(c, r, Post("/p", "{}"), false); },
                      +[](const TEzavodoContext& c, horse::THorseRequest&) { TEzv::doAuth(c); }}) {
        try {
            call(context, req);
            FAIL() << "the call succeeded";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Configurações do e-Zavodo para a Unidade Gestora não encontrada");
        }
    }
    // The refusal comes before the login: without a unit there is no configuration to read a token
    // from.
    EXPECT_EQ(Producao().Logins(), 0u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 0);

    // Once the entity logged in as 43, the same call works as 43.
    auto other = Request("43");
    // The login makes 43 the last unit of entity 1, to which the context without a unit belongs as
    // well. The request still names 42, so the 43 expected below cannot come from its parameters.
    TEzv::doAuth(As(other));
    TEzv::send(context, req, Post("/p", "{}"), false);
    auto calls = Producao().Calls("/p");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].keyUnit, "43");
}

TEST_F(Ezavodo, AnAcceptedRecordIsStoredOncePerRegistrationCodeWithTheTokensUser) {
    auto req = Request("42");
    Producao().Answer("/p", 200, R"({"codigoRegistroInformacao":"ABC-1","idRemessaOnline":900,"restricoesCONs":[{"codigoRestricao":"R1","descricaoRestricao":"aviso"}]})");
    auto first = TEzv::send(As(req), req, Post("/p", "{}"), false);
    // Same registration code, new number, and a 201 instead of a 200. The row of the first
    // acceptance is found by the code and updated from 900 to 901, which is why both results carry
    // the same id.
    Producao().Answer("/p", 201, R"({"codigoRegistroInformacao":"ABC-1","idRemessaOnline":901})");
    auto second = TEzv::send(As(req), req, Post("/p", "{}"), false);
    const int id = first.model(0).FIdControleInterno;
    EXPECT_GT(id, 0);
    EXPECT_EQ(second.model(0).FIdControleInterno, id);
    ASSERT_EQ(first.model(0).FRestricoesCONs.size(), 1u);
    EXPECT_EQ(first.ToJson()["modelArray"][0]["restricoesCONs"][0]["descricaoRestricao"], "aviso");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 1);
    // The user is the token's 1 and not the header's 77. AMBIENTE is 2 because unit 42 is
    // configured with 0 and therefore used its production token.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE ID = " + std::to_string(id) +
                    " AND ID_REMESSA_ONLINE = 901 AND WS_USUARIO = 1 AND AMBIENTE = 2 AND WS_DATA_RECEPCAO IS NOT NULL"),
              1);

    // Without a registration code each acceptance is a row of its own; without a number, none.
    Producao().Answer("/p", 200, R"({"idRemessaOnline":902})");
    auto a = TEzv::send(As(req), req, Post("/p", "{}"), false);
    auto b = TEzv::send(As(req), req, Post("/p", "{}"), false);
    EXPECT_NE(a.model(0).FIdControleInterno, b.model(0).FIdControleInterno);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE ID_REMESSA_ONLINE = 902"), 2);
    // A number of 0 counts as none: the answer is still a success, but nothing is stored and the
    // internal id stays 0.
    Producao().Answer("/p", 200, R"({"codigoRegistroInformacao":"ABC-2","idRemessaOnline":0})");
    EXPECT_EQ(TEzv::send(As(req), req, Post("/p", "{}"), false).model(0).FIdControleInterno, 0);
    // One row for "ABC-1" and two for the acceptances without a code.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 3);
}

TEST_F(Ezavodo, AnAcceptanceWhoseLocalRecordFailsIsAFailureCarryingTheReceipt) {
    auto req = Request("42");
    // The column keeps 100 characters. Such a code makes the local record fail after eZavodo has
    // already accepted the submission.
    const std::string code(300, 'X');  // longer than the column
    Producao().Answer("/p", 200, json{{"codigoRegistroInformacao", code}, {"idRemessaOnline", 903}}.dump());
    try {
        TEzv::send(As(req), req, Post("/p", "{}"), false);
        FAIL() << "answered as a success";
    } catch (const EEzavodoAcceptedNotSaved& e) {
        // The receipt as the row would keep it, and why it was not kept.
        const std::string message = e.what();
        EXPECT_NE(message.find("idRemessaOnline 903"), std::string::npos) << message;
        // The code is cut to what the column could hold, followed by its full length, so the
        // receipt can still be recognised without the message growing with the answer.
        EXPECT_NE(message.find(code.substr(0, 100) + "... (300 bytes)"), std::string::npos) << message;
        EXPECT_NE(message.find("tem 300 caracteres; a remessa guarda até 100"), std::string::npos) << message;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 0);
    EXPECT_EQ(LogLinesWith("[TEzavodoConfigControllerClass.SaveRemessa]").size(), 1u);
}

TEST_F(Ezavodo, AcceptedAnswersThatAreNoObjectFail) {
    auto req = Request("42");
    // The status says success, but a list has no registration code or number to read. It has to
    // fail rather than pass as an empty result.
    Producao().Answer("/p", 200, "[1,2]");
    EXPECT_ANY_THROW(TEzv::send(As(req), req, Post("/p", "{}"), false));
}

TEST_F(Ezavodo, LogsAndAuditRecordsCarryNoCredentialNorFileContents) {
    auto req = Request("42");
    const std::string contents = TLibFunctions::EncodeBase64("conteudo do documento pdf");
    const std::string body = json{{"documento", {{"nomeArquivo", "a.pdf"}, {"arquivo", contents}}}}.dump();
    Gateway().ClearRequests();
    // The last argument asks for the body to be shown in the log, which is the case where file
    // contents could get there.
    TEzv::send(As(req), req, Post("/p", body), true);
    // The masking works on what is logged and audited; eZavodo itself has to receive the document
    // whole.
    ASSERT_EQ(Producao().Calls("/p")[0].body, body);
    // The audit record is sent in the background after the call has returned, so the test has to
    // wait for it. The filter leaves out records of other kinds.
    auto records = Gateway().WaitFor(1, [](const TRecordedRequest& r) { return r.body.find("\"EZAVODO\"") != std::string::npos; });
    ASSERT_EQ(records.size(), 1u);
    const std::string key = Producao().Calls("/p")[0].Header("AUTH_TOKEN");
    for (const std::string& secret : {contents, key, std::string(kSenha), std::string("tok-prod-42")}) {
        EXPECT_EQ(records[0].body.find(secret), std::string::npos) << secret;
        EXPECT_TRUE(LogLinesWith(secret).empty()) << secret;
    }
    // Makes sure that the searches above looked at something: with logging off they would find no
    // secret either.
    EXPECT_FALSE(LogLinesWith("[TEzavodoConfigControllerClass.send").empty());
}

// ---- planning and general-service routes -----------------------------------------------------------

TEST_F(Ezavodo, PlanningAndGeneralServiceRoutesGoThroughTheExchange) {
    TTempDir dir;
    dir.Write("repo/leis/ppa.pdf", "%PDF-1.4 plano");
    // Lies next to the repository directory, within reach of a "../" in a document's name.
    dir.Write("fora.pdf", "fora do repositorio");
    const std::string previous = TXvServer::GetValue("REPOSITORIO");
    TXvServer::SetValue("REPOSITORIO", dir.Path() + "repo");
    // The destructor puts the setting back even when one of the ASSERTs below leaves the test
    // early.
    struct Restore {
        std::string value;
        ~Restore() { TXvServer::SetValue("REPOSITORIO", value); }
    } restore{previous};
    auto c = ApiClient();

    // A plan: its document read from the repository, posted with the unit's key, recorded locally.
    Producao().Answer("/planejamento/planoplurianual/enviar", 200,
                      R"({"codigoRegistroInformacao":"PPA-1","idRemessaOnline":700,"restricoesCONs":[]})");
    auto plan = c->Post(std::string(kBase) + "/planoPluriAnual/42",
                        R"({"numeroTextoJuridico":"1","documentos":[{"nomeArquivo":"leis\\ppa.pdf"}]})",
                        "application/json");
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->status, 200) << plan->body;
    const json item = Body(plan)["data"]["modelArray"][0];
    EXPECT_EQ(item["codigoRegistroInformacao"], "PPA-1");
    // Above 0 only if the submission was stored, so the route's answer already tells that the
    // local record exists.
    EXPECT_GT(item["idControleInterno"].get<int>(), 0);
    auto sent = Producao().Calls("/planejamento/planoplurianual/enviar");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].keyUnit, "42");
    const json body = json::parse(sent[0].body);
    EXPECT_EQ(body["documentos"][0]["arquivo"], TLibFunctions::EncodeBase64("%PDF-1.4 plano"));
    EXPECT_EQ(body["documentos"][0]["nomeArquivo"], "ppa.pdf");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE ID_REMESSA_ONLINE = 700 AND WS_PROTOCOLO = 'PPA-1'"), 1);

    // A document outside the repository is refused before anything is sent.
    Producao().Clear();
    auto outside = c->Post(std::string(kBase) + "/leiorcamentariaanual/42",
                           R"({"documentos":[{"nomeArquivo":"../fora.pdf"}]})", "application/json");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 400);
    EXPECT_EQ(Body(outside)["data"], "O Arquivo informado não é válido");
    EXPECT_TRUE(Producao().Calls().empty());

    // A query passes its route value percent-encoded and answers eZavodo's result; a refusal its text.
    Producao().Answer("/servicosGerais/consultarPorCodigoRegistroInformacao", 200,
                      R"({"codigoRegistroInformacao":"R 1&2","restricoesCONs":[]})");
    // The value is encoded twice on its way: the server decodes "R%201%262" to "R 1&2" and encodes
    // it again for its own query, where a raw "&" would cut it off. The route names no unit, so it
    // works as 42, for which the plan has logged in.
    auto query = c->Get(std::string(kBase) + "/servicos-gerais/consultarPorCodigoRegistroInformacao/R%201%262");
    ASSERT_TRUE(query);
    ASSERT_EQ(query->status, 200) << query->body;
    EXPECT_EQ(Body(query)["data"]["modelArray"][0]["codigoRegistroInformacao"], "R 1&2");
    auto asked = Producao().Calls("/servicosGerais/consultarPorCodigoRegistroInformacao");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "GET");
    EXPECT_EQ(asked[0].Query("codigoRegistroInformacao"), "R 1&2");

    Producao().Answer("/servicosGerais/assunto/A1/campos", 404, R"({"mensagem":"assunto inexistente"})");
    auto refused = c->Get(std::string(kBase) + "/servicos-gerais/assunto/A1/campos");
    ASSERT_TRUE(refused);
    // eZavodo's 404 is not passed on as a status. The caller gets 400, as for the other failures,
    // with eZavodo's text inside.
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("assunto inexistente"), std::string::npos) << refused->body;
}

// ---- the caller's units ------------------------------------------------------------------------------

namespace {

// An access token of the database administrator for another entity of the server's group.
std::string EntityToken(int entity) {
    // User and key are stored in base 31 inside the token, the key being the database password of
    // the test environment. The entity has to be in the server's group for the token to be
    // accepted, which is what TSecondEntity is for.
    const json sub = {{"index", "1"},
                      {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                      {"key", TLibSystemSecurity::EncodeBase31(EnvVar("NIMBREL_TEST_FB_PASSWORD"))},
                      {"entCodigo", entity}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
}

// Entity 2 in the server's group, for a test's length.
struct TSecondEntity {
    // Read before the constructor's body changes the setting, so the destructor can put the old
    // value back, also when a test ends early.
    std::string group = TXvServer::GetValue("CODIGO_ENT_ESTRUTURANTES");
    TSecondEntity() { TXvServer::SetValue("CODIGO_ENT_ESTRUTURANTES", group + ",2"); }
    ~TSecondEntity() { TXvServer::SetValue("CODIGO_ENT_ESTRUTURANTES", group); }
};

}  // namespace

TEST_F(Ezavodo, RoutesNamingAUnitOfAnotherEntitySendNothing) {
    // Unit 44 lacks nothing but the right caller: it is configured, the fake knows its token and
    // the plan has an answer prepared. If the guard let a request through, it would succeed and be
    // noticed.
    Config(44, "tok-homo-44", "tok-prod-44", 0);
    Producao().Unit("44", "tok-prod-44");
    Producao().Answer("/planejamento/planoplurianual/enviar", 200,
                      R"({"codigoRegistroInformacao":"PPA-44","idRemessaOnline":744,"restricoesCONs":[]})");
    const std::string plan = R"({"exercicio":2025,"documentos":[]})";
    const std::string planFailure = "Não foi possível enviar o plano pluri anual para o sistema Ezavodo";
    // Each route answers the refusal, before its body is read, in its own failure text.
    const struct {
        // Some bodies would fail by themselves, such as "[]" or a document that does not exist.
        // They show that the refusal of the unit comes first. Unit 4 is there because it begins
        // like 42 and must not be taken for it.
        const char* method;
        std::string path, body, error;
    } cases[] = {
        {"GET", "/auth/44", "", "Não foi possível autenticar no sistema Ezavodo"},
        {"POST", "/planoPluriAnual/44", plan, planFailure},
        {"POST", "/planoPluriAnualAlteracao/44", R"({"alteracoesDocumentos":[{"nomeArquivo":"x.pdf"}]})", planFailure},
        {"POST", "/planoPluriAnual/metasFisicasRealizadas/44", "[]", planFailure},
        {"POST", "/leiorcamentariaanual/44", plan, "Não foi possível enviar a lei orçamentária para o sistema Ezavodo"},
        {"POST", "/servicos-gerais/cancelarPorCodigoRegistroInformacao/44",
         R"({"codigoRegistro":"PPA-44","justificativa":"x"})", "Não foi possível cancelar o registro no sistema Ezavodo"},
        {"POST", "/planoPluriAnual/4", plan, planFailure},
        {"POST", "/pyx/atospessoal/servicosGerais/cancelamentoremessa/44", R"({"id_remessa":1,"justificativa":"x"})",
         "Não foi possível enviar o evento para o sistema eZavodo."},
    };
    auto c = ApiClient();
    for (auto& k : cases) {
        const std::string path = std::string(kBase) + k.path;
        auto res = std::string(k.method) == "GET" ? c->Get(path) : c->Post(path, k.body, "application/json");
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, 400) << k.path << ": " << res->body;
        EXPECT_EQ(Body(res)["data"], "Unidade gestora não pertence à entidade do usuário.") << k.path << ": " << res->body;
        EXPECT_EQ(Body(res)["error"], k.error) << k.path << ": " << res->body;
    }
    // Not even a login was made for the refused unit, and the cache is still empty below.
    EXPECT_TRUE(Producao().Calls().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 0);
    EXPECT_EQ(TEzv::CachedUnits(), 0u);

    // The unit's own entity logs in as it.
    TSecondEntity second;
    // The same route and the same unit as in the first case, now with a token of entity 2, to show
    // that the refusals were about the caller and not about the unit.
    httplib::Client other("127.0.0.1", horse::THorse::Port());
    other.set_default_headers({{"Authorization", "Bearer " + EntityToken(2)}});
    auto own = other.Get(std::string(kBase) + "/auth/44");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200) << own->body;
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 44");
}

// The guard refuses by itself: a route whose handler never reads its unit still gets the refusal, in the route's
// failure text, and its handler does not run; the caller's own unit is served.
TEST_F(Ezavodo, AGuardedRouteThatNeverAsksForItsUnitIsRefusedAnotherEntitysUnit) {
    auto c = ApiClient();  // entity 1: unit 42 is its own, 44 is not
    // The counter belongs to the process and may have been raised before.
    gNeverAskedRuns = 0;
    for (const char* unit : {"44", "0x2A", "42-43"}) {
        auto res = c->Get(std::string("/test/ezavodo/never-asks/") + unit);
        ASSERT_TRUE(res) << unit;
        EXPECT_EQ(res->status, 400) << unit << ": " << res->body;
        EXPECT_EQ(Body(res)["data"], "Unidade gestora não pertence à entidade do usuário.") << unit;
        EXPECT_EQ(Body(res)["error"], "Falha da rota de teste") << unit;
    }
    EXPECT_EQ(gNeverAskedRuns, 0);
    auto own = c->Get("/test/ezavodo/never-asks/42");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200) << own->body;
    // The handler echoes the parameter, so this is the text of the path as the handler got it.
    EXPECT_EQ(Body(own)["data"], "42");
    EXPECT_EQ(gNeverAskedRuns, 1);
}

TEST_F(Ezavodo, ACallNamingNoUnitWorksAsTheLastUnitOfTheCallersEntity) {
    Config(44, "tok-homo-44", "tok-prod-44", 0);
    Producao().Unit("44", "tok-prod-44");
    Producao().Answer("/servicosGerais/consultarPorCodigoRegistroInformacao", 200,
                      R"({"codigoRegistroInformacao":"R1","restricoesCONs":[]})");
    TSecondEntity second;
    httplib::Client other("127.0.0.1", horse::THorse::Port());
    other.set_default_headers({{"Authorization", "Bearer " + EntityToken(2)}});
    auto c = ApiClient();
    const std::string query = std::string(kBase) + "/servicos-gerais/consultarPorCodigoRegistroInformacao/R1";

    // After entity 2's login as 44, entity 1 has logged in as none of its units: its query finds none.
    ASSERT_EQ(other.Get(std::string(kBase) + "/auth/44")->status, 200);
    auto none = c->Get(query);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 400) << none->body;
    EXPECT_EQ(Body(none)["data"], "Configurações do e-Zavodo para a Unidade Gestora não encontrada") << none->body;
    // The one login is that of entity 2. The query of entity 1 failed before it tried to log in,
    // and nothing was asked in another entity's name.
    EXPECT_EQ(Producao().Logins(), 1u);
    EXPECT_TRUE(Producao().Calls("/servicosGerais/consultarPorCodigoRegistroInformacao").empty());

    // Entity 1's last unit is its own, whoever logged in since.
    ASSERT_EQ(c->Get(std::string(kBase) + "/auth/42")->status, 200);
    // Makes 44 the last login of the whole server. A single "last unit" shared by the entities
    // would now send the query of entity 1 with the key of 44.
    ASSERT_EQ(other.Get(std::string(kBase) + "/auth/44")->status, 200);
    auto own = c->Get(query);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200) << own->body;
    auto asked = Producao().Calls("/servicosGerais/consultarPorCodigoRegistroInformacao");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].keyUnit, "42");
    auto again = other.Get(query);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    asked = Producao().Calls("/servicosGerais/consultarPorCodigoRegistroInformacao");
    ASSERT_EQ(asked.size(), 2u);
    // The same path with the other entity's token uses the other entity's unit, without a new
    // login by either in between.
    EXPECT_EQ(asked[1].keyUnit, "44");
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 44");
}

// ---- an eZavodo that misbehaves ---------------------------------------------------------------------

const char* const kGrantPath = "/atosdepessoal/concessao/aposentadoria/enviar";

// The reference date is fixed to match InsertGrant: a grant dated 2025-01-10 is among those sent
// for it.
std::string GrantRoute(const std::string& AUnit) {
    return "/api/v2/nimbrel/ezavodo/pyx/atospessoal/concessaoaposentadoria/enviar/" + AUnit + "?ref=20250115";
}

// Units 1001 and 1005 of entity 1, configured and known to eZavodo, without retirement grants; nothing logged
// or audited yet.
class EzavodoPeers : public Ezavodo {
protected:
    // Tests here count log lines and audit records, so what the base class prepares is not enough.
    // The base has to run first, as it empties the fakes and the submissions before the two units
    // are added.
    void SetUp() override {
        Ezavodo::SetUp();
        for (const char* unit : {"1001", "1005"}) {
            Config(std::stoi(unit), std::string("tok-homo-") + unit, std::string("tok-prod-") + unit, 0);
            Producao().Unit(unit, std::string("tok-prod-") + unit);
        }
        Sql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG IN ('1001', '1005')");
        Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '1001')");
        Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '1005')");
        for (const char* table : {"EZAVODO_DTO_APO_AMOSTRA", "EZAVODO_REMESSA_CTR", "EZAVODO_REMESSA_LOG"})
            Sql(std::string("DELETE FROM ") + table);
        // Both pools write in the background. Waiting for them before the recorded requests are
        // dropped keeps late lines of the previous test from appearing in this one.
        horse::TWorkerPools::Pool("log").WaitIdle();
        horse::TWorkerPools::Pool("audit").WaitIdle();
        LogService().ClearRequests();
        Gateway().ClearRequests();
    }
    void TearDown() override {
        // SetUp of the base class does not know these units and would leave them behind for tests
        // that list or count configurations.
        Sql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG IN ('1001', '1005')");
        Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG IN (1001, 1005)");
        Sql("DELETE FROM EZAVODO_DTO_APO_AMOSTRA");
        Ezavodo::TearDown();
    }
    // The id also forms the registration "m1", "m2" and the retirement's own id, so two grants of
    // a unit need different ids.
    static void InsertGrant(const std::string& AUnit, int AId) {
        const std::string id = std::to_string(AId);
        Sql("INSERT INTO EZAVODO_DTO_APO_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, "
            "NUMEROMATRICULA, EZAVODO_APOSENTADORIA_ID) VALUES ('" + AUnit + "', 'GR', " + id + ", '2025-01-10', 1, 'm" +
            id + "', " + id + ")");
    }
};

// An answer past eZavodo's limit fails its call; one within it whose registration code the submission's row
// cannot keep fails before any statement. Either way the send ends at once and frees the unit's lock, and
// neither the answers, the log lines nor the audit records carry the answer whole.
TEST_F(EzavodoPeers, AHugeAnswerFailsTheRunAndNothingHoldsItWhole) {
    // The first code has 80 << 20 = 83886080 characters and exceeds the 16 MB at which reading
    // stops. The second has 1 << 20 = 1048576: the answer is read and parsed, and fails because
    // the row keeps 100.
    struct TCase {
        const char* name;
        size_t code;  // characters of the registration code answered
        std::string error;
    } cases[] = {
        {"80 MB", size_t{80} << 20, "Resposta acima do limite de 16 MB (" + Producao().BaseUrl() + kGrantPath + ")"},
        {"1 MB", size_t{1} << 20, "tem 1048576 caracteres; a remessa guarda até 100"},
    };
    for (const auto& c : cases) {
        // Starts again so that the counts below belong to this case alone; it also removes the
        // prepared answer and the grants of the one before.
        SetUp();
        InsertGrant("1001", 1);
        InsertGrant("1001", 2);
        Producao().Answer(kGrantPath, 200,
                          "{\"codigoRegistroInformacao\": \"" + std::string(c.code, 'A') + "\", \"idRemessaOnline\": 1}");
        // Each send of the unit finds its lock free (the one before ended), never a 409.
        auto res = ApiClient()->Get(GrantRoute("1001"));
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name;
        EXPECT_NE(res->body.find(c.error), std::string::npos) << c.name << ": " << res->body.substr(0, 4000);
        // The texts that quote the answer are cut, so the caller gets less than 64 KB even when
        // eZavodo sent 80 MB.
        EXPECT_LT(res->body.size(), size_t{64} << 10) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 0) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 0) << c.name;
        // The failure itself must leave a trace, and the next check needs a row: MAX over an empty
        // table is NULL.
        EXPECT_GT(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG"), 0) << c.name;
        EXPECT_LT(Count("SELECT MAX(OCTET_LENGTH(MENSAGEM)) FROM EZAVODO_REMESSA_LOG"), 64 << 10) << c.name;
        horse::TWorkerPools::Pool("log").WaitIdle();
        for (auto& line : LogService().Requests())
            EXPECT_LT(line.body.size(), TLogSettings::LogLimit + 1024) << c.name << ": " << line.body.substr(0, 300);
        horse::TWorkerPools::Pool("audit").WaitIdle();
        // Without a record the loop that follows would pass without having compared anything.
        EXPECT_FALSE(Gateway().Requests().empty()) << c.name;
        for (auto& record : Gateway().Requests())
            EXPECT_LT(record.body.size(), TAuditSettings::AnswerMaxBytes + (64u << 10)) << c.name;
    }
    // In the loop the second case shows that the first one freed the unit. This send does the same
    // for the second: a lock still held would answer 409 instead of 400.
    auto last = ApiClient()->Get(GrantRoute("1001"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, 400);
}

// The texts of a login that fails reach answers, log lines and audit records with the access code, the
// password and the unit's token written "***": the URL of an unreachable eZavodo, and an error answer that
// echoes the request.
TEST_F(EzavodoPeers, SecretsOfTheLoginStayOutOfAnswersLogsAndAuditRecords) {
    const std::string saved = TEzavodoSettings::UrlProducao;
    // A port on which nothing listens makes the connection fail, and the error text then quotes
    // the URL with the token in its query. The real address is put back right after the request,
    // before any expectation can end the test.
    TEzavodoSettings::UrlProducao = "http://127.0.0.1:" + std::to_string(UnusedPort());
    auto unreachable = ApiClient()->Get(std::string(kBase) + "/auth/1001");
    TEzavodoSettings::UrlProducao = saved;
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->status, 400);
    const std::string data = Body(unreachable)["data"];
    // Masking is limited to the value: path, unit and the parameter's name stay readable for
    // whoever has to find the cause.
    EXPECT_NE(data.find("/autenticacao/login?codigoUg=1001&tokenAmbiente=***)"), std::string::npos) << data;
    EXPECT_EQ(unreachable->body.find("tok-prod-1001"), std::string::npos) << unreachable->body;
    EXPECT_FALSE(LogLinesWith("tokenAmbiente=***").empty());
    EXPECT_TRUE(LogLinesWith("tok-prod-1001").empty());

    const json echo = {{"codigoAcesso", kCodigoAcesso}, {"senha", kSenha}, {"tokenAmbiente", "tok-prod-1005"}};
    // More failures than the two requests can use up, so each login of the route and of the send
    // meets the echo. The 0 below ends this.
    Producao().FailLogins(100, 500, echo.dump());
    InsertGrant("1005", 1);
    auto auth = ApiClient()->Get(std::string(kBase) + "/auth/1005");
    auto send = ApiClient()->Get(GrantRoute("1005"));
    Producao().FailLogins(0, 500, "");
    const std::vector<std::string> secrets = {kCodigoAcesso, kSenha, "tok-prod-1005"};
    for (const auto* res : {&auth, &send}) {
        ASSERT_TRUE(*res);
        EXPECT_EQ((*res)->status, 400);
        EXPECT_NE((*res)->body.find("senha"), std::string::npos) << (*res)->body;  // the echo, masked
        for (const auto& secret : secrets) EXPECT_EQ((*res)->body.find(secret), std::string::npos) << (*res)->body;
    }
    // The log does contain the echoed fields, with their names intact. Without this, the searches
    // for the secrets could succeed merely because nothing was logged.
    EXPECT_FALSE(LogLinesWith("\"senha\":\"***\"").empty());
    for (const auto& secret : secrets) EXPECT_TRUE(LogLinesWith(secret).empty()) << secret;
    horse::TWorkerPools::Pool("audit").WaitIdle();
    auto records = Gateway().Requests();
    // Makes sure that the send's own audit record has arrived, since it is one of those the last
    // loop has to examine.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const TRecordedRequest& r) {
        return r.body.find("EZAVODO_ATOSPESSOAL") != std::string::npos;
    }));
    for (auto& record : records)
        for (const auto& secret : secrets) EXPECT_EQ(record.body.find(secret), std::string::npos) << record.body;
}

namespace {

// The desktop log box (the console of a foreground run), as lines in memory.
class TRecordingLogBox : public ILogBox {
public:
    // Lines may come from the server's threads as well as from the test's, so access to the list
    // goes through the mutex.
    void AppendLine(const std::string& text) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(text);
    }
    bool IsEmpty() const override { return Lines().empty(); }
    // Takes the list twice, each time under the lock. That is enough because lines are never
    // removed: a list that was not empty at the first look is not empty at the second.
    std::string LastLine() const override { return Lines().empty() ? std::string() : Lines().back(); }
    void ReplaceLastLine(const std::string& text) override {
        std::lock_guard lock(mutex_);
        if (!lines_.empty()) lines_.back() = text;
    }
    size_t LineCount() const override { return Lines().size(); }
    // Left without effect so that the early lines are still there when the test looks at them.
    void TrimTo(size_t) override {}
    // Returns a copy, so the caller can go through it while lines are still being added. The other
    // readers go through this method and must not hold the mutex themselves, as it cannot be
    // locked twice by one thread.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace

// A peer that echoes the login's secrets in other spellings (lower-case percent-encoding, every byte
// percent-encoded, every character escaped, a line break inside) reaches no place with them: the caller's
// answer, the console, the log service, the audit records and the submissions' log read "***".
TEST_F(EzavodoPeers, SecretsEchoedInOtherSpellingsReachNoPlace) {
    // The password contains "/", ":" and "=", which percent-encoding changes, so its encoded
    // spellings really differ from the plain text.
    const std::string senha = "T5/Senha:Ok=Zx", token = "tok-prod-1005";
    const testing_support::TTemporarily<std::string> password(TEzavodoSettings::Senha, senha);
    const std::vector<std::string> previous = platform::text::ConfiguredSecrets();
    std::vector<std::string> configured = previous;
    // The masking works from a list of configured secrets. The password set for this test has to
    // be added to it by hand, beside those already there, and the old list is put back afterwards.
    configured.push_back(senha);
    platform::text::SetConfiguredSecrets(configured);
    Producao().Credentials(kCodigoAcesso, senha);
    // The name describes the case in a failure message, secret is the plain text and form is how
    // the peer writes it. In the first one "/" becomes "%2f", ":" becomes "%3a" and "=" becomes
    // "%3d".
    const struct {
        const char* name;
        std::string secret, form;
    } forms[] = {
        {"reserved bytes in lower-case percent-encoding", senha, "T5%2fSenha%3aOk%3dZx"},
        {"every byte percent-encoded, upper case", senha, EveryBytePercent(senha, true)},
        {"every byte percent-encoded, lower case", kCodigoAcesso, EveryBytePercent(kCodigoAcesso, false)},
        {"the unit's token, every byte percent-encoded", token, EveryBytePercent(token, false)},
        {"every character as \\u00XX", senha, EveryByteEscaped(senha, true)},
        {"the access code as \\u00XX", kCodigoAcesso, EveryByteEscaped(kCodigoAcesso, true)},
        {"a CRLF in the middle", senha, "T5/Sen\r\nha:Ok=Zx"},
    };
    // The forms follow one another, separated by " | ". One of them contains a raw line break,
    // which JSON does not allow inside a string, so the masking has to work on plain text and
    // cannot depend on parsing the answer.
    std::string echo = "{\"mensagem\":\"erro interno; recebido: ";
    for (const auto& f : forms) echo += f.form + " | ";
    echo += "fim\"}";
    Producao().FailLogins(100, 500, echo);
    InsertGrant("1005", 1);
    TRecordingLogBox box;
    // The box is a local variable and has to be taken out again before the test can end. That is
    // why the results are examined only after it has been removed.
    TLibFunctions::SetLogBox(&box);
    auto auth = ApiClient()->Get(std::string(kBase) + "/auth/1005");
    auto send = ApiClient()->Get(GrantRoute("1005"));
    Producao().FailLogins(0, 500, "");
    // The order matters: first the background pools finish, then the work queued for the main
    // thread runs here, and only then is the box removed. A line still queued at that moment would
    // be missing from the console's list.
    horse::TWorkerPools::Pool("log").WaitIdle();
    horse::TWorkerPools::Pool("audit").WaitIdle();
    platform::TMainThread::ProcessQueued();
    TLibFunctions::SetLogBox(nullptr);
    platform::text::SetConfiguredSecrets(previous);

    // The texts are collected with the place they were found in, so that one loop can examine them
    // alike and name the place in a failure.
    std::vector<std::pair<std::string, std::string>> places;  // (place, text)
    for (const auto* res : {&auth, &send}) {
        ASSERT_TRUE(*res);
        EXPECT_EQ((*res)->status, 400);
        places.emplace_back("the answer", (*res)->body);
    }
    for (const auto& line : box.Lines())
        if (line.find("erro interno") != std::string::npos) places.emplace_back("the console", line);
    for (const auto& line : LogLinesWith("erro interno")) places.emplace_back("the log service", line);
    for (const auto& record : Gateway().Requests())
        if (record.body.find("EZAVODO") != std::string::npos) places.emplace_back("an audit record", record.body);
    // Each of these places must have contributed at least one text; an empty one would pass the
    // search without having been tested.
    for (const char* place : {"the answer", "the console", "the log service", "an audit record"})
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const auto& p) { return p.first == place; })) << place;
    for (const auto& [place, text] : places) {
        // The first form stands directly after "recebido: ", so this shows that it was replaced
        // and not that the text was cut before it.
        EXPECT_NE(text.find("recebido: ***"), std::string::npos) << place << ": " << text.substr(0, 2000);
        for (const auto& f : forms) {
            EXPECT_EQ(text.find(f.form), std::string::npos) << f.name << " in " << place << ": " << text.substr(0, 2000);
            EXPECT_EQ(text.find(f.secret), std::string::npos) << f.name << " in " << place;
        }
        // The form with the line break may have been split or rewritten on its way, in which case
        // the search for it whole would miss it. Its first half is therefore searched for
        // separately.
        EXPECT_EQ(text.find("T5/Sen"), std::string::npos) << place << ": " << text.substr(0, 2000);
    }
}

// A slow eZavodo holds no more workers than its share: past it, a request that would wait on eZavodo is answered
// 503 at once (the envelope, Retry-After), while the lists and logins of everyone else are answered. A send
// under way keeps the calls it makes.
TEST_F(EzavodoPeers, RequestsWaitingOnEzavodoHoldOnlyTheirShareOfTheWorkers) {
    // A small share that the three calls below fill exactly. The second part lowers it to 1, and
    // the value from before the test returns when this goes out of scope.
    const testing_support::TTemporarily<int> share(TServerSettings::PeerWorkers, 3);
    // An application user whose login the server answers.
    const std::string login = "NBTEZAVODO", password = "segredo-ezv";
    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    // Takes the next free code below the range starting at 9000. The password is stored in the
    // transformed shape that the login compares with, not as plain text.
    Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO) SELECT COALESCE(MAX(CODIGO), 0) + 1, '" +
        login + "', 'Teste', '" + TAuthController::Inverte(TAuthController::GetHexa(password)) +
        "', 0 FROM TBL_USUARIO WHERE CODIGO < 9000");
    // The password is in base 31 inside the pair, and the whole pair is then in Base64 as Basic
    // authentication requires.
    const std::string basic =
        "Basic " + TTextCodec::EncodeBase64(login + ":" + TLibSystemSecurity::EncodeBase31(password));

    const std::string planPath = "/planejamento/planoplurianual/enviar";
    const std::string plan = std::string(kBase) + "/planoPluriAnual/1001";
    const std::string body = R"({"exercicio": 2025, "documentos": []})";
    // The fake accepts the calls to this path but does not answer them until Release, so each
    // keeps its worker for as long as the test wants.
    Producao().Hold(planPath);
    std::vector<int> statuses(3, 0);
    std::vector<std::thread> calls;
    // Each thread writes to its own element, so no lock is needed; the statuses are read after the
    // threads have been joined. A request that fails to connect leaves the 0.
    for (size_t i = 0; i < statuses.size(); ++i)
        calls.emplace_back([&, i] {
            if (auto res = ApiClient()->Post(plan, body, "application/json")) statuses[i] = res->status;
        });
    // The requests below are about a full share, so they may start only when the three calls have
    // reached eZavodo.
    ASSERT_TRUE(Producao().WaitHeldAtOnce(3));
    // Done twice to show that a refused request takes no slot and leaves the count as it was.
    for (int i = 0; i < 2; ++i) {
        auto refused = ApiClient()->Post(plan, body, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 503) << refused->body;
        EXPECT_EQ(refused->get_header_value("Retry-After"), "5");
        EXPECT_EQ(Body(refused)["status"], false);
        EXPECT_EQ(Body(refused)["data"], "Servidor ocupado");
    }
    auto list = ApiClient()->Get("/api/v2/nimbrel/pyx/tbl_funcionario");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    // Without the administrator's token, since this request brings its own credentials.
    httplib::Client plain("127.0.0.1", horse::THorse::Port());
    auto signedIn = plain.Get("/api/v1/nimbrel/auth", {{"Authorization", basic}});
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->status, 201) << signedIn->body;
    EXPECT_TRUE(Producao().WaitHeldAtOnce(3, std::chrono::milliseconds(0)));  // answered while the calls wait
    Producao().Release();
    for (auto& t : calls) t.join();
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
    // The two refused plans are not among the calls: they were answered before anything was sent
    // for them.
    EXPECT_EQ(Producao().Calls(planPath).size(), 3u);
    // The slots have been given back. One that stayed taken would lower the share for good, until
    // no request could get through.
    EXPECT_EQ(TPeerWorkers::Held(kEzavodoPeer), 0);

    // With one slot, a send of two grants logs in and posts both, while a plan finds no room.
    TServerSettings::PeerWorkers = 1;
    InsertGrant("1001", 1);
    InsertGrant("1001", 2);
    Producao().Hold(kGrantPath);
    int sent = 0;
    std::thread grants([&sent] {
        if (auto res = ApiClient()->Get(GrantRoute("1001"))) sent = res->status;
    });
    // The first grant is now waiting and occupies the only slot, which makes the refusal of the
    // plan certain.
    ASSERT_TRUE(Producao().WaitHeld());
    auto refused = ApiClient()->Post(plan, body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    Producao().Release();
    grants.join();
    EXPECT_EQ(sent, 200);
    // Both grants were posted while the share was 1, so the later calls of a request do not
    // compete for a slot that the request itself holds.
    EXPECT_EQ(Producao().Calls(kGrantPath).size(), 2u);

    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    try {
        Sql("DROP USER S3" + login);
    } catch (const std::exception&) {
        // The login may have made no database user of its own.
    }
}

// ---- repository files -------------------------------------------------------------------------------

TEST_F(Ezavodo, StampingASubmissionStopsAtTheFirstFailureAndRaisesIt) {
    // RECREATE replaces a table that an interrupted run may have left behind.
    Sql("RECREATE TABLE NBT_REMESSA_A (ID INTEGER, ID_REMESSA INTEGER)");
    Sql("INSERT INTO NBT_REMESSA_A (ID) VALUES (1)");
    Sql("INSERT INTO NBT_REMESSA_A (ID) VALUES (2)");
    auto connection = TLibFunctionsDatabase::newConnection();
    // Each entry is a table and the condition for its rows. The row with ID 2 stays unstamped here
    // and serves the failing call below.
    TEzv::setIdRemessa(*connection, 70, 0, 0, {{"NBT_REMESSA_A", "ID = 1"}});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NBT_REMESSA_A WHERE ID_REMESSA = 70"), 1);
    // A refused statement, then a table name that is no identifier: each raises, the tables before stay.
    EXPECT_THROW(TEzv::setIdRemessa(*connection, 71, 0, 0, {{"NBT_REMESSA_A", "ID = 2"}, {"NBT_NAO_EXISTE", "ID = 2"},
                                                           {"NBT_REMESSA_A", "ID = 3"}}),
                 std::exception);
    // The first table's change is kept although the second failed: the stamps are not undone as
    // one unit, and the caller learns of the failure by the exception.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NBT_REMESSA_A WHERE ID_REMESSA = 71"), 1);
    EXPECT_FALSE(LogLinesWith("[TEzavodoConfigControllerClass.setIdRemessa]").empty());
    // The table's name becomes part of the statement's text, where it cannot be a parameter, so it
    // is checked first. The exception is std::invalid_argument and not a database error because no
    // statement is run.
    EXPECT_THROW(TEzv::setIdRemessa(*connection, 72, 0, 0, {{"NBT_REMESSA_A; DROP TABLE X", "ID = 1"}}),
                 std::invalid_argument);
    Sql("DROP TABLE NBT_REMESSA_A");
}

// No fixture is needed: the root is passed as an argument, so neither the server's settings nor
// its database are involved.
TEST(EzavodoFiles, OnlyFilesInsideTheRepositoryAreEncoded) {
    TTempDir dir;
    dir.Write("repo/ARQUIVOS/S3/2021/03/D00000123.PDF", "%PDF-1.4 lei");
    dir.Write("secret.txt", "fora do repositorio");
    const std::string root = dir.Path() + "repo";
    // The link's own path lies inside the repository and its target outside, so comparing the path
    // as text would accept it. It has to be resolved first.
    std::filesystem::create_symlink(dir.Path() + "secret.txt", root + "/link.txt");
    // Stored names use Windows separators, which have to work on this platform too. The call after
    // it shows that a slash at the end of the root changes nothing.
    EXPECT_EQ(TEzv::FileToBase64(root, "ARQUIVOS\\S3\\2021\\03\\D00000123.PDF"), TLibFunctions::EncodeBase64("%PDF-1.4 lei"));
    EXPECT_EQ(TEzv::FileToBase64(root + "/", "ARQUIVOS/S3/2021/03/D00000123.PDF"), TLibFunctions::EncodeBase64("%PDF-1.4 lei"));
    // Empty and blank names, a missing file, paths that climb out in either spelling, absolute
    // paths, drive letters with and without a separator, the link, and a directory. They share one
    // text, so the caller does not learn whether something exists outside the repository.
    for (const std::string& name :
         {std::string(""), std::string("  "), std::string("ARQUIVOS/S3/none.pdf"), std::string("../secret.txt"),
          std::string("ARQUIVOS\\..\\..\\secret.txt"), dir.Path() + "secret.txt", std::string("C:\\secret.txt"),
          std::string("c:secret.txt"), std::string("link.txt"), std::string("ARQUIVOS")}) {
        try {
            TEzv::FileToBase64(root, name);
            // Notes the failure and goes on, so one run reports each name that was wrongly
            // accepted; FAIL would stop at the first.
            ADD_FAILURE() << "encoded " << name;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "O Arquivo informado não é válido") << name;
        }
    }
}

}  // namespace
