// The SQL route's long answers, on the Firebird server the bench script starts: CALLS simultaneous queries
// ("edtOpen") of ROWS rows (a recursive CTE from RDB$DATABASE, no table needed) whose callers read the answer
// as it comes, then HOLDERS callers that send the same query and never read it; and WHOLE callers of each kind
// against a route of the benchmark's own that answers as the route did before it wrote its rows while it sent
// them (every row read into a dataset, turned into a JSON tree, wrapped in the envelope and written whole:
// about 280 MB a caller at 300,000 rows, so fewer of them than CALLS, the figure a caller printed beside).
// Prints for each the resident peak above the idle server, the answers 200 and 503; every 200 answer is
// checked by its length and a hash of its bytes (against the first one's) and every other must be a 503 with
// Retry-After. The goal: the route's peak within the budget of answers (AnswerMemoryBudgetMB) plus 100 MB;
// the program fails (exit 1) when an answer is wrong, and when the goal is missed outside the short form
// (bench/BenchShort.h: 20,000 rows, 6 callers, 6 holders, 3 whole).
//   bench_execute DIR [ROWS CALLS HOLDERS WHOLE]
#include "Zedirivez/connections/FireDAC.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/TextCodec.h"
#include "app/Product.h"
#include "bench/BenchServer.h"
#include "bench/BenchShort.h"
#include "platform/service/MainThread.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kRoute = "/api/v1/nimbrel/execute/";
const char* const kWholeRoute = "/bench/execute-inteiro/";

struct TDigest {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    size_t size = 0;
    void Add(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
        size += n;
    }
};

// `rows` rows of about 75 bytes of JSON each (22 MB at 300,000): a cross join of a recursive CTE with itself.
std::string Statement(int rows) {
    int side = 1;
    while (side * side < rows) ++side;
    return "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < " +
           std::to_string(side) + ") SELECT FIRST " + std::to_string(rows) + " (A.N - 1) * " + std::to_string(side) +
           " + B.N AS N, 'linha ' || A.N || ' da coluna ' || B.N || ' da consulta longa' AS TEXTO, B.N * 1.5 AS VALOR FROM R A "
           "CROSS JOIN R B";
}

std::string Body(const std::string& sql) { return json{{"command", TTextCodec::EncodeBase64(sql)}}.dump(); }

