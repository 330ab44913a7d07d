// The framework's database objects against the real test server: the configuration item procedure (which
// item applies to a code, competence and contract, how its value splits into properties, the property filter
// and the two flags, the product's version rows that the schema installs) and the saved-filter procedure;
// and the grants of a fresh demo database.
#include "platform/db/Firebird.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using platform::db::TFbAttachment;
using platform::db::TMemDataSet;

namespace {

class FrameworkSchema : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE").empty()) << "the test script starts Firebird (scripts/test.sh)";
        att_ = std::make_unique<TFbAttachment>(testing_support::TestServerAttachParams(5, 30));
        // The rows live in this test's transaction only.
        att_->StartTransaction();
        for (const char* sql : {
                 "INSERT INTO SYS_CONFIG (ID, SIGLA, NIVEL) VALUES (900, 'TST.CFG', 'SYSTEM')",
                 "INSERT INTO SYS_CONFIG_ITEM (ID, ID_SYS_CONFIG, SIGLA, VALOR, VALIDADE_INICIO, VALIDADE_FIM) "
                 "VALUES (900, 900, 'TST.CFG', 'A=1;B=;C=3', DATE '2020-01-01', DATE '2020-12-31')",
                 "INSERT INTO SYS_CONFIG_ITEM (ID, ID_SYS_CONFIG, SIGLA, VALOR, ID_CONTRATO, VALIDADE_INICIO, "
                 "VALIDADE_FIM) VALUES (901, 900, 'TST.CFG', 'A=10', 7, DATE '2020-01-01', DATE '2020-12-31')",
                 "INSERT INTO SYS_CONFIG_ITEM (ID, ID_SYS_CONFIG, SIGLA, VALOR, VALIDADE_INICIO) "
                 "VALUES (902, 900, 'TST.CFG', 'A=20', DATE '2021-01-01')",
                 // The entry's code stands for an item without one.
                 "INSERT INTO SYS_CONFIG_ITEM (ID, ID_SYS_CONFIG, VALOR) VALUES (903, 900, 'z=9')",
                 "INSERT INTO SYS_CONFIG_ITEM (ID, SIGLA, VALOR) VALUES (904, 'TST.PLAIN', 'hello')",
                 "INSERT INTO SYS_CONFIG_ITEM (ID, SIGLA, VALOR) VALUES (905, 'TST.SEP', ';x=1;;Y=2;')",
             })
            att_->Execute(sql);
    }
    void TearDown() override {
        if (att_ && att_->InTransaction()) att_->Rollback();
    }

    // The rows of one call as "id/index/FIELD=value" joined by " | ".
    std::string Call(const std::string& args) {
        TMemDataSet rows;
        att_->Query("SELECT OUT_ID, OUT_INDEX, OUT_FIELD, OUT_VALOR FROM SP_SYS_CONFIG_ITEM(" + args + ")", {}, rows);
        std::string out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            if (!out.empty()) out += " | ";
            out += rows.FieldByName("OUT_ID").AsString() + "/" + rows.FieldByName("OUT_INDEX").AsString() + "/" +
                   rows.FieldByName("OUT_FIELD").AsString() + "=" + rows.FieldByName("OUT_VALOR").AsString();
        }
        return out;
    }

    std::unique_ptr<TFbAttachment> att_;
};

}  // namespace

