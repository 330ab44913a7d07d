// Load figures of the server program running as its own process (bench/load.sh starts it, and the Firebird
// server it uses):
//  1. 1,000 simultaneous connections on "/diag/memory" (no database) and on an authenticated page of 50 rows
//     ("/api/v2/nimbrel/pyx/tbl_faltas/"): failed requests, p50 and p99, the server's resident size idle,
//     right after, and once it has settled again;
//  2. the resident size idle and after 50,000 and 100,000 requests of that page;
//  3. payroll-to-accounting batches of 500 and 20,000 items (one transaction each): items per second, and
//     the server's peak resident size during the save against the size of the body;
//  4. a route's own peak: 4 simultaneous "POST .../checkVersion" of a 10 MB body each, the audit gateway (a
//     fake of this process) answering and then holding its answers: the server's peak resident size above
//     its size before, against the 4 bodies (goal: 10 times the body, as for the batches of 3);
//  5. 1,000 simultaneous "/checkStatus" (no token) beside as many "/diag/memory", in turns over five rounds:
//     the p99 of each (goal: the status route's within 2 x that of "/diag/memory"), and the calls of
//     `systemctl` the server made for the log service's state meanwhile, read from the file the stand-in
//     `systemctl` that bench/load.sh puts first on the server's PATH appends to (goal: at most one a period).
// Every answer is checked: its status and its body (the page's 50 rows, the batch's items). The program fails
// (exit 1) when an answer is wrong in the warm-up or the batches; in the loads it counts them as failed.
// The program fails (exit 1) too when a goal of the peaks or of the status route is missed (its figures
// printed first). The short form (bench/BenchShort.h): 100 connections, 2,000 requests of the page, batches of
// 500 and 2,000, posts of 1 MB, two rounds of the status route; its goals are not enforced. LOAD_STATUS_ONLY=1
// runs the status route alone, LOAD_PEAKS_ONLY=1 the batches and the posts of 3 and 4 alone.
//   bench_load PORT SERVER_PID TOKEN_ACCESS_KEY SYSTEMCTL_CALLS_FILE STATE_PERIOD_SECONDS AUDIT_GATEWAY_PORT
#include "bench/BenchDatabase.h"
#include "bench/BenchShort.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "platform/db/Firebird.h"
#include "platform/text/BrFormat.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

int gPort = 0;
int gPid = 0;

// The server's resident and peak resident size (kB), from /proc/PID/status.
long StatusKb(const char* key) {
    std::ifstream in("/proc/" + std::to_string(gPid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
long ResidentKb() { return StatusKb("VmRSS:"); }
long PeakKb() { return StatusKb("VmHWM:"); }
// Starts a new peak of the server from its present size.
void ResetPeak() { std::ofstream("/proc/" + std::to_string(gPid) + "/clear_refs") << "5"; }

// The resident size once the server is idle again: it gives free memory back 0.2 s after its last answer;
// read until two readings 0.5 s apart agree within 1 % (at most 10 s).
long SettledKb() {
    long last = ResidentKb();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long now = ResidentKb();
        if (std::labs(now - last) * 100 <= last) return now;
        last = now;
    }
    return last;
}

double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

struct TLoad {
    long requests = 0;
    long failed = 0;
    double seconds = 0;
    double p50ms = 0, p99ms = 0;
    std::string firstFailure;
    std::vector<double> latencies;  // ms, every request's
};

using TCheck = std::function<bool(const httplib::Result&)>;

// `connections` threads, each with a connection of its own at a time (the server closes each after its
// answer), start together and send `perConnection` requests each.
TLoad Run(int connections, int perConnection, const std::string& path, const httplib::Headers& headers,
          const TCheck& check) {
    std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
    std::atomic<long> failed{0};
    std::mutex failureMutex;
    std::string firstFailure;
    std::latch ready(connections + 1);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(connections));
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", gPort);
            client.set_connection_timeout(30, 0);
            client.set_read_timeout(60, 0);
            auto& mine = latencies[static_cast<size_t>(c)];
            mine.reserve(static_cast<size_t>(perConnection));
            ready.arrive_and_wait();
            for (int i = 0; i < perConnection; ++i) {
                const auto t0 = Clock::now();
                auto res = client.Get(path, headers);
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!check(res)) {
                    ++failed;
                    std::lock_guard lock(failureMutex);
                    if (firstFailure.empty())
                        firstFailure = res ? std::to_string(res->status) + " " + res->body.substr(0, 200)
                                           : "no answer: " + httplib::to_string(res.error());
                }
            }
        });
    }
    ready.arrive_and_wait();
    const auto t0 = Clock::now();
    for (auto& t : threads) t.join();
    TLoad load;
    load.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> all;
    for (auto& v : latencies) all.insert(all.end(), v.begin(), v.end());
    load.requests = static_cast<long>(all.size());
    load.failed = failed;
    load.p50ms = Percentile(all, 0.50);
    load.p99ms = Percentile(all, 0.99);
    load.firstFailure = firstFailure;
    load.latencies = std::move(all);
    return load;
}

