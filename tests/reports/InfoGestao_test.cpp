// The process-wide JSON store, and the payroll-expenses figure over HTTP: the route answers the list
// computed last for its caller and fiscal year and refreshes it in the background, one refresh per list
// at a time.
//
// Rows of these tests use the fiscal years 2034/2035 and codes 9631 up.
#include "Zedirivez/lib/singletonStorageclass.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/Controller/InfoGestaoBIController.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

const std::string kRoute = "/api/v1/nimbrel/pyx/infogestao/gastospessoal";

httplib::Result Call(const std::string& exercicio) {
    auto client = ApiClient();
    if (exercicio.empty()) return client->Get(kRoute);
    return client->Get(kRoute, {{"exercicio", exercicio}});
}

void WaitRefreshes() { horse::TWorkerPools::Pool(TInfoGestaoBIController::kPool).WaitIdle(); }

// The log lines of the refreshes so far (each writes its start and its end).
size_t RefreshLines() {
    WaitRefreshes();
    return testing_support::LogLinesWith("TInfoGestaoBIController.doListGastosPessoal").size();
}

}  // namespace

TEST(SingletonStorage, OneStoreOfCopiedValues) {
    EXPECT_THROW(TSingletonStorage(), std::runtime_error);
    try {
        TSingletonStorage s;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Método não permitido. Use New ou GetInstance.");
    }
    EXPECT_EQ(&TSingletonStorage::New(), &TSingletonStorage::New());
    auto& store = TSingletonStorage::New();
    store.addObjectStorage("teste", json::array({1}));
    store.addObjectStorage("teste", json{{"a", {{"b", 2}}}});
    EXPECT_EQ(store.getObjectStorage("teste"), (json{{"a", {{"b", 2}}}}));
    EXPECT_EQ(store.getObjectStorage("teste.a.b"), json(2));
    EXPECT_FALSE(store.getArrayStorage("teste"));
    EXPECT_TRUE(store.getJsonObjectStorage("teste"));
    EXPECT_FALSE(store.getObjectStorage("nunca"));
    store.RemoveObjectStorage("teste");
    EXPECT_FALSE(store.getObjectStorage("teste"));

    EXPECT_TRUE(store.ClaimFlag("marca", "inProcess"));
    EXPECT_FALSE(store.ClaimFlag("marca", "inProcess"));
    store.addObjectStorage("marca", json{{"inProcess", false}});
    EXPECT_TRUE(store.ClaimFlag("marca", "inProcess"));

    store.addObjectStorage("fica", 1);
    TSingletonStorage::ReleaseInstance();
    TSingletonStorage::ReleaseInstance();
    EXPECT_FALSE(TSingletonStorage::New().getObjectStorage("fica"));
}

TEST(SingletonStorage, AReaderNeverHoldsAValueAWriterReplaces) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) TSingletonStorage::New().addObjectStorage("corrida", json::array({i, i, i}));
    });
    for (int i = 0; i < 20000; ++i) {
        auto v = TSingletonStorage::New().getArrayStorage("corrida");
        if (v) {
            ASSERT_EQ(v->size(), 3u);
        }
        if (i % 5000 == 0) TSingletonStorage::ReleaseInstance();
    }
    stop = true;
    writer.join();
}

class InfoGestao : public ::testing::Test {
protected:
    static void Clean() {
        for (const char* s : {"DELETE FROM TBL_FLPAGTO WHERE ANO IN (2034, 2035)",
                              "DELETE FROM TBL_LOTACAO WHERE LOT_COD_SEC = 9631",
                              "DELETE FROM TBL_PROJATIV WHERE PAT_CODIGO = 9631",
                              "DELETE FROM TBL_CARGOS WHERE CAR_CODIGO = 9631",
                              "DELETE FROM TBL_SECRETARIA WHERE SEC_COD_SEC = 9631"})
            Sql(s);
    }
    static void SetUpTestSuite() {
        Clean();
        Sql("INSERT INTO TBL_SECRETARIA (SEC_COD_SEC, SEC_DESCRICAO, SEC_ABREV) VALUES (9631, 'Secretaria BI', 'SBI')");
        Sql("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO) VALUES (9631, 'Motorista')");
        Sql("INSERT INTO TBL_PROJATIV (PAT_CODIGO, PAT_DESCRICAO) VALUES (9631, 'Transporte')");
        Sql("INSERT INTO TBL_LOTACAO (LOT_COD_SEC, LOT_COD_DEP, LOT_COD_LOT, LOT_DESCRICAO) VALUES (9631, 1, 2, 'Garagem')");
        // 2034/3 posted at the garage; 2035/1 without a posting; 2035/2 with no earning (left out).
        Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, MENSAL) "
            "VALUES (1, 2034, 3, 963001, 9631, 1, 2, 9631, 9631, 1)");
        Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, MENSAL) "
            "VALUES (1, 2035, 1, 963001, 9631, 1, 9, 9631, 9631, 1)");
        Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, MENSAL) "
            "VALUES (1, 2035, 2, 963001, 9631, 1, 2, 9631, 9631, 0)");
    }
    static void TearDownTestSuite() { Clean(); }
};

