// The framework's database wrapper: the SQL joiners, the row copy of a dataset, and statements and queries
// run on a connection of the real test server.
#include "RadOzar/DatabaseClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(FrameworkDatabase, WhereAndJoiners) {
    EXPECT_EQ(TRadOzarDatabase::SQLAddWhereOrAnd("SELECT * FROM T"), " WHERE ");
    EXPECT_EQ(TRadOzarDatabase::SQLAddWhereOrAnd("select * from t where a = 1"), " AND ");
    EXPECT_EQ(TRadOzarDatabase::SQLAddWhereOrAnd(""), " WHERE ");

    struct TCase {
        const char* sql;
        TTipoAddSQL add;
        const char* result;
    } cases[] = {
        {" where A = 1 ", TTipoAddSQL::tpAddAnd, " AND A = 1"},
        {"AND B = 2", TTipoAddSQL::tpAddWhere, " WHERE B = 2"},
        {"WHERE AND C = 3", TTipoAddSQL::tpAddWhere, " WHERE C = 3"},
        {"where(A = 1)", TTipoAddSQL::tpAddNone, "(A = 1)"},
        {"and A = 1", TTipoAddSQL::tpAddJoin, "A = 1"},
        // Only whole words are taken off.
        {"ANDAMENTO = 1", TTipoAddSQL::tpAddAnd, " AND ANDAMENTO = 1"},
        {"WHEREVER = 1", TTipoAddSQL::tpAddWhere, " WHERE WHEREVER = 1"},
        {"AND_X = 1", TTipoAddSQL::tpAddNone, "AND_X = 1"},
        // Nothing left: nothing, whatever the joiner.
        {"", TTipoAddSQL::tpAddWhere, ""},
        {"  WHERE  ", TTipoAddSQL::tpAddAnd, ""},
        {"AND", TTipoAddSQL::tpAddWhere, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TRadOzarDatabase::SQLWhereAnd(c.sql, c.add), c.result) << c.sql;
}

TEST(FrameworkDatabase, RowBackupAndRestore) {
    TMemDataSet from;
    platform::db::TFieldDef a, b;
    a.Name = "A";
    a.DataType = platform::db::TFieldType::ftInteger;
    b.Name = "B";
    b.DataType = platform::db::TFieldType::ftString;
    from.AddField(a);
    from.AddField(b);
    from.AppendRow({TValue::Int(1), TValue::Text("um")});
    from.AppendRow({TValue::Int(2), TValue::Text("dois")});
    from.SetRecNo(1);

    TMemDataSet backup;
    TRadOzarDatabase::RecordBackupRestore(TObjectAction::oaBackup, from, backup);
    ASSERT_EQ(backup.RecordCount(), 3);
    EXPECT_EQ(backup.RecNo(), 2);
    EXPECT_EQ(backup.FieldByName("B").AsString(), "dois");

    from.Row(1)[1] = TValue::Text("mudou");
    from.SetRecNo(0);
    TRadOzarDatabase::RecordBackupRestore(TObjectAction::oaRestore, from, backup);
    EXPECT_EQ(backup.FieldByName("A").AsInteger(), 1);
    EXPECT_EQ(backup.FieldByName("B").AsString(), "um");

    TMemDataSet untouched = backup;
    TRadOzarDatabase::RecordBackupRestore(TObjectAction::oaSave, from, backup);
    EXPECT_EQ(backup.RecordCount(), untouched.RecordCount());
}

class FrameworkDatabaseOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        db_ = std::make_unique<TRadOzarDatabase>(TLibFunctionsDatabase::newConnection());
    }
    std::unique_ptr<TRadOzarDatabase> db_;
};

TEST_F(FrameworkDatabaseOnServer, QueriesFillTheDatasetAndCommandsReadNothing) {
    db_->SetSQL("SELECT SIGLA, ID FROM SYS_CONFIG WHERE ID IN (1, 2) ORDER BY ID");
    db_->Execute(false, true);
    ASSERT_EQ(db_->ClientDataSet().RecordCount(), 2);
    EXPECT_EQ(db_->ClientDataSet().FieldByName("SIGLA").AsString(), "PYX.VERSAO.ATUAL");
    // A command never opens a dataset, whatever UseClientDataSet says.
    db_->SetSQL("UPDATE SYS_CONFIG SET NOME = NOME WHERE ID = 1");
    db_->Execute(true, true);
    EXPECT_EQ(db_->ClientDataSet().RecordCount(), 0);
    EXPECT_EQ(db_->ClientDataSet().FieldCount(), 0);
}

TEST_F(FrameworkDatabaseOnServer, FailuresArePlainErrorsWithTheDatabasesMessage) {
    db_->SetSQL("SELECT NOT_A_COLUMN FROM SYS_CONFIG");
    try {
        db_->Execute(false, true);
        FAIL() << "the query ran";
    } catch (const platform::db::EDatabaseError&) {
        FAIL() << "the data layer's error passed unchanged";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("NOT_A_COLUMN"), std::string::npos) << e.what();
    }
    TRadOzarDatabase unconnected;
    unconnected.SetSQL("SELECT 1 FROM RDB$DATABASE");
    EXPECT_THROW(unconnected.Execute(false, true), std::runtime_error);
    // Without a connection the transaction operations do nothing.
    EXPECT_NO_THROW(unconnected.TransactionStart());
    EXPECT_NO_THROW(unconnected.TransactionRollback());
}

TEST_F(FrameworkDatabaseOnServer, ARolledBackTransactionLeavesNothing) {
    db_->TransactionStart();
    db_->SetSQL("INSERT INTO SYS_CONFIG (ID, SIGLA) VALUES (990, 'TST.ROLLBACK')");
    db_->Execute(true, false);
    db_->SetSQL("SELECT COUNT(*) AS N FROM SYS_CONFIG WHERE ID = 990");
    db_->Execute(false, true);
    EXPECT_EQ(db_->ClientDataSet().FieldByName("N").AsInteger(), 1);
    db_->TransactionRollback();
    db_->Execute(false, true);
    EXPECT_EQ(db_->ClientDataSet().FieldByName("N").AsInteger(), 0);
}
