// The start of the server in this process against the Firebird test server: what requests and the work
// begun at listening read is in place before the server answers. A start after a stop reloads the client
// settings; the database they name is the one the first request and the field-type fill reach. The stop
// ends the work of every worker pool by its time.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/http/HttpClient.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

using json = nlohmann::ordered_json;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The number of the first log line the log service received whose text holds `part` ("[12]-> ..."), or -1.
int LineNumber(testing_support::TFakeHttpPeer& logService, const std::string& part) {
    for (auto& r : logService.Requests()) {
        if (r.path != "/nimbrel/logs") continue;
        json body = json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body.contains("CONTENT")) continue;
        const std::string line = body["CONTENT"].get<std::string>();
        if (line.find(part) != std::string::npos && line.rfind("[", 0) == 0) return std::atoi(line.c_str() + 1);
    }
    return -1;
}

}  // namespace

TEST(ServerStartup, AStartAfterAStopServesThroughTheClientSettingsReadBeforeListening) {
    ASSERT_FALSE(Env("NIMBREL_TEST_FB_DATABASE").empty()) << "the test script starts Firebird (scripts/test.sh)";
    testing_support::TTempDir dir;
    testing_support::TFakeHttpPeer logService;
    testing_support::UsePlaces(dir);
    const std::string real = Env("NIMBREL_TEST_FB_HOST") + "/" + Env("NIMBREL_TEST_FB_PORT") + ":" + Env("NIMBREL_TEST_FB_DATABASE");
    const std::string nowhere = "127.0.0.1/" + std::to_string(testing_support::UnusedPort()) + ":/nowhere.fdb";
    auto clientSettings = [&dir](const std::string& connection) {
        dir.Write("product/Orvane/ServidorApl/XVSCliente.ini",
                  "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" + connection + "|3\r\n");
    };
    clientSettings(nowhere);
    dir.Write("log/NIMBREL.BKP", "");
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\r\nShowLogs=1\r\nusePool=0\r\nAutoStartGuardian=0\r\nLogServicePort=" +
                                  std::to_string(logService.Port()) + "\r\nHubPort=" + std::to_string(logService.Port()) +
                                  "\r\nTokenAccessKey=chave-de-acesso-do-inicio\r\nTokenRefreshKey=chave-de-renovacao-do-inicio\r\n");
    setenv("NIMBREL_DB_ADMIN_PASSWORD", Env("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);

    Tserver::RunMode = 2;
    Tserver::initialize();
    ASSERT_EQ(Tserver::StartError(), "");
    // The database a request reaches, and the connection string it read.
    horse::THorse::Get("/test/database", [](horse::THorseRequest&, horse::THorseResponse& res) {
        const std::string connection = TDatabaseSettings::ConnectionString;
        const int version = TDatabaseSettings::FirebirdVersion;
        auto db = TLibFunctionsDatabase::newConnection();
        res.Send(json{{"connection", connection},
                      {"version", version},
                      {"database", db->GetValueFromSql("SELECT MON$DATABASE_NAME AS D FROM MON$DATABASE")["D"].RawText()}});
    });

    // First start: the client settings name a database that is not there.
    Tserver::StartSever(0);
    TVars::WaitTablePropertsFields();
    EXPECT_EQ(TVars::FieldTypeCount(), 0u);
    Tserver::Stop();

    // Edited while stopped; the next start reloads them before it listens.
    clientSettings(real);
    horse::TWorkerPools::Pool("log").WaitIdle();
    logService.ClearRequests();
    Tserver::StartSever(0);
    // Log lines are numbered as they are written: the connection string was re-read before the server was
    // told to listen, not in the work done once it listens.
    horse::TWorkerPools::Pool("log").WaitIdle();
    const int reread = LineNumber(logService, "[Tserver.Reconfig]");
    const int welcome = LineNumber(logService, "wellcome!");
    const int listening = LineNumber(logService, "Server rodando na porta");
    ASSERT_GT(reread, 0);
    EXPECT_LT(reread, welcome);
    EXPECT_LT(welcome, listening);
    // The fill begun at listening connected through the new connection string.
    TVars::WaitTablePropertsFields();
    EXPECT_GT(TVars::FieldTypeCount(), 0u);
    EXPECT_NE(TVars::GetFieldType("TBL_FUNCIONARIO", "FUN_CODIGO"), "");

    httplib::Client client("127.0.0.1", horse::THorse::Port());
    client.set_read_timeout(30, 0);
    const std::string token =
        THorseAuth::MakeToken(TBrFormat::Now() + 1.0 / 24, false, "", R"({"index":"1","user":"X","key":""})");
    auto res = client.Get("/test/database", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json body = json::parse(res->body);
    EXPECT_EQ(body["connection"], real);
    EXPECT_EQ(body["version"], 3);
    EXPECT_NE(body["database"].get<std::string>().find(Env("NIMBREL_TEST_FB_DATABASE")), std::string::npos) << res->body;

    // The stop drains and stops every pool that work was queued on, not only those it knows by name: a
    // send that waits for a peer ends at the stop's time, the job queued behind it is dropped.
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false, ended = false, secondRan = false, open = false;
    testing_support::TFakeHttpPeer peer;
    peer.Handle("/held", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        res.set_content("{}", "application/json");
    });
    horse::TWorkerPools::Configure("teste-parada", 1, 10);
    auto& pool = horse::TWorkerPools::Pool("teste-parada");
    ASSERT_TRUE(pool.Enqueue([&] {
        platform::THttpRequest request;
        request.url = peer.BaseUrl() + "/held";
        request.timeoutMs = 30000;
        try {
            platform::THttpClient::Send(request);
        } catch (const platform::EHttpTransport&) {
        }
        std::lock_guard lock(mutex);
        ended = true;
    }));
    ASSERT_TRUE(pool.Enqueue([&] {
        std::lock_guard lock(mutex);
        secondRan = true;
    }));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return arrived; }));
    }
    TServerSettings::StopTimeoutSeconds = 1;
    const auto stopStart = std::chrono::steady_clock::now();
    Tserver::Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, std::chrono::seconds(6));
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(ended) << "the send went on after the server's stop";
        EXPECT_FALSE(secondRan) << "a job queued behind it ran after the stop's time";
        open = true;
    }
    changed.notify_all();
    EXPECT_EQ(pool.Pending(), 0u);
    horse::TWorkerPools::StopAll();
    unsetenv("NIMBREL_DB_ADMIN_PASSWORD");
}
