// The personnel-acts submission core on the running server, against a fake eZavodo and the fake hub: the
// route and version rules, the progress message, the submission log, the four-step send of a one-step
// and a partial-send test family through v2 and v3 routes, one run at a time, and the cancellation of a
// transmission.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "RadOzar/VarsPYXClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/RemessaLogClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSAClass.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoAtosPessoalDTOClass.h"
#include "tests/ezavodo/AtosPessoalFamily.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/FakeEzavodo.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using namespace testing_support;
using json = nlohmann::ordered_json;
using TApLib = TAtosPessoalLib;

namespace {

// The peer is created on the first call and is not deleted. It is therefore ready when the
// initializer of env asks for its address during static initialization, and no destructor runs at
// exit while a server thread could still post to it.
TFakeHttpPeer& Gateway() {
    static auto* peer = new TFakeHttpPeer();
    return *peer;
}

// GoogleTest takes ownership of the environment, so this pointer must not be deleted. The variable
// is there to run the registration before the tests start. The settings text is built in the same
// initializer, which is why the gateway's address must already be known at this point.
const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    [] {
        // The handlers are provided before RegisterFamilies() because a family without a handler
        // gets no route; called the other way round, requests for testeato and testepacote would
        // end in 404.
        TApLib::Provide("testeato", TesteAtoGET);
        TApLib::Provide("testepacote", TestePacoteGET);
        TApLib::RegisterFamilies();
        // A kind other than GET or POST registers nothing.
        TApLib::RegisterHorse(TTipoRequisicao::trDelete, TesteAtoGET, TEzavodoUnits::Refusal("x"), "atospessoal", "semrota",
                              "enviar", ":codigo_ug");
    },
    EzavodoSettings() + "AuditGatewayUrl=" + Gateway().BaseUrl() + "/api/v2/logs/audit\r\n" + kApHubSettings));

// Builds the path for unit 42: Route("v3", "testeato") gives
// /api/v3/nimbrel/ezavodo/pyx/atospessoal/testeato/enviar/42. A test that needs another unit has
// to write out its path itself.
std::string Route(const std::string& version, const std::string& resource, const std::string& service = "enviar") {
    return "/api/" + version + "/nimbrel/ezavodo/pyx/atospessoal/" + resource + "/" + service + "/42";
}

// Replaces the whole content of the table, so a second call does not add to the first. Rows(3)
// leaves the IDs 1 to 3 with the names Ato 1 to Ato 3 and the values 10, 20 and 30; Rows(0) leaves
// the table empty because the loop body does not run.
void Rows(int count, int entity = 1) {
    Sql("DELETE FROM TESTE_ATO");
    Sql("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(count) +
        ") DO BEGIN INSERT INTO TESTE_ATO (ID, ENTIDADE_ID, NOME, VALOR) VALUES (:I, " + std::to_string(entity) +
        ", 'Ato ' || :I, :I * 10); I = I + 1; END END");
}

// The progress actions of a family's log lines, in the order the run reported them (the lines' numbers).
std::vector<std::string> ReportedActions(const std::string& AClassName) {
    // The map puts the lines in ascending order of their numbers, whatever order they were found
    // in. If a number occurred twice, the later line would replace the earlier one.
    std::map<int, std::string> byNumber;
    for (auto& line : LogLinesWith("[" + AClassName + ".ThreadExecuteSend]")) {
        // The first bracket pair of a line has to hold its number, since std::stoi throws on text
        // that does not start with a number. The class name searched for above is in brackets too,
        // so it must come after the number.
        const size_t open = line.find('['), close = line.find(']');
        const size_t brace = line.find('{');
        if (open == std::string::npos || close == std::string::npos || brace == std::string::npos) continue;
        // With exceptions switched off, text that is not JSON gives a discarded value. That value
        // is no object, so such a line is skipped instead of ending the test.
        json progress = json::parse(line.substr(brace), nullptr, false);
        if (progress.is_object()) byNumber[std::stoi(line.substr(open + 1, close - open - 1))] = progress["action"];
    }
    std::vector<std::string> out;
    for (auto& [n, action] : byNumber) out.push_back(action);
    return out;
}

// The progress actions the hub received for the user (the hub's queue may deliver them in another order).
std::vector<std::string> HubActions(size_t expected) {
    // Waits for posts to the hub's root whose body holds a progress object at data.message.data.
    // The body is a local copy because operator[] inserts a null for a missing key; a message
    // without that nesting then fails is_object() and is left out.
    auto posts = LogService().WaitFor(expected, [](const TRecordedRequest& r) {
        if (r.path != "/") return false;
        json body = json::parse(r.body, nullptr, false);
        return body.is_object() && body["data"]["message"]["data"].is_object() &&
               body["data"]["message"]["data"].contains("action");
    });
    std::vector<std::string> actions;
    for (auto& p : posts) actions.push_back(json::parse(p.body)["data"]["message"]["data"]["action"]);
    return actions;
}

// Sends share the tables, the fake eZavodo and the hub, so a test starts with a reset and ends
// with a wait for background runs. Tests that loop over cases call SetUp() again inside the loop,
// so that their absolute row and request counts refer to one case alone.
class AtosPessoal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite, and once more for the derived cancellation suite, which
        // inherits it. RECREATE drops a table left by an earlier run, so the columns are known to
        // be these.
        Sql("RECREATE TABLE TESTE_ATO (ID INTEGER, ENTIDADE_ID INTEGER, NOME VARCHAR(100), VALOR INTEGER)");
    }
    void SetUp() override {
        ResetEzavodoRun();
        // The previous run's last hub messages are delivered before the record of deliveries is cleared.
        ASSERT_TRUE(horse::TWorkerPools::Pool("socketSendMessage").WaitIdleFor(std::chrono::seconds(30)));
        LogService().ClearRequests();
    }
    // A package send goes on after its HTTP answer. Without this wait of up to 30 seconds, a run
    // could still write rows and post messages while the next test is counting them.
    void TearDown() override { ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)); }
};

// ---- routes and versions ----------------------------------------------------------------------------

TEST(AtosPessoalLib, VersionsFollowThePathAndV3Wins) {
    // A v3 segment wins wherever it stands and in either case: /api/v2/nimbrel/v3/a/ counts as v3
    // although v2 comes first. The two version scales are offset by one, so route v2 goes to
    // eZavodo's tevV1 and route v3 to its tevV2. A path without a version stays undefined and
    // posts to the unprefixed path.
    struct Case {
        const char* path;
        TNimbrelVersion nimbrel;
        TeZavodoVersion ezavodo;
        const char* post;  // the eZavodo path of a record post for "/x/enviar"
    } cases[] = {
        {"/api/v2/nimbrel/a/enviar/1", TNimbrelVersion::thvV2, TeZavodoVersion::tevV1, "/x/enviar"},
        {"/api/v3/nimbrel/a/enviar/1", TNimbrelVersion::thvV3, TeZavodoVersion::tevV2, "/v2/x/enviar"},
        {"/api/V3/nimbrel/a/enviar/1", TNimbrelVersion::thvV3, TeZavodoVersion::tevV2, "/v2/x/enviar"},
        {"/api/v2/nimbrel/v3/a/", TNimbrelVersion::thvV3, TeZavodoVersion::tevV2, "/v2/x/enviar"},
        {"/api/nimbrel/a/", TNimbrelVersion::thvUndefined, TeZavodoVersion::tevUndefined, "/x/enviar"},
        {"api/v2/{{codigo_ug/}}", TNimbrelVersion::thvV2, TeZavodoVersion::tevV1, "/x/enviar"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TApLib::GetNimbrelVersionByNimbrelPath(c.path), c.nimbrel) << c.path;
        EXPECT_EQ(TApLib::GeteZavodoVersionByNimbrelPath(c.path), c.ezavodo) << c.path;
        EXPECT_EQ(TApLib::GeteZavodoPathByNimbrelPath(c.path, "/x/enviar"), c.post) << c.path;
    }
    // The text of tevV1 is empty, in line with the table above, where tevV1 keeps /x/enviar and
    // tevV2 gives /v2/x/enviar.
    EXPECT_EQ(TApLib::GeteZavodoVersionByType(TeZavodoVersion::tevV2), "v2");
    EXPECT_EQ(TApLib::GeteZavodoVersionByType(TeZavodoVersion::tevV1), "");
}

