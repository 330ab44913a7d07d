// The server with its database stalled (the test server's process stopped): requests that need the database
// fail with the envelope's database failure within their deadlines, while the routes that need none are
// answered even though every general worker waits; once the database runs again, so do requests.
#include "platform/web/Horse.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    nullptr, "HttpWorkerThreads=2\r\nDatabaseStatementTimeout=2\r\nDatabaseConnectTimeout=2\r\n"));
const std::string kAbsences = "/api/v2/nimbrel/pyx/tbl_faltas/?codigoContrato=1";

pid_t DatabasePid() {
    std::ifstream in(testing_support::EnvVar("NIMBREL_TEST_FB_PIDFILE"));
    pid_t pid = 0;
    in >> pid;
    return pid;
}

}  // namespace

TEST(StalledDatabase, DatabaseRequestsFailInTimeAndOtherRoutesAreAnswered) {
    ASSERT_EQ(ApiClient()->Get(kAbsences)->status, 200);  // a pooled attachment exists
    const pid_t pid = DatabasePid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    struct TResume {
        pid_t pid;
        ~TResume() { kill(pid, SIGCONT); }
    } resume{pid};

    std::vector<std::future<httplib::Result>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.push_back(std::async(std::launch::async, [] { return ApiClient()->Get(kAbsences); }));
    while (horse::THorse::OpenConnections() < 3) std::this_thread::yield();

    for (int i = 0; i < 3; ++i) {
        auto memory = ApiClient()->Get("/diag/memory");
        ASSERT_TRUE(memory) << i;
        EXPECT_EQ(memory->status, 200);
        EXPECT_TRUE(Body(memory).contains("allocatedBytes"));
    }
    EXPECT_NE(waiting[0].wait_for(std::chrono::seconds(0)), std::future_status::ready);

    for (auto& f : waiting) {
        auto res = f.get();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << res->body;
        EXPECT_EQ(Body(res)["data"], "Falha ao requisitar o Banco") << res->body;
    }
    kill(pid, SIGCONT);
    auto again = ApiClient()->Get(kAbsences);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
}
