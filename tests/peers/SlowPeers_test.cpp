// Several outside peers slow at once: eZavodo, the accounting server, the supplier registry and the sanctions
// service hold every call they get. Requests waiting on them hold at most their peer's share of the workers and,
// all peers together, at most PeerWorkersTotal; the rest are refused at once (503, Retry-After), and a login and
// a list still answer.
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/web/Horse.h"
#include "src/Auth/AuthController.h"
#include "tests/fakes/FakeEzavodo.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace testing_support;
using json = nlohmann::ordered_json;

namespace {

// Holds every request that reaches a handler until Open.
class TGate {
public:
    // The predicate is checked under the lock before sleeping and after each wakeup, so a spurious
    // wakeup does not let a handler through, and a handler arriving after Open returns at once.
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }
    // The flag changes under the mutex, so a waiter between its check and its sleep cannot miss
    // it. The notification comes after the unlock, so woken threads do not run straight into a
    // held mutex.
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // Goes from false to true once and is never set back, so the gate cannot be reused for a
    // second hold.
    bool open_ = false;
};

// Created on first use and never deleted, so a handler still waiting while the process exits does
// not meet a destroyed mutex.
TGate& Gate() {
    static auto* gate = new TGate();
    return *gate;
}

// Built on the first call, because the settings below need the address while the globals are still
// being initialised.
TFakeEzavodo& Ezavodo() {
    static auto* fake = new TFakeEzavodo();
    return *fake;
}
TFakeHttpPeer& Accounting() {
    static auto* peer = new TFakeHttpPeer();
    return *peer;
}
TFakeHttpPeer& Registry() {
    static auto* peer = new TFakeHttpPeer();
    return *peer;
}
TFakeHttpPeer& Sanctions() {
    static auto* peer = new TFakeHttpPeer();
    return *peer;
}

// Runs before main. Four peers at 16 workers each could take all 64 threads, so the total is what
// leaves some free. It is not set here, and the accounting server's address is missing too, as it
// comes from a table row.
const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    nullptr, "EzavodoCodigoAcesso=12345678901234\r\nEzavodoSenha=senha-lenta\r\nEzavodoUrlProducao=" + Ezavodo().BaseUrl() +
                 "\r\ntolmUrl=" + Registry().BaseUrl() + "\r\ncontroladorUrl=" + Sanctions().BaseUrl() +
                 "\r\ncontroladorApiKey=chave-lenta\r\nibgeEntidade=3550308\r\nHttpWorkerThreads=64\r\nPeerWorkers=16\r\n"));

}  // namespace