TEST(AtosPessoalRoutes, EachFamilyOfTheTableHasBothVersionsAndNothingElse) {
    struct Case {
        std::string path;
        bool post;
        bool served;
    } cases[] = {
        {Route("v2", "servicosGerais", "cancelamentoremessa"), true, true},
        {Route("v3", "servicosGerais", "cancelamentoremessa"), true, true},
        {Route("v4", "testeato"), false, false},
        {Route("v2", "semrota"), false, false},
    };
    for (auto& c : cases) {
        auto res = c.post ? ApiClient()->Post(c.path, "{}", "application/json") : ApiClient()->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        // A status other than 404 counts as served. The cancellation route gets an empty object
        // here and answers 400 for want of a submission ID, which still shows that the route
        // exists.
        EXPECT_EQ(res->status != 404, c.served) << c.path << " " << res->status;
    }
    // A family of the table that has not provided its handler has no route.
    for (auto& f : TApLib::Families()) {
        // rfind with position 0 is a prefix test, so the test families are skipped. The
        // cancellation resource and the families that ByResource() finds are skipped as well, and
        // a 404 is expected of those left over.
        const bool test = f.Resource.rfind("teste", 0) == 0;
        if (test || f.Resource == "servicosGerais" || TAtosPessoalFamilies::ByResource(f.Resource)) continue;
        auto res = ApiClient()->Get(Route("v2", f.Resource));
        ASSERT_TRUE(res) << f.Resource;
        EXPECT_EQ(res->status, 404) << f.Resource;
    }
    // The trDelete registration made in env must have added no route under any method tried here:
    // GET on semrota is checked in the table above, DELETE here.
    auto res = ApiClient()->Delete(Route("v2", "semrota"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // An empty family table would let the loop above pass without checking anything, so the table
    // must at least hold testeato.
    bool listed = false;
    for (auto& f : TApLib::Families()) listed = listed || f.Resource == "testeato";
    EXPECT_TRUE(listed);
}

// The parts are joined without a leading slash, and an empty part leaves no double slash behind. A
// parameter such as :codigo_ug loses its colon and becomes {{codigo_ug/}}, a form that the version
// functions must also accept, as their own table shows.
TEST(AtosPessoalLib, PathsOfTheRouteParts) {
    TRecParamsPath path;
    EXPECT_EQ(TApLib::GetNimbrelPathByParams(path), "");
    path.Params = ":codigo_ug";
    EXPECT_EQ(TApLib::GetNimbrelPathByParams(path), "{{codigo_ug/}}");
    // SetDefault() fills in the version, the service and the parameters but leaves Resource empty,
    // so the default path goes from atospessoal straight to enviar.
    path.SetDefault();
    EXPECT_EQ(path.Resource, "");
    EXPECT_EQ(TApLib::GetNimbrelPathByParams(path), "api/v2/nimbrel/ezavodo/pyx/atospessoal/enviar/{{codigo_ug/}}");
    path.Resource = "servidor";
    path.Service.clear();
    path.Params.clear();
    path.NimbrelVersion = TNimbrelVersion::thvV3;
    // With neither service nor parameters, the path ends in the slash that follows the resource.
    EXPECT_EQ(TApLib::GetNimbrelPathByParams(path), "api/v3/nimbrel/ezavodo/pyx/atospessoal/servidor/");
}

// The result 0 stands for a text that is no date. The rejected texts are seven digits, a date with
// dashes, a month 13, an empty text and eight characters ending in a letter, so both the length
// and the calendar values count.
TEST(AtosPessoalLib, DatesOfEightDigitsOnly) {
    EXPECT_EQ(TApLib::GetDateFromString("20250131"), TBrFormat::EncodeDateTime(2025, 1, 31));
    for (const char* text : {"2025013", "2025-01-31", "20251331", "", "2025013a"})
        EXPECT_EQ(TApLib::GetDateFromString(text), 0) << text;
}

// A TRequestRef over a TRequestContent lets the same accessors work on a copy of a request. The
// temporaries refer to copy rather than holding values of their own: the id set through one of
// them is read back through the next.
TEST(AtosPessoalLib, RequestValuesOfASnapshot) {
    TRequestContent copy;
    copy.PathInfo = "/api/v3/x";
    copy.params.AddOrSetValue("codigo_ug", "42");
    std::string v;
    EXPECT_TRUE(TApLib::GetRequestValue(TRequestRef(copy), TRequestProperty::trpProperty, "PathInfo", v));
    EXPECT_EQ(v, "/api/v3/x");
    EXPECT_TRUE(TApLib::GetRequestValue(TRequestRef(copy), TRequestProperty::trpParams, "codigo_ug", v));
    EXPECT_EQ(v, "42");
    // A missing key is reported by the return value, so a caller has to test that and not the text
    // in v, which was filled by the call before.
    EXPECT_FALSE(TApLib::GetRequestValue(TRequestRef(copy), TRequestProperty::trpQuery, "id", v));
    TApLib::SetRequestValue(TRequestRef(copy), TRequestProperty::trpQuery, "id", "7");
    EXPECT_TRUE(TApLib::GetRequestValue(TRequestRef(copy), TRequestProperty::trpQuery, "id", v));
    // An empty name does not limit the call to one key: the id set to 7 just before is gone
    // afterwards.
    TApLib::ClearRequestValue(TRequestRef(copy), TRequestProperty::trpQuery, "");
    EXPECT_FALSE(TApLib::GetRequestValue(TRequestRef(copy), TRequestProperty::trpQuery, "id", v));
}

// The record does not own its model. Here the model is on the stack, so a delete inside Clear()
// would be undefined behaviour; Clear() may only drop the pointer. The eZavodo version goes back
// to tevV1 and not to undefined, so a reused record posts to the unprefixed paths.
TEST(AtosPessoalRecord, ClearedRecordSendsToEzavodoV1AndForgetsWithoutFreeing) {
    TRecParamsAtosPessoal params;
    params.eZavodoVersion = TeZavodoVersion::tevUndefined;
    TTesteAtoDTO_Model model;
    params.DAO.Model = &model;
    params.DAO.RegistrosPorEnvio = 50;
    params.Constants.TXT_EVENTO = "X";
    params.Clear();
    EXPECT_EQ(params.eZavodoVersion, TeZavodoVersion::tevV1);
    EXPECT_EQ(params.DAO.Model, nullptr);
    EXPECT_EQ(params.DAO.RegistrosPorEnvio, 0);
    EXPECT_EQ(params.Constants.TXT_EVENTO, "");
    model.Fnome = "still alive";
    EXPECT_EQ(model.Fnome, "still alive");
}

// The members keep local keys and eZavodo fields side by side, and PayloadJson() has to separate
// them. FID, FENTIDADE_ID, FTBL_CONTRATO_ID, FSTATUS and the origin field are set on purpose and
// must be missing from the result, while Fnome and Fvalor appear as nome and valor. The texts are
// compared whole, so the order of the keys counts too.
TEST(AtosPessoalPayload, InternalKeysAndEmptyTextsStayOutOfTheBody) {
    TTesteAtoDTO_Model m;
    m.FID = 9;
    m.FENTIDADE_ID = 1;
    m.FTBL_CONTRATO_ID = 9;
    m.FSTATUS = 1;
    m.FREMESSA_ORIGEM_SIGLA = "TST";
    m.Fnome = "Ato";
    m.Fvalor = 5;
    EXPECT_EQ(m.PayloadJson().dump(), R"({"nome":"Ato","valor":5})");
    TDocumentoAtosPessoalDTO_Model document;
    document.Farquivo = "JVBERi0=";
    document.FnomeArquivo = "lei.pdf";
    // The FEXT_ members are filled so that their absence from the body means they were filtered
    // out, not that they were empty.
    document.FEXT_LEI_CODIGO = 12;
    document.FEXT_ARQ_REPOSITORIO = "S";
    EXPECT_EQ(document.PayloadJson().dump(), R"({"arquivo":"JVBERi0=","nomeArquivo":"lei.pdf"})");
    TFinalizarEnvioDTO_Model finish;
    finish.FchavePacote = "PCT-1";
    finish.FquantidadeRegistros = 3;
    EXPECT_EQ(finish.ToJson().dump(), R"({"chavePacote":"PCT-1","quantidadeRegistros":3})");
}

// Data that is JSON goes in as JSON and moves behind the message; plain or empty text stays a
// string in third place. The order number belongs to the action, for instance 0 for start, 6 for
// send_error and 99 for end. The comparison is on the full text, so a change of key order fails
// here.
TEST(AtosPessoalProgress, MessagesCarryActionOrderAndJsonDataLast) {
    struct Case {
        TTypeWebSocket tag;
        const char* message;
        const char* data;
        const char* expected;
    } cases[] = {
        {TTypeWebSocket::twsStart, "a", "", R"({"action":"start","order":0,"data":"","message":"a"})"},
        {TTypeWebSocket::twsEnd, "", "", R"({"action":"end","order":99,"data":"","message":""})"},
        {TTypeWebSocket::twsList, "Total de registros para processar: 3", "",
         R"({"action":"list","order":2,"data":"","message":"Total de registros para processar: 3"})"},
        {TTypeWebSocket::twsSendError, "m", R"([{"path":"E","message":"x"}])",
         R"({"action":"send_error","order":6,"message":"m","data":[{"path":"E","message":"x"}]})"},
        {TTypeWebSocket::twsListError, "m", "palavras simples",
         R"({"action":"list_error","order":3,"data":"palavras simples","message":"m"})"},
    };
    for (auto& c : cases) EXPECT_EQ(TAtosPessoalController::GetWebSocket(c.tag, c.message, c.data), c.expected);
}

// The subtitle goes before the message, with a number only in some cases: {1, 2} gives Folha
// Complementar.001, while {1, 1} and the single entry {3} give no number. A start message keeps
// its text even though the subtitle is set. A group name wraps the message under that name and
// adds a status, which is false for send_error.
TEST(AtosPessoalProgress, TitledAndGroupedFormOfPassSends) {
    struct Case {
        const char* name;
        std::vector<int32_t> numbers;
        const char* group;
        TTypeWebSocket tag;
        const char* data;
        const char* expected;
    } cases[] = {
        {"second pass numbered", {1, 2}, "", TTypeWebSocket::twsSend, "",
         R"({"action":"send","order":4,"data":"","message":"Folha Complementar.001: Enviando"})"},
        {"a first pass has no number", {1, 1}, "", TTypeWebSocket::twsSend, "",
         R"({"action":"send","order":4,"data":"","message":"Folha Complementar: Enviando"})"},
        {"one entry has no number", {3}, "", TTypeWebSocket::twsSend, "",
         R"({"action":"send","order":4,"data":"","message":"Folha Complementar: Enviando"})"},
        {"start keeps its text", {1, 3}, "", TTypeWebSocket::twsStart, "",
         R"({"action":"start","order":0,"data":"","message":"Enviando"})"},
        {"grouped, no error", {1}, "fp_normal", TTypeWebSocket::twsGroupEnd, "",
         R"({"fp_normal":{"action":"group_end","order":7,"data":"","message":"Folha Complementar: Enviando","status":true}})"},
        {"grouped, an error", {1}, "fp_normal", TTypeWebSocket::twsSendError, "falhou",
         R"({"fp_normal":{"action":"send_error","order":6,"data":"falhou","message":"Folha Complementar: Enviando","status":false}})"},
    };
    for (auto& c : cases) {
        // The parameters are built anew for each case, so a group name or pass numbers from one
        // case cannot leak into the next.
        TRecParamsAtosPessoal params;
        params.Arrays.ArrInteger = c.numbers;
        params.Constants.TXT_SUB_TITLE = "Folha Complementar";
        params.Constants.TXT_SUB_GROUP = c.group;
        EXPECT_EQ(TAtosPessoalController::GroupedProgress(params, c.tag, "Enviando", c.data), c.expected) << c.name;
    }
}

// ---- submission log ----------------------------------------------------------------------------------

TEST_F(AtosPessoal, SubmissionLogTurnsErrorTextsIntoItemsAndOneRow) {
    // The two lists lie on and above the limit of 51 restriction blocks. Both give 53 items: the
    // message, a summary and 51 blocks. With 51 restrictions every block follows, with 60 the last
    // nine are left out.
    json objetos60 = json::array(), objetos51 = json::array();
    for (int i = 0; i < 60; ++i) objetos60.push_back({{"descricaoRestricao", "R" + std::to_string(i)}});
    for (int i = 0; i < 51; ++i) objetos51.push_back({{"complementoMensagem", "C"}});
    // Two expectations have special values. An empty items text leaves just the count to be
    // checked, and an empty mensagem skips the check of that column, while <null> accepts either a
    // null or an empty column.
    struct Case {
        std::string name;
        std::string err;
        std::string event;
        std::string items;  // JSON array text; empty: only the count below is checked
        size_t count;
        std::string mensagem;
        // The expected ID_REMESSA_ONLINE. An idRemessaOnline in the answer is not enough by
        // itself: beside mensagem and error, 123 is stored, but beside erros the column reads as
        // 0, as it does where the answer has no such key.
        int online;
    } cases[] = {
        {"plain text", "falhou a rede", "EVT", R"([{"path":"EVT","message":"falhou a rede"}])", 1, "<null>", 0},
        {"empty text", "", "EVT", R"([{"path":"EVT","message":""}])", 1, "<null>", 0},
        {"unknown keys", R"({"outra":1})", "EVT", "[]", 0, "<null>", 0},
        {"mensagem and error", R"({"mensagem":"A","error":"B","idRemessaOnline":123})", "EVT",
         R"([{"path":"EVT","message":"A"},{"path":"EVT","message":"B"}])", 2, "A\r\nB\r\n", 123},
        {"field validation", R"({"mensagenValidacaoCampos":[{"nomeCampo":"N","campoEnviado":"V"}]})", "EVT",
         R"([{"path":"nomeCampo","message":"Nome do campo: N"},{"path":"campoEnviado","message":"Valor enviado: V"}])",
         2, "Nome do campo: N\r\nValor enviado: V\r\n", 0},
        {"errors with their object", R"({"idRemessaOnline":123,"erros":[{"mensagem":"M","objetoErro":{"codigoCargo":7,"numeroMatricula":"55"}}]})",
         "EVT",
         R"([{"path":"EVT","message":"M"},{"path":"objetoErro.codigoCargo","message":"Cargo: 7"},{"path":"objetoErro.numeroMatricula","message":"Matricula: 55"}])",
         3, "M\r\nCargo: 7\r\nMatricula: 55\r\n", 0},
        {"60 restrictions", json{{"mensagem", "M"}, {"objetoErro", objetos60}}.dump(), "EVT", "", 1 + 1 + 51, "", 0},
        {"51 restrictions", json{{"mensagem", "M"}, {"objetoErro", objetos51}}.dump(), "EVT", "", 1 + 1 + 51, "", 0},
        {"blanks around the event", "x", "  EVT  ", R"([{"path":"  EVT  ","message":"x"}])", 1, "<null>", 0},
        {"an array", "[1,2]", "EVT", R"([{"path":"EVT","message":[1,2]}])", 1, "<null>", 0},
        {"a bare number", "42", "EVT", R"([{"path":"EVT","message":42}])", 1, "<null>", 0},
        {"null", "null", "EVT", R"([{"path":"EVT","message":null}])", 1, "<null>", 0},
    };
    auto connection = TLibFunctionsDatabase::newConnection();
    const int32_t user = 1;  // the administrator's, as a caller's context names it
    for (auto& c : cases) {
        // The selects below have no condition, so the table may hold nothing but the row of the
        // current case.
        Sql("DELETE FROM EZAVODO_REMESSA_LOG");
        TReturnError r = TRemessaLog_Controller::GetErrRemessaLog(connection, -1, "", c.event, c.err, user);
        // The returned error text is a JSON array whatever went in; even plain text comes back
        // wrapped in an item with a path and a message.
        json items = json::parse(r.error());
        if (!c.items.empty()) {
            // Parsing and dumping the expected text evens out its spacing, while the key order
            // still counts because the json type used here keeps insertion order.
            EXPECT_EQ(items.dump(), json::parse(c.items).dump()) << c.name;
        }
        EXPECT_EQ(items.size(), c.count) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG"), 1) << c.name;
        // The stored event is trimmed, but the item's path keeps the blanks as they were passed:
        // the event "  EVT  " is stored as EVT and reported with its spaces.
        EXPECT_EQ(Text("SELECT EVENTO FROM EZAVODO_REMESSA_LOG"), "EVT") << c.name;
        EXPECT_EQ(Count("SELECT ID_REMESSA_ONLINE FROM EZAVODO_REMESSA_LOG"), c.online) << c.name;
        EXPECT_EQ(Count("SELECT USUARIO FROM EZAVODO_REMESSA_LOG"), 1) << c.name;
        EXPECT_EQ(Text("SELECT IDENTIFICADOR FROM EZAVODO_REMESSA_LOG"), "<null>") << c.name;
        const std::string response = Text("SELECT RESPONSE_CONTENT FROM EZAVODO_REMESSA_LOG");
        // The raw answer is kept next to the items made from it, so nothing is lost where the text
        // has keys the items do not cover. An empty answer may be stored as null.
        EXPECT_TRUE(response == c.err || (c.err.empty() && response == "<null>")) << c.name << ": " << response;
        if (!c.mensagem.empty()) {
            const std::string mensagem = Text("SELECT MENSAGEM FROM EZAVODO_REMESSA_LOG");
            EXPECT_TRUE(mensagem == c.mensagem || (c.mensagem == "<null>" && mensagem.empty())) << c.name << ": " << mensagem;
        }
    }
    // Of 60 restrictions the summary names the count and the message; only 51 blocks follow.
    TReturnError r = TRemessaLog_Controller::GetErrRemessaLog(connection, -1, "", "EVT",
                                                              json{{"mensagem", "M"}, {"objetoErro", objetos60}}.dump(),
                                                              user);
    json items = json::parse(r.error());
    // Item 0 is the message, item 1 the summary, and items 2 to 52 are the blocks R0 to R50, which
    // is why the last one must be R50.
    EXPECT_EQ(items[1]["message"], "Existem 60 \"M\"");
    EXPECT_EQ(items.back()["message"], "R50\r\n");
}

// ---- control rows and submission records ------------------------------------------------------------

TEST_F(AtosPessoal, ControlRowsWriteUnsetKeysAsNullAndCancelOnlyTheirSubmission) {
    auto connection = TLibFunctionsDatabase::newConnection();
    TVarsPYX vars(connection);
    TEZAVODO_REMESSA_CTR_Model row;
    // An ID of -1 asks for a new row. SaveModel() writes the generated ID back into the model, and
    // the selects below depend on it.
    row.FID = -1;
    row.FEZAVODO_REMESSA_ID = 15;
    row.FTBL_CONTRATO_ID = 7;
    row.FSTATUS = 1;
    row.FREFERENCIA = TBrFormat::EncodeDateTime(2025, 1, 31);
    TEZAVODO_REMESSA_CTR_DAO::SaveModel(connection, row);
    EXPECT_GT(row.FID, 0);
    const std::string id = std::to_string(row.FID);
    // The entity and the cargo were not set on the model. They must be stored as null and not as 0
    // or another number that could be taken for a real key.
    EXPECT_EQ(Text("SELECT ENTIDADE_ID FROM EZAVODO_REMESSA_CTR WHERE ID = " + id), "<null>");
    EXPECT_EQ(Text("SELECT TBL_CARGOS_ID FROM EZAVODO_REMESSA_CTR WHERE ID = " + id), "<null>");
    EXPECT_EQ(Count("SELECT TBL_CONTRATO_ID FROM EZAVODO_REMESSA_CTR WHERE ID = " + id), 7);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE REFERENCIA = '2025-01-31'"), 1);
    // These rows give the cancellation something to leave alone: one of submission 15 that is
    // already cancelled with status 3, and an active one of submission 16.
    Sql("INSERT INTO EZAVODO_REMESSA_CTR (EZAVODO_REMESSA_ID, STATUS) VALUES (15, 3)");
    Sql("INSERT INTO EZAVODO_REMESSA_CTR (EZAVODO_REMESSA_ID, STATUS) VALUES (16, 1)");
    // A submission ID of 0 must match no row. The single row with status 3 is the one inserted
    // above, so the count stays at 1.
    TEZAVODO_REMESSA_CTR_DAO::SoftDeleteByRemessa(connection, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE STATUS = 3"), 1);
    // Now the saved row of submission 15 changes from 1 to 3 and joins the one that already had 3,
    // which makes two; submission 16 keeps its status 1.
    TEZAVODO_REMESSA_CTR_DAO::SoftDeleteByRemessa(connection, 15);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_REMESSA_ID = 15 AND STATUS = 3"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_REMESSA_ID = 16 AND STATUS = 1"), 1);
    // A cancellation of a submission that has no row writes nothing and raises nothing.
    EXPECT_NO_THROW(TEZAVODO_REMESSA_DAO::UpdateCancel(0, connection, 999, "x"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA"), 0);
}

// ---- one-step send -----------------------------------------------------------------------------------

TEST_F(AtosPessoal, OneStepFamilyPostsEveryRecordAndMarksEachUnderV2AndV3) {
    for (const std::string version : {"v2", "v3"}) {
        // GoogleTest calls SetUp() once for the test. The call here gives the second version the
        // same clean start, without which its counts of posts and control rows would include those
        // of the first.
        SetUp();
        Rows(3);
        // A database NULL must not turn into a number on its way out: the body of the second
        // record is checked below for a null valor, not a 0.
        Sql("UPDATE TESTE_ATO SET VALOR = NULL WHERE ID = 2");
        // The -1 wipes the result of an earlier run, so the 1 expected below can only come from
        // the listing of this one.
        ListingSawItsConnection() = -1;
        auto res = ApiClient()->Get(Route(version, "testeato"));
        ASSERT_TRUE(res) << version;
        ASSERT_EQ(res->status, 200) << version << res->body;
        json body = Body(res);
        EXPECT_EQ(body["status"], true);
        EXPECT_EQ(body["data"]["status"], true) << res->body;
        auto sent = EzavodoPosts();
        ASSERT_EQ(sent.size(), 3u) << version;
        // The route's v3 becomes the prefix /v2 at eZavodo, and the route's v2 no prefix at all.
        const std::string path = version == "v3" ? "/v2/atosdepessoal/testeato/enviar" : "/atosdepessoal/testeato/enviar";
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].method, "POST");
            EXPECT_EQ(sent[i].path, path);
            json posted = json::parse(sent[i].body);
            EXPECT_EQ(posted["nome"], "Ato " + std::to_string(i + 1));
            EXPECT_FALSE(posted.contains("id")) << sent[i].body;
            EXPECT_FALSE(posted.contains("entidade_id")) << sent[i].body;
            // The field campoVersao2 belongs to eZavodo's second version, so it must appear
            // through the v3 route and be missing through v2.
            EXPECT_EQ(posted.contains("campoVersao2"), version == "v3") << sent[i].body;
        }
        EXPECT_TRUE(json::parse(sent[1].body)["valor"].is_null()) << sent[1].body;
        // The run's framework state was its own: the DAO found the run's connection published.
        EXPECT_EQ(ListingSawItsConnection(), 1);
        // The answer is the last record's; every record has its control row under its own submission.
        const std::string lastCode = body["data"]["data"]["modelArray"][0]["codigoRegistroInformacao"];
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE STATUS = 1 AND ENTIDADE_ID = 1"), 3);
        // In a one-step send each record gets a submission of its own, so three control rows point
        // to three submissions. A package does the opposite and puts its rows under one.
        EXPECT_EQ(Count("SELECT COUNT(DISTINCT EZAVODO_REMESSA_ID) FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R "
                        "ON R.ID = C.EZAVODO_REMESSA_ID"),
                  3);
        EXPECT_EQ(Count("SELECT C.TBL_CONTRATO_ID FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R ON R.ID = "
                        "C.EZAVODO_REMESSA_ID WHERE R.WS_PROTOCOLO = '" + lastCode + "'"),
                  3);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE PYX_LEI_ID IS NOT NULL"), 0);
        // A synchronous family reports no progress.
        EXPECT_TRUE(LogService().WaitFor(1, [](auto& r) { return r.path == "/"; }, std::chrono::milliseconds(1)).empty());
    }
}

