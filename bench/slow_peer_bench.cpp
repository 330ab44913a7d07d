// A slow eZavodo against the rest of the server, on the Firebird server the bench script starts: 70 requests
// of the multi-year plan at once while eZavodo holds every plan it receives without answering (64 HTTP workers,
// 16 of them for calls to eZavodo), then lists of employees and logins of an application user while those
// calls still wait. Prints how long the refused plans took to be answered (503) and the lists' and logins'
// times (median, 99th percentile, most). Every answer is checked: 16 plans held and then answered 200, the
// other 54 refused with 503 and Retry-After, every list 200 and every login 201; the program fails (exit 1)
// otherwise, and when the server or the stand-in for eZavodo does not start. The short form
// (bench/BenchShort.h) makes 20 lists and 5 logins.
//   bench_slow_peer DIR
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "app/Product.h"
#include "bench/BenchServer.h"
#include "bench/BenchShort.h"
#include "platform/service/MainThread.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/Auth/AuthController.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPlans = 70, kPeerWorkers = 16;
const char* const kPlanPath = "/planejamento/planoplurianual/enviar";

// The stand-in for eZavodo: logins answered at once, plans held until Release (or 120 s).
struct TSlowEzavodo {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    int held = 0;
    bool released = false;

    void Start() {
        server.new_task_queue = [] { return new httplib::ThreadPool(kPlans + 8); };
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/autenticacao/login") {
                res.set_content(R"({"chave":"chave-bench","nomeUsuario":"bench"})", "application/json");
                return;
            }
            std::unique_lock lock(mutex);
            ++held;
            cv.notify_all();
            const int n = held;
            cv.wait_for(lock, std::chrono::seconds(120), [this] { return released; });
            // A registration code of each plan's own: each is a submission row of its own.
            res.set_content(json{{"codigoRegistroInformacao", "PPA-" + std::to_string(n)}, {"idRemessaOnline", n},
                                 {"restricoesCONs", json::array()}}
                                .dump(),
                            "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    bool WaitHeld(int count) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return held >= count; });
    }
    int Held() {
        std::lock_guard lock(mutex);
        return held;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
    }
    void Stop() {
        Release();
        server.stop();
        if (thread.joinable()) thread.join();
    }
};

