// Payroll-expenses figure benchmark: N simultaneous calls of "infogestao/gastospessoal/" while a large list
// is stored, against a route of the benchmark's own that answers the way the route did before it wrote in
// pieces (a copy of the stored list, wrapped in the envelope, written whole). Every answer is checked
// (status, length and a hash of its bytes against the whole envelope's text); prints the resident peak
// above the idle size for each. The short form (bench/BenchShort.h) stores 2,000 rows and makes one round of
// 4 calls.
#include "bench/BenchServer.h"
#include "bench/BenchShort.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/singletonStorageclass.h"
#include "app/Product.h"
#include "platform/service/MainThread.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "src/Controller/InfoGestaoBIController.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kYear = 2024;
const char* const kRoute = "/api/v1/nimbrel/pyx/infogestao/gastospessoal/";
const char* const kWholeRoute = "/bench/gastospessoal-inteiro/";

struct TDigest {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    size_t size = 0;
    void Add(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
        size += n;
    }
};

// A year of payroll expenses: rows by month, secretariat, project, position, posting and earning.
json Rows(int count) {
    json rows = json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"ano", kYear}, {"mes", i % 12 + 1}, {"codsecretaria", i % 40}, {"secretaria", "Secretaria de Saúde " + std::to_string(i % 40)},
                        {"codprojetoatividade", i % 90}, {"projetoatividade", "Manutenção das atividades " + std::to_string(i % 90)},
                        {"codcargo", i % 300}, {"cargo", "Professor de educação básica " + std::to_string(i % 300)},
                        {"codlotacao", i % 500}, {"lotacao", "Escola municipal nº " + std::to_string(i % 500)},
                        {"codprovento", i % 60}, {"provento", "Vencimento base"},
                        {"valor", i % 97 == 0 ? json(TReturnDefault::NoValue) : json(1234.56 + i)}});
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-infogestao-bench";
    const int rowCount = argc > 2 ? std::atoi(argv[2]) : bench::Sized(40000, 2000);
    const int calls = argc > 3 ? std::atoi(argv[3]) : bench::Sized(16, 4);
    const int rounds = argc > 4 ? std::atoi(argv[4]) : bench::Sized(2, 1);
    std::string listKey;
    bench::StartServer(dir, std::string(), [&listKey] {
        horse::THorse::Get(kWholeRoute, [&listKey](horse::THorseRequest& r, horse::THorseResponse& s) {
            std::optional<json> list = TSingletonStorage::New().getArrayStorage(listKey);
            json data = list ? std::move(*list) : json::object();
            s.Send(TReturnDefault::getReturn(TRequestRef(r), true, &data, "")).Status(200);
        });
    });
    const std::string token = bench::SysdbaToken();

    // The caller's list key, as the route finds it.
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", kRoute, "", "127.0.0.1", 0);
    req.Headers().AddOrSetValue("Authorization", "Bearer " + token);
    const std::string user = GetDadosCompetencia(TRequestRef(req)).Fuser;
    listKey = TInfoGestaoBIController::ListKey(user, kYear);
    const std::string processKey = TInfoGestaoBIController::ProcessKey(user, kYear);

    // The list, and its refresh marked as running so that none replaces it.
    {
        json rows = Rows(rowCount);
        json copy = rows;
        const std::string text = TReturnDefault::getReturn(TRequestRef(req), true, &copy, "").dump(-1, ' ', false, json::error_handler_t::replace);
        TSingletonStorage::New().addObjectStorage(listKey, std::move(rows));
        TSingletonStorage::New().addObjectStorage(processKey, json{{"inProcess", true}});
        TDigest expected;
        expected.Add(text.data(), text.size());
        std::printf("stored list: %d rows, answer %.1f MB; %d calls at once, budget of answers %zu MB\n", rowCount,
                    text.size() / 1048576.0, calls, horse::TAnswerBudget::Limit() >> 20);

        // The clients hash the answer as it arrives and keep none of it, so that the peak is the server's.
        auto round = [&](const char* path, const char* name) {
            // The server gives memory back once idle: the idle size is taken once it stops falling.
            long idle = bench::SettledResidentKb();
            for (int i = 0; i < 20; ++i) {
                const long now = bench::SettledResidentKb();
                if (now + 1024 > idle) break;
                idle = now;
            }
            idle = bench::SettledResidentKb();
            std::vector<int> status(static_cast<size_t>(calls), 0);
            std::vector<TDigest> got(static_cast<size_t>(calls));
            const auto t0 = Clock::now();
            std::vector<std::thread> clients;
            for (int k = 0; k < calls; ++k)
                clients.emplace_back([&, k] {
                    httplib::Client c("127.0.0.1", horse::THorse::Port());
                    c.set_read_timeout(300, 0);
                    auto res = c.Get(path, {{"Authorization", "Bearer " + token}, {"exercicio", std::to_string(kYear)},
                                            {"Accept-Encoding", "identity"}},
                                     [&, k](const char* data, size_t n) {
                                         got[static_cast<size_t>(k)].Add(data, n);
                                         return true;
                                     });
                    status[static_cast<size_t>(k)] = res ? res->status : -1;
                });
            for (auto& t : clients) t.join();
            const auto t1 = Clock::now();
            const long peak = bench::PeakKb();
            for (int k = 0; k < calls; ++k) {
                const TDigest& d = got[static_cast<size_t>(k)];
                if (status[static_cast<size_t>(k)] != 200 || d.size != expected.size || d.hash != expected.hash) {
                    std::fprintf(stderr, "%s, call %d: status %d, %zu bytes (expected 200, %zu bytes, same hash)\n", name, k,
                                 status[static_cast<size_t>(k)], d.size, expected.size);
                    return false;
                }
            }
            std::printf("  %-28s %.2f s; resident %.0f MB idle, %.0f MB peak (+%.0f MB)\n", name,
                        std::chrono::duration<double>(t1 - t0).count(), idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0);
            return true;
        };
        for (int r = 0; r < rounds; ++r) {
            if (!round(kWholeRoute, "whole (copy, envelope, text)")) return 1;
            if (!round(kRoute, "in pieces (the route)")) return 1;
        }
    }
    Tserver::Stop();
    return 0;
}