TEST_F(AtosPessoal, OneStepFailureIsAnsweredAsAFailureAndStopsThere) {
    // Answers queued with true serve one call each, in the order given: records one and two are
    // accepted and record three is refused, which leaves four and five to show that the run stops.
    Rows(5);
    Ezv().Answer("/atosdepessoal/testeato/enviar", 200,
                 R"({"codigoRegistroInformacao":"A","idRemessaOnline":901,"restricoesCONs":[]})", true);
    Ezv().Answer("/atosdepessoal/testeato/enviar", 200,
                 R"({"codigoRegistroInformacao":"B","idRemessaOnline":902,"restricoesCONs":[]})", true);
    Ezv().Answer("/atosdepessoal/testeato/enviar", 400, R"({"mensagem":"Registro recusado","erros":[{"mensagem":"Cargo inexistente"}]})",
                 true);
    auto res = ApiClient()->Get(Route("v2", "testeato"));
    ASSERT_TRUE(res);
    // The refusal reaches the caller as a 400 with status false, and not as a 200 that merely
    // carries an error inside.
    EXPECT_EQ(res->status, 400) << res->body;
    json body = Body(res);
    EXPECT_EQ(body["status"], false);
    EXPECT_EQ(body["error"], kApFail);
    ASSERT_TRUE(body["data"].is_array()) << res->body;
    // The top-level mensagem is marked with [TCE], while the texts listed under erros come without
    // the mark.
    EXPECT_EQ(body["data"][0]["message"], "[TCE] Registro recusado");
    EXPECT_EQ(body["data"][1]["message"], "Cargo inexistente");
    EXPECT_EQ(EzavodoPosts().size(), 3u);  // records four and five are not sent
    // The two accepted records keep their control rows. They exist at eZavodo, so a later refusal
    // must not undo their local marks.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'TESTE ATO'"), 1);
    // The log line names the step that failed, which separates a refused send from a failed mark,
    // reported under .Mark further down.
    EXPECT_FALSE(LogLinesWith("TTesteAtoDTO_Controller.eZavodoExecute.Send").empty());
}

