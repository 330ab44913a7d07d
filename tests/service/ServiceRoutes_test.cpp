// The service routes of a running server: status, update notice, version check, the protocol test and the
// watchdog, with the legacy server and the service manager (systemctl, first on PATH) as fakes.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/HorseGuardian.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/Temporarily.h"
#include "tests/service/ServiceFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <filesystem>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::LogLinesWith;
using testing_support::LogService;
using testing_support::ServerDir;

namespace {

// The variable exists so that the registration runs before main; gtest then owns the environment
// and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    [] { service_tests::UseFakeSystemctl(); },
    "GuardianQuickInterval=10\r\nGuardianInterval=30\r\nProtocolTestPeriod=10\r\n"
    "HubClientKey=0123456789abcdef0123456789abcdef\r\nHubRetryPause=0\r\n"));

// An empty token sends no Authorization header at all, which is how the tests call a route as an
// unknown caller.
std::unique_ptr<httplib::Client> Client(const std::string& token) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(30, 0);
    if (!token.empty()) c->set_default_headers({{"Authorization", "Bearer " + token}});
    return c;
}

// The subject carries a "modelArray" and none of the "index", "user" and "key" entries that the
// user tokens further down have. It is signed by the same MakeToken, so a refusal comes from what
// the token says and not from a bad signature.
std::string PortalToken() {
    json subject = {{"status", true}, {"data", {{"modelArray", json::array({{{"funCodigo", 1}}})}}},
                    {"accessRouterUser", "orvanePYX"}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
}

}  // namespace

TEST(ServiceRoutes, GuardedRoutesRefuseCallersWithoutATokenAndPortalTokens) {
    const std::string portal = PortalToken();
    const struct {
        const char* method;
        const char* path;
    } routes[] = {{"POST", "/notifyUpdate"},  {"POST", "/api/v1/nimbrel/checkVersion"}, {"GET", "/testProtocol"},
                  {"GET", "/endTestProtocol"}, {"GET", "/stopGuardian"},                {"GET", "/startGuardian"}};
    // Six routes for two callers give twelve calls, each of which must end in 401.
    for (const std::string& token : {std::string(), portal}) {
        auto client = Client(token);
        for (auto& r : routes) {
            // The POST body holds a usable time, so if the guard let the call through, the stored
            // update time would change and the check after the loops would see it.
            auto res = std::string(r.method) == "GET" ? client->Get(r.path)
                                                      : client->Post(r.path, R"({"updateTime":"10:00:00"})", "application/json");
            ASSERT_TRUE(res) << r.path;
            EXPECT_EQ(res->status, 401) << r.path << (token.empty() ? " without token" : " with a portal token");
        }
    }
    // These values belong to the whole process: the check holds as long as no earlier test has
    // sent a notice or armed the watchdog.
    EXPECT_EQ(TReturnDefault::LastUpdateTime(), 0.0);
    EXPECT_FALSE(THorseGuardian::IsArmed());
    // The status needs no token.
    EXPECT_EQ(Client("")->Get("/checkStatus")->status, 200);
}