TEST_F(FrameworkSchema, PicksTheItemThatAppliesAndSplitsItsProperties) {
    struct TCase {
        const char* args;
        const char* rows;
    } cases[] = {
        // Within the first period, unbound: its properties, the empty one left out.
        {"'TST.CFG', NULL, DATE '2020-06-01', NULL, NULL, NULL", "900/0/A=1 | 900/2/C=3"},
        // The item bound to the contract wins when that contract is given, and only then.
        {"'TST.CFG', NULL, DATE '2020-06-01', 7, -1, -1", "901/0/A=10"},
        {"'TST.CFG', NULL, DATE '2020-06-01', 8, -1, -1", "900/0/A=1 | 900/2/C=3"},
        // Another period, and no competence at all: the latest start of validity.
        {"'tst.cfg', NULL, DATE '2021-03-01', NULL, NULL, NULL", "902/0/A=20"},
        {"'TST.CFG', NULL, NULL, NULL, NULL, NULL", "902/0/A=20"},
        // Before every period only the item without one applies; it has the entry's code.
        {"'TST.CFG', NULL, DATE '2019-01-01', NULL, NULL, NULL", "903/0/Z=9"},
        // The property filter, in any case.
        {"'TST.CFG', 'c', DATE '2020-06-01', NULL, NULL, NULL", "900/2/C=3"},
        {"'TST.CFG', 'B', DATE '2020-06-01', NULL, NULL, NULL", ""},
        // Empty values kept when asked.
        {"'TST.CFG', NULL, DATE '2020-06-01', NULL, NULL, NULL, 'N', 'S'", "900/0/A=1 | 900/1/B= | 900/2/C=3"},
        // A plain value is one property named after its code.
        {"'TST.PLAIN', NULL, NULL, NULL, NULL, NULL", "904/0/TST.PLAIN=hello"},
        {"'TST.PLAIN', 'other', NULL, NULL, NULL, NULL", ""},
        // Separators at the ends are dropped before the split; an empty part between two is left out.
        {"'TST.SEP', NULL, NULL, NULL, NULL, NULL", "905/0/X=1 | 905/2/Y=2"},
        {"'TST.SEP', NULL, NULL, NULL, NULL, NULL, 'N', 'N'", "905/0/= | 905/1/X=1 | 905/2/= | 905/3/Y=2 | 905/4/="},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.args), c.rows) << c.args;
}