TEST_F(AtosPessoal, EveryShapeOfAFailureAnswerReachesTheLogAndTheAnswer) {
    // Answers that are no error object (a proxy's page, a bare number, null, an array) come back as they came.
    for (const char* answer : {"<html>502 Bad Gateway</html>", "42", "null", "[1,2]"}) {
        SetUp();
        Rows(2);
        // The answers differ in kind on purpose: one is not JSON at all, the other three are valid
        // JSON but no objects. Code that parses the answer and takes an object for granted would
        // fail on the latter.
        Ezv().Answer("/atosdepessoal/testeato/enviar", 502, answer, true);
        auto res = ApiClient()->Get(Route("v2", "testeato"));
        ASSERT_TRUE(res) << answer;
        EXPECT_EQ(res->status, 400) << answer << ": " << res->body;
        json body = Body(res);
        EXPECT_EQ(body["status"], false) << answer;
        ASSERT_TRUE(body["data"].is_array()) << answer << ": " << res->body;
        // The error items carry a message that is JSON as that JSON, any other as its text.
        const json parsed = json::parse(answer, nullptr, false);
        // With exceptions off, the HTML page parses to a discarded value and is expected as a
        // string; the text 42 is expected as the number 42 and not as "42".
        EXPECT_EQ(body["data"][0]["message"], parsed.is_discarded() ? json(answer) : parsed) << res->body;
        // A failed cast would hide eZavodo's answer behind an internal message, so that text may
        // not show up in the response.
        EXPECT_EQ(res->body.find("Invalid class typecast"), std::string::npos) << res->body;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'TESTE ATO'"), 1) << answer;
        EXPECT_EQ(Text("SELECT RESPONSE_CONTENT FROM EZAVODO_REMESSA_LOG"), answer);
    }
}