TEST(ServiceRoutes, RoutesThatReachEveryCallerTakeAnAdministratorsToken) {
    // An ordinary user's token, and one of an enabled user with the administrator flag.
    auto token = [](int index, const std::string& user) {
        // User and key go into the token encoded. The user is the LOGIN of the table with "S3" in
        // front: "S3NBTSVCUSER" for 'NBTSVCUSER'.
        json subject = {{"index", std::to_string(index)},
                        {"user", TLibSystemSecurity::EncodeBase31(user)},
                        {"key", TLibSystemSecurity::EncodeBase31("senha")},
                        {"accessRouterUser", "orvanePYX"}};
        return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
    };
    // Rows left by a run that stopped before its end are removed first, so the inserts start from
    // a known state.
    testing_support::Sql("DELETE FROM TBL_USUARIO WHERE CODIGO IN (8701, 8702)");
    testing_support::Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, ADM, USU_DESABILITADO) VALUES "
                         "(8701, 'NBTSVCUSER', 'Teste', 0, 0)");
    testing_support::Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, ADM, USU_DESABILITADO) VALUES "
                         "(8702, 'NBTSVCADM', 'Teste', 1, 0)");
    // Both values are read here and compared later, because other tests in the same process may
    // have changed them.
    const double updated = TReturnDefault::LastUpdateTime();
    const bool armed = THorseGuardian::IsArmed();
    auto ordinary = Client(token(8701, "S3NBTSVCUSER"));
    for (const char* path : {"/notifyUpdate", "/testProtocol", "/endTestProtocol", "/startGuardian", "/stopGuardian"}) {
        auto res = std::string(path) == "/notifyUpdate"
                       ? ordinary->Post(path, R"({"updateTime":"11:00:00"})", "application/json")
                       : ordinary->Get(path);
        ASSERT_TRUE(res) << path;
        // 403 and not 401: the token itself is accepted, but its user has no administrator flag.
        EXPECT_EQ(res->status, 403) << path << " " << res->body;
        EXPECT_EQ(Body(res)["status"], false) << path;
    }
    // The answer alone would not show that a refused call had no effect, so the state behind the
    // routes is compared too.
    EXPECT_EQ(TReturnDefault::LastUpdateTime(), updated);
    EXPECT_EQ(THorseGuardian::IsArmed(), armed);

    // Stopping when no protocol test runs is answered with success, so this call shows that the
    // administrator gets through without leaving a loop or a timer behind.
    auto res = Client(token(8702, "S3NBTSVCADM"))->Get("/endTestProtocol");
    EXPECT_EQ(res->status, 200) << res->body;
    testing_support::Sql("DELETE FROM TBL_USUARIO WHERE CODIGO IN (8701, 8702)");
}

TEST(ServiceRoutes, StatusTellsVersionEnvironmentEntityAndTheLogService) {
    // With a period of 0 each status call reads the unit again. With a longer one the second call
    // below could still answer from the "active" read before.
    const testing_support::TTemporarily<int> everyCall(TServerSettings::ServiceStateCacheSeconds, 0);
    service_tests::SetUnitState("kaldrec-socket", "active");
    auto res = Client("")->Get("/checkStatus");
    ASSERT_EQ(res->status, 200) << res->body;
    json data = Body(res)["data"];
    EXPECT_EQ(data["msg"], "Server is alive!");
    EXPECT_FALSE(data["osVersion"].get<std::string>().empty());
    const std::string version = data["versionDetail"]["number"];
    EXPECT_FALSE(version.empty());
    // The number is taken from the answer itself, so a new version needs no change here; what is
    // checked is that both fields carry the same one.
    EXPECT_EQ(data["serverVersion"], "NIMBREL_PYX: " + version);
    EXPECT_EQ(data["versionDetail"]["plataforma"], "x64");
    EXPECT_EQ(data["versionDetail"]["name"], "NIMBREL_PYX");
    // The json type here keeps the order of keys and compares it too, so "descricao" before "id"
    // would fail.
    EXPECT_EQ(data["ambiente"], json::parse(R"({"id":0,"descricao":"Producao"})"));
    EXPECT_EQ(data["baseVersion"], "0-0");
    EXPECT_EQ(data["logAtivo"], true);
    EXPECT_EQ(data["idSac"], 1);
    service_tests::SetUnitState("kaldrec-socket", "failed");
    EXPECT_EQ(Body(Client("")->Get("/checkStatus"))["data"]["logAtivo"], false);
}

// The unit's state is kept for its period: many calls at once start no systemctl while the state read is fresh.
TEST(ServiceRoutes, TheStatusAsksSystemdAtMostOncePerPeriod) {
    // The period starts at 0 so that the next status call really reads "active", whatever an
    // earlier test left in the cache.
    const testing_support::TTemporarily<int> period(TServerSettings::ServiceStateCacheSeconds, 0);
    service_tests::SetUnitState("kaldrec-socket", "active");
    EXPECT_EQ(Body(Client("")->Get("/checkStatus"))["data"]["logAtivo"], true);
    TServerSettings::ServiceStateCacheSeconds = 3600;
    // From here the unit's file disagrees with the cached state: a call that asked systemctl would
    // report false, so each true answer came from the cache.
    service_tests::SetUnitState("kaldrec-socket", "failed");
    // Taken after the call that filled the cache; the log must not grow by a single line for this
    // unit from here on.
    const size_t asked = service_tests::CallsWith("kaldrec-socket");
    std::vector<std::thread> calls;
    std::atomic<int> active{0};
    for (int i = 0; i < 50; ++i)
        calls.emplace_back([&active] {
            // A request that fails leaves `res` empty and is not counted, so a lost connection
            // shows as a total below 50. The counter is atomic because all the threads raise it.
            if (auto res = Client("")->Get("/checkStatus"); res && Body(res)["data"]["logAtivo"] == true) ++active;
        });
    // All threads must have ended before the counter is read and before it goes out of scope.
    for (auto& t : calls) t.join();
    EXPECT_EQ(active, 50) << "the state read before, kept for its period";
    EXPECT_EQ(service_tests::CallsWith("kaldrec-socket"), asked);
}