struct TTimes {
    std::vector<double> ms;
    void Add(Clock::time_point from) { ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count()); }
    double At(double share) {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, static_cast<size_t>(share * static_cast<double>(ms.size())))];
    }
    void Print(const char* what) {
        std::printf("  %-28s %4zu: median %.2f ms, p99 %.2f ms, most %.2f ms\n", what, ms.size(), At(0.5), At(0.99),
                    At(1.0));
    }
};

}  // namespace

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-slow-peer-bench";
    const int listCount = bench::Sized(200, 20), loginCount = bench::Sized(50, 5);
    TSlowEzavodo ezavodo;
    ezavodo.Start();
    if (ezavodo.port <= 0) {
        std::fprintf(stderr, "the stand-in for eZavodo did not start\n");
        return 1;
    }
    bench::StartServer(dir, "EzavodoCodigoAcesso=bench\r\nEzavodoSenha=bench\r\nEzavodoUrlProducao=http://127.0.0.1:" +
                                std::to_string(ezavodo.port) + "\r\nHttpWorkerThreads=64\r\nPeerWorkers=" +
                                std::to_string(kPeerWorkers) + "\r\n");
    if (!horse::THorse::IsRunning()) {
        std::fprintf(stderr, "the server did not start\n");
        ezavodo.Stop();
        return 1;
    }
    auto db = TLibFunctionsDatabase::newConnection();
    db->ExecuteSql("DELETE FROM EZAVODO_REMESSA");
    db->ExecuteSql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 1001");
    db->ExecuteSql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
                   "(1001, 'Bench', 'tok', 'tok', 0)");
    // The unit belongs to the token's entity: the server sends nothing for a unit of another.
    db->ExecuteSql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG = '1001'");
    db->ExecuteSql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '1001')");
    const std::string login = "NBTBENCH", password = "bench-senha";
    db->ExecuteSql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    db->ExecuteSql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO) SELECT COALESCE(MAX(CODIGO), 0) + "
                   "1, '" + login + "', 'Bench', '" + TAuthController::Inverte(TAuthController::GetHexa(password)) +
                   "', 0 FROM TBL_USUARIO WHERE CODIGO < 9000");
    const httplib::Headers bearer = {{"Authorization", "Bearer " + bench::SysdbaToken()}};
    const httplib::Headers basic = {
        {"Authorization", "Basic " + TTextCodec::EncodeBase64(login + ":" + TLibSystemSecurity::EncodeBase31(password))}};
    auto client = [] {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
        c->set_read_timeout(150, 0);
        return c;
    };

    // The plans, all at once; those that find no room are answered at once.
    std::mutex resultsMutex;
    std::condition_variable resultsCv;
    std::vector<int> statuses;
    std::string otherAnswer;  // the first plan's answer that is neither 200 nor 503
    TTimes refusedTimes;
    bool retryAfter = true;
    std::vector<std::thread> plans;
    for (int i = 0; i < kPlans; ++i)
        plans.emplace_back([&] {
            const auto t0 = Clock::now();
            auto res = client()->Post("/api/v2/nimbrel/ezavodo/planoPluriAnual/1001", bearer,
                                      R"({"exercicio": 2025, "documentos": []})", "application/json");
            std::lock_guard lock(resultsMutex);
            statuses.push_back(res ? res->status : 0);
            if (res && res->status == 503) {
                refusedTimes.Add(t0);
                retryAfter = retryAfter && res->get_header_value("Retry-After") == "5";
            } else if ((!res || res->status != 200) && otherAnswer.empty()) {
                otherAnswer = res ? std::to_string(res->status) + " " + res->body.substr(0, 300)
                                  : "no answer: " + httplib::to_string(res.error());
            }
            resultsCv.notify_all();
        });
    const bool held = ezavodo.WaitHeld(kPeerWorkers);
    bool refusedAll = false;
    {
        std::unique_lock lock(resultsMutex);
        refusedAll = held && resultsCv.wait_for(lock, std::chrono::seconds(60), [&] {
            return static_cast<int>(statuses.size()) >= kPlans - kPeerWorkers;
        });
    }

    // While the plans wait: lists and logins, one after the other.
    TTimes lists, logins;
    int badLists = 0, badLogins = 0;
    auto c = client();
    for (int i = 0; held && i < listCount; ++i) {
        const auto t0 = Clock::now();
        auto res = c->Get("/api/v2/nimbrel/pyx/tbl_funcionario", bearer);
        lists.Add(t0);
        if (!res || res->status != 200) ++badLists;
    }
    for (int i = 0; held && i < loginCount; ++i) {
        const auto t0 = Clock::now();
        auto res = c->Get("/api/v1/nimbrel/auth", basic);
        logins.Add(t0);
        if (!res || res->status != 201) ++badLogins;
    }
    const int heldMeanwhile = ezavodo.Held();
    ezavodo.Release();
    for (auto& t : plans) t.join();

    const long answered = std::count(statuses.begin(), statuses.end(), 200);
    const long refused = std::count(statuses.begin(), statuses.end(), 503);
    std::printf("slow eZavodo: %d plans at once, %d HTTP workers, %d for eZavodo's calls\n", kPlans, 64, kPeerWorkers);
    std::printf("  plans held by eZavodo %d, answered 200 once released %ld, refused 503 %ld%s\n", heldMeanwhile,
                answered, refused, retryAfter ? " (with Retry-After)" : " (WITHOUT Retry-After)");
    refusedTimes.Print("refused plans");
    lists.Print("lists while the plans wait");
    logins.Print("logins while the plans wait");
    const bool ok = held && refusedAll && retryAfter && heldMeanwhile == kPeerWorkers && answered == kPeerWorkers &&
                    refused == kPlans - kPeerWorkers && badLists == 0 && badLogins == 0;
    if (!ok) {
        std::printf("  FAILED: %s%d lists and %d logins answered wrong\n",
                    held ? "" : "eZavodo did not get the plans it should hold within 60 s; ", badLists, badLogins);
        if (!otherAnswer.empty()) std::printf("  a plan answered %s\n", otherAnswer.c_str());
    }
    db->ExecuteSql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    Tserver::Stop();
    horse::TWorkerPools::StopAll();
    ezavodo.Stop();
    return ok ? 0 : 1;
}
