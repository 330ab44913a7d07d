// The supplier-registry integration: the payload, the result of a run, the HR provider's statement, one
// call's result (no address, no answer, an error body), where a bearer token may travel; and over HTTP,
// against a fake registry and a fake sanctions service on 127.0.0.1: the status, search, lookup,
// synchronisation (the registry receives the employees) and sanction routes.
//
// Rows of these tests use employee codes from 962001 up.
#include "Zedirivez/Integracao/Tolm/Client.h"
#include "Zedirivez/Integracao/Tolm/Config.h"
#include "Zedirivez/Integracao/Tolm/Payload.h"
#include "Zedirivez/Integracao/Tolm/Resultado.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "src/PYX/Tolm/Provider.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/Spellings.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;
using testing_support::TFakeHttpPeer;
using testing_support::TRecordedRequest;

namespace {

// The status, log and echo checks search whole texts for this value, so it has to be a string that
// unrelated output would not contain. The settings below hand it to the server, and the sanctions
// test expects it back in the X-API-Key header.
const char* const kApiKey = "chave-do-controlador-secreta";

// The fakes start before the server, whose settings name them.
TFakeHttpPeer* const gRegistry = new TFakeHttpPeer();
// Initialisers of one source file run from top to bottom, so both pointers are set when the
// initialiser of kEnv reads their BaseUrl(). No test deletes them, which keeps the two addresses
// given to the server answering for the whole run.
TFakeHttpPeer* const gSanctions = new TFakeHttpPeer();

// Several settings are untidy on purpose: slashes at the end of both addresses, blanks and a
// capital letter in tipoEntidade. TolmConfig expects them tidied. The limit of 3 is the number of
// employees that the "limite" runs below must read, so changing it changes those expectations.
// GoogleTest takes ownership of the environment.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    [] { TServerSettings::ShowLogs = true; },
    "tolmUrl=" + gRegistry->BaseUrl() + "//\r\ncontroladorUrl=" + gSanctions->BaseUrl() +
        "/\r\ncontroladorApiKey=" + kApiKey + "\r\nibgeEntidade=5002704\r\ntipoEntidade= Municipal \r\n"
        "integracaoTimeOut=5000\r\ntolmSyncLimiteMaximo=3\r\n"));

const std::string kTolm = "/api/v1/nimbrel/tolm/";
// The check digits are right, so these employees pass the document check. For Ana, 962001001
// weighted 10 down to 2 adds up to 167, rest 2 by 11, which gives 9; with that 9 and weights 11
// down to 2 the sum is 204, rest 6, which gives 5.
const std::string kAnaCpf = "96200100195", kBrunoCpf = "96200200220", kCarlaCpf = "96200300364";

json Data(const httplib::Result& res) { return Body(res)["data"]; }

// The match is on the path alone, without query string or method, so a caller that cares about the
// method checks it on the result. Callers assert the size before they index the vector.
std::vector<TRecordedRequest> Received(TFakeHttpPeer& peer, const std::string& path) {
    return peer.WaitFor(1, [&](const TRecordedRequest& r) { return r.path == path; }, std::chrono::seconds(5));
}

std::string Header(const TRecordedRequest& r, const char* name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? "<none>" : it->second;
}

}  // namespace

// ---- the pieces -----------------------------------------------------------------------------------