TEST_F(InfoGestao, TheFirstCallStartsTheRefreshAndTheNextAnswersItsList) {
    WaitRefreshes();
    auto res = Call("2035");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res), (json{{"status", true}, {"data", json::object()}}));
    WaitRefreshes();

    res = Call("2035");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    json rows = Body(res)["data"];
    ASSERT_TRUE(rows.is_array()) << res->body;
    ASSERT_EQ(rows.size(), 2u) << res->body;
    EXPECT_EQ(rows[0]["ano"], 2034) << rows.dump();
    EXPECT_EQ(rows[0]["lotacao"], "Garagem");
    EXPECT_EQ(rows[0]["secretaria"], "SBI");
    EXPECT_EQ(rows[0]["projetoatividade"], "Transporte");
    EXPECT_EQ(rows[0]["codprovento"], 101);
    EXPECT_EQ(rows[1]["ano"], 2035);
    EXPECT_EQ(rows[1]["codlotacao"], 0);
    EXPECT_EQ(rows[1]["lotacao"], "NÃO CLASSIFICADO");

    // Another fiscal year is another list: never this one. A year without payrolls lists one element
    // marked "isempty".
    res = Call("1990");
    ASSERT_TRUE(res);
    EXPECT_EQ(Body(res)["data"], json::object());
    WaitRefreshes();
    res = Call("1990");
    ASSERT_TRUE(res);
    ASSERT_TRUE(Body(res)["data"].is_array()) << res->body;
    ASSERT_EQ(Body(res)["data"].size(), 1u);
    EXPECT_TRUE(Body(res)["data"][0].contains("isempty")) << res->body;
}

TEST_F(InfoGestao, AFiscalYearIsOneListWhateverItsSpellingAndAnythingElseIsRefused) {
    WaitRefreshes();
    const size_t stored = TSingletonStorage::New().Count();
    for (const std::string spelling : {"2034", "02034", "+2034", " 2034 "}) {
        auto res = Call(spelling);
        ASSERT_TRUE(res) << spelling;
        EXPECT_EQ(res->status, 200) << spelling << " " << res->body;
        WaitRefreshes();
    }
    // One list and its mark.
    EXPECT_LE(TSingletonStorage::New().Count(), stored + 2);

    const size_t before = RefreshLines();
    for (const std::string value : {"abc", "20.34", "2034a", "1899", "2101", "-2034", "99999999999"}) {
        auto res = Call(value);
        ASSERT_TRUE(res) << value;
        EXPECT_EQ(res->status, 400) << "'" << value << "' " << res->body;
        EXPECT_EQ(Body(res)["status"], false) << value;
        EXPECT_NE(Body(res)["data"].get<std::string>().find("exercicio inválido"), std::string::npos) << res->body;
    }
    EXPECT_EQ(RefreshLines(), before);
}

TEST(SingletonStorage, TheStoreKeepsItsNewestKeysOnly) {
    TSingletonStorage::ReleaseInstance();
    const size_t limit = TSingletonStorage::MaxEntries;
    TSingletonStorage::MaxEntries = 3;
    auto& store = TSingletonStorage::New();
    for (const char* key : {"a", "b", "c"}) store.addObjectStorage(key, 1);
    store.addObjectStorage("a", 2);      // written again: the newest now
    EXPECT_TRUE(store.ClaimFlag("d", "inProcess"));  // a new key: "b", the oldest, goes
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_FALSE(store.getObjectStorage("b"));
    EXPECT_EQ(store.getObjectStorage("a"), json(2));
    EXPECT_TRUE(store.getObjectStorage("c"));
    TSingletonStorage::MaxEntries = limit;
    TSingletonStorage::ReleaseInstance();
}

TEST_F(InfoGestao, ACallWhileARefreshRunsStartsNoOther) {
    WaitRefreshes();
    // Hold the pool's one worker so that the refresh stays queued.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    horse::TWorkerPools::Pool(TInfoGestaoBIController::kPool).Enqueue([gate] { gate.wait(); }, "bloqueio");
    auto& pool = horse::TWorkerPools::Pool(TInfoGestaoBIController::kPool);
    const size_t held = pool.Pending();  // the job holding the worker, queued or running
    auto res = Call("2034");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(pool.Pending(), held + 1);
    res = Call("2034");
    ASSERT_TRUE(res);
    EXPECT_EQ(pool.Pending(), held + 1);
    release.set_value();
    WaitRefreshes();
    res = Call("2034");
    ASSERT_TRUE(res);
    EXPECT_TRUE(Body(res)["data"].is_array()) << res->body;
}

TEST_F(InfoGestao, ACallWithoutFiscalYearIsRefusedAndStartsNothing) {
    const size_t before = RefreshLines();
    auto res = Call("");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(Body(res), (json{{"status", false}, {"error", ""}, {"data", "Gastos Pessoal -> exercicio não informado."}}))
        << res->body;
    EXPECT_EQ(RefreshLines(), before);
}