TEST(SlowPeers, TogetherTheyHoldNoMoreThanTheirShareAndTheRestIsServed) {
    // The figures below rest on this: 64 threads give 32 places, so 80 calls leave 48 refusals.
    ASSERT_EQ(TServerSettings::PeerWorkersTotal, 32) << "half of the workers unless set";
    const std::string planPath = "/planejamento/planoplurianual/enviar";
    Ezavodo().Credentials("12345678901234", "senha-lenta");
    Ezavodo().Unit("1001", "tok-prod-1001");
    // Has to be in force before the calls start, or some would be answered and give their places
    // back.
    Ezavodo().Hold(planPath);
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 1001");
    Sql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
        "(1001, 'Unidade 1001', 'tok-homo-1001', 'tok-prod-1001', 0)");
    Sql("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG = '1001'");
    Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '1001')");
    // Shared by the three plain HTTP peers; eZavodo is held by its own Hold and Release instead.
    auto slow = [](const httplib::Request&, httplib::Response& res) {
        Gate().Wait();
        res.set_content(R"({"status":true,"data":[]})", "application/json");
    };
    Accounting().Handle("/api/v1/nimbrel/tarvesk/ipc/lote/folha/", slow);
    Registry().Handle("/api/v1/fornecedores", slow);
    Sanctions().Handle("/api/fornecedor/3550308/all/12345678909", slow);
    Sql("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 1");
    // The fake's port is known only at run time, so the row is written here.
    Sql("INSERT INTO ENTIDADE_NIMBREL (ID, ID_SISTEMA, SRV_CODIGO, IP, PORTA) VALUES (9151, 1, 4, '127.0.0.1', " +
        std::to_string(Accounting().Port()) + ")");
    // An application user whose login the server answers.
    const std::string login = "NBTLENTO", password = "segredo-lento";
    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    // Takes the highest code below 9000 plus one, so 41 gives 42 and an empty table gives 1.
    Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO) SELECT COALESCE(MAX(CODIGO), 0) + 1, '" +
        login + "', 'Teste', '" + TAuthController::Inverte(TAuthController::GetHexa(password)) +
        "', 0 FROM TBL_USUARIO WHERE CODIGO < 9000");

    // Captured by reference in the accounting call, so it must outlive the threads.
    const httplib::Headers period = {{"exercicio", "2025"}, {"competencia", "3"}, {"entidade", "1"}, {"idusuario", "1"}};
    struct TCall {
        const char* peer;
        std::function<httplib::Result(httplib::Client&)> send;
    };
    const std::vector<TCall> calls = {
        {"ezavodo", [](httplib::Client& c) {
             return c.Post("/api/v2/nimbrel/ezavodo/planoPluriAnual/1001", R"({"exercicio":2025,"documentos":[]})",
                           "application/json");
         }},
        {"contabilidade", [&period](httplib::Client& c) { return c.Get("/api/v1/nimbrel/pyx/ipc/lote/", period); }},
        {"tolm", [](httplib::Client& c) { return c.Get("/api/v1/nimbrel/tolm/fornecedor?q=a"); }},
        {"controlador", [](httplib::Client& c) { return c.Get("/api/v1/nimbrel/tolm/sancao/12345678909?ibge=3550308"); }},
    };
    // Guards both counters, which all the client threads change.
    std::mutex mutex;
    std::condition_variable answered;
    int refused = 0, other = 0;
    // Each thread must be joined before this vector is destroyed, otherwise the process is
    // terminated.
    std::vector<std::thread> threads;
    // 20 calls per peer exceed its share of 16, and 4 x 20 makes 80 in all. The call is captured
    // by value because the threads may outlive the loop variable.
    for (const auto& call : calls)
        for (int i = 0; i < 20; ++i)
            threads.emplace_back([&, call] {
                auto client = ApiClient();
                // Longer than the 30 seconds waited below, so a held call does not time out and
                // count as other while the refusals are still coming in.
                client->set_read_timeout(60, 0);
                auto res = call.send(*client);
                std::lock_guard lock(mutex);
                // Status, header and body must all match; a failed connection or a different 503
                // counts as other.
                if (res && res->status == 503 && res->get_header_value("Retry-After") == "5" &&
                    Body(res)["data"] == "Servidor ocupado")
                    ++refused;
                else
                    ++other;
                answered.notify_all();
            });
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(answered.wait_for(lock, std::chrono::seconds(30), [&] { return refused >= 80 - 32; }))
            << refused << " refused";
    }
    // Below 32 held, at most one peer can be full and refusing, and it has only 4 calls to spare.
    // 48 refusals therefore mean the total was reached, and nothing is released yet.
    EXPECT_EQ(TPeerWorkers::HeldTotal(), 32);
    // Only an upper bound, since the split depends on arrival order: 16, 16, 0, 0 is as valid as 8
    // each.
    for (const TPeer* peer : {&kEzavodoPeer, &kAccountingPeer, &kSupplierRegistryPeer, &kSanctionsPeer})
        EXPECT_LE(TPeerWorkers::Held(*peer), 16) << peer->Key;

    // What needs no peer is answered at once.
    const auto started = std::chrono::steady_clock::now();
    httplib::Client plain("127.0.0.1", horse::THorse::Port());
    plain.set_read_timeout(5, 0);
    // The password is encoded on its own first, then joined to the login and encoded again for the
    // Basic header.
    auto signedIn = plain.Get("/api/v1/nimbrel/auth",
                              {{"Authorization", "Basic " + TTextCodec::EncodeBase64(
                                                                login + ":" + TLibSystemSecurity::EncodeBase31(password))}});
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->status, 201) << signedIn->body;
    auto list = ApiClient()->Get("/api/v2/nimbrel/pyx/tbl_funcionario");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    auto status = plain.Get("/checkStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    // Bounds the three requests together, where the read timeout bounds only each wait for data.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // Both releases are needed, and before the joins, which would otherwise wait for the clients'
    // 60 second timeout.
    Gate().Open();
    Ezavodo().Release();
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused + other, 80);
    // The wait above accepted 48 or more; with all threads joined the count must be exact, so no
    // held call was refused later.
    EXPECT_EQ(refused, 80 - 32);
    EXPECT_EQ(TPeerWorkers::HeldTotal(), 0);
    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    Sql("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 1");
}