// eZavodo has accepted the record, but the overlong code makes the local insert fail. The run has
// to stop there and report failure, because the acceptance cannot be marked locally.
TEST_F(AtosPessoal, AnAcceptanceWithoutItsLocalRecordFailsTheRunWithTheReceipt) {
    Rows(2);
    const std::string code(300, 'R');  // longer than the record's column
    Ezv().Answer("/atosdepessoal/testeato/enviar", 200,
                 json{{"codigoRegistroInformacao", code}, {"idRemessaOnline", 905}, {"restricoesCONs", json::array()}}.dump(),
                 true);
    auto res = ApiClient()->Get(Route("v2", "testeato"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    json body = Body(res);
    EXPECT_EQ(body["status"], false);
    ASSERT_TRUE(body["data"].is_array()) << res->body;
    const std::string message = body["data"][0]["message"];
    // No local row holds the online ID in this case, so the message has to carry it; otherwise the
    // accepted submission could not be traced.
    EXPECT_NE(message.find("idRemessaOnline 905"), std::string::npos) << message;
    // There are two rows in the table. One post shows that the run stopped at the first instead of
    // sending further records it could not mark either.
    EXPECT_EQ(EzavodoPosts().size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 0) << "nothing marked as sent";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'TESTE ATO'"), 1);

    // A finish accepted without its local record: the run fails, and the package, closed at eZavodo, stays.
    SetUp();
    Rows(60);
    Ezv().Answer("/atosdepessoal/testepacote/finalizarEnvio", 200,
                 json{{"codigoRegistroInformacao", code}, {"idRemessaOnline", 906}}.dump(), true);
    ApiClient()->Get(Route("v2", "testepacote"));
    // The package route answers before its run ends, so the requests and rows may be counted only
    // after this wait.
    ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
    EXPECT_EQ(Ezv().Calls("/atosdepessoal/testepacote/finalizarEnvio").size(), 1u);
    // A cancellation applies to an open package. This one was closed by the accepted finish, so
    // none may be sent even though the local step failed.
    EXPECT_TRUE(Ezv().Calls("/servicosGerais/cancelarEnvioParcial").empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG"), 1);
}

// Both cases end before the first request to eZavodo. The caller gets a plain text in data instead
// of a list of error items, and the submission log stays empty.
TEST_F(AtosPessoal, EmptyOrFailedListReachesNoEzavodo) {
    struct Case {
        const char* name;
        int rows;
        bool failing;
        const char* data;
    } cases[] = {
        {"empty list", 0, false, "Nenhum registro encontrado."},
        {"failing list", 2, true, "Falha ao listar os atos."},
    };
    for (auto& c : cases) {
        SetUp();
        Rows(c.rows);
        // The name falha-lista is a trigger for the test family's listing, which then fails; the
        // row count alone would make this case a success.
        if (c.failing) Sql("UPDATE TESTE_ATO SET NOME = 'falha-lista' WHERE ID = 2");
        auto res = ApiClient()->Get(Route("v3", "testeato"));
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name;
        json body = Body(res);
        EXPECT_EQ(body["status"], false) << c.name;
        EXPECT_EQ(body["data"], c.data) << c.name;
        EXPECT_EQ(body["error"], kApFail) << c.name;
        EXPECT_TRUE(EzavodoPosts().empty()) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG"), 0) << c.name;
    }
}

// ---- partial send ------------------------------------------------------------------------------------

TEST_F(AtosPessoal, PackageGoesOutAsKeyEnvelopesAndFinishWithProgressOnTheHub) {
    for (const std::string version : {"v2", "v3"}) {
        SetUp();
        Rows(120);
        // As in the one-step test, -1 clears the old mark, so the 1 checked later shows that the
        // background run's listing found its connection published.
        ListingSawItsConnection() = -1;
        Ezv().Answer("/atosdepessoal/testepacote/finalizarEnvio", 200,
                     R"({"codigoRegistroInformacao":"PK","idRemessaOnline":777,"restricoesCONs":[]})");
        auto res = ApiClient()->Get(Route(version, "testepacote"));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        // This text confirms the start and nothing more. Results show up later in the tables, on
        // the hub and in the log, hence the wait that follows.
        EXPECT_EQ(Body(res)["data"], "Envio iniciado.");
        ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
        auto sent = EzavodoPosts();
        // One request for the key, three envelopes and one finish. At 50 records an envelope, 120
        // rows are split into 50, 50 and 20.
        ASSERT_EQ(sent.size(), 5u) << version;
        EXPECT_EQ(sent[0].method, "GET");
        EXPECT_EQ(sent[0].path, "/atosdepessoal/testepacote/iniciarEnvio");
        const std::string key = "PCT-";
        // Only the envelope post takes the version prefix. The requests that open and finish the
        // package use the same paths for v2 and v3.
        const std::string post = (version == "v3" ? "/v2" : "") + std::string("/atosdepessoal/testepacote/enviarParcial");
        size_t records = 0;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(sent[i].path, post);
            EXPECT_EQ(sent[i].Query("chavePacote").rfind(key, 0), 0u);
            json envelope = json::parse(sent[i].body);
            ASSERT_TRUE(envelope.is_array()) << sent[i].body;
            records += envelope.size();
        }
        EXPECT_EQ(records, 120u);
        EXPECT_EQ(ListingSawItsConnection(), 1);
        EXPECT_EQ(json::parse(sent[1].body).size(), 50u);
        EXPECT_EQ(sent[4].path, "/atosdepessoal/testepacote/finalizarEnvio/");
        json finish = json::parse(sent[4].body);
        // The finish must name the key the envelopes were sent with and the total over them, 120,
        // not the size of the last envelope.
        EXPECT_EQ(finish.dump(), json({{"chavePacote", sent[1].Query("chavePacote")}, {"quantidadeRegistros", 120}}).dump());
        // The 120 control rows hang on one submission, found by the code PK that the finish
        // returned.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R ON R.ID = C.EZAVODO_REMESSA_ID "
                        "WHERE R.WS_PROTOCOLO = 'PK'"),
                  120);
        // The order of progress in a run that succeeds. Three envelopes give two send messages, so
        // the number of messages cannot be read as the number of posts.
        const std::vector<std::string> expected = {"group_start", "group_start", "list", "send", "send", "group_end"};
        auto delivered = HubActions(6);
        // The hub's messages are compared as sorted lists because their delivery order may differ.
        // The order itself is checked on the log lines, which are numbered.
        std::sort(delivered.begin(), delivered.end());
        auto sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(delivered, sorted);
        EXPECT_EQ(ReportedActions("TTestePacoteDTO_Controller"), expected);
    }
}