TEST(TolmPayload, ChecksAndBuildsOnlyTheValuesThatAreThere) {
    TTolmPessoa p;
    std::string error;
    p.Documento = "123";
    p.RazaoSocial = "Nome";
    // The name is valid at this point, so only the document can be the reason; the next step swaps
    // the roles.
    EXPECT_FALSE(TTolmPayload::Validar(p, error));
    EXPECT_EQ(error, "INVALID_DOCUMENT");
    p.Documento = "529.982.247-25";
    p.RazaoSocial = " ";
    EXPECT_FALSE(TTolmPayload::Validar(p, error));
    EXPECT_EQ(error, "LEGAL_NAME_REQUIRED");
    // RazaoSocial is still blank here: a trade name is enough for the check. Success also has to
    // empty the error left by the call before.
    p.NomeFantasia = "Fantasia";
    EXPECT_TRUE(TTolmPayload::Validar(p, error));
    EXPECT_EQ(error, "");

    // The next expectation compares the whole object, so the trade name set above must not linger
    // in p.
    p.Clear();
    p.Documento = "529.982.247-25";
    p.RazaoSocial = "  Ana  ";
    p.UF = "ms";
    p.CEP = "79.000-010";
    p.Telefone1 = "(67) 99999-0001";
    // 999999 and 10000000 lie just outside the seven-digit numbers on either side. Such a
    // municipality code is left out of the object and does not make the build fail.
    p.CodigoMunicipioIbge = 999999;
    // An ordered_json object compares as a sequence, so this fixes the order of the keys as well
    // as their values. Fields that were never set have no key at all.
    EXPECT_EQ(TTolmPayload::MontarObjeto(p), (json{{"document", "52998224725"}, {"razao_social", "Ana"}, {"uf", "MS"},
                                                   {"cep", "79000010"}, {"ddd_telefone_1", "67999990001"}}));
    p.CodigoMunicipioIbge = 10000000;
    EXPECT_FALSE(TTolmPayload::MontarObjeto(p).contains("codigo_municipio_ibge"));
    p.CodigoMunicipioIbge = 5002704;
    p.DataNascimento = TBrFormat::EncodeDateTime(1985, 4, 12);
    p.OrigemCodigo = 7;
    p.OrigemSistema = 3;
    // This flag alone makes the "inabilitado" key appear; the value itself was not set after
    // Clear(), hence false. Without the flag the key is absent, as Bruno's update shows further
    // down.
    p.TemInabilitado = true;
    json o = TTolmPayload::MontarObjeto(p);
    EXPECT_EQ(o["codigo_municipio_ibge"], 5002704);
    EXPECT_EQ(o["data_nascimento"], "1985-04-12");
    EXPECT_EQ(o["nimbrel"], (json{{"cdfornecedor", 7}, {"sistema", 3}, {"inabilitado", false}}));
}

TEST(TolmResultado, KeepsAtMost200OccurrencesAndCountsTheRest) {
    TTolmSyncResultado r;
    r.Iniciar();
    // The counts have to add up for "consistente": 251 read = 1 sent + 0 ignored + 250 failed. Of
    // the 250 failures 200 are listed, which leaves 50 for "ocorrencias_truncadas".
    r.Lidos = 251;
    for (int i = 0; i < 250; ++i) r.ContarFalha("doc", "HTTP_500", "");
    r.ContarEnviado();
    json j = r.ToJson();
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"lidos", "enviados", "ignorados", "falhas", "consistente",
                                              "ocorrencias_truncadas", "ocorrencias"}));
    EXPECT_EQ(j["falhas"], 250);
    EXPECT_EQ(j["ocorrencias"].size(), 200u);
    EXPECT_EQ(j["ocorrencias"][0], "doc | HTTP_500 | ");
    EXPECT_EQ(j["ocorrencias_truncadas"], 50);
    EXPECT_EQ(j["consistente"], true);
}

TEST(TolmProvider, StatementOfAFilter) {
    TTolmFiltro f;
    f.Limite = 500;
    f.Offset = 1000;
    // rfind with position 0 can match at the very start only, so a result of 0 means "begins
    // with". After Clear() the statement has neither FIRST nor SKIP.
    EXPECT_EQ(TPYXTolmProvider::SelectFor(f).rfind("SELECT FIRST 500 SKIP 1000 F.FUN_CODIGO", 0), 0u);
    f.Clear();
    // The quotes, the blanks and the equals sign are dropped before the text enters the statement,
    // so the value cannot close its SQL literal and the rest of it stays part of the compared
    // document.
    f.Documento = "529.982.247-25' OR '1'='1";
    f.DesdeData = TBrFormat::EncodeDateTime(2024, 3, 15);
    const std::string sql = TPYXTolmProvider::SelectFor(f);
    EXPECT_EQ(sql.rfind("SELECT F.FUN_CODIGO", 0), 0u);
    EXPECT_NE(sql.find("= '52998224725OR11' "), std::string::npos) << sql;  // only digits and letters remain
    EXPECT_NE(sql.find("F.DATAMOD >= '03/15/2024'"), std::string::npos) << sql;
}