TEST_F(FrameworkSchema, WithoutACodeEveryCodeGivesItsItem) {
    const std::string all = Call("NULL, NULL, DATE '2020-06-01', NULL, NULL, NULL");
    for (const char* expected : {"900/0/A=1", "904/0/TST.PLAIN=hello", "905/0/X=1", "1/7/VER.EZAVODO=1.0.0.0",
                                 "2/0/CDS.VERSAO.ATUAL=1"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " in " << all;
    // Item 903 has no code of its own: the entry's code makes it one more item of TST.CFG, which lost.
    EXPECT_EQ(all.find("903/"), std::string::npos) << all;
}

TEST_F(FrameworkSchema, TheSchemaHoldsTheProductsVersionCodes) {
    EXPECT_EQ(Call("'PYX.VERSAO.ATUAL', NULL, CURRENT_DATE, -1, -1, -1"),
              "1/0/VER.MODULO=1.0.0.0 | 1/1/VER.CAL.DECTERC=1.0.0.0 | 1/2/VER.CAL.FERIAS=1.0.0.0 | "
              "1/3/VER.CAL.MENSAL=1.0.0.0 | 1/4/VER.CAL.RESCISAO=1.0.0.0 | 1/5/VER.CAL.SEFIP=1.0.0.0 | "
              "1/6/VER.CAL.VINCULO=1.0.0.0 | 1/7/VER.EZAVODO=1.0.0.0");
    EXPECT_EQ(Call("'CDS.VERSAO.ATUAL', NULL, CURRENT_DATE, -1, -1, -1"), "2/0/CDS.VERSAO.ATUAL=1");
}

TEST_F(FrameworkSchema, TheSavedFilterProcedureAnswersTheUsersConditionOnTheColumn) {
    att_->Execute("INSERT INTO SYS_CUSTOM_FILTERS (TAG, ENUM, FIELD, FILTERS, CONTENT) "
                  "VALUES (274, 16, 'FUNCIONARIO', '( #FUNCIONARIO IN (12))', '12')");
    att_->Execute("INSERT INTO SYS_CUSTOM_FILTERS (TAG, ENUM, FIELD, FILTERS, CONTENT, USER_NAME) "
                  "VALUES (275, 16, 'FUNCIONARIO', '( #FUNCIONARIO IN (99))', '99', 'SOMEONE_ELSE')");
    TMemDataSet rows;
    auto filter = [&](const std::string& args) {
        att_->Query("SELECT OUT_RETURN FROM SP_GET_FILTER(" + args + ")", {}, rows);
        return rows.IsEmpty() ? std::string("<none>") : rows.FieldByName("OUT_RETURN").AsString();
    };
    EXPECT_EQ(filter("'''FUNCIONARIO''', 'FUNCIONARIO=F.FUN_CODIGO', 274"), "( F.FUN_CODIGO IN (12))");
    // Another tag, another field, or another user's row: nothing.
    EXPECT_EQ(filter("'''FUNCIONARIO''', 'FUNCIONARIO=F.FUN_CODIGO', 273"), "<none>");
    EXPECT_EQ(filter("'''CONTRATO''', 'CONTRATO=C.CODIGO', 274"), "<none>");
    EXPECT_EQ(filter("'''FUNCIONARIO''', 'FUNCIONARIO=F.FUN_CODIGO', 275"), "<none>");
    // The user name defaults to the connection's user.
    att_->Query("SELECT USER_NAME FROM SYS_CUSTOM_FILTERS WHERE TAG = 274", {}, rows);
    EXPECT_EQ(rows.FieldByName("USER_NAME").AsString(), "SYSDBA");
}

// The demo database as db/create.sh makes it (schema and demo rows, created fresh on the test server): the
// application's role SUBADMIN, as which every user's connection works, may use every table and view, run
// every procedure and step every generator.
TEST(DemoDatabase, TheApplicationRoleMayUseEveryObject) {
    const std::string host = testing_support::TestEnv("NIMBREL_TEST_FB_HOST"), port = testing_support::TestEnv("NIMBREL_TEST_FB_PORT");
    const std::string testDatabase = testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE");
    ASSERT_FALSE(testDatabase.empty()) << "the test script starts Firebird (scripts/test.sh)";
    const std::string file = testDatabase.substr(0, testDatabase.rfind('/') + 1) + "demo_grants_" + std::to_string(getpid()) + ".fdb";
    const auto created = testing_support::RunCommand({std::string(NIMBREL_SOURCE_DIR) + "/db/create.sh", file, "--server",
                                                      host + "/" + port, "--password",
                                                      testing_support::TestEnv("NIMBREL_TEST_FB_PASSWORD"), "--demo"},
                                                     "", 240);
    ASSERT_EQ(created.exitCode, 0) << created.out << created.err;
    EXPECT_EQ(created.out + created.err, "") << "the script prints nothing but errors";
    std::string missing;
    {
        platform::db::TFbAttachParams params = testing_support::TestServerAttachParams(5, 60);
        params.Database = file;
        TFbAttachment att(params);
        TMemDataSet rows;
        att.Query(
            "SELECT 'tabela ' || TRIM(R.RDB$RELATION_NAME) || ' (' || P.PRIVILEGE || ')' AS FALTA FROM RDB$RELATIONS R "
            "CROSS JOIN (SELECT 'S' AS PRIVILEGE FROM RDB$DATABASE UNION ALL SELECT 'I' FROM RDB$DATABASE "
            "UNION ALL SELECT 'U' FROM RDB$DATABASE UNION ALL SELECT 'D' FROM RDB$DATABASE) P "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES U "
            "  WHERE U.RDB$USER = 'SUBADMIN' AND U.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND U.RDB$PRIVILEGE = P.PRIVILEGE) "
            "UNION ALL SELECT 'procedimento ' || TRIM(P.RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES P "
            "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES U "
            "  WHERE U.RDB$USER = 'SUBADMIN' AND U.RDB$RELATION_NAME = P.RDB$PROCEDURE_NAME AND U.RDB$PRIVILEGE = 'X') "
            "UNION ALL SELECT 'gerador ' || TRIM(G.RDB$GENERATOR_NAME) FROM RDB$GENERATORS G "
            "WHERE COALESCE(G.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES U "
            "  WHERE U.RDB$USER = 'SUBADMIN' AND U.RDB$RELATION_NAME = G.RDB$GENERATOR_NAME AND U.RDB$PRIVILEGE = 'G')",
            {}, rows);
        for (rows.First(); !rows.Eof(); rows.Next()) missing += "\n  " + rows.FieldByName("FALTA").AsString();
        att.Query("SELECT COUNT(*) AS N FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SP_RH_REL_HOLERIT_PRINCIPAL'", {}, rows);
        EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1);
        att.Query("SELECT COUNT(*) AS N FROM TBL_USUARIO WHERE LOGIN = 'ADMIN'", {}, rows);
        EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1) << "the demo rows";
        // New rows get keys after the demo's: the demo scripts stepped the generators past them.
        att.Query("SELECT COUNT(*) AS N FROM RDB$DATABASE WHERE GEN_ID(GEN_TBL_FUNCIONARIO, 0) >= "
                  "(SELECT MAX(FUN_CODIGO) FROM TBL_FUNCIONARIO) AND GEN_ID(GEN_TBL_APONTAMENTOS, 0) >= "
                  "(SELECT MAX(ID) FROM TBL_APONTAMENTOS)",
                  {}, rows);
        EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1) << "the generators";
    }
    std::filesystem::remove(file);
    EXPECT_TRUE(missing.empty()) << "not granted to SUBADMIN:" << missing;
}
