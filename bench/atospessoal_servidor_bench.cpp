// Servants send benchmark on the Firebird server the bench script starts: 50,000 servants of one unit sent
// through the real route (GET /api/v2/.../atospessoal/servidor/enviar/<unit>) to a local eZavodo stand-in
// that answers at once: the package key, 1,000 partial sends of 50, the finish, then the control rows. Prints
// the server's own time per servant (the stand-in's handling left out) and its peak resident size above the
// idle server; checks every envelope, the finish count, the answer and the control rows. Goal: at most
// 0.2 ms per servant and a peak within 50 MB. The short form (bench/BenchShort.h) sends 1,000 servants.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "bench/BenchServer.h"
#include "bench/BenchShort.h"
#include "platform/service/MainThread.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <httplib.h>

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

// The eZavodo stand-in: login, package key, partial sends (each checked to hold 50 servants, the last
// what is left), finish. Keeps only counts, and the time spent in its handlers.
struct TStandIn {
    httplib::Server server;
    int port = 0;
    int servants = 0;  // those the send must carry, in envelopes of 50
    std::atomic<long long> handlerNs{0};
    std::atomic<int> envelopes{0};
    std::atomic<int> badEnvelopes{0};
    std::atomic<int> finishCount{-1};
    // Before the first send: the unit's check, the cursor opened and the first envelope read; after the
    // finish: the control rows written.
    Clock::time_point firstSend, finish;

    void Start() {
        auto timed = [this](auto handler) {
            return [this, handler](const httplib::Request& req, httplib::Response& res) {
                const auto t0 = Clock::now();
                handler(req, res);
                handlerNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
            };
        };
        server.Post("/autenticacao/login", timed([](const httplib::Request&, httplib::Response& res) {
                        res.set_content(R"({"authToken":"a","chave":"bench-key","nomeUsuario":"u","ug":"42"})",
                                        "application/json");
                    }));
        server.Get(R"(/atosdepessoal/servidor/iniciarEnvio/?)", timed([](const httplib::Request&, httplib::Response& res) {
                       res.set_content(R"({"chavePacote":"PCT-1"})", "application/json");
                   }));
        server.Post(R"(/atosdepessoal/servidor/enviarParcial/?)",
                    timed([this](const httplib::Request& req, httplib::Response& res) {
                        const int n = ++envelopes;
                        if (n == 1) firstSend = Clock::now();
                        json items = json::parse(req.body, nullptr, false);
                        const size_t expected = n <= servants / 50 ? 50 : 0;
                        if (!items.is_array() || items.size() != expected || req.get_param_value("chavePacote") != "PCT-1")
                            ++badEnvelopes;
                        res.set_content(R"({"codigoRegistroInformacao":"P","idRemessaOnline":1,"restricoesCONs":[]})",
                                        "application/json");
                    }));
        server.Post(R"(/atosdepessoal/servidor/finalizarEnvio/?)",
                    timed([this](const httplib::Request& req, httplib::Response& res) {
                        finish = Clock::now();
                        json body = json::parse(req.body, nullptr, false);
                        finishCount = body.is_object() ? body.value("quantidadeRegistros", -1) : -1;
                        res.set_content(R"({"codigoRegistroInformacao":"PK","idRemessaOnline":900,"restricoesCONs":[]})",
                                        "application/json");
                    }));
        port = server.bind_to_any_port("127.0.0.1");
        // The socket listens once bound: calls made before the thread accepts wait in its queue.
        std::thread([this] { server.listen_after_bind(); }).detach();
    }
};

}  // namespace

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-servidor-bench";
    const int servants = bench::Sized(50000, 1000);
    TStandIn standIn;
    standIn.servants = servants;
    standIn.Start();
    if (standIn.port <= 0) {
        std::fprintf(stderr, "the eZavodo stand-in did not start\n");
        return 1;
    }
    bench::StartServer(dir, "EzavodoCodigoAcesso=1\r\nEzavodoSenha=s\r\nEzavodoUrlProducao=http://127.0.0.1:" +
                                std::to_string(standIn.port) + "\r\n");
    if (horse::THorse::Port() <= 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    auto db = TLibFunctionsDatabase::newConnection();
    for (const char* sql : {"DELETE FROM EZAVODO_DTO_SER_AMOSTRA", "DELETE FROM EZAVODO_REMESSA_CTR",
                            "DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 42", "DELETE FROM PYX_ENTIDADE_SEFIP"})
        db->ExecuteSql(sql);
    db->ExecuteSql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
                   "(42, 'Unidade 42', 'h', 'p', 0)");
    db->ExecuteSql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '42')");
    db->ExecuteSql(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(servants) +
        ") DO BEGIN INSERT INTO EZAVODO_DTO_SER_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, "
        "TBL_FUNCIONARIO_ID, TBL_CONTRATO_ID, CODIGONACIONALIDADE, CODIGOSEXO, DATANASCIMENTO, NOMEMAE, NOMEPAI, "
        "NOMESERVIDOR, NUMEROCPF, NUMEROMATRICULA, NUMEROPISPASEP, NUMEROREGISTROGERAL, NUMEROTITULOELEITORAL) VALUES "
        "('42', 'SER', :I, '2025-01-10', 1, :I, :I, 10, 1, '1980-04-12', 'Maria da Silva Souza', 'João Souza', "
        "'Servidor ' || :I, LPAD(CAST(:I AS VARCHAR(11)), 11, '0'), LPAD(CAST(:I AS VARCHAR(6)), 6, '0'), '12345678901', '1234567', '123456789012'); "
        "I = I + 1; END END");

    const std::string token = bench::SysdbaToken();
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    client.set_read_timeout(600, 0);

    const long before = bench::SettledResidentKb();
    const auto t0 = Clock::now();
    auto res = client.Get("/api/v2/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/42?ref=20250115",
                          {{"Authorization", "Bearer " + token}});
    const auto t1 = Clock::now();
    const long peak = StatusKb("VmHWM:");
    if (!res || res->status != 200) {
        std::fprintf(stderr, "the send failed: %s\n", res ? res->body.substr(0, 400).c_str() : "no answer");
        return 1;
    }
    const json body = json::parse(res->body, nullptr, false);
    const int controls = std::stoi(db->GetValueFromSql("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE TBL_CONTRATO_ID > 0")
                                       .begin()->second.AsText());
    if (!body.is_object() || body["data"]["servidores"]["status"] != true || standIn.envelopes != servants / 50 ||
        standIn.badEnvelopes != 0 || standIn.finishCount != servants || controls != servants) {
        std::fprintf(stderr, "wrong send: %d envelopes (%d wrong), finish %d, %d control rows\n", standIn.envelopes.load(),
                     standIn.badEnvelopes.load(), standIn.finishCount.load(), controls);
        return 1;
    }
    const double total = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double own = total - standIn.handlerNs / 1e6;
    std::printf("servants send of %d (%d envelopes of 50): %.0f ms, server's own %.4f ms per servant (goal <= 0.2); "
                "resident %.0f MB idle, peak %.1f MB above it (goal <= 50); to the first envelope %.0f ms, sends %.0f "
                "ms, control rows %.0f ms\n",
                servants, servants / 50, total, own / servants, before / 1024.0, (peak - before) / 1024.0,
                std::chrono::duration<double, std::milli>(standIn.firstSend - t0).count(),
                std::chrono::duration<double, std::milli>(standIn.finish - standIn.firstSend).count(),
                std::chrono::duration<double, std::milli>(t1 - standIn.finish).count());

    Tserver::Stop();
    horse::TWorkerPools::StopAll();
    standIn.server.stop();
    return 0;
}
