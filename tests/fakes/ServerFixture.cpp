/*
 * Starts the server once inside the test process and gives tests a client, SQL and log access to
 * it. SetUp creates the temporary folder and the fake log peer, writes settings files that name
 * the test database and that peer's port, then initialises the server and listens. TearDown stops
 * the server before it deletes what the server used. The helpers share these two objects, so they
 * work between SetUp and TearDown.
 */
#include "tests/fakes/ServerFixture.h"

#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <cstdlib>

namespace testing_support {

namespace {
// Both are created by SetUp and deleted by TearDown; ServerDir and LogService dereference them
// unchecked.
TTempDir* gDir = nullptr;
TFakeHttpPeer* gLog = nullptr;
}  // namespace

std::string EnvVar(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void TServerEnvironment::SetUp() {
    ASSERT_FALSE(EnvVar("NIMBREL_TEST_FB_DATABASE").empty()) << "the test script starts Firebird (scripts/test.sh)";
    gDir = new TTempDir();
    gLog = new TFakeHttpPeer();
    UsePlaces(*gDir);
    // Host "localhost", port "3050" and database "/tmp/t.fdb" give "localhost/3050:/tmp/t.fdb|3".
    const std::string cs = EnvVar("NIMBREL_TEST_FB_HOST") + "/" + EnvVar("NIMBREL_TEST_FB_PORT") + ":" +
                           EnvVar("NIMBREL_TEST_FB_DATABASE") + "|3";
    gDir->Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" + cs + "\r\n");
    gDir->Write("log/NIMBREL.BKP", "");
    // The extra settings come last, so they fall into this same section; both ports lead to the
    // fake peer.
    gDir->Write("Vidazori.ini", "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nusePool=1\r\nuseSwagger=1\r\nLogServicePort=" + std::to_string(gLog->Port()) +
                                    "\r\nHubPort=" + std::to_string(gLog->Port()) +
                                    "\r\nTokenAccessKey=chave-de-acesso-dos-testes\r\nTokenRefreshKey=chave-de-renovacao-dos-testes\r\n" +
                                    extraSettings_);
    setenv("NIMBREL_DB_ADMIN_PASSWORD", EnvVar("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);
    Tserver::RunMode = 2;
    Tserver::initialize();
    // What ends the program's start (the families' declarations checked against their models among it).
    ASSERT_EQ(Tserver::StartError(), "");
    // The assertion above returns from SetUp on a start error, so neither this hook nor the
    // listening is reached then.
    if (beforeStart_) beforeStart_();
    Tserver::StartSever(0);
}

void TServerEnvironment::TearDown() {
    Tserver::Stop();
    // The pools stop before the peer is deleted, because a log task still running could be sending
    // to it.
    horse::TWorkerPools::StopAll();
    delete gLog;
    delete gDir;
}

std::string AdminToken() {
    // Built on the first call and reused, so all clients of a run carry the same token.
    static const std::string token = [] {
        nlohmann::ordered_json sub = {{"index", "1"},
                                      {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                                      {"key", TLibSystemSecurity::EncodeBase31(EnvVar("NIMBREL_TEST_FB_PASSWORD"))},
                                      {"entCodigo", 1},
                                      {"accessRouterUser", "orvanePYX"}};
        return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
    }();
    return token;
}

std::unique_ptr<httplib::Client> ApiClient() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(30, 0);
    c->set_default_headers({{"Authorization", "Bearer " + AdminToken()}});
    return c;
}

TTempDir& ServerDir() { return *gDir; }
TFakeHttpPeer& LogService() { return *gLog; }

std::vector<std::string> LogLinesWith(const std::string& text) {
    // Log lines are sent from a pool in the background; without this wait a test could look before
    // its line has arrived.
    horse::TWorkerPools::Pool("log").WaitIdle();
    std::vector<std::string> out;
    for (auto& r : LogService().Requests()) {
        if (r.path != "/nimbrel/logs") continue;
        // With exceptions off, a body that is not JSON becomes a discarded value, which is no
        // object and is passed over.
        auto body = nlohmann::json::parse(r.body, nullptr, false);
        if (body.is_object() && body.value("CONTENT", "").find(text) != std::string::npos)
            out.push_back(body.value("CONTENT", ""));
    }
    return out;
}

void Sql(const std::string& statement) { TLibFunctionsDatabase::newConnection()->ExecuteSql(statement); }

nlohmann::ordered_json Body(const httplib::Result& res) {
    // No response gives a null value; a body that is not JSON gives a discarded one, not an
    // exception.
    if (!res) return nlohmann::ordered_json();
    return nlohmann::ordered_json::parse(res->body, nullptr, false);
}

TAnswerBytes GetWithPieceRows(int pieceRows, const std::string& path, const httplib::Headers& headers) {
    // Saves the setting before it is changed and restores it on each way out, the early return
    // included. The server shares this process, so the value would otherwise stay for later tests.
    struct TRestore {
        int rows = TModelListBase::PieceRows();
        ~TRestore() { TModelListBase::SetPieceRows(rows); }
    } restore;
    TModelListBase::SetPieceRows(pieceRows);
    auto client = ApiClient();
    // Without this the client would inflate a compressed body and the bytes as sent would be lost.
    client->set_decompress(false);
    auto res = client->Get(path, headers);
    if (!res) return {};
    return {res->status, res->body, res->get_header_value("Transfer-Encoding")};
}

}  // namespace testing_support