TEST(TolmHttp, ResultsOfCallsThatCannotBeMadeOrFail) {
    // A base address of blanks counts as none. Status 0 stands for "no HTTP answer" here and in
    // the refused connection below; the code tells the two apart.
    TTolmResposta r = TIntegracaoHttp::Executar(TTipoRequisicao::trGet, "  ", "/x", "", "Bearer t", "");
    EXPECT_EQ(r.Codigo, "NOT_CONFIGURED");
    EXPECT_EQ(r.StatusCode, 0);
    EXPECT_FALSE(r.Sucesso);

    // The inner block ends the peer's life before the call, which leaves a port number that was
    // free to use a moment ago and has no listener now.
    int closedPort;
    {
        TFakeHttpPeer gone;
        closedPort = gone.Port();
    }
    r = TIntegracaoHttp::Executar(TTipoRequisicao::trGet, "http://127.0.0.1:" + std::to_string(closedPort), "/x", "",
                                  "", "");
    EXPECT_EQ(r.Codigo, "TRANSPORT_ERROR");
    EXPECT_EQ(r.StatusCode, 0);

    TFakeHttpPeer peer;
    peer.Answer("/erro", 422, R"({"error": {"code": "BAD", "message": "ruim"}})");
    r = TIntegracaoHttp::Executar(TTipoRequisicao::trGet, peer.BaseUrl(), "/erro", "", "", "");
    EXPECT_EQ(r.StatusCode, 422);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Codigo, "BAD");
    EXPECT_EQ(r.Mensagem, "ruim");
    // ASSERT stops the test here, because the next line dereferences the pointer.
    ASSERT_TRUE(r.Json);
    EXPECT_EQ((*r.Json)["error"]["code"], "BAD");
}

TEST(TolmHttp, ABearerTokenTravelsOverHttpsOrToALoopbackHostOnly) {
    // The host is judged as a whole. A name that merely begins with "127." or "localhost" is
    // refused, as is an octet above 255, and whatever stands before an "@" is user information,
    // not the host. The scheme is compared without regard to case, and a loopback host does not
    // make ftp acceptable.
    struct {
        const char* url;
        bool ok;
    } cases[] = {{"https://registro.example.com", true}, {"HTTPS://registro.example.com/api", true},
                 {"http://127.0.0.1:8080", true},        {"http://localhost/x", true},
                 {"http://[::1]:9000", true},             {"http://registro.example.com", false},
                 {"http://127.0.0.1.example.com", false}, {"http://localhost.example.com", false},
                 {"http://user@evil.example.com", false}, {"ftp://127.0.0.1", false},
                 {"http://127.1.2.3/x", true},            {"http://127.example.org", false},
                 {"http://127.0.0.256", false},           {"http://127.0.0.1:80@evil.example.com", false}};
    for (auto& c : cases) EXPECT_EQ(TIntegracaoHttp::TokenPodeSeguir(c.url), c.ok) << c.url;
}

TEST(TolmConfig, SettingsAsStored) {
    EXPECT_EQ(TTolmConfig::NormalizarUrl(" http://x/// "), "http://x");
    // The setting was written with two slashes at its end, so equality with the bare address shows
    // that they are cut off when it is read.
    EXPECT_EQ(TTolmConfig::TolmUrl(), gRegistry->BaseUrl());
    EXPECT_EQ(TTolmConfig::TipoEntidade(), "municipal");
    EXPECT_EQ(TTolmConfig::TimeOut(), 5000);
    EXPECT_TRUE(TTolmConfig::IbgeValido());
}

// ---- over HTTP ------------------------------------------------------------------------------------