// A package is cancelled when a key is open and the finish was not accepted. Without a key there
// is nothing to cancel. The one case that recovers is a refusal that names an open key: this key
// is cancelled, a new one is requested and the send goes through.
TEST_F(AtosPessoal, PackageFailuresCancelOnlyAnOpenUnfinishedKey) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        size_t posts;       // envelope posts made
        size_t cancels;     // cancellations, in order
        std::string cancelled;  // the key cancelled first ("" none)
        size_t finishes;
        int ctr;
    } cases[] = {
        {"second envelope refused",
         [] {
             // The 60 rows make two envelopes of 50 and 10. The first is accepted and the second
             // refused, so two posts are made, the granted key is cancelled once and no finish is
             // sent.
             Ezv().Answer("/atosdepessoal/testepacote/enviarParcial", 200, R"({"idRemessaOnline":0})", true);
             Ezv().Answer("/atosdepessoal/testepacote/enviarParcial", 400, R"({"mensagem":"Envelope recusado"})", true);
         },
         2, 1, "PCT-", 0, 0},
        {"key refused naming an open key, then granted",
         [] {
             // objetoErro names the key that blocks the request. The cancellation goes to
             // CHAVE-ABERTA; the second request gets the fake's normal answer, and the run ends
             // with one finish and 60 control rows.
             Ezv().Answer("/atosdepessoal/testepacote/iniciarEnvio", 409,
                          R"({"mensagem":"Existe envio aberto","objetoErro":["CHAVE-ABERTA"]})", true);
         },
         2, 1, "CHAVE-ABERTA", 1, 60},
        {"key refused twice",
         [] {
             // Neither refusal names an open key, so no cancellation is sent, and after the second
             // one the run gives up without posting an envelope.
             Ezv().Answer("/atosdepessoal/testepacote/iniciarEnvio", 500, "falha interna", true);
             Ezv().Answer("/atosdepessoal/testepacote/iniciarEnvio", 500, R"({"mensagem":"indisponivel"})", true);
         },
         0, 0, "", 0, 0},
        {"finish refused",
         [] { Ezv().Answer("/atosdepessoal/testepacote/finalizarEnvio", 400, R"({"mensagem":"Total divergente"})", true); },
         2, 1, "PCT-", 1, 0},
        {"key answers without a key",
         [] { Ezv().Answer("/atosdepessoal/testepacote/iniciarEnvio", 200, R"({"outro":1})"); },
         0, 0, "", 0, 0},
        {"second envelope answered with an array",
         [] {
             // An answer of valid JSON that is no object must lead to the same cancellation as an
             // ordinary refusal, rather than breaking off the run with the package still open.
             Ezv().Answer("/atosdepessoal/testepacote/enviarParcial", 200, R"({"idRemessaOnline":0})", true);
             Ezv().Answer("/atosdepessoal/testepacote/enviarParcial", 502, "[1,2]", true);
         },
         2, 1, "PCT-", 0, 0},
        {"finish answered with a bare number", [] { Ezv().Answer("/atosdepessoal/testepacote/finalizarEnvio", 500, "7", true); },
         2, 1, "PCT-", 1, 0},
    };
    for (auto& c : cases) {
        SetUp();
        Rows(60);
        // The answers are set after SetUp(), so they belong to the run of this case and not to the
        // one before.
        c.arrange();
        auto res = ApiClient()->Get(Route("v2", "testepacote"));
        ASSERT_TRUE(res) << c.name;
        ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)) << c.name;
        EXPECT_EQ(Ezv().Calls("/atosdepessoal/testepacote/enviarParcial").size(), c.posts) << c.name;
        auto cancels = Ezv().Calls("/servicosGerais/cancelarEnvioParcial");
        ASSERT_EQ(cancels.size(), c.cancels) << c.name;
        if (!cancels.empty()) {
            // A prefix test, since the fake's granted keys are known just by their start PCT-; for
            // CHAVE-ABERTA the prefix is the full key.
            EXPECT_EQ(cancels[0].Query("chavePacote").rfind(c.cancelled, 0), 0u) << c.name;
        }
        EXPECT_EQ(Ezv().Calls("/atosdepessoal/testepacote/finalizarEnvio").size(), c.finishes) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), c.ctr) << c.name;
        // The failing cases are those without control rows, and each leaves a single log row. The
        // recovered case leaves none, although its first key request was refused.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG"), c.ctr ? 0 : 1) << c.name;
    }
}

TEST_F(AtosPessoal, ThePackageKeyIsPercentEncodedInEveryQuery) {
    // Each special character here means something in a query or lies outside ASCII. Sent raw, the
    // & would start a second chavePacote with the value 2/ and so on, and the + could be read as a
    // blank.
    const std::string key = "PCT 1&chavePacote=2/ç+%";
    Rows(60);
    Ezv().Answer("/atosdepessoal/testepacote/iniciarEnvio", 200, json{{"chavePacote", key}}.dump(), true);
    Ezv().Answer("/atosdepessoal/testepacote/enviarParcial", 200, R"({"idRemessaOnline":0})", true);
    // The refused second envelope forces a cancellation, so the key is checked in that query as
    // well as in the two envelope queries.
    Ezv().Answer("/atosdepessoal/testepacote/enviarParcial", 400, R"({"mensagem":"Envelope recusado"})", true);
    ApiClient()->Get(Route("v2", "testepacote"));
    ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
    auto parts = Ezv().Calls("/atosdepessoal/testepacote/enviarParcial");
    ASSERT_EQ(parts.size(), 2u);
    auto cancels = Ezv().Calls("/servicosGerais/cancelarEnvioParcial");
    ASSERT_EQ(cancels.size(), 1u);
    for (auto* call : {&parts[0], &parts[1], &cancels[0]}) {
        // Two checks are needed: a single parameter shows that the & did not split the key, and
        // the equal value shows that it was encoded once and not twice.
        EXPECT_EQ(call->query.count("chavePacote"), 1u) << call->path;
        EXPECT_EQ(call->Query("chavePacote"), key) << call->path;
    }
}

// What eZavodo answers is the server's data: a package key that holds the password is sent back as it came.
// The same text in a failure that leaves the process (the submission log, log lines) is masked.
TEST_F(AtosPessoal, APeersAnswerThatHoldsASecretIsUsedAsItCameAndMaskedWhereItLeaves) {
    const std::string key = std::string(kApSenha) + "-key";
    Rows(60);
    Ezv().Answer("/atosdepessoal/testepacote/iniciarEnvio", 200, json{{"chavePacote", key}}.dump(), true);
    // Refusing the finish does two things: it sends a text that holds the secret into the log, and
    // it triggers the cancellation, the last request that needs the real key.
    Ezv().Answer("/atosdepessoal/testepacote/finalizarEnvio", 400, json{{"mensagem", "Pacote " + key + " recusado"}}.dump(),
                 true);
    ApiClient()->Get(Route("v2", "testepacote"));
    ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
    auto parts = Ezv().Calls("/atosdepessoal/testepacote/enviarParcial");
    ASSERT_EQ(parts.size(), 2u);
    // Masking the key here would make eZavodo look for a package it does not know, so the
    // envelopes, the finish and the cancellation must carry it unchanged.
    for (auto& part : parts) EXPECT_EQ(part.Query("chavePacote"), key);
    auto finishes = Ezv().Calls("/atosdepessoal/testepacote/finalizarEnvio");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(json::parse(finishes[0].body)["chavePacote"], key);
    auto cancels = Ezv().Calls("/servicosGerais/cancelarEnvioParcial");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].Query("chavePacote"), key);

    const std::string logged = Text("SELECT MENSAGEM FROM EZAVODO_REMESSA_LOG");
    // The mask replaces the password and leaves the rest, so -key is still readable and the entry
    // can be matched to its package.
    EXPECT_NE(logged.find("***-key"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(kApSenha), std::string::npos) << logged;
    // Log lines are written by a worker pool. Before it is idle, the check that the password is
    // missing could pass just because the line had not been written yet.
    horse::TWorkerPools::Pool("log").WaitIdle();
    EXPECT_FALSE(LogLinesWith("***-key").empty());
    EXPECT_TRUE(LogLinesWith(kApSenha).empty());
}