TEST(ServiceRoutes, AnUpdateNoticeShowsInLaterEnvelopes) {
    auto notify = [](const std::string& body) { return ApiClient()->Post("/notifyUpdate", body, "application/json"); };
    auto res = notify(R"({"updateTime":"14:30:00"})");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], "14:30:00");
    EXPECT_EQ(Body(Client("")->Get("/checkStatus"))["updateVersion"], "14:30:00");
    // Text that is no time keeps the stored one; midnight clears it.
    EXPECT_EQ(Body(notify(R"({"updateTime":"depois"})"))["status"], true);
    EXPECT_EQ(Body(Client("")->Get("/checkStatus"))["updateVersion"], "14:30:00");
    // This also leaves the process without an update time, so later tests see envelopes without
    // "updateVersion".
    notify(R"({"updateTime":"00:00:00"})");
    EXPECT_FALSE(Body(Client("")->Get("/checkStatus")).contains("updateVersion"));
    // "[1]" is valid JSON but no object, so there is no field to read a time from.
    EXPECT_EQ(notify("[1]")->status, 500);
}

TEST(ServiceRoutes, CheckVersionComparesTheInstallersDigitsAndRefreshesItInTheBackground) {
    service_tests::TFakeRepository repository;
    repository.UseAsLegacyServer();
    const std::string installer = ServerDir().Path() + "Files/S7/InstallPonto.exe";
    // The refresh runs in a pool after the answer is sent. Waiting for the pool here lets the
    // tests below count requests without a race, and no job is still talking to the repository
    // when it goes out of scope.
    auto check = [](const json& body) {
        auto res = ApiClient()->Post("/api/v1/nimbrel/checkVersion", body.dump(), "application/json");
        horse::TWorkerPools::Pool(THorseAuth::kCheckVersionPool).WaitIdle();
        return res;
    };
    const json none = json::parse(R"({"status":false,"data":{"hasUpdate":false}})");

    // No installer yet: no update, and the repository is asked for it.
    auto res = check({{"name", "Ponto"}, {"version", "1.0.5"}, {"idSistema", "7"}});
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(json::parse(res->body), none);
    // The system number and the name form the path: "7" and "Ponto" give "\S7\InstallPonto.exe".
    // At least one request is demanded; the exact number is left open.
    EXPECT_GE(repository.RequestsFor("\\S7\\InstallPonto.exe"), 1u);

    // 1.0.5 against 1.0.6.0: 105 < 1060.
    ServerDir().Write("Files/S7/InstallPonto.exe", "instalador");
    // The installed version is read from the text file beside the installer, so the installer's
    // content can be any text.
    ServerDir().Write("Files/S7/InstallPonto.exe.version", "1.0.6.0");
    EXPECT_EQ(json::parse(check({{"name", "Ponto"}, {"version", "1.0.5"}, {"idSistema", "7"}})->body),
              json::parse(R"({"status":true,"data":{"hasUpdate":true}})"));
    EXPECT_EQ(json::parse(check({{"name", "Ponto"}, {"version", "2.0.0.0"}, {"idSistema", "7"}})->body), none);

    // Names that are no plain file names (a path, or longer than a file name can be) ask nothing.
    repository.Peer().ClearRequests();
    for (const json& body : {json{{"name", "../Ponto"}, {"version", "1"}, {"idSistema", "7"}},
                             json{{"name", "Ponto"}, {"version", "1"}, {"idSistema", "7/.."}},
                             json{{"name", "a\\b"}, {"version", "1"}, {"idSistema", "7"}},
                             json{{"name", std::string(300, 'p')}, {"version", "1"}, {"idSistema", "7"}}})
        EXPECT_EQ(json::parse(check(body)->body), none) << body.dump();
    EXPECT_TRUE(repository.Peer().Requests().empty());
    // A body without "version" and "idSistema" is an error, unlike the refused names above, which
    // get the ordinary "no update" answer.
    EXPECT_EQ(check({{"name", "Ponto"}})->status, 500);
    // The installer is removed so that later tests do not find a version in this folder.
    std::filesystem::remove_all(ServerDir().Path() + "Files/S7");
}