void Print(const char* what, const TLoad& l) {
    std::printf("  %-44s %8ld requests %6ld failed %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms\n", what, l.requests,
                l.failed, static_cast<double>(l.requests) / l.seconds, l.p50ms, l.p99ms);
    if (!l.firstFailure.empty()) std::printf("    first failure: %s\n", l.firstFailure.c_str());
}

std::string MakeToken(const std::string& key) {
    TAuthSettings::AccessKey = key;
    TAuthSettings::RefreshKey = key + "-refresh";
    const json sub = {{"index", "1"},
                      {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                      {"key", TLibSystemSecurity::EncodeBase31(bench::Env("NIMBREL_TEST_FB_PASSWORD"))},
                      {"entCodigo", 1}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
}

json BatchBody(int items) {
    json list = json::array();
    for (int n = 1; n <= items; ++n)
        list.push_back({{"cditem", n}, {"competencia", 3}, {"entCodigo", 5}, {"codReduzido", 900 + n % 50},
                        {"subElemento", "5"}, {"historico", "folha de março, item " + std::to_string(n)},
                        {"valor", 125.25}, {"mesContabil", 3}});
    return {{"cdlote", 60}, {"idsistema", 3}, {"ano", 2044}, {"tplote", 1}, {"dtinicio", "01/03/2044"},
            {"dtfim", "2044-03-31"}, {"vltotal", 1000.0}, {"qtdtotal", items}, {"situacao", 0},
            {"ipcItemDotacaoArray", list}};
}

// The times (seconds since the epoch) at which the stand-in `systemctl` was asked the log service's state,
// from its file of calls: a line a call, "<the time> <its arguments>".
std::vector<double> StateCalls(const std::string& file) {
    std::vector<double> at;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.find(THorseAuth::kLogServiceUnit) != std::string::npos && line.find("LoadState") != std::string::npos)
            at.push_back(std::strtod(line.c_str(), nullptr));
    return at;
}

// 5. `connections` simultaneous "/checkStatus" beside as many "/diag/memory", one request each, the two in
// turns (the first of a round alternates), half a period between rounds; the state is kept `period` seconds
// by the server. True when every
// answer was right and the goals were met (in the short form only the answers count).
bool StatusRoute(int connections, const std::string& callsFile, double period, const TCheck& memoryOk) {
    const int rounds = bench::EnvSized("LOAD_STATUS_ROUNDS", 5, 2);
    const TCheck statusOk = [](const httplib::Result& res) {
        if (!res || res->status != 200) return false;
        auto body = json::parse(res->body, nullptr, false);
        return body.is_object() && body["data"].is_object() && body["data"]["logAtivo"] == true;
    };
    std::printf("5. %d simultaneous /checkStatus beside as many /diag/memory, one request each, %d rounds in turns "
                "(the log service's state kept %g s)\n", connections, rounds, period);
    const size_t callsBefore = StateCalls(callsFile).size();
    const double startedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto t0 = Clock::now();
    std::vector<double> status, memory;
    long failed = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Half a period between rounds, so that the rounds span a few periods and the state is read again.
        if (round > 1) std::this_thread::sleep_for(std::chrono::duration<double>(period / 2));
        for (int k = 0; k < 2; ++k) {
            const bool isStatus = (round + k) % 2 == 1;
            TLoad load = Run(connections, 1, isStatus ? "/checkStatus" : "/diag/memory", {}, isStatus ? statusOk : memoryOk);
            const std::string what = "round " + std::to_string(round) + (isStatus ? ", /checkStatus" : ", /diag/memory");
            Print(what.c_str(), load);
            failed += load.failed;
            auto& into = isStatus ? status : memory;
            into.insert(into.end(), load.latencies.begin(), load.latencies.end());
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> calls = StateCalls(callsFile);
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(std::min(callsBefore, calls.size())));
    std::sort(calls.begin(), calls.end());  // simultaneous calls append out of order
    double closest = 0;  // the shortest time between two calls
    for (size_t i = 1; i < calls.size(); ++i)
        if (const double gap = calls[i] - calls[i - 1]; i == 1 || gap < closest) closest = gap;
    const long allowed = static_cast<long>(seconds / period) + 1;
    const double statusP99 = Percentile(status, 0.99), memoryP99 = Percentile(memory, 0.99);
    const double ratio = memoryP99 > 0 ? statusP99 / memoryP99 : 0;
    std::printf("  all rounds: /checkStatus p50 %.2f ms p99 %.2f ms, /diag/memory p50 %.2f ms p99 %.2f ms: "
                "p99 %.2f x (goal at most 2: %s)\n",
                Percentile(status, 0.5), statusP99, Percentile(memory, 0.5), memoryP99, ratio,
                bench::GoalOutcome(ratio <= 2.0));
    const bool perPeriod = calls.size() <= static_cast<size_t>(allowed) && (calls.size() < 2 || closest >= period - 0.05);
    std::printf("  systemctl asked %zu times in %.2f s (the first %.2f s after the start; shortest time between two "
                "%.2f s; at most %ld for one a period: %s)\n",
                calls.size(), seconds, calls.empty() ? 0.0 : calls.front() - startedAt, calls.size() < 2 ? 0.0 : closest,
                allowed, bench::GoalOutcome(perPeriod));
    if (failed > 0) {
        std::fprintf(stderr, "%ld answers of the status phase were wrong\n", failed);
        return false;
    }
    return bench::Short() || (ratio <= 2.0 && perPeriod);
}

// The audit gateway the server reports to (its address is the server's AuditGatewayUrl): it answers 201, or
// holds every post while Hold() is on (until Release()).
class TAuditGateway {
public:
    explicit TAuditGateway(int port) {
        server_.Post("/api/v2/logs/audit/", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++received_;
            cv_.notify_all();
            cv_.wait(lock, [this] { return !holding_; });
            res.status = 201;
            res.set_content("{}", "application/json");
        });
        bound_ = server_.bind_to_port("127.0.0.1", port);
        if (bound_) thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TAuditGateway() {
        Release();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    bool Bound() const { return bound_; }
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        cv_.notify_all();
    }
    long Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits until `count` posts have arrived, at most `seconds`; what has arrived by then.
    long WaitReceived(long count, int seconds) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return received_ >= count; });
        return received_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false;
    bool bound_ = false;
    long received_ = 0;
};