TEST_F(AtosPessoal, MarkFailingAfterTheFinishIsLoggedAndTheClosedPackageIsNotCancelled) {
    Rows(3);
    // The name falha-marca is a trigger for the test family: listing and sending go through, and
    // marking fails at the second of the three rows.
    Sql("UPDATE TESTE_ATO SET NOME = 'falha-marca' WHERE ID = 2");
    auto res = ApiClient()->Get(Route("v2", "testepacote"));
    ASSERT_TRUE(res);
    ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
    EXPECT_EQ(Ezv().Calls("/atosdepessoal/testepacote/finalizarEnvio").size(), 1u);
    EXPECT_TRUE(Ezv().Calls("/servicosGerais/cancelarEnvioParcial").empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 1);  // the row before the failing one
    // The failure happens on the local side after eZavodo has accepted, and it still gets its row
    // in the submission log.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'TESTE PACOTE'"), 1);
    EXPECT_FALSE(LogLinesWith("TTestePacoteDTO_Controller.eZavodoExecute.Mark").empty());
    // The failed mark does not cut the progress short. Six messages arrive as in a run that
    // succeeds, and the last one reported is group_end, so a listener is not left waiting.
    EXPECT_EQ(HubActions(6).size(), 6u);
    auto reported = ReportedActions("TTestePacoteDTO_Controller");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), "group_end");
}

TEST_F(AtosPessoal, EverySendIsAuditedThoughItIsAGet) {
    Rows(1);
    // SetUp() clears the hub's record but not the gateway's, so audit posts of earlier tests are
    // dropped here before the count.
    Gateway().ClearRequests();
    auto res = ApiClient()->Get(Route("v3", "testeato"));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // The module name picks out the record of this send, as other requests to the server may be
    // audited through the same gateway.
    auto records = Gateway().WaitFor(1, [](const TRecordedRequest& r) {
        return json::parse(r.body, nullptr, false).value("modulo", "") == "EZAVODO_ATOSPESSOAL";
    });
    ASSERT_EQ(records.size(), 1u);
    json record = json::parse(records[0].body);
    EXPECT_EQ(record["status"], 200);
    EXPECT_NE(record["urlHorse"].get<std::string>().find("testeato"), std::string::npos) << records[0].body;
    // The audit record describes the request, but it must not contain the caller's token.
    EXPECT_EQ(records[0].body.find(AdminToken()), std::string::npos);
}

TEST(AtosPessoalRoute, AnswersNeverCarryStatusTrueOverAFailedRun) {
    // The two envelopes a run can hand over. RouteAnswer() puts the success envelope whole under
    // data, so a successful response has a status outside and another one inside.
    const json success = {{"status", true}, {"data", {{"modelArray", json::array()}}}};
    const json failure = {{"status", false}, {"error", kApFail}, {"data", "Nenhum registro encontrado."}};
    struct Case {
        const char* name;
        // An outcome is an optional envelope, the kind of error and a text. The text is used when
        // there is no envelope, and also when the kind is tpeErrorException: the last case holds a
        // success envelope and still has to answer 400 with x.
        TAtosPessoalOutcome outcome;
        int status;
        bool outerStatus;
        std::string data;  // the failure's data text ("" for a success)
    } cases[] = {
        {"success", {success, TTypeProcessError::tpeErrorOK, ""}, 200, true, ""},
        {"failure envelope", {failure, TTypeProcessError::tpeErrorSpecial, ""}, 400, false, "Nenhum registro encontrado."},
        {"no key, no answer", {std::nullopt, TTypeProcessError::tpeErrorEmpty, "A chave de envio não foi recebida do TCE."},
         400, false, "A chave de envio não foi recebida do TCE."},
        {"failed outside the steps", {std::nullopt, TTypeProcessError::tpeErrorException, "sem conexão"}, 400, false,
         "sem conexão"},
        {"an earlier success, then a failure outside the steps", {success, TTypeProcessError::tpeErrorException, "x"},
         400, false, "x"},
    };
    for (auto& c : cases) {
        // Called directly with an empty request reference, since the combinations in the table
        // would be hard to bring about through a real run.
        auto [status, body] = TAtosPessoalController::RouteAnswer(TRequestRef(), c.outcome);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(body["status"], c.outerStatus) << c.name;
        if (c.status == 200) {
            EXPECT_EQ(body["data"], success) << c.name;
        } else {
            EXPECT_EQ(body["data"], c.data) << c.name;
            EXPECT_EQ(body["error"], kApFail) << c.name;
        }
    }
}

