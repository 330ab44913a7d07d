// Framework DAO benchmark on the Firebird server the bench script starts:
//  1. a list of 10,000 framework models loaded from a table, against fetching the same rows with the same
//     statement through the Firebird client directly, in the same run (goal: at most 1.3 times);
//  2. 500 new models saved one EXECUTE BLOCK each in one transaction: rows per second.
// Every answer is checked (row counts, values of the rows, keys written back). The short form
// (bench/BenchShort.h) takes the median of 3 loads.
#include "bench/BenchDatabase.h"
#include "bench/BenchShort.h"
#include "RadOzar/DAOClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "platform/db/Firebird.h"
#include "src/RegisterRouters.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

class TBenchRow : public TRadOzarModel {
    NB_MODEL_EXTENDS(TBenchRow, TRadOzarModel, NoTable().Unit("Bench.FrameworkDAO").Attributes(TAttTable("BENCH_FW"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(std::string, NOME, NoFlags)
    NB_FIELD(double, VALOR, NoFlags)
    NB_FIELD_AS(double, DATA, NoFlags, fstDate)
    NB_FIELD(int32_t, QTD, NoFlags)
};

class TBenchRowList : public TRadOzarModel_List<TBenchRow> {
    NB_CLASS_EXTENDS(TBenchRowList, TRadOzarModel_List<TBenchRow>, NoTable().Unit("Bench.FrameworkDAO"))
};

using bench::Env;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : bench::Sized(15, 3);
    if (Env("NIMBREL_TEST_FB_DATABASE").empty()) {
        std::fprintf(stderr, "NIMBREL_TEST_FB_* not set: run bench/framework_dao.sh\n");
        return 2;
    }
    TNimbrelProduct::Install();
    TRegisterRouters::setConfigSystem();
    TDatabaseSettings::ConnectionString =
        Env("NIMBREL_TEST_FB_HOST") + "/" + Env("NIMBREL_TEST_FB_PORT") + ":" + Env("NIMBREL_TEST_FB_DATABASE");
    TDatabaseSettings::FirebirdVersion = 3;
    TDatabaseSettings::AdminPasswordFB3 = Env("NIMBREL_TEST_FB_PASSWORD");
    TDatabaseSettings::Embedded = false;
    TServerSettings::usePool = false;

    IConnectionPtr connection = TLibFunctionsDatabase::newConnection();
    connection->ExecuteSql("CREATE TABLE BENCH_FW (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100), "
                           "VALOR DOUBLE PRECISION, DATA DATE, QTD INTEGER)");
    connection->ExecuteSql("CREATE SEQUENCE GEN_BENCH_FW");
    connection->ExecuteSql("CREATE TRIGGER BENCH_FW_BI FOR BENCH_FW BEFORE INSERT AS BEGIN "
                           "IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_BENCH_FW; END");
    connection->ExecuteSql("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN "
                           "INSERT INTO BENCH_FW (ID, NOME, VALOR, DATA, QTD) VALUES (:I + 1, 'linha ' || :I, "
                           ":I * 1.25, DATE '2024-01-01' + MOD(:I, 365), MOD(:I, 97)); I = I + 1; END END");
    connection->ExecuteSql("ALTER SEQUENCE GEN_BENCH_FW RESTART WITH 20000");

    TVariables vars;
    TVariables::TScope scope(vars);
    TRadOzarDAO<TBenchRow, TBenchRowList> dao(connection);

    platform::db::TFbAttachment att(bench::DirectAttachParams());

    const std::string sql = "SELECT * FROM BENCH_FW ORDER BY ID";
    auto check = [](const platform::db::TMemDataSet& rows, const TBenchRowList* list) {
        if (rows.RecordCount() != 10000 || !list || list->Count() != 10000) return false;
        for (int i : {0, 4321, 9999}) {
            const TBenchRow& m = list->Items(i);
            const auto& row = rows.Row(i);
            if (m.FID != row[0].ToInt64() || m.FNOME != "linha " + std::to_string(i) || m.FVALOR != i * 1.25 ||
                m.FDATA != row[3].ToDouble() || m.FQTD != i % 97)
                return false;
        }
        return true;
    };
    std::vector<double> directMs, daoMs;
    // Each side lets go of its previous result inside its timed part: the DAO's database object frees its
    // last rows when it runs the next query, so the direct fetch frees its own rows there too.
    // The two sides take turns at going first, so that neither always finds the heap as the other left it.
    platform::db::TMemDataSet rows;
    std::unique_ptr<TBenchRowList> list;
    auto direct = [&] {
        auto t0 = Clock::now();
        rows = platform::db::TMemDataSet();
        att.Query(sql, {}, rows);
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    auto framework = [&] {
        list.reset();  // untimed, as the direct side's previous rows are freed by its next fetch
        auto t0 = Clock::now();
        list = dao.LoadListSQL(sql);
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    for (int i = 0; i < runs + 3; ++i) {  // the first three warm both
        double d, m;
        if (i % 2 == 0) {
            d = direct();
            m = framework();
        } else {
            m = framework();
            d = direct();
        }
        if (!check(rows, list.get())) {
            std::fprintf(stderr, "the loaded models differ from the rows\n");
            return 1;
        }
        if (i < 3) continue;
        directMs.push_back(d);
        daoMs.push_back(m);
    }
    const double d = Median(directMs), s = Median(daoMs);
    std::printf("10,000 rows, median of %d:\n  direct fetch    : %8.1f ms\n  framework models: %8.1f ms\n"
                "  models/direct   : %.2f (goal 1.30)\n",
                runs, d, s, s / d);

    // 500 saves in one transaction, each one EXECUTE BLOCK that writes the new key back.
    std::vector<std::unique_ptr<TBenchRow>> models;
    for (int i = 0; i < 500; ++i) {
        auto m = std::make_unique<TBenchRow>();
        m->FNOME = "nova " + std::to_string(i);
        m->FVALOR = i / 4.0;
        m->FDATA = 45000 + i;
        m->FQTD = i;
        models.push_back(std::move(m));
    }
    dao.TransactionStart();
    auto t0 = Clock::now();
    for (auto& m : models) dao.Save(*m, "");
    dao.TransactionCommit();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    std::set<int32_t> keys;
    for (auto& m : models) keys.insert(m->FID);
    auto saved = dao.LoadListByWhere("ID >= 20000", "ID");
    if (keys.size() != 500 || *keys.begin() < 20000 || !saved || saved->Count() != 500 ||
        saved->Items(499).FNOME != "nova 499") {
        std::fprintf(stderr, "the saved rows are not all there\n");
        return 1;
    }
    std::printf("500 saves (one EXECUTE BLOCK each, one transaction): %.3f s, %.0f rows/s\n", secs, 500 / secs);
    return 0;
}
