// Payroll send benchmark on the Firebird server the bench script starts: a month of 20,000 servants with 30
// entries each (payroll type 1, one envelope per 50 servants) sent through the real route in the background
// against a local fake eZavodo (and hub) that answers at once. Every post is checked (its servants, the
// finish body's counts and sums). Prints the server's own time per servant (the time inside the fake taken
// out) and its peak resident memory above the idle server. Goals: at most 0.5 ms per servant, a peak within
// 50 MB above the idle server. The short form (bench/BenchShort.h) sends 500 servants.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "app/Product.h"
#include "bench/BenchServer.h"
#include "bench/BenchShort.h"
#include "platform/service/MainThread.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Env;
using bench::StatusKb;

// The fake eZavodo and hub: answers at once, counts what it was sent and the time spent answering.
struct TFake {
    // Requests may be served on several threads at once, so Serve changes the counters and the
    // finish body only under the mutex; busyNs is atomic because it is added to after that lock is
    // gone.
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::atomic<long long> busyNs{0};
    // Only an envelope of the expected shape adds to servants; any other partial post adds to bad
    // instead, so one wrong post shows up in both numbers.
    long servants = 0, parts = 0, finishes = 0, bad = 0;
    // Holds the last finish body received. A second finish would overwrite it, which is why the
    // final check also wants finishes to be exactly 1.
    json finish;

    void Start() {
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
        // The system picks a free port, and it is known before the thread starts, because main
        // writes it into the server's configuration.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // stop() makes listen_after_bind return, so the join can end. The thread must be joined before
    // the struct goes away, since destroying a joinable std::thread terminates the program.
    void Stop() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    // The time counted runs from entry to the finished answer, with the JSON parsing and any wait
    // for the mutex. Reading the request and sending the answer over the socket happen in httplib
    // outside it, so they stay in the server's share.
    void Serve(const httplib::Request& req, httplib::Response& res) {
        const auto t0 = Clock::now();
        const std::string& p = req.path;
        // Matches the end of the path with or without one trailing slash, so "/x/iniciarEnvio/"
        // counts as "/iniciarEnvio". The size tests come before the subtractions, which would wrap
        // around on a shorter path.
        auto ends = [&](const char* s) {
            const size_t n = std::strlen(s);
            return p.size() >= n && (p.compare(p.size() - n, n, s) == 0 ||
                                     (p.back() == '/' && p.size() > n && p.compare(p.size() - n - 1, n, s) == 0));
        };
        // Any path not matched below gets an empty object.
        std::string answer = "{}";
        if (p == "/autenticacao/login") {
            answer = R"({"authToken":"auth","chave":"chave-bench","nomeUsuario":"Bench","ug":"42"})";
        } else if (ends("/iniciarEnvio")) {
            answer = R"({"chavePacote":"PCT-BENCH"})";
        } else if (ends("/enviarParcial")) {
            // With exceptions off, a malformed body becomes a discarded value that is no array, so
            // it is counted as bad. Parsing before taking the lock lets parallel posts parse side
            // by side.
            json body = json::parse(req.body, nullptr, false);
            std::lock_guard lock(mutex);
            ++parts;
            // The 50 and 30 repeat the envelope size and the entries constant in main and must
            // change with them. Only the first servant's entries are counted here; the totals in
            // the finish body cover the rest.
            if (!body.is_array() || body.size() != 50 || !body[0].contains("lancamentos") ||
                body[0]["lancamentos"].size() != 30)
                ++bad;
            else
                servants += static_cast<long>(body.size());
            answer = R"({"codigoRegistroInformacao":"REG","idRemessaOnline":1,"restricoesCONs":[]})";
        } else if (ends("/finalizarEnvio")) {
            std::lock_guard lock(mutex);
            ++finishes;
            finish = json::parse(req.body, nullptr, false);
            answer = R"({"codigoRegistroInformacao":"PKG","idRemessaOnline":2,"restricoesCONs":[]})";
        }
        res.set_content(answer, "application/json");
        busyNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    }
};

}  // namespace