TEST(ServiceRoutes, TheProtocolTestUpdatesItsRecordUntilStoppedAndIsBounded) {
    auto protocolContent = [](const std::string& id) {
        auto db = TLibFunctionsDatabase::newConnection();
        auto ds = db->GetDataSet("SELECT RESPONSE_CONTENT FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = '" + id + "'", true);
        return ds->DataSet().FieldByName("RESPONSE_CONTENT").AsString();
    };
    // Returns the id of the test's record while the test itself goes on in the pool; status 0 is
    // the record of a test not yet ended.
    auto start = [] {
        auto res = ApiClient()->Get("/testProtocol");
        EXPECT_EQ(res->status, 200) << res->body;
        json data = Body(res)["data"];
        EXPECT_EQ(data["status"], 0);
        return data["id"].get<std::string>();
    };
    // Waits for notices in the log service that contain this id, so those of another protocol test
    // are not counted. Callers check the size of what comes back.
    auto notices = [](const std::string& id, size_t n) {
        return LogService().WaitFor(n, [&](const testing_support::TRecordedRequest& r) {
            return r.path == "/" && r.body.find(id) != std::string::npos;
        });
    };

    // The limit is set far above the rounds waited for, so it is the stop that ends this test.
    THorseAuth::ProtocolTestMaxRounds = 1000;
    const std::string id = start();
    // Three notices show that the loop goes round and has not just been started once.
    ASSERT_GE(notices(id, 3).size(), 3u);
    auto res = ApiClient()->Get("/endTestProtocol");
    EXPECT_EQ(Body(res)["data"], "Teste Interrompido");
    // The answer to the stop does not show that the loop has left its round, so the record is read
    // once the pool is idle.
    horse::TWorkerPools::Pool(THorseAuth::kProtocolTestPool).WaitIdle();
    // Only the beginning is compared, since the stop can fall into any round and the number after
    // the text differs from run to run.
    EXPECT_EQ(protocolContent(id).rfind("total teste", 0), 0u) << protocolContent(id);

    // Without a stop the loop ends after its rounds; a stop when none runs is answered the same.
    THorseAuth::ProtocolTestMaxRounds = 2;
    const std::string bounded = start();
    horse::TWorkerPools::Pool(THorseAuth::kProtocolTestPool).WaitIdle();
    // The number at the end is that of the rounds done: a limit of 2 gives "total teste2".
    EXPECT_EQ(protocolContent(bounded), "total teste2");
    EXPECT_EQ(Body(ApiClient()->Get("/endTestProtocol"))["data"], "Teste Interrompido");

    // A test that a full pool refuses ends its record as refused (status 4), none is left at 0.
    auto count = [](const std::string& where) {
        auto db = TLibFunctionsDatabase::newConnection();
        return db->GetValueFromSql("SELECT COUNT(*) AS N FROM TBL_PROTOCOLO_REQUISICOES WHERE " + where)["N"].ToInt64();
    };
    THorseAuth::ProtocolTestMaxRounds = 1000;
    auto& pool = horse::TWorkerPools::Pool(THorseAuth::kProtocolTestPool);
    const size_t workers = pool.MaxWorkers();
    // One worker and one waiting place make the limit exact: the first test runs, the second waits
    // and the third is refused.
    pool.SetLimits(1, 1);
    const std::string refusal = "STATUS = 4 AND RESPONSE_CONTENT STARTING WITH 'Testes de protocolo demais'";
    // The table may hold refusals from earlier runs, so the check below looks for one more than
    // before.
    const auto refusedBefore = count(refusal);
    const std::string running = start();
    // The first notice proves that the worker has taken the test out of the queue. Without this
    // wait the next start could find the one place still taken and be refused too early.
    ASSERT_GE(notices(running, 1).size(), 1u);  // the only worker runs it
    start();                                    // waits in the one place of the queue
    auto refused = ApiClient()->Get("/testProtocol");
    EXPECT_EQ(refused->status, 500) << refused->body;
    EXPECT_NE(refused->body.find("Testes de protocolo demais em andamento"), std::string::npos) << refused->body;
    EXPECT_EQ(count(refusal), refusedBefore + 1);
    // The stop has to come before the wait, which could otherwise last for the 1000 rounds allowed
    // above.
    ApiClient()->Get("/endTestProtocol");
    pool.WaitIdle();
    // The pool and the round limit are shared by the whole process, so they get back values that
    // later tests can work with. The number of workers is the one read before.
    pool.SetLimits(workers, 16);
    THorseAuth::ProtocolTestMaxRounds = 720;
}