class TolmRoutes : public ::testing::Test {
protected:
    // It runs before the inserts as well as after the suite, so rows left behind by an interrupted
    // run do not stay beside the new ones.
    static void Clean() { Sql("DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO BETWEEN 962001 AND 962999"); }
    static void SetUpTestSuite() {
        Clean();
        // Ana's CPF is stored with punctuation while the tests ask for it in bare digits, so the
        // lookup has to ignore the difference. Hers is also the one row with a death date, and the
        // one expected to travel with "inabilitado" true.
        Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_RUA, FUN_NUMERO, FUN_UF, FUN_CEP, "
            "FUN_CIDADE_CODIGO, FUN_TEL_RES, FUN_DATA_OBITO, DATAMOD) VALUES (962001, 'Teste Tolm Ana', '962.001.001-95', "
            "'Rua A', 10, 'ms', '79000-010', '5002704', '(67) 3333-0001', '2024-01-01', '2024-03-20')");
        Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, DATAMOD) VALUES (962002, 'Teste Tolm Bruno', '" +
            kBrunoCpf + "', '2024-01-10')");
        Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, DATAMOD) VALUES (962003, 'Teste Tolm Carla', '" +
            kCarlaCpf + "', '2024-01-10')");
        // The last digit is wrong: 9620040040 weighted 11 down to 2 adds up to 213, rest 4 by 11,
        // which calls for 7 where the number has 0. The row is found by its document but must not
        // be sent.
        Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N) VALUES (962004, 'Teste Tolm Inválido', "
            "'96200400400')");
    }
    static void TearDownTestSuite() { Clean(); }
    void SetUp() override {
        // Both fakes live through the whole run, so without this a check for exactly one request
        // would also count those of earlier tests.
        gRegistry->ClearRequests();
        gSanctions->ClearRequests();
    }
};

TEST_F(TolmRoutes, StatusReportsTheConfigurationAndTheProvider) {
    auto res = ApiClient()->Get(kTolm + "status");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res), (json{{"sistema", 3}, {"tolm_configurado", true}, {"controlador_configurado", true},
                               {"ibge_entidade", "5002704"}, {"ibge_valido", true}, {"tipo_entidade", "municipal"},
                               {"provider_registrado", true}, {"origem", "DBPYX.TBL_FUNCIONARIO"}}));
    EXPECT_EQ(res->body.find(kApiKey), std::string::npos);
}

TEST_F(TolmRoutes, SearchPassesTheTermAndTheTokenToTheRegistry) {
    // "%20%20" decodes to two blanks: a term of blanks is refused like a missing one.
    for (std::string q : {"", "?q=%20%20"}) {
        auto res = ApiClient()->Get(kTolm + "fornecedor" + q);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << q;
        EXPECT_EQ(Body(res)["error"], "informe o parametro q com o termo da pesquisa");
    }
    std::string seenQ, seenLimit;
    gRegistry->Handle("/api/v1/fornecedores", [&](const httplib::Request& req, httplib::Response& res) {
        seenQ = req.get_param_value("q");
        seenLimit = req.get_param_value("limit");
        res.set_content(R"({"data": [{"document": "11222333000181"}]})", "application/json");
    });
    // The encoded "&" shows whether the server encodes the term again for the registry; passed on
    // raw, it would end q after "a". A limit that is no number becomes 20.
    auto res = ApiClient()->Get(kTolm + "fornecedor?q=a%26b%20c&limit=abc");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res), (json{{"data", json::array({{{"document", "11222333000181"}}})}}));
    auto got = Received(*gRegistry, "/api/v1/fornecedores");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(seenQ, "a&b c");
    EXPECT_EQ(seenLimit, "20");
    EXPECT_EQ(Header(got[0], "Authorization"), "Bearer " + testing_support::AdminToken());
    EXPECT_EQ(Header(got[0], "X-API-Key"), "<none>");
}

TEST_F(TolmRoutes, LookupPassesTheRegistrysAnswerThrough) {
    auto res = ApiClient()->Get(kTolm + "fornecedor/123");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(Body(res)["error"], "INVALID_DOCUMENT: documento invalido apos normalizacao");

    gRegistry->Answer("/api/v1/fornecedores/52998224725", 404,
                      R"({"error": {"code": "NOT_FOUND", "message": "fornecedor inexistente"}})");
    // The answer was prepared under the bare digits, so the server must normalise the document
    // before it builds the path. The registry's status and error code are taken over, and its
    // whole body goes under "data".
    res = ApiClient()->Get(kTolm + "fornecedor/529.982.247-25");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << res->body;
    json body = Body(res);
    EXPECT_EQ(body["status"], false);
    EXPECT_EQ(body["error"], "NOT_FOUND");
    EXPECT_EQ(body["data"]["error"]["message"], "fornecedor inexistente");

    gRegistry->Answer("/api/v1/fornecedores/11222333000181", 200, R"({"document": "11222333000181"})");
    // A hyphen replaces the usual slash of a CNPJ, since a slash would split the document into two
    // path segments.
    res = ApiClient()->Get(kTolm + "fornecedor/11.222.333-0001-81");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["document"], "11222333000181");
}