// The exit code tells only whether the data arrived right; the time and memory goals are printed
// for the reader and do not fail the run.
int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-payroll-bench";
    // The count has to be a positive multiple of 50: the envelope rows come from a whole-number
    // division by 50, and the fake counts an envelope of any other size as bad.
    const int servants = argc > 2 ? std::atoi(argv[2]) : bench::Sized(20000, 500);
    const int entries = 30;
    TFake fake;
    fake.Start();
    if (fake.port <= 0) {
        std::fprintf(stderr, "the fake eZavodo did not start\n");
        return 1;
    }
    // The eZavodo address and the hub both point at the same port, so one fake answers for the
    // two.
    bench::StartServer(dir, "EzavodoCodigoAcesso=bench\r\nEzavodoSenha=bench\r\nEzavodoUrlProducao=http://127.0.0.1:" +
                                std::to_string(fake.port) + "\r\nHubHost=127.0.0.1\r\nHubPort=" + std::to_string(fake.port) +
                                "\r\nHubClientKey=0123456789abcdef0123456789abcdef\r\nHubRetryPause=0\r\n");
    if (!horse::THorse::IsRunning()) {
        std::fprintf(stderr, "the server did not start\n");
        fake.Stop();
        return 1;
    }

    // The month: 20,000 servants of type 1 in envelopes of 50 (one per payroll number), 30 entries each.
    auto db = TLibFunctionsDatabase::newConnection();
    // Old rows go first, so a database that already holds some gives the same month again. Unit 42
    // has to agree with the fake's login answer and with the send address below.
    db->ExecuteSql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 42");
    db->ExecuteSql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
                   "(42, 'Bench', 'tok', 'tok', 0)");
    db->ExecuteSql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG = '42'");
    db->ExecuteSql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '42')");
    // Clearing EZAVODO_REMESSA_CTR as well makes the control row count printed at the end belong
    // to this run alone.
    for (const char* t : {"EZAVODO_REMESSA_CTR", "EZAVODO_DTO_FPG_SER_ENV_AMOSTRA", "EZAVODO_DTO_FPG_SER_AMOSTRA",
                          "EZAVODO_DTO_LAN_SER_AMOSTRA"})
        db->ExecuteSql(std::string("DELETE FROM ") + t);
    const std::string n = std::to_string(servants), e = std::to_string(entries);
    db->ExecuteSql("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + n + " / 50) DO BEGIN "
                   "INSERT INTO EZAVODO_DTO_FPG_SER_ENV_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, "
                   "ENTIDADE_ID, FOLHA_TIPO, FOLHA_NUMERO) VALUES ('42', 'FPG.SER.ENV', :I + 1, '2025-01-31', 1, 1, "
                   ":I + 1); I = I + 1; END END");
    // In blocks of 500 servants, so that no statement runs long.
    for (int from = 0; from < servants; from += 500) {
        const std::string i0 = std::to_string(from), i1 = std::to_string(std::min(servants, from + 500));
        db->ExecuteSql("EXECUTE BLOCK AS DECLARE I INTEGER = " + i0 + "; DECLARE J INTEGER; BEGIN WHILE (I < " + i1 +
                       ") DO BEGIN "
                       "INSERT INTO EZAVODO_DTO_FPG_SER_AMOSTRA (CODIGO_UG, FOLHA_TIPO, FOLHA_NUMERO, REMESSA_ORIGEM_SIGLA, "
                       "ID, REFERENCIA, ENTIDADE_ID, TBL_CONTRATO_ID, TBL_FLPAGTO_ID, CODIGOAGENCIA, CODIGOBANCO, "
                       "CODIGOCONTA, CODIGOUNIDADEORCAMENTARIA, INDICATIVOCONTABANCARIA, NUMEROCPF, NUMEROMATRICULA) "
                       "VALUES ('42', 1, :I / 50 + 1, 'FPG.SER', :I + 1, '2025-01-31', 1, :I + 1, :I + 1, '1234', '001', "
                       "'55501-2', '02001', 'S', '11111111111', LPAD(:I, 6, '0')); J = 0; WHILE (J < " + e +
                       ") DO BEGIN "
                       "INSERT INTO EZAVODO_DTO_LAN_SER_AMOSTRA (CODIGO_UG, TBL_FLPAGTO_ID, REMESSA_ORIGEM_SIGLA, ID, "
                       "REFERENCIA, ENTIDADE_ID, CODIGOCOMPONENTE, INDICATIVOPROVENTODESCONTO, VALORCOMPONENTE) VALUES "
                       "('42', :I + 1, 'LAN.SER', :J + 1, '2025-01-31', 1, LPAD(:J, 3, '0'), "
                       "IIF(MOD(:J, 3) = 0, 'D', 'P'), '100,25'); J = J + 1; END I = I + 1; END END");
    }

    const std::string token = bench::SysdbaToken();
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    client.set_read_timeout(60, 0);

    // Taken after the rows are in, so that what the seeding left resident counts as idle and not
    // as the cost of the send.
    const long idle = bench::SettledResidentKb();
    const auto t0 = Clock::now();
    // The ref date must match the REFERENCIA of the seeded rows, 2025-01-31. The answer only says
    // that the send was accepted; the work goes on in the background.
    auto res = client.Get("/api/v2/nimbrel/ezavodo/pyx/atospessoal/folhapagamento/enviar/42?ref=20250131",
                          {{"Authorization", "Bearer " + token}});
    if (!res || res->status != 200) {
        std::fprintf(stderr, "the send was refused: %s\n", res ? res->body.substr(0, 300).c_str() : "no answer");
        fake.Stop();
        return 1;
    }
    // Waits up to 30 minutes. The clock, the peak and the fake's counters are read only after
    // this, when the send is over.
    if (!TAtosPessoalController::WaitIdle(30 * 60 * 1000)) {
        std::fprintf(stderr, "the send did not end\n");
        fake.Stop();
        return 1;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // VmHWM is the kernel's high-water mark, so memory already given back still counts. The fake
    // runs in this same process, and its buffers are part of the figure.
    const long peak = StatusKb("VmHWM:");
    // This is a sum over requests: posts answered at the same moment each add their full time.
    const double inFake = fake.busyNs / 1e9;

    // Every envelope arrived whole, and the finish carries the month's counts and sums.
    const long deductions = static_cast<long>(servants) * ((entries + 2) / 3);
    const long earnings = static_cast<long>(servants) * entries - deductions;
    char sumD[32], sumP[32];
    // Worked in whole cents to avoid rounding: 200,000 x 10025 is 2,005,000,000 cents, printed as
    // "20050000.00". The sums are compared as text, so the point and two decimals matter.
    std::snprintf(sumD, sizeof sumD, "%ld.%02ld", deductions * 10025 / 100, deductions * 10025 % 100);
    std::snprintf(sumP, sizeof sumP, "%ld.%02ld", earnings * 10025 / 100, earnings * 10025 % 100);
    // is_object comes first because value() throws on anything else; a missing key falls back to 0
    // or an empty text and so fails the comparison. quantidadeRegistrosEnviados is compared with
    // the number of entries, 600,000 for the full month, not with the servants.
    const bool ok = fake.bad == 0 && fake.servants == servants && fake.finishes == 1 && fake.finish.is_object() &&
                    fake.finish.value("quantidadeRegistrosEnviados", 0L) == static_cast<long>(servants) * entries &&
                    fake.finish.value("quantidadeRegistrosDescontos", 0L) == deductions &&
                    fake.finish.value("somatorioDescontos", "") == sumD && fake.finish.value("somatorioProventos", "") == sumP;
    const int controls = std::stoi(db->GetValueFromSql("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR").begin()->second.AsText());
    std::printf("payroll month of %d servants x %d entries, envelopes of 50: %.1f s wall, %.1f s inside the fake\n",
                servants, entries, wall, inFake);
    // For example, 12 s wall with 2 s inside the fake leaves 10 s, or 0.5 ms for each of 20,000
    // servants.
    std::printf("  server time per servant: %.3f ms (goal 0.5)\n", (wall - inFake) * 1000.0 / servants);
    std::printf("  resident: %.0f MB idle, %.0f MB peak, %.1f MB above idle (goal 50)\n", idle / 1024.0, peak / 1024.0,
                (peak - idle) / 1024.0);
    std::printf("  posts checked: %ld envelopes, %ld servants, finish %s; control rows %d\n", fake.parts, fake.servants,
                ok ? "right" : ("WRONG " + fake.finish.dump()).c_str(), controls);
    Tserver::Stop();
    horse::TWorkerPools::StopAll();
    // The fake stops last, so a request the server still makes while shutting down finds someone
    // to answer it.
    fake.Stop();
    return ok ? 0 : 1;
}