// The lock belongs to the unit and the family together. The version is not part of it, so v2 and
// v3 requests shut each other out, while testeato can run for the same unit at the same time.
TEST_F(AtosPessoal, OneRunAtATimePerUnitAndFamily) {
    Rows(2);
    // The fake keeps back its answer to the key request, so the first run stays open for as long
    // as the test needs it.
    Ezv().Hold("/atosdepessoal/testepacote/iniciarEnvio");
    auto first = ApiClient()->Get(Route("v2", "testepacote"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    // The second request is made only once the first run has reached eZavodo; before that, the
    // test would depend on timing.
    ASSERT_TRUE(Ezv().WaitHeld());
    for (const std::string version : {"v2", "v3"}) {
        auto second = ApiClient()->Get(Route(version, "testepacote"));
        ASSERT_TRUE(second);
        EXPECT_EQ(second->status, 409) << second->body;
        EXPECT_EQ(Body(second)["status"], false);
    }
    // Another family of the same unit is not held back.
    Rows(1);
    auto other = ApiClient()->Get(Route("v2", "testeato"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200) << other->body;
    Ezv().Release();
    // The run has to end before its lock is free. The 200 that follows shows that the end of a run
    // releases the lock.
    ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
    auto again = ApiClient()->Get(Route("v2", "testepacote"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

// A caller that the unit is not of never takes its lock: while the unit's own run holds it, such a request gets
// the unit's refusal, not a 409 (unit 42 moved to entity 2 meanwhile).
TEST_F(AtosPessoal, ACallerOfAnotherEntityNeverHoldsTheUnitsLock) {
    Rows(1);
    Ezv().Hold("/atosdepessoal/testeato/enviar");
    int status = 0;
    // A one-step send answers when it is finished, so the held request needs a thread of its own.
    // The thread writes status through a reference, and the test may read it only after join().
    std::thread first([&status] {
        if (auto res = ApiClient()->Get(Route("v2", "testeato"))) status = res->status;
    });
    ASSERT_TRUE(Ezv().WaitHeld());
    // The unit changes entity while the first run is held. That run still ends with 200, but a new
    // request by the same caller now comes from the wrong entity.
    Sql("UPDATE PYX_ENTIDADE_SEFIP SET ES_CODIGO = 2 WHERE CODIGO_UG = '42'");
    auto refused = ApiClient()->Get(Route("v2", "testeato"));
    // The unit is given back before the checks, so a failed assertion cannot leave it with entity
    // 2 for the tests that follow.
    Sql("UPDATE PYX_ENTIDADE_SEFIP SET ES_CODIGO = 1 WHERE CODIGO_UG = '42'");
    Ezv().Release();
    first.join();
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(refused);
    // A 400 instead of 409 shows the order of the steps: the entity is checked before the lock is
    // tried.
    EXPECT_EQ(refused->status, 400) << refused->body;
    EXPECT_EQ(Body(refused)["data"], "Unidade gestora não pertence à entidade do usuário.") << refused->body;
}

// ---- cancellation of a transmission ------------------------------------------------------------------

class Cancelamento : public AtosPessoal {
protected:
    void SetUp() override {
        // The base reset has to come first, because the fixed IDs 501 and 502 below are inserted
        // again whenever a loop calls SetUp().
        AtosPessoal::SetUp();
        // Unit 42 is entity 1's, the caller's; unit 2002 entity 2's; unit 2003 nobody's.
        Sql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG IN ('42', '2002', '2003')");
        Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '42')");
        Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (2, '2002')");
        Sql("INSERT INTO EZAVODO_REMESSA (ID, ID_REMESSA_ONLINE, WS_PROTOCOLO, WS_USUARIO, WS_DATA_RECEPCAO, AMBIENTE) "
            "VALUES (501, 9001, 'REG-501', 5, CURRENT_TIMESTAMP, 2)");
        Sql("INSERT INTO EZAVODO_REMESSA (ID, ID_REMESSA_ONLINE, WS_PROTOCOLO, WS_USUARIO, AMBIENTE) "
            "VALUES (502, 9002, 'REG-502', 5, 2)");
        // A submission's entity is given here by its control rows, as the submission rows inserted
        // above have none. Submission 501 gets two rows for entity 1, the caller's, and 502 gets
        // one for entity 2.
        for (int id : {501, 501, 502})
            Sql("INSERT INTO EZAVODO_REMESSA_CTR (EZAVODO_REMESSA_ID, ENTIDADE_ID, STATUS) VALUES (" +
                std::to_string(id) + ", " + (id == 501 ? "1" : "2") + ", 1)");
    }
    // Posts as unit 42, since Route() ends in that code. Tests of other units build the path
    // themselves.
    static httplib::Result Cancel(const std::string& version, const json& body) {
        return ApiClient()->Post(Route(version, "servicosGerais", "cancelamentoremessa"), body.dump(), "application/json");
    }
    static const char* CancelPath() { return "/servicosGerais/cancelarPorCodigoRegistroInformacao"; }
};

// A 404 from eZavodo counts like an acceptance: a submission that does not exist there has nothing
// left to cancel, so the local cancellation goes ahead. Both routes use the same eZavodo path,
// without a version prefix.
TEST_F(Cancelamento, AcceptedOrUnknownAtEzavodoCancelsLocally) {
    struct Case {
        const char* version;
        int status;  // eZavodo's answer; 0: the default acceptance
        const char* answer;
    } cases[] = {{"v2", 0, ""}, {"v3", 404, R"({"statusCode":404,"mensagem":"Registro não encontrado"})"}};
    for (auto& c : cases) {
        SetUp();
        if (c.status) Ezv().Answer(CancelPath(), c.status, c.answer);
        // The apostrophe would break an SQL statement put together from text, and the accented
        // letters show a wrong encoding. Both have to arrive unharmed at eZavodo and in the local
        // row.
        auto res = Cancel(c.version, {{"id_remessa", 501}, {"justificativa", "Enviado em d'uplicidade (ação)"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(Body(res)["data"], "Remessa cancelada com sucesso.");
        auto calls = Ezv().Calls(CancelPath());
        ASSERT_EQ(calls.size(), 1u) << c.version;
        EXPECT_EQ(calls[0].Query("identificadorUnidadeGestora"), "42");
        // The body as eZavodo reads bodies: characters outside ASCII as \uXXXX escapes.
        EXPECT_EQ(calls[0].body, R"x({"codigoRegistro":"REG-501","justificativa":"[SDBA] Enviado em d'uplicidade (a\u00E7\u00E3o)"})x");
        // Both control rows of 501 are cancelled, and the row of 502 stays active.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_REMESSA_ID = 501 AND STATUS = 3"), 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_REMESSA_ID = 502 AND STATUS = 1"), 1);
        // The stored reason has the same [SDBA] mark as the one sent, but its letters are plain
        // and not escaped.
        EXPECT_EQ(Text("SELECT CANCEL_MOTIVO FROM EZAVODO_REMESSA WHERE ID = 501"), "[SDBA] Enviado em d'uplicidade (ação)");
        // The cancellation records the caller, user 1, and not user 5, who is on the row as the
        // sender.
        EXPECT_EQ(Count("SELECT CANCEL_USER FROM EZAVODO_REMESSA WHERE ID = 501"), 1);
        // The receipt code and the online ID must survive the cancellation, as they tie the row to
        // what eZavodo received.
        EXPECT_EQ(Text("SELECT WS_PROTOCOLO FROM EZAVODO_REMESSA WHERE ID = 501"), "REG-501");
        EXPECT_EQ(Count("SELECT ID_REMESSA_ONLINE FROM EZAVODO_REMESSA WHERE ID = 501"), 9001);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE ID = 501 AND CANCEL_DATE IS NOT NULL"), 1);
    }
}

TEST_F(Cancelamento, AUnitOfAnotherEntityReachesNoEzavodoAndCancelsNothing) {
    // Unit 2002 is configured and known to eZavodo, which does not hold the caller's submission under it:
    // asked as 2002, it would answer 404, which cancels locally.
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 2002");
    Sql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
        "(2002, 'Unidade 2002', 'tok-homo-2002', 'tok-prod-2002', 0)");
    // The unit and its token are made known to the fake, so a request sent as 2002 would get as
    // far as the 404 set below instead of failing on its token.
    Ezv().Unit("2002", "tok-prod-2002");
    Ezv().Answer(CancelPath(), 404, R"({"statusCode":404,"mensagem":"Registro não encontrado"})");
    const json body = {{"id_remessa", 501}, {"justificativa", "x"}};
    // Unit 2002 belongs to entity 2 and unit 2003 to no entity. Both get the same refusal, so a
    // unit without an owner is not open to every caller.
    for (const char* unit : {"2002", "2003"}) {
        auto res = ApiClient()->Post(
            std::string("/api/v2/nimbrel/ezavodo/pyx/atospessoal/servicosGerais/cancelamentoremessa/") + unit, body.dump(),
            "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << unit << ": " << res->body;
        EXPECT_EQ(Body(res)["data"], "Unidade gestora não pertence à entidade do usuário.") << unit << ": " << res->body;
        EXPECT_EQ(Body(res)["error"], "Não foi possível enviar o evento para o sistema eZavodo.") << unit;
    }
    // No request at all may have been made. The refusal has to come before eZavodo is asked,
    // because its 404 would be taken as leave to cancel.
    EXPECT_TRUE(Ezv().Calls().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE STATUS = 3"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE CANCEL_DATE IS NOT NULL"), 0);
    // The configuration row was added by this test alone, so it is removed here.
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 2002");
}

// The first four cases fail on local checks and do not reach eZavodo; the last one is refused
// there. A submission of another entity gets the same text as an unknown one, so the answer does
// not reveal that it exists.
TEST_F(Cancelamento, RefusalsAndBadRequestsChangeNothing) {
    struct Case {
        const char* name;
        json body;
        int ezavodoStatus;  // 0: not reached
        const char* data;   // expected data text ("" : the error items)
        bool logRow;
    } cases[] = {
        {"no keys", json::object(), 0, "ID da remessa incorreto.", false},
        {"no justification", {{"id_remessa", 501}}, 0, "Obrigatório informar a justificativa.", false},
        {"unknown submission", {{"id_remessa", 999}, {"justificativa", "x"}}, 0, "ID da remessa não localizado.", false},
        {"another entity's submission", {{"id_remessa", 502}, {"justificativa", "x"}}, 0, "ID da remessa não localizado.", false},
        {"eZavodo refuses", {{"id_remessa", 501}, {"justificativa", "x"}}, 400, "", true},
    };
    for (auto& c : cases) {
        SetUp();
        // A status of 0 marks the cases that must not reach eZavodo, so no answer is prepared for
        // them.
        if (c.ezavodoStatus) Ezv().Answer(CancelPath(), c.ezavodoStatus, R"({"statusCode":400,"mensagem":"Prazo encerrado"})");
        auto res = Cancel("v2", c.body);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name << res->body;
        json body = Body(res);
        EXPECT_EQ(body["status"], false) << c.name;
        // An empty data text marks the case refused by eZavodo, where data holds error items and
        // the error text is specific to cancellation.
        if (std::string(c.data).empty()) {
            EXPECT_EQ(body["error"], "Não foi possível cancelar a remessa no sistema e-Zavodo") << c.name;
            EXPECT_EQ(body["data"][0]["message"], "[TCE] Prazo encerrado") << c.name << res->body;
        } else {
            EXPECT_EQ(body["data"], c.data) << c.name;
        }
        EXPECT_EQ(Ezv().Calls(CancelPath()).size(), c.ezavodoStatus ? 1u : 0u) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE STATUS = 3"), 0) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA WHERE CANCEL_DATE IS NOT NULL"), 0) << c.name;
        // A log row is written for a refusal by eZavodo. A request turned down by the local checks
        // leaves none.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'CANCELAR REMESSA'"), c.logRow ? 1 : 0)
            << c.name;
    }
}

}  // namespace