constexpr double kPeakGoal = 10.0;  // a route's peak above the server's size before, in bodies

// 4. `posts` simultaneous "POST .../checkVersion" of `bytes` each: the peak above the size before, in bodies
// (each post's share of the peak against its body). True when every answer was right and, in the full form,
// the goal was met.
bool CheckVersionPeak(const std::string& token, int posts, size_t bytes, const char* gatewayState) {
    const std::string body = json{{"name", "instalador-" + std::string(bytes, 'n')}, {"version", "1.0.0"}, {"idSistema", "3"}}.dump();
    const long before = SettledKb();
    ResetPeak();
    std::vector<int> status(static_cast<size_t>(posts), 0);
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (int k = 0; k < posts; ++k)
        threads.emplace_back([&, k] {
            httplib::Client client("127.0.0.1", gPort);
            client.set_read_timeout(120, 0);
            client.set_write_timeout(60, 0);
            auto res = client.Post("/api/v1/nimbrel/checkVersion", {{"Authorization", "Bearer " + token}}, body,
                                   "application/json");
            const bool right = res && res->status == 200 && json::parse(res->body, nullptr, false).is_object();
            status[static_cast<size_t>(k)] = right ? 200 : res ? res->status : -1;
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const long peak = PeakKb();
    const long settled = SettledKb();
    const double times = static_cast<double>(peak - before) * 1024.0 / (static_cast<double>(body.size()) * posts);
    std::printf("  %d x POST checkVersion of %.1f MB at once, audit gateway %s: %.2f s; resident before %ld kB, peak "
                "%ld kB: %.1f times the body each (goal %.0f: %s), settled after %ld kB\n",
                posts, static_cast<double>(body.size()) / 1048576.0, gatewayState, seconds, before, peak, times, kPeakGoal,
                bench::GoalOutcome(times <= kPeakGoal), settled);
    for (int k = 0; k < posts; ++k)
        if (status[static_cast<size_t>(k)] != 200) {
            std::fprintf(stderr, "checkVersion post %d answered %d\n", k, status[static_cast<size_t>(k)]);
            return false;
        }
    return bench::Short() || times <= kPeakGoal;
}


// 6. The audit spool with the gateway away (holding every post): `posts` audited "POST .../checkVersion" of
// `bytes` each from 8 connections, every answer either done (200) or refused at the spool's bound (503 with
// "Servidor ocupado" and Retry-After); the spool file's size and the disk it takes after them, then every
// record of a done post must reach the gateway once it answers. With a bound (`boundMb` above 0) the spool
// must stay within it and a record's worth for each connection (what was running when it was reached), and
// posts past it and the memory queue must be refused.
bool SpoolLoad(const std::string& token, TAuditGateway& gateway, const std::string& spoolFile, int posts, size_t bytes,
               long boundMb, const char* label) {
    const std::string body = json{{"name", "instalador-" + std::string(bytes, 'n')}, {"version", "1.0.0"}, {"idSistema", "3"}}.dump();
    const long before = gateway.Received();
    gateway.Hold();
    std::atomic<int> next{0}, done{0}, refused{0};
    std::mutex failureMutex;
    std::string failure;
    std::vector<std::thread> threads;
    constexpr int kConnections = 8;
    const auto t0 = Clock::now();
    for (int c = 0; c < kConnections; ++c)
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", gPort);
            client.set_read_timeout(120, 0);
            client.set_write_timeout(60, 0);
            while (next.fetch_add(1) < posts) {
                auto res = client.Post("/api/v1/nimbrel/checkVersion", {{"Authorization", "Bearer " + token}}, body,
                                       "application/json");
                if (res && res->status == 200 && json::parse(res->body, nullptr, false).is_object()) {
                    ++done;
                    continue;
                }
                if (res && res->status == 503 && res->has_header("Retry-After")) {
                    const json answer = json::parse(res->body, nullptr, false);
                    if (answer.is_object() && answer.value("data", json()) == "Servidor ocupado") {
                        ++refused;
                        continue;
                    }
                }
                std::lock_guard lock(failureMutex);
                if (failure.empty())
                    failure = res ? std::to_string(res->status) + " " + res->body.substr(0, 200)
                                  : "no answer: " + httplib::to_string(res.error());
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    struct stat st {};
    const bool spooled = ::stat(spoolFile.c_str(), &st) == 0;
    const double sizeMb = spooled ? static_cast<double>(st.st_size) / 1048576.0 : 0.0;
    const double diskMb = spooled ? static_cast<double>(st.st_blocks) * 512.0 / 1048576.0 : 0.0;
    std::printf("  %s: %d posts of %.2f MB in %.1f s, %d done, %d refused 503; the spool %.0f MB (%.0f MB on disk, "
                "%.1f MB a second)\n",
                label, posts, static_cast<double>(body.size()) / 1048576.0, seconds, done.load(), refused.load(), sizeMb,
                diskMb, sizeMb / seconds);
    gateway.Release();
    const long arrived = gateway.WaitReceived(before + done, bench::Short() ? 120 : 900) - before;
    std::printf("    the gateway back: %ld of the %d done posts' records arrived\n", arrived, done.load());
    bool right = failure.empty() && arrived >= done && done + refused == posts;
    if (!failure.empty()) std::fprintf(stderr, "a post was answered wrongly: %s\n", failure.c_str());
    if (arrived < done) std::fprintf(stderr, "%ld records of done posts never reached the gateway\n", done - arrived);
    if (boundMb > 0) {
        const double slack = kConnections * static_cast<double>(body.size()) / 1048576.0 + 1.0;
        const bool within = sizeMb <= static_cast<double>(boundMb) + slack;
        std::printf("    bound %ld MB: the spool within it and %.0f MB (%s)\n", boundMb, slack, within ? "met" : "missed");
        right = right && within;
        // The records that wait in memory (AuditQueueMB, 4 by default) come before the spool.
        constexpr double kQueueMb = 4.0;
        if (static_cast<double>(posts) * static_cast<double>(body.size()) / 1048576.0 > boundMb + slack + kQueueMb &&
            refused == 0) {
            std::fprintf(stderr, "the posts passed the bound and none was refused\n");
            right = false;
        }
    }
    return right;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: bench_load PORT SERVER_PID TOKEN_ACCESS_KEY SYSTEMCTL_CALLS_FILE STATE_PERIOD_SECONDS "
                             "AUDIT_GATEWAY_PORT\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    gPort = std::atoi(argv[1]);
    gPid = std::atoi(argv[2]);
    const std::string token = MakeToken(argv[3]);
    const std::string systemctlCalls = argv[4];
    const double statePeriod = std::atof(argv[5]);
    if (statePeriod <= 0) {
        std::fprintf(stderr, "the state period must be above 0 s\n");
        return 2;
    }
    TAuditGateway gateway(std::atoi(argv[6]));
    if (!gateway.Bound()) {
        std::fprintf(stderr, "the audit gateway's port %s cannot be bound\n", argv[6]);
        return 2;
    }
    const bool statusOnly = std::getenv("LOAD_STATUS_ONLY") && std::strcmp(std::getenv("LOAD_STATUS_ONLY"), "1") == 0;
    const bool peaksOnly = std::getenv("LOAD_PEAKS_ONLY") && std::strcmp(std::getenv("LOAD_PEAKS_ONLY"), "1") == 0;
    const int wide = bench::EnvSized("LOAD_CONNECTIONS", 1000, 100);
    const int listTotal = bench::EnvSized("LOAD_LIST_REQUESTS", 100000, 2000);
    const int warmRequests = bench::Sized(50, 5);  // per connection, of each of 64

    // 200 rows of absences: 4 contracts of 50.
    platform::db::TFbAttachment db(bench::DirectAttachParams());
    db.Execute("DELETE FROM TBL_FALTAS");
    db.Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200) DO BEGIN "
               "INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, TP_LANCAMENTO, INICIO_TP_FALTA, DATA_INICIO, "
               "FIM_TP_FALTA, DIAS_FALTAS, DIAS_AFASTADO, VALOR_AJUSTE_CALCULO, JUSTIFICATIVA, OBSERVACAO) VALUES "
               "(MOD(:I, 4) + 1, :I + 1, 2024, MOD(:I, 12) + 1, 'D', 0, CURRENT_DATE, 0, 1, 0, 0, 0, 'observação'); "
               "I = I + 1; END END");

    const std::string light = "/diag/memory";
    const std::string page = "/api/v2/nimbrel/pyx/tbl_faltas/";
    const httplib::Headers pageHeaders = {{"Authorization", "Bearer " + token}, {"XV-Paginate", "true"},
                                          {"offset", "50"}, {"page", "2"}};
    const TCheck lightOk = [](const httplib::Result& res) {
        return res && res->status == 200 && json::parse(res->body, nullptr, false).is_object();
    };
    const TCheck pageOk = [](const httplib::Result& res) {
        if (!res || res->status != 200) return false;
        auto body = json::parse(res->body, nullptr, false);
        return body.is_object() && body["data"]["modelArray"].is_array() && body["data"]["modelArray"].size() == 50;
    };

    // Warm-up: the connection pool, the caches and each allocator arena; any wrong answer here ends the run.
    if (TLoad warm = Run(64, warmRequests, page, pageHeaders, pageOk); warm.failed > 0) {
        std::fprintf(stderr, "the page is answered wrongly: %s\n", warm.firstFailure.c_str());
        return 1;
    }
    if (TLoad warm = Run(64, warmRequests, light, {}, lightOk); warm.failed > 0) {
        std::fprintf(stderr, "%s is answered wrongly: %s\n", light.c_str(), warm.firstFailure.c_str());
        return 1;
    }
    if (statusOnly) return StatusRoute(wide, systemctlCalls, statePeriod, lightOk) ? 0 : 1;
    if (const char* spoolFile = std::getenv("LOAD_SPOOL_FILE"); spoolFile && *spoolFile) {
        const int spoolPosts = bench::EnvSized("LOAD_SPOOL_POSTS", 2000, 200);
        const size_t spoolBytes = static_cast<size_t>(bench::EnvSized("LOAD_SPOOL_POST_KB", 1024, 64)) << 10;
        const char* bound = std::getenv("LOAD_SPOOL_BOUND_MB");
        const long boundMb = bound && *bound ? std::atol(bound) : 0;
        std::printf("6. the audit spool, the gateway away\n");
        return SpoolLoad(token, gateway, spoolFile, spoolPosts, spoolBytes, boundMb,
                         boundMb > 0 ? "with the bound" : "without a bound (as the server was)") ? 0 : 1;
    }

    if (!peaksOnly) {
        std::printf("1. %d simultaneous connections\n", wide);
        for (auto [what, path, headers, check, per] :
             {std::tuple{"/diag/memory (no database), 20 each", light, httplib::Headers{}, lightOk, 20},
              std::tuple{"page of 50 rows (bearer token), 10 each", page, pageHeaders, pageOk, 10}}) {
            const long idle = SettledKb();
            TLoad load = Run(wide, per, path, headers, check);
            const long after = ResidentKb();
            const long settled = SettledKb();
            Print(what, load);
            std::printf("    resident: idle %ld kB, right after %ld kB, settled %ld kB (settled/idle %.2f)\n", idle, after,
                        settled, static_cast<double>(settled) / static_cast<double>(idle));
        }

        std::printf("2. %d requests of the page, 64 connections\n", listTotal);
        {
            const long idle = SettledKb();
            TLoad first = Run(64, listTotal / 2 / 64, page, pageHeaders, pageOk);
            const long half = SettledKb();
            TLoad second = Run(64, listTotal / 2 / 64, page, pageHeaders, pageOk);
            const long end = SettledKb();
            Print("first half", first);
            Print("second half", second);
            std::printf("    resident: idle %ld kB, after the first half %ld kB, after all %ld kB (after/idle %.2f)\n", idle,
                        half, end, static_cast<double>(end) / static_cast<double>(idle));
        }
    }

    bool peaksMet = true;
    std::printf("3. batches (one transaction each), the audit gateway answering\n");
    std::vector<int> batches = bench::Short() ? std::vector<int>{500, 2000} : std::vector<int>{500, 500, 500, 20000, 20000};
    if (const char* list = std::getenv("LOAD_BATCHES")) {  // e.g. "20000,20000,20000"
        batches.clear();
        for (const char* p = list; *p;) {
            batches.push_back(std::atoi(p));
            while (*p && *p != ',') ++p;
            if (*p == ',') ++p;
        }
    }
    for (int items : batches) {
        db.Execute("DELETE FROM IPC_ITEM_DOTACAO WHERE ANO = 2044");
        db.Execute("DELETE FROM IPC_LOTE WHERE ANO = 2044");
        const std::string body = BatchBody(items).dump();
        const long before = SettledKb();
        ResetPeak();
        httplib::Client client("127.0.0.1", gPort);
        client.set_read_timeout(600, 0);
        client.set_write_timeout(60, 0);
        const auto t0 = Clock::now();
        auto res = client.Post("/api/v1/nimbrel/pyx/ipc/lote",
                               {{"Authorization", "Bearer " + token}, {"exercicio", "2044"}, {"competencia", "3"},
                                {"entidade", "5"}, {"idusuario", "77"}},
                               body, "application/json");
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const long peak = PeakKb();
        json answer = res ? json::parse(res->body, nullptr, false) : json();
        const bool whole = res && res->status == 200 && answer.is_object() &&
                           answer["data"]["ipcItemDotacaoArray"].size() == static_cast<size_t>(items);
        platform::db::TMemDataSet rows;
        db.Query("SELECT COUNT(*) AS N FROM IPC_ITEM_DOTACAO WHERE ANO = 2044 AND CDLOTE = 60", {}, rows);
        if (!whole || rows.FieldByName("N").AsInteger() != items) {
            std::fprintf(stderr, "the batch of %d items was not saved whole after %.1f s: %d %s; %d rows\n", items,
                         seconds, res ? res->status : 0,
                         res ? res->body.substr(0, 300).c_str() : ("no answer: " + httplib::to_string(res.error())).c_str(),
                         rows.FieldByName("N").AsInteger());
            return 1;
        }
        const double bodyKb = static_cast<double>(body.size()) / 1024.0;
        const long settled = SettledKb();
        const double times = static_cast<double>(peak - before) / bodyKb;
        std::printf("  %6d items, body %8.0f kB: %6.2f s, %8.0f items/s; resident before %ld kB, peak %ld kB "
                    "(peak-before)/body %.1f (goal %.0f: %s), settled after %ld kB\n",
                    items, bodyKb, seconds, items / seconds, before, peak, times, kPeakGoal,
                    items >= 20000 ? bench::GoalOutcome(times <= kPeakGoal) : "not counted below 20,000 items", settled);
        // A small batch's peak is mostly the server's own working set, not its body's.
        if (items >= 20000 && times > kPeakGoal) peaksMet = false;
    }
    db.Execute("DELETE FROM IPC_ITEM_DOTACAO WHERE ANO = 2044");
    db.Execute("DELETE FROM IPC_LOTE WHERE ANO = 2044");

    std::printf("4. a route's own peak\n");
    const int posts = 4;
    const size_t postBytes = static_cast<size_t>(bench::EnvSized("LOAD_POST_MB", 10, 1)) << 20;
    if (!CheckVersionPeak(token, posts, postBytes, "answering")) peaksMet = false;
    gateway.Hold();
    const bool heldMet = CheckVersionPeak(token, posts, postBytes, "holding its answers");
    gateway.Release();
    if (!heldMet) peaksMet = false;
    if (!bench::Short() && !peaksMet) std::fprintf(stderr, "a route's peak is above %.0f times its body\n", kPeakGoal);
    if (peaksOnly) return bench::Short() || peaksMet ? 0 : 1;
    return StatusRoute(wide, systemctlCalls, statePeriod, lightOk) && (bench::Short() || peaksMet) ? 0 : 1;
}