// A caller that sends the query and does not read its answer until closed (a small receive window, so that
// the answer stays with the server).
class THolder {
public:
    THolder(const char* path, const std::string& token, const std::string& body) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int window = 64 * 1024;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        timeval tv{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(horse::THorse::Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string request = std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                    token + "\r\ntype: edtOpen\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            (void)!::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    }
    ~THolder() { ::close(fd_); }
    // The status of the answer's head once it has come (0 while it has not).
    int Status() {
        if (head_.find("\r\n\r\n") == std::string::npos) {
            char buf[512];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) head_.append(buf, static_cast<size_t>(n));
        }
        if (head_.size() < 12 || head_.find("\r\n\r\n") == std::string::npos) return 0;
        return std::atoi(head_.c_str() + 9);
    }

private:
    int fd_ = -1;
    std::string head_;
};

}  // namespace

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-execute-bench";
    const int rows = argc > 2 ? std::atoi(argv[2]) : bench::Sized(300000, 20000);
    const int calls = argc > 3 ? std::atoi(argv[3]) : bench::Sized(30, 6);
    const int holders = argc > 4 ? std::atoi(argv[4]) : bench::Sized(80, 6);
    const int wholeCalls = argc > 5 ? std::atoi(argv[5]) : bench::Sized(6, 3);
    bench::StartServer(dir, std::string(), [] {
        // The route's answer as it was: the rows whole in a dataset, then a JSON tree, then the text.
        horse::THorse::Post(kWholeRoute, [](horse::THorseRequest& r, horse::THorseResponse& s) {
            json body = json::parse(r.Body());
            const std::string sql = TTextCodec::DecodeBase64(body["command"].get<std::string>());
            auto db = TLibFunctionsDatabase::newConnection();
            platform::db::TMemDataSet ds;
            db->Connection().Attachment().Query(sql, {}, ds, kMaxFetchedRecords);
            json data = TLibFunctions::DataSetToJson(ds, false);
            s.Send(TReturnDefault::getReturn(TRequestRef(r), true, &data, "")).Status(200);
        });
    });
    const std::string token = bench::SysdbaToken();
    const std::string body = Body(Statement(rows));
    const size_t budgetMB = horse::TAnswerBudget::Limit() >> 20;

    // The answer's bytes, once.
    TDigest expected;
    {
        httplib::Client c("127.0.0.1", horse::THorse::Port());
        c.set_read_timeout(300, 0);
        auto res = c.Post(kRoute, {{"Authorization", "Bearer " + token}, {"type", "edtOpen"}, {"Accept-Encoding", "identity"}},
                          body, "application/json");
        if (!res || res->status != 200) {
            std::fprintf(stderr, "the query failed: %d %s\n", res ? res->status : -1, res ? res->body.substr(0, 300).c_str() : "");
            return 1;
        }
        expected.Add(res->body.data(), res->body.size());
    }
    std::printf("query of %d rows, answer %.1f MB; %d callers that read, %d that do not (%d of each before); budget of "
                "answers %zu MB\n",
                rows, expected.size / 1048576.0, calls, holders, wholeCalls, budgetMB);

    auto idleKb = [] {
        long idle = bench::SettledResidentKb();
        for (int i = 0; i < 20; ++i) {
            const long now = bench::SettledResidentKb();
            if (now + 1024 > idle) break;
            idle = now;
        }
        return bench::SettledResidentKb();
    };
    bool ok = true;
    long routeReadersPeak = 0, routeHoldersPeak = 0;

    // Callers that read the answer as it comes (hashed, none of it kept): the peak is the server's.
    auto readers = [&](const char* path, const char* name, int calls) {
        const long idle = idleKb();
        std::vector<int> status(static_cast<size_t>(calls), 0);
        std::vector<std::string> retry(static_cast<size_t>(calls));
        std::vector<TDigest> got(static_cast<size_t>(calls));
        const auto t0 = Clock::now();
        std::vector<std::thread> clients;
        for (int k = 0; k < calls; ++k)
            clients.emplace_back([&, k] {
                httplib::Client c("127.0.0.1", horse::THorse::Port());
                c.set_read_timeout(300, 0);
                httplib::Request req;
                req.method = "POST";
                req.path = path;
                req.headers = {{"Authorization", "Bearer " + token}, {"type", "edtOpen"}, {"Accept-Encoding", "identity"},
                               {"Content-Type", "application/json"}};
                req.body = body;
                req.content_receiver = [&, k](const char* data, size_t n, uint64_t, uint64_t) {
                    got[static_cast<size_t>(k)].Add(data, n);
                    return true;
                };
                auto res = c.send(req);
                status[static_cast<size_t>(k)] = res ? res->status : -1;
                if (res) retry[static_cast<size_t>(k)] = res->get_header_value("Retry-After");
            });
        for (auto& t : clients) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const long peak = bench::PeakKb();
        int whole = 0, refused = 0;
        for (int k = 0; k < calls; ++k) {
            const TDigest& d = got[static_cast<size_t>(k)];
            const int s = status[static_cast<size_t>(k)];
            if (s == 200 && d.size == expected.size && d.hash == expected.hash) ++whole;
            else if (s == 503 && !retry[static_cast<size_t>(k)].empty()) ++refused;
            else {
                std::fprintf(stderr, "%s, caller %d: status %d, %zu bytes (expected 200 and the whole answer, or 503)\n",
                             name, k, s, d.size);
                ok = false;
            }
        }
        std::printf("  %-34s %2d callers %6.2f s; %2d whole, %2d refused (503); resident %.0f MB idle, %.0f MB peak "
                    "(+%.0f MB, %.1f MB a caller)\n",
                    name, calls, seconds, whole, refused, idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0,
                    (peak - idle) / 1024.0 / calls);
        return peak - idle;
    };
    // Callers that never read: the peak while their answers wait, once the server has begun every one it
    // has workers for (or 60 s have passed).
    auto holding = [&](const char* path, const char* name, int holders) {
        const long idle = idleKb();
        bench::TPeakSampler sampler;
        std::vector<std::unique_ptr<THolder>> held;
        for (int k = 0; k < holders; ++k) held.push_back(std::make_unique<THolder>(path, token, body));
        const int wanted = std::min(holders, TServerSettings::HttpWorkerThreads);
        int began = 0, refused = 0;
        for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
            began = refused = 0;
            for (auto& h : held) {
                const int s = h->Status();
                began += s == 200;
                refused += s == 503;
            }
            if (began + refused >= wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long peak = sampler.Stop();
        held.clear();
        std::printf("  %-34s %2d callers, %2d begun, %2d refused (503); resident %.0f MB idle, %.0f MB peak while held "
                    "(+%.0f MB, %.1f MB a caller)\n",
                    name, holders, began, refused, idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0,
                    (peak - idle) / 1024.0 / holders);
        return peak - idle;
    };

    readers(kWholeRoute, "whole (the route before)", wholeCalls);
    routeReadersPeak = readers(kRoute, "the route", calls);
    holding(kWholeRoute, "whole, callers that never read", wholeCalls);
    routeHoldersPeak = holding(kRoute, "the route, callers that never read", holders);

    const long goalKb = static_cast<long>(budgetMB + 100) * 1024;
    const bool met = routeReadersPeak <= goalKb && routeHoldersPeak <= goalKb;
    std::printf("goal: the route's peak within the budget plus 100 MB (%ld MB): %s\n", goalKb / 1024, bench::GoalOutcome(met));
    Tserver::Stop();
    if (!ok) return 1;
    return met || bench::Short() ? 0 : 1;
}