TEST_F(TolmRoutes, SyncSendsTheEmployeesAndCountsWhatHappened) {
    // Bruno exists already (409, then an update); Carla's insert fails without an error object.
    gRegistry->Handle("/api/v1/fornecedores", [&](const httplib::Request& req, httplib::Response& res) {
        const json body = json::parse(req.body, nullptr, false);
        const std::string doc = body.is_object() ? body.value("document", "") : "";
        // The fake decides by document: Bruno 409, Carla 500, and 201 for anyone else, Ana
        // included.
        res.status = doc == kBrunoCpf ? 409 : doc == kCarlaCpf ? 500 : 201;
        res.set_content(res.status == 500 ? "falhou" : "{}", "application/json");
    });
    auto sync = [](const std::string& query) {
        auto res = ApiClient()->Post(kTolm + "sync?" + query, "{}", "application/json");
        // These are EXPECT and not ASSERT because the lambda returns a value, and ASSERT can only
        // be used where the function returns void. The route answers 200 even when employees fail;
        // the body's "status" tells.
        EXPECT_TRUE(res);
        EXPECT_EQ(res ? res->status : 0, 200) << (res ? res->body : "");
        return res ? Body(res) : json();
    };

    json body = sync("documento=" + kAnaCpf);
    EXPECT_EQ(body["status"], true);
    EXPECT_EQ(body["data"], (json{{"lidos", 1}, {"enviados", 1}, {"ignorados", 0}, {"falhas", 0}, {"consistente", true},
                                  {"ocorrencias_truncadas", 0}, {"ocorrencias", json::array()}}));
    auto posts = gRegistry->WaitFor(1, [](const TRecordedRequest& r) { return r.method == "POST"; });
    ASSERT_EQ(posts.size(), 1u);
    json ana = json::parse(posts[0].body);
    EXPECT_EQ(ana["document"], kAnaCpf);
    EXPECT_EQ(ana["razao_social"], "Teste Tolm Ana");
    EXPECT_EQ(ana["numero"], "10");
    EXPECT_EQ(ana["uf"], "MS");
    EXPECT_EQ(ana["cep"], "79000010");
    EXPECT_EQ(ana["codigo_municipio_ibge"], 5002704);
    EXPECT_EQ(ana["ddd_telefone_1"], "6733330001");
    EXPECT_EQ(ana["nimbrel"], (json{{"cdfornecedor", 962001}, {"sistema", 3}, {"inabilitado", true}}));
    EXPECT_EQ(Header(posts[0], "Authorization"), "Bearer " + testing_support::AdminToken());

    body = sync("documento=" + kBrunoCpf);
    EXPECT_EQ(body["data"]["enviados"], 1);
    // The insert goes to the collection path and the update to the supplier's own path. A conflict
    // followed by an update counts as one sent, not as a failure.
    auto patches = Received(*gRegistry, "/api/v1/fornecedores/" + kBrunoCpf);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].method, "PATCH");
    EXPECT_FALSE(json::parse(patches[0].body)["nimbrel"].contains("inabilitado"));

    body = sync("documento=" + kCarlaCpf);
    EXPECT_EQ(body["status"], false);
    EXPECT_EQ(body["data"]["falhas"], 1);
    // The 500 came with plain text, so the code is built from the HTTP status and the message
    // stays empty, which explains the separator at the end.
    EXPECT_EQ(body["data"]["ocorrencias"], json::array({kCarlaCpf + " | HTTP_500 | "}));

    // However many "limite" asks, a run sends at most the setting's 3.
    body = sync("limite=100");
    EXPECT_EQ(body["data"]["lidos"], 3);
    EXPECT_EQ(body["data"]["consistente"], true);
    // Zero does not mean "none": the run still reads up to the setting's 3.
    body = sync("limite=0");
    EXPECT_EQ(body["data"]["lidos"], 3);
}

