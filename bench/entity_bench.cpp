// Entity API benchmark on the Firebird server the bench script starts:
//  1. GET of one page of 50 rows and of one of 5,000 rows from a 10,000-row table, with a filter and paging
//     headers, through the server, against fetching the same rows with the same statement through the
//     Firebird client directly;
//  2. a "modelArray" batch of 500 rows saved in one transaction: rows per second;
//  3. the memory of a large batch, and of 32 unpaged lists of its rows at once; the same for employees.
// Prints the figures; the ratio goal is a server time per request of at most 1.1 times the direct fetch. The
// employee batch's peak (the resident size sampled every 20 ms, or the kernel's high-water mark when higher,
// above the resident size before the request, until the audit gateway, a fake of this process, has its
// record) must stay within 10 times its body: above, the benchmark fails (exit 1) once it has printed everything.
// Then, with the gateway holding its answers, 40 audited posts of 10 MB (BENCH_HELD_MB) must leave the idle
// server within 100 MB of its size before them while their records wait, and every record must reach the
// gateway once it answers. With BENCH_EMPLOYEE_BATCH_ONLY set it runs that batch alone. The short form
// (bench/BenchShort.h) runs smaller batches, lists and posts and enforces neither memory goal.
#include "bench/BenchServer.h"
#include "bench/BenchShort.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "platform/db/Firebird.h"
#include "platform/service/MainThread.h"
#include "platform/text/BrFormat.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/Model/tbl_faltasClass.h"