TEST(ServiceRoutes, TheWatchdogStartsTheUpdateServiceUntilStopped) {
    const std::string unit = "NIMBREL_PYX_UPDATE_30030";
    // The fake keeps states by unit name: under another name the states set below would reach a
    // unit that the watchdog does not look at.
    ASSERT_EQ(THorseGuardian::ServiceName, unit);
    service_tests::SetUnitState(unit, "inactive");
    // The counter runs on for the life of the process, so each wait is set relative to a value
    // read before the watchdog is armed.
    const uint64_t before = THorseGuardian::Checks();
    auto res = ApiClient()->Get("/startGuardian");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(json::parse(res->body), json::parse(R"({"status":true,"message":"Guardian started."})"));
    // The first check starts the unit; the next ones find it running.
    ASSERT_TRUE(THorseGuardian::WaitChecks(before + 3, std::chrono::seconds(20)));
    EXPECT_EQ(service_tests::UnitState(unit), "active");
    EXPECT_EQ(service_tests::CallsWith("start --no-block " + unit + ".service"), 1u) << service_tests::Calls();
    auto lines = LogLinesWith("Service Started: " + unit);
    ASSERT_EQ(lines.size(), 1u);
    // The state the unit was found in: 1, stopped.
    EXPECT_NE(lines[0].find("Service Started: " + unit + " Status: 1 "), std::string::npos) << lines[0];

    res = ApiClient()->Get("/stopGuardian");
    EXPECT_EQ(json::parse(res->body), json::parse(R"({"status":true,"message":"Guardian stoped."})"));
    EXPECT_FALSE(THorseGuardian::IsArmed());
    // The answer to the stop may come while a check is still running. Once the pool is idle the
    // counter no longer moves and can serve as the base for the next wait.
    horse::TWorkerPools::Pool(THorseGuardian::kPool).WaitIdle();
    const uint64_t stopped = THorseGuardian::Checks();
    // The timer's loop has ended: nothing is left to check.
    EXPECT_EQ(horse::TWorkerPools::Pool(THorseGuardian::kPool).Pending(), 0u);
    EXPECT_EQ(THorseGuardian::Checks(), stopped);

    // Armed again, a stopped unit is started again.
    service_tests::SetUnitState(unit, "failed");
    ApiClient()->Get("/startGuardian");
    ASSERT_TRUE(THorseGuardian::WaitChecks(stopped + 1, std::chrono::seconds(20)));
    ApiClient()->Get("/stopGuardian");
    horse::TWorkerPools::Pool(THorseGuardian::kPool).WaitIdle();
    // The log of the fake is not cleared between the steps, so the total is 2: one start from the
    // first part and one from this.
    EXPECT_EQ(service_tests::CallsWith("start --no-block " + unit + ".service"), 2u) << service_tests::Calls();

    // A start that systemctl refuses is logged as the failure it is, with systemctl's own words.
    service_tests::SetUnitState(unit, "refused");
    const uint64_t refusedFrom = THorseGuardian::Checks();
    ApiClient()->Get("/startGuardian");
    ASSERT_TRUE(THorseGuardian::WaitChecks(refusedFrom + 1, std::chrono::seconds(20)));
    ApiClient()->Get("/stopGuardian");
    horse::TWorkerPools::Pool(THorseGuardian::kPool).WaitIdle();
    // Still the two lines of the starts that worked: a refused start must not be logged as one.
    EXPECT_EQ(LogLinesWith("Service Started: " + unit).size(), 2u);
    lines = LogLinesWith("Failed Start Service: " + unit);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[THorseGuardian.onGuardian:002]"), std::string::npos) << lines[0];
    // The line must carry both the exit code and the text from stderr, which the fake writes with
    // the full unit name.
    EXPECT_NE(lines[0].find("falhou (código 4): Failed to start " + unit + ".service: Access denied"),
              std::string::npos)
        << lines[0];
}