TEST_F(TolmRoutes, SyncFiltersByDocumentAndByMonthFirstDate) {
    gRegistry->Answer("/api/v1/fornecedores", 201, "{}");
    auto res = ApiClient()->Post(kTolm + "sync?documento=962.002.002-20", "{}", "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["lidos"], 1);
    EXPECT_EQ(Body(res)["status"], true);

    // Changed since 15 March 2024: Ana (20/03) only, of this suite's employees.
    res = ApiClient()->Post(kTolm + "sync?desde=03/15/2024&documento=" + kAnaCpf, "{}", "application/json");
    ASSERT_TRUE(res);
    // Each dated request names a document too, so employees outside this suite cannot change the
    // count.
    EXPECT_EQ(Data(res)["lidos"], 1);
    res = ApiClient()->Post(kTolm + "sync?desde=03/15/2024&documento=" + kBrunoCpf, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Data(res)["lidos"], 0);
    // Day first is no date in that format: no date filter.
    res = ApiClient()->Post(kTolm + "sync?desde=15/03/2024&documento=" + kBrunoCpf, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Data(res)["lidos"], 1);

    // An invalid CPF is refused before sending.
    res = ApiClient()->Post(kTolm + "sync?documento=96200400400", "{}", "application/json");
    ASSERT_TRUE(res);
    // The fake would have accepted any insert with 201, so the refusal comes from the server's own
    // check. It counts as ignored, not as a failure.
    EXPECT_EQ(Data(res)["ignorados"], 1);
    EXPECT_EQ(Data(res)["ocorrencias"], json::array({"96200400400 | INVALID_DOCUMENT | recusado antes de enviar"}));
}

TEST_F(TolmRoutes, SanctionsGoToTheSanctionsServiceWithItsKey) {
    // The short route carries only the document; the entity's code and type in this path come from
    // the settings.
    gSanctions->Answer("/api/fornecedor/5002704/municipal/" + kAnaCpf, 200, R"({"sancionado": false})");
    auto res = ApiClient()->Get(kTolm + "sancao/" + kAnaCpf);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res), (json{{"sancionado", false}}));
    auto got = Received(*gSanctions, "/api/fornecedor/5002704/municipal/" + kAnaCpf);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Header(got[0], "X-API-Key"), kApiKey);
    EXPECT_EQ(Header(got[0], "Authorization"), "Bearer " + testing_support::AdminToken());

    std::string from, to;
    // The longer route takes code and type from the request instead, with the type put into lower
    // case, and passes the two dates on.
    gSanctions->Handle("/api/fornecedor/ABCDEFG/estadual/" + kAnaCpf,
                       [&](const httplib::Request& req, httplib::Response& res) {
                           from = req.get_param_value("data_inicial");
                           to = req.get_param_value("data_final");
                           res.set_content(R"({"sancionado": true})", "application/json");
                       });
    // Only the length of the IBGE code is checked here.
    res = ApiClient()->Get(kTolm + "sancao/ABCDEFG/Estadual/" + kAnaCpf + "?data_inicial=2024-01-01&data_final=2024-12-31");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(from, "2024-01-01");
    EXPECT_EQ(to, "2024-12-31");

    res = ApiClient()->Get(kTolm + "sancao/123/x/" + kAnaCpf);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(Body(res)["error"], "o codigo IBGE precisa ter exatamente 7 digitos");
    res = ApiClient()->Get(kTolm + "sancao/5002704/x/123");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);

    // Neither the key nor the token reaches a log line.
    for (const std::string& secret : {std::string(kApiKey), testing_support::AdminToken()})
        EXPECT_TRUE(testing_support::LogLinesWith(secret).empty());

    // A service that echoes them escaped character by character: the answer, parsed and written again, holds
    // neither.
    gSanctions->Answer("/api/fornecedor/5002704/municipal/" + kBrunoCpf, 200,
                       "{\"sancionado\": false, \"eco\": \"" + testing_support::EveryByteEscaped(kApiKey) + " " +
                           testing_support::EveryByteEscaped("Bearer " + testing_support::AdminToken()) + "\"}");
    res = ApiClient()->Get(kTolm + "sancao/" + kBrunoCpf);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["sancionado"], false);
    EXPECT_EQ(res->body.find(kApiKey), std::string::npos) << res->body;
    EXPECT_EQ(res->body.find(testing_support::AdminToken()), std::string::npos) << res->body;
    // Two masks for two values: the word "Bearer" disappears together with its token. Masking the
    // raw text would not do, since the escaped forms match neither secret until the answer has
    // been parsed.
    EXPECT_EQ(Data(res)["eco"], "*** ***") << res->body;
}