#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Env;
using bench::PeakKb;
using bench::ResetPeak;
using bench::ResidentKb;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-entity-bench";
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 300;
    const bool employeeBatchOnly = std::getenv("BENCH_EMPLOYEE_BATCH_ONLY") != nullptr;
    // The audit gateway: every change is reported to it, as on a server that has one.
    httplib::Server gateway;
    std::mutex gatewayMutex;
    std::condition_variable gatewayCv;
    std::vector<std::string> audited;
    bool gatewayHangs = false;
    gateway.Post("/api/v2/logs/audit/", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::unique_lock lock(gatewayMutex);
            gatewayCv.wait(lock, [&] { return !gatewayHangs; });
        }
        const json record = json::parse(req.body, nullptr, false);
        {
            std::lock_guard lock(gatewayMutex);
            audited.push_back(record.is_object() ? record.value("urlHorse", "") + " " + record["body"].dump().substr(0, 40) +
                                                       " " + std::to_string(req.body.size())
                                                 : std::string("(not JSON)"));
        }
        gatewayCv.notify_all();
        res.status = 201;
        res.set_content("{}", "application/json");
    });
    const int gatewayPort = gateway.bind_to_any_port("127.0.0.1");
    std::thread gatewayThread([&gateway] { gateway.listen_after_bind(); });
    struct TGatewayStop {
        httplib::Server& server;
        std::thread& thread;
        ~TGatewayStop() {
            server.stop();
            if (thread.joinable()) thread.join();
        }
    } gatewayStop{gateway, gatewayThread};
    bench::StartServer(dir, "AuditGatewayUrl=http://127.0.0.1:" + std::to_string(gatewayPort) + "/api/v2/logs/audit\r\n");
    // A failure's early return stops the server too (the gateway after it), so that the process ends.
    struct TStopServer {
        ~TStopServer() {
            if (!Tserver::ServeIsRun()) return;
            Tserver::Stop();
            horse::TWorkerPools::StopAll();
        }
    } stopServer;

    // 10,000 rows: 200 contracts of 50 absences each.
    auto db = TLibFunctionsDatabase::newConnection();
    db->ExecuteSql("DELETE FROM TBL_FALTAS");
    db->ExecuteSql(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN "
        "INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, TP_LANCAMENTO, INICIO_TP_FALTA, DATA_INICIO, "
        "FIM_TP_FALTA, DIAS_FALTAS, DIAS_AFASTADO, VALOR_AJUSTE_CALCULO, JUSTIFICATIVA, OBSERVACAO) VALUES "
        "(MOD(:I, 200) + 1, :I + 1, 2024, MOD(:I, 12) + 1, 'D', 0, CURRENT_DATE, 0, 1, 0, 0, 0, 'observação de teste'); "
        "I = I + 1; END END");

    const std::string token = bench::SysdbaToken();
    const std::string path = "/api/v2/nimbrel/pyx/tbl_faltas/?mes=1-6";
    platform::db::TFbAttachment att(bench::DirectAttachParams());

    httplib::Client client("127.0.0.1", horse::THorse::Port());
    client.set_read_timeout(std::getenv("BENCH_READ_TIMEOUT") ? std::atoi(std::getenv("BENCH_READ_TIMEOUT")) : 300, 0);
    client.set_write_timeout(60, 0);

    // One page through the server against the same statement fetched through the Firebird client directly;
    // every answer is checked (status, row count of the page).
    // The client asks for the answer as it is ("identity") or compressed ("gzip": the compression middleware
    // then compresses it at the highest level, which the client inflates).
    auto comparePage = [&](int pageRows, int runs, const std::string& encoding) {
        const httplib::Headers headers = {{"Authorization", "Bearer " + token}, {"XV-Paginate", "true"},
                                          {"offset", std::to_string(pageRows)}, {"page", pageRows == 50 ? "2" : "1"},
                                          {"Accept-Encoding", encoding}};
        // The statement the server runs for that request.
        horse::THorseRequest req;
        req.Init(horse::TMethodType::mtGet, "GET", "/api/v2/nimbrel/pyx/tbl_faltas/", "mes=1-6", "127.0.0.1", 0);
        req.Query().AddOrSetValue("mes", "1-6");
        for (auto& [k, v] : headers) req.Headers().AddOrSetValue(k, v);
        TTblFaltasModelClass model;
        model.SetQueryFilter(&req.Query().Dictionary());
        const std::string statement = " SELECT " + TLibFunctionsDatabase::getpaginateHeader(req, true, false) +
                                      " TMP.* FROM (" + model.getSelect("") + ") TMP ";
        auto check = [&](const httplib::Result& res, const platform::db::TMemDataSet& rows) {
            if (!res || res->status != 200 || rows.RecordCount() != pageRows) return false;
            auto body = json::parse(res->body, nullptr, false);
            return body.is_object() && body["data"]["modelArray"].is_array() &&
                   static_cast<int>(body["data"]["modelArray"].size()) == pageRows;
        };
        for (int i = 0; i < std::max(bench::Sized(16, 2), runs / 10); ++i) {  // warm both (and each allocator arena)
            platform::db::TMemDataSet rows;
            att.Query(statement, {}, rows);
            if (!check(client.Get(path, headers), rows)) return false;
        }
        std::vector<double> directUs, serverUs;
        for (int i = 0; i < runs; ++i) {
            auto t0 = Clock::now();
            platform::db::TMemDataSet rows;
            att.Query(statement, {}, rows);
            auto t1 = Clock::now();
            auto res = client.Get(path, headers);
            auto t2 = Clock::now();
            if (!check(res, rows)) {
                std::fprintf(stderr, "unexpected answer to the page of %d rows: %d %s\n", pageRows, res ? res->status : 0,
                             res ? res->body.substr(0, 300).c_str() : "");
                return false;
            }
            directUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            serverUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        }
        const double d = Median(directUs), s = Median(serverUs);
        std::printf("page of %d rows from 10,000 (filter + paging), answer asked as %s, median of %d:\n", pageRows,
                    encoding.c_str(), runs);
        std::printf("  direct fetch : %8.0f us\n  server GET   : %8.0f us\n  server/direct: %.2f%s\n", d, s, s / d,
                    encoding == "identity" ? " (goal 1.10)" : "");
        return true;
    };
    if (!employeeBatchOnly && (!comparePage(50, iterations, "identity") ||
                               !comparePage(5000, std::max(bench::Sized(30, 3), iterations / 5), "identity") ||
                               !comparePage(5000, std::max(bench::Sized(10, 2), iterations / 30), "gzip")))
        return 1;

    // 32 unpaged lists of the same rows at once: the resident peak above the idle size, and how many were
    // answered whole (200, every row) or refused by the budget of answers in flight (503). The clients count
    // the rows as the answer arrives and keep none of it, so the figure is the server's.
    auto concurrentLists = [&](const std::string& path, const std::string& marker, int expected) {
        const int lists = argc > 4 ? std::atoi(argv[4]) : bench::Sized(32, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long idle = ResidentKb();
        ResetPeak();
        std::vector<int> status(static_cast<size_t>(lists), 0);
        std::vector<long> rows(static_cast<size_t>(lists), 0);
        std::vector<size_t> bytes(static_cast<size_t>(lists), 0);
        const auto l0 = Clock::now();
        std::vector<std::thread> clients;
        for (int k = 0; k < lists; ++k)
            clients.emplace_back([&, k] {
                httplib::Client c("127.0.0.1", horse::THorse::Port());
                c.set_read_timeout(300, 0);
                std::string carry;
                auto res = c.Get(path, {{"Authorization", "Bearer " + token}, {"Accept-Encoding", "identity"}},
                                 [&](const char* data, size_t n) {
                                     carry.append(data, n);
                                     bytes[static_cast<size_t>(k)] += n;
                                     for (size_t p = carry.find(marker); p != std::string::npos; p = carry.find(marker, p + 1))
                                         ++rows[static_cast<size_t>(k)];
                                     carry.erase(0, carry.size() > marker.size() ? carry.size() - marker.size() + 1 : 0);
                                     return true;
                                 });
                status[static_cast<size_t>(k)] = res ? res->status : -1;
            });
        for (auto& t : clients) t.join();
        const auto l1 = Clock::now();
        const long listPeak = PeakKb();
        int whole = 0, refused = 0;
        size_t answerBytes = 0;
        for (int k = 0; k < lists; ++k) {
            if (status[static_cast<size_t>(k)] == 200 && rows[static_cast<size_t>(k)] == expected) {
                ++whole;
                answerBytes = bytes[static_cast<size_t>(k)];
            } else if (status[static_cast<size_t>(k)] == 503) {
                ++refused;
            } else {
                std::fprintf(stderr, "list %d: status %d, %ld rows\n", k, status[static_cast<size_t>(k)], rows[static_cast<size_t>(k)]);
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::printf("%d unpaged lists of %d rows at once (answer %.1f MB, budget %zu MB): %d whole, %d refused 503, "
                    "%.1f s; resident %.0f MB idle, %.0f MB peak (+%.0f MB), %.0f MB after the idle trim\n",
                    lists, expected, answerBytes / 1048576.0, horse::TAnswerBudget::Limit() >> 20, whole, refused,
                    std::chrono::duration<double>(l1 - l0).count(), idle / 1024.0, listPeak / 1024.0,
                    (listPeak - idle) / 1024.0, ResidentKb() / 1024.0);
        return whole > 0;
    };

    // The absences: a batch of 500 rows, a large one, and 32 unpaged lists of it at once.
    auto absenceBatches = [&]() -> bool {
        // A batch of 500 rows in one transaction.
        db->ExecuteSql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 9999");
        json items = json::array();
        for (int i = 0; i < 500; ++i)
            items.push_back({{"codigoContrato", 9999}, {"codigo", nullptr}, {"ano", 2025}, {"mes", i % 12 + 1},
                             {"tpLancamento", "D"}, {"inicioTpFalta", 0}, {"dataInicio", "02/01/2025"}, {"fimTpFalta", 0},
                             {"diasFaltas", 1}, {"diasAfastado", 0}, {"valorAjusteCalculo", 0}, {"justificativa", 0}});
        const std::string body = json{{"modelArray", items}}.dump();
        auto t0 = Clock::now();
        auto res = client.Post("/api/v2/nimbrel/pyx/tbl_faltas/", {{"Authorization", "Bearer " + token}}, body, "application/json");
        auto t1 = Clock::now();
        if (!res || res->status != 200) {
            std::fprintf(stderr, "batch failed: %s\n", res ? res->body.substr(0, 300).c_str() : "no answer");
            return false;
        }
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        std::printf("batch of 500 rows in one transaction: %.2f s, %.0f rows/s\n", secs, 500 / secs);

        // A large batch: about 8.8 MB of JSON. Resident memory before, at the peak and after, in this process
        // (the client's copy of the body and of the answer included).
        db->ExecuteSql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 9999");
        const int largeCount = argc > 3 ? std::atoi(argv[3]) : bench::Sized(30000, 2000);
        json large = json::array();
        for (int i = 0; i < largeCount; ++i)
            large.push_back({{"codigoContrato", 9999}, {"codigo", nullptr}, {"ano", 2025}, {"mes", i % 12 + 1},
                             {"tpLancamento", "D"}, {"inicioTpFalta", 0}, {"dataInicio", "02/01/2025"}, {"fimTpFalta", 0},
                             {"dataFim", "03/01/2025"}, {"diasFaltas", 1}, {"diasAfastado", 0}, {"valorAjusteCalculo", 0},
                             {"justificativa", 0}, {"observacao", "Lançamento de teste número " + std::to_string(i)}});
        std::string largeBody = json{{"modelArray", large}}.dump();
        large = json();
        malloc_trim(0);  // the benchmark's own tree of the rows given back, as below for the employees
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server idle, its memory given back
        const long before = ResidentKb();
        ResetPeak();
        t0 = Clock::now();
        res = client.Post("/api/v2/nimbrel/pyx/tbl_faltas/", {{"Authorization", "Bearer " + token}}, largeBody, "application/json");
        t1 = Clock::now();
        const long peak = PeakKb();
        if (!res || res->status != 200) {
            std::fprintf(stderr, "large batch failed: %s\n", res ? res->body.substr(0, 300).c_str() : "no answer");
            return false;
        }
        const size_t answerBytes = res->body.size();
        res->body = std::string();
        // The server gives memory back to the system once it has been idle for 0.2 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long after = ResidentKb();
        std::printf("batch of %d rows, body %.1f MB, answer %.1f MB: %.1f s; resident %.0f MB before, %.0f MB peak "
                    "(%.1f times the body above the start), %.0f MB after the server's idle trim\n",
                    largeCount, largeBody.size() / 1048576.0, answerBytes / 1048576.0,
                    std::chrono::duration<double>(t1 - t0).count(), before / 1024.0, peak / 1024.0,
                    (peak - before) * 1024.0 / static_cast<double>(largeBody.size()), after / 1024.0);
        return concurrentLists("/api/v2/nimbrel/pyx/tbl_faltas/?codigoContrato=9999", "\"codigoContrato\":9999",
                               largeCount);
    };
    if (!employeeBatchOnly && !absenceBatches()) return 1;

    // A large batch of employees (about 10.6 MB of JSON), then 32 unpaged lists of them at once.
    const int employees = argc > 5 ? std::atoi(argv[5]) : bench::Sized(20971, 1000);
    constexpr int kFirstEmployee = 700001;
    db->ExecuteSql("DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO >= " + std::to_string(kFirstEmployee));
    json people = json::array();
    for (int i = 0; i < employees; ++i)
        people.push_back({{"funCodigo", kFirstEmployee + i}, {"funNome", "Funcionário de Teste " + std::to_string(i)},
                          {"funCpfN", "93000193001"}, {"funEmail", "teste@example.com"}, {"funDataNasc", "15/05/1980"},
                          {"funAltura", 1.75}, {"docApreCertConclusao", 1}, {"docApreEnsMedRegul", 0},
                          {"docApreEnsMedProf", 0}, {"docApreLauInspSau", 1}, {"docApreDeclarAcumu", 1},
                          {"docApreDeclarBens", 1}, {"docApreComprResid", 1}, {"docApreCartOrgClas", 0},
                          {"identificacaoRpa", 0}, {"funTpCadastro", "F"}, {"funFolhaRpa", "N"},
                          {"funHabilMotora", "N"}, {"funDoadorSangue", "S"}, {"funDoadorOrgao", "N"},
                          {"funSangueGrupo", "O"}, {"funImovelTipo", "1"}, {"funSituacaoEscolar", 3}});
    // The client sends the body from the request it holds and counts the answer's bytes without keeping
    // them, so that the peak is the server's, with the copy of the body the HTTP client makes while it sends
    // (about one body more than the server's own).
    httplib::Request batchReq;
    batchReq.method = "POST";
    batchReq.path = "/api/v2/nimbrel/pyx/tbl_funcionario/";
    batchReq.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    batchReq.body = json{{"modelArray", people}}.dump();
    const size_t peopleBytes = batchReq.body.size();
    size_t peopleAnswer = 0;
    batchReq.content_receiver = [&peopleAnswer](const char*, size_t n, uint64_t, uint64_t) {
        peopleAnswer += n;
        return true;
    };
    people = json();
    // The benchmark's own tree of the employees is given back too, so that the start is the idle server's
    // size with the one copy of the body, not memory the request may reuse.
    malloc_trim(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long peopleBefore = ResidentKb();
    ResetPeak();
    const auto b0 = Clock::now();
    httplib::Response batchRes;
    httplib::Error batchError = httplib::Error::Success;
    bench::TPeakSampler sampler;
    const bool sent = client.send(batchReq, batchRes, batchError);
    const auto b1 = Clock::now();
    // The audit record is made and posted after the answer: the peak holds until the gateway has it.
    const std::string batchRoute = "/api/v2/nimbrel/pyx/tbl_funcionario/ ";
    std::string batchRecord;
    {
        std::unique_lock lock(gatewayMutex);
        gatewayCv.wait_for(lock, std::chrono::seconds(60), [&] {
            for (auto& r : audited)
                if (r.rfind(batchRoute, 0) == 0) batchRecord = r;
            return !batchRecord.empty();
        });
    }
    const long sampledPeak = sampler.Stop();
    const long highWater = PeakKb();
    if (!sent || batchRes.status != 200) {
        std::fprintf(stderr, "employee batch failed: status %d\n", sent ? batchRes.status : -1);
        return 1;
    }
    // Its record holds at most the first megabyte of the body and of the answer.
    if (batchRecord.empty() || std::stoul(batchRecord.substr(batchRecord.rfind(' ') + 1)) > (3u << 20)) {
        std::fprintf(stderr, "the audit gateway has no record of the employee batch (%s)\n", batchRecord.c_str());
        return 1;
    }
    std::printf("audit record of the employee batch: %s bytes\n", batchRecord.substr(batchRecord.rfind(' ') + 1).c_str());
    const long long stored = db->GetValueFromSql("SELECT COUNT(*) AS N FROM TBL_FUNCIONARIO WHERE FUN_CODIGO >= " +
                                                 std::to_string(kFirstEmployee))["N"].ToInt64();
    if (stored != employees) {
        std::fprintf(stderr, "employee batch: %lld rows stored of %d\n", stored, employees);
        return 1;
    }
    batchReq.body = std::string();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long peoplePeak = std::max(sampledPeak, highWater);
    const double peopleTimes = (peoplePeak - peopleBefore) * 1024.0 / static_cast<double>(peopleBytes);
    constexpr double kPeopleGoal = 10.0;
    std::printf("employee batch of %d rows, body %.1f MB, answer %.1f MB: %.1f s; resident %.0f MB before, peak "
                "%.0f MB sampled every 20 ms and %.0f MB high-water mark: %.1f times the body above the start (goal "
                "%.0f: %s), %.0f MB after the server's idle trim\n",
                employees, peopleBytes / 1048576.0, peopleAnswer / 1048576.0,
                std::chrono::duration<double>(b1 - b0).count(), peopleBefore / 1024.0, sampledPeak / 1024.0,
                highWater / 1024.0, peopleTimes, kPeopleGoal, bench::GoalOutcome(peopleTimes <= kPeopleGoal),
                ResidentKb() / 1024.0);
    if (!employeeBatchOnly && !concurrentLists("/api/v2/nimbrel/pyx/tbl_funcionario/?funCodigo=" + std::to_string(kFirstEmployee) + "-" +
                             std::to_string(kFirstEmployee + employees - 1),
                         "\"funEmail\":\"teste@example.com\"", employees))
        return 1;

    // The gateway accepts and does not answer: 40 audited posts of 10 MB each (4 of 1 MB in the short form)
    // wait for it within the queue's bound (the rest in its spool file), then all reach it once it answers again.
    const int heldPosts = bench::Sized(40, 4);
    const size_t heldBytes = static_cast<size_t>(bench::EnvSized("BENCH_HELD_MB", 10, 1)) << 20;
    const long heldBefore = bench::SettledResidentKb();
    size_t auditedBefore = 0;
    {
        std::lock_guard lock(gatewayMutex);
        gatewayHangs = true;
        auditedBefore = audited.size();
    }
    {
        bench::TPeakSampler heldSampler;
        const std::string name(heldBytes, 'n');
        for (int n = 0; n < heldPosts; ++n) {
            auto res = client.Post("/api/v1/nimbrel/checkVersion", {{"Authorization", "Bearer " + token}},
                                   json{{"name", "retido-" + std::to_string(n) + name}, {"version", "1"}, {"idSistema", "3"}}.dump(),
                                   "application/json");
            if (!res || res->status != 200) {
                std::fprintf(stderr, "held post %d failed: %s\n", n, res ? res->body.substr(0, 200).c_str() : "no answer");
                std::lock_guard lock(gatewayMutex);
                gatewayHangs = false;
                gatewayCv.notify_all();
                return 1;
            }
        }
        const long heldPeak = heldSampler.Stop();
        // What the waiting records hold: the server's size once it is idle again, the gateway still silent.
        const long heldAfter = bench::SettledResidentKb();
        size_t arrived = 0;
        {
            std::unique_lock lock(gatewayMutex);
            gatewayHangs = false;
            gatewayCv.notify_all();
            gatewayCv.wait_for(lock, std::chrono::seconds(120), [&] {
                arrived = 0;
                for (size_t i = auditedBefore; i < audited.size(); ++i)
                    arrived += audited[i].rfind("/api/v1/nimbrel/checkVersion ", 0) == 0;
                return arrived >= static_cast<size_t>(heldPosts);
            });
        }
        constexpr long kHeldGoalMb = 100;
        const double grew = (heldAfter - heldBefore) / 1024.0;
        std::printf("audit gateway hanging, %d posts of %zu MB: resident %.0f MB idle before, %.0f MB at the peak "
                    "while posting, %.0f MB idle with the records waiting (+%.0f MB, goal %ld: %s); %zu of %d records "
                    "arrived once it answered\n",
                    heldPosts, heldBytes >> 20, heldBefore / 1024.0, heldPeak / 1024.0, heldAfter / 1024.0, grew,
                    kHeldGoalMb, bench::GoalOutcome(grew <= kHeldGoalMb), arrived, heldPosts);
        if (arrived != static_cast<size_t>(heldPosts) || (!bench::Short() && grew > kHeldGoalMb)) {
            std::fprintf(stderr, "the held audit records: %zu of %d arrived, memory +%.0f MB\n", arrived, heldPosts, grew);
            return 1;
        }
    }

    Tserver::Stop();
    horse::TWorkerPools::StopAll();
    if (!bench::Short() && peopleTimes > kPeopleGoal) {
        std::fprintf(stderr, "the employee batch's peak is %.1f times its body, above the goal of %.0f\n", peopleTimes,
                     kPeopleGoal);
        return 1;
    }
    return 0;
}
