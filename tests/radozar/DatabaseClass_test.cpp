// The framework's database wrapper: the SQL joiners, the row copy of a dataset, and statements and queries
// run on a connection of the real test server.
#include "RadOzar/DatabaseClass.h"
#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Checks the database wrapper in two groups: plain tests that need no server, and fixture tests
// that run on a Firebird test database. On a connection the order is SetSQL, then Execute, then
// reading ClientDataSet, which belongs to the wrapper and shows the result of the latest Execute.
// The login, address, NextID and generator functions are static and take their context from the
// TVariables scope active on the thread, so those tests fill a TVariables first. Seeds and
// passwords are static settings too, and the tests that set them clear them at the end.
TEST(FrameworkDatabase, WhereAndJoiners) {
    EXPECT_EQ(TRadOzarDatabase::SQLAddWhereOrAnd("SELECT * FROM T"), " WHERE ");
    EXPECT_EQ(TRadOzarDatabase::SQLAddWhereOrAnd("select * from t where a = 1"), " AND ");
    EXPECT_EQ(TRadOzarDatabase::SQLAddWhereOrAnd(""), " WHERE ");

    // SQLWhereAnd takes the leading WHERE and AND off, trims the rest and puts the wanted joiner
    // in front. "WHERE AND C = 3" with tpAddWhere loses both words, leaves "C = 3" and becomes "
    // WHERE C = 3".
    struct TCase {
        const char* sql;
        // In these cases tpAddNone and tpAddJoin both return the bare condition: the old joiner
        // goes and no new one comes.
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
    // Record numbers count from zero, so this makes (2, "dois") the current row.
    from.SetRecNo(1);

    TMemDataSet backup;
    TRadOzarDatabase::RecordBackupRestore(TObjectAction::oaBackup, from, backup);
    // Three, not two: the source has two rows, and the backup ends on one more, at position 2,
    // with the values of the row that was current.
    ASSERT_EQ(backup.RecordCount(), 3);
    EXPECT_EQ(backup.RecNo(), 2);
    EXPECT_EQ(backup.FieldByName("B").AsString(), "dois");

    from.Row(1)[1] = TValue::Text("mudou");
    // The backup still stands on (2, "dois"). After the restore, with the source on its first row,
    // it has to read (1, "um").
    from.SetRecNo(0);
    TRadOzarDatabase::RecordBackupRestore(TObjectAction::oaRestore, from, backup);
    EXPECT_EQ(backup.FieldByName("A").AsInteger(), 1);
    EXPECT_EQ(backup.FieldByName("B").AsString(), "um");

    // Copied before the call, so that the count compared below is the one from before oaSave, an
    // action that must add no row.
    TMemDataSet untouched = backup;
    TRadOzarDatabase::RecordBackupRestore(TObjectAction::oaSave, from, backup);
    EXPECT_EQ(backup.RecordCount(), untouched.RecordCount());
}

// Gives each test its own wrapper on a new connection. Google Test builds a new fixture object per
// test, so a dataset or SQL text left in db_ does not reach the next one, but committed rows and
// sequence values stay in the database.
class FrameworkDatabaseOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test reaches the null
        // db_ when the server is missing.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        db_ = std::make_unique<TRadOzarDatabase>(TLibFunctionsDatabase::newConnection());
    }
    std::unique_ptr<TRadOzarDatabase> db_;
};

TEST_F(FrameworkDatabaseOnServer, QueriesFillTheDatasetAndCommandsReadNothing) {
    // ORDER BY decides which row the SIGLA check reads; without it the server may return the two
    // rows in either order.
    db_->SetSQL("SELECT SIGLA, ID FROM SYS_CONFIG WHERE ID IN (1, 2) ORDER BY ID");
    // The first argument tells a command from a query, the second asks for the rows in
    // ClientDataSet.
    db_->Execute(false, true);
    ASSERT_EQ(db_->ClientDataSet().RecordCount(), 2);
    EXPECT_EQ(db_->ClientDataSet().FieldByName("SIGLA").AsString(), "PYX.VERSAO.ATUAL");
    // A command never opens a dataset, whatever UseClientDataSet says.
    db_->SetSQL("UPDATE SYS_CONFIG SET NOME = NOME WHERE ID = 1");
    // The update sets a column to itself, so the data other tests read stays the same. The dataset
    // still holds the two rows of the query above, and the command must empty it, fields included.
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
        // This narrower handler has to come first: handlers are tried in order, and an
        // EDatabaseError that is also a runtime_error would otherwise be accepted by the next one.
        FAIL() << "the data layer's error passed unchanged";
    } catch (const std::runtime_error& e) {
        // Finding the column's name shows that the server's own message is kept when the error
        // changes its type.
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
    // The row must be visible inside the transaction. Without this check the 0 after the rollback
    // would also pass if the insert had never happened.
    EXPECT_EQ(db_->ClientDataSet().FieldByName("N").AsInteger(), 1);
    db_->TransactionRollback();
    // Runs the same COUNT again: the SQL text set last stays in the wrapper until SetSQL replaces
    // it.
    db_->Execute(false, true);
    EXPECT_EQ(db_->ClientDataSet().FieldByName("N").AsInteger(), 0);
}

namespace {

// Framework variables for a Firebird database of the given version, running as the PYX system.
struct TFirebirdVars {
    // The scope is opened before the body fills vars. This works because the scope refers to vars
    // and does not copy it, which also lets tests change fb.vars later.
    explicit TFirebirdVars(int major, TTypeSGBD type = TTypeSGBD::tsgbdFirebird) : scope(vars) {
        auto& app = vars.SystemInformation.Station.SystemOperation.Application;
        app.SGBD.SGBDType = type;
        app.SGBD.SGBDVersion.Major = major;
        // Marks Pyx as the running system; DefaultLogin compares the system asked for with this
        // one.
        app.SACSystemID = TSistemaFn::GetID(TTypeSistema::ttsPyx);
    }
    // Must stay declared before scope: members are destroyed in reverse order, so the scope ends
    // while the variables it refers to still exist.
    TVariables vars;
    TVariables::TScope scope;
};

}  // namespace

// The login depends on the server type, its major version, whether the system asked for is the
// running one, and the administrator flag. Each case has its own block, so that one set of
// variables is gone before the next is installed.
TEST(FrameworkDatabase, DefaultLoginsPerSystemAndVersion) {
    TFrameworkSettings::AdminSeedPhrase = "semente ";
    TFrameworkSettings::SubAdminSeedPhrase = "outra";
    TDatabaseSettings::AdminPasswordFB2 = "fb2-senha";
    {
        TFirebirdVars fb(3);
        auto own = TRadOzarDatabase::DefaultLogin(TTypeSistema::ttsPyx, true);
        EXPECT_EQ(own.User, "XVADMINPYX");
        // The password is the hash of the seed followed directly by the system's name. The seed's
        // trailing space counts: "semente " and "Pyx" give "semente Pyx".
        EXPECT_EQ(own.Password, TRadOzarStrings::GetHashString("semente Pyx"));
        EXPECT_EQ(own.Role, "RDB$ADMIN");
        EXPECT_EQ(TRadOzarDatabase::DefaultLogin(TTypeSistema::ttsPyx, false).Role, "SUBADMIN");
        // For a system other than the running one, asking for the administrator still gives the
        // lower login, built from the second seed: "outra" and "Tarvesk".
        auto other = TRadOzarDatabase::DefaultLogin(TTypeSistema::ttsTarvesk, true);
        EXPECT_EQ(other.User, "XVSUBADMINTARVESK");
        EXPECT_EQ(other.Password, TRadOzarStrings::GetHashString("outraTarvesk"));
        EXPECT_EQ(other.Role, "SUBADMIN");
    }
    {
        // With major version 2 there is no login per system: the result is SYSDBA with the
        // configured password and no role.
        TFirebirdVars fb(2);
        auto login = TRadOzarDatabase::DefaultLogin(TTypeSistema::ttsPyx, true);
        EXPECT_EQ(login.User, "SYSDBA");
        EXPECT_EQ(login.Password, "fb2-senha");
        EXPECT_EQ(login.Role, "");
    }
    {
        TFirebirdVars other(15, TTypeSGBD::tsgbdPostgreSQL);
        auto login = TRadOzarDatabase::DefaultLogin(TTypeSistema::ttsPyx, true);
        // The joined text is empty only if user, password and role are all empty.
        EXPECT_EQ(login.User + login.Password + login.Role, "");
    }
    // These settings are static, so values left here would be seen by later tests in the same
    // process. The EXPECT checks above do not stop the test, so a failed one still gets here.
    TFrameworkSettings::AdminSeedPhrase.clear();
    TFrameworkSettings::SubAdminSeedPhrase.clear();
    TDatabaseSettings::AdminPasswordFB2.clear();
}

TEST(FrameworkDatabase, AddressesTakenApart) {
    TFrameworkSettings::AdminSeedPhrase = "semente";
    TFirebirdVars fb(3);
    const std::string admin = TRadOzarStrings::GetHashString("sementePyx");

    // No user in the state and no administrator login asked: refused, never the administrator's login.
    for (const char* address : {"dbhost/3050:/dados/base.fdb", "", "fb:firebird:tcpip://h:3051/x/y.fdb"})
        EXPECT_THROW(TRadOzarDatabase::DBURISchema(address, false, TTypeSistema::ttsPyx), std::runtime_error) << address;
    EXPECT_THROW(TRadOzarDatabase::ConnectionParams("dbhost/3050:/dados/base.fdb", false, TTypeSistema::ttsPyx),
                 std::runtime_error);

    // The classic form with the administrator login asked: the per-system administrator.
    auto r = TRadOzarDatabase::DBURISchema("dbhost/3050:/dados/base.fdb", true, TTypeSistema::ttsPyx);
    // In the classic form the host ends at the slash and the port at the colon. The URI puts its
    // own slash after the port, and the file name brings another, hence "3050//dados".
    EXPECT_EQ(r.URI, "fb:firebird:tcpip://XVADMINPYX:" + admin + "@dbhost:3050//dados/base.fdb");
    EXPECT_EQ(r.SchemaType + "|" + r.Engine + "|" + r.Protocol, "fb|firebird|tcpip");
    EXPECT_EQ(r.Username, "XVADMINPYX");
    EXPECT_EQ(r.Password, admin);
    // The path runs up to and including the last slash; what follows is the document.
    EXPECT_EQ(r.Host + "|" + r.Port + "|" + r.Path + "|" + r.Document, "dbhost|3050|//dados/|base.fdb");
    EXPECT_EQ(r.CharacterSet, "ISO8859_1");

    // No address: the local server's defaults.
    r = TRadOzarDatabase::DBURISchema("", true, TTypeSistema::ttsPyx);
    // Here the URI carries no login, although Username below is still filled in.
    EXPECT_EQ(r.URI, "fb:firebird:tcpip://127.0.0.1:3050/");
    EXPECT_EQ(r.Host + "|" + r.Port + "|" + r.Path + "|" + r.Document, "127.0.0.1|3050|/|");
    EXPECT_EQ(r.Username, "XVADMINPYX");

    // A full address keeps its own parts; with a user in the state and no administrator login, the state's.
    auto& database = fb.vars.SystemInformation.Station.SystemOperation.Application.SGBD.Database;
    database.Username = "JOAO";
    database.Password = "pw";
    r = TRadOzarDatabase::DBURISchema("fb:firebird:tcpip://u:p@h:3051/x/y.fdb?a=1#b", false, TTypeSistema::ttsPyx);
    // The login written in the address wins over JOAO from the state.
    EXPECT_EQ(r.Username + "|" + r.Password + "|" + r.Host + "|" + r.Port, "u|p|h|3051");
    // The question mark starts Params and the hash sign starts Bookmark; neither sign is kept in
    // the parts.
    EXPECT_EQ(r.Path + "|" + r.Document + "|" + r.Params + "|" + r.Bookmark, "/x/|y.fdb|a=1|b");
    r = TRadOzarDatabase::DBURISchema("h2/3052:/z.fdb", false, TTypeSistema::ttsPyx);
    EXPECT_EQ(r.URI, "fb:firebird:tcpip://JOAO:pw@h2:3052//z.fdb");
    r = TRadOzarDatabase::DBURISchema("h2/3052:/z.fdb", true, TTypeSistema::ttsPyx);
    // Asking for the administrator overrides the user in the state, so JOAO is not used.
    EXPECT_EQ(r.Username, "XVADMINPYX");
    TFrameworkSettings::AdminSeedPhrase.clear();
}

TEST_F(FrameworkDatabaseOnServer, NextIdAndGeneratorsOnTheFrameworkConnection) {
    TVariables vars;
    // NextID and Generator take no connection argument; they run on the one found in the current
    // variables.
    vars.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection = db_->Connection();
    TVariables::TScope scope(vars);
    // The highest ID in the filter is 2, and 2 + 5 = 7.
    EXPECT_EQ(TRadOzarDatabase::NextID("SYS_CONFIG", "ID", "ID IN (1, 2)", 5, true), 7);
    EXPECT_EQ(TRadOzarDatabase::NextID("SYS_CONFIG", "ID", "ID IN (1, 2)", 5, false), 7);
    // An empty table: the increment by maximum, 0 by the last row.
    EXPECT_EQ(TRadOzarDatabase::NextID("SYS_CONFIG", "ID", "ID < 0", 5, true), 5);
    EXPECT_EQ(TRadOzarDatabase::NextID("SYS_CONFIG", "ID", "ID < 0", 5, false), 0);

    auto& c = *db_->Connection();
    // Creates the sequence only if it is absent, so the test can run again on the same database.
    // DDL inside a block has to go through EXECUTE STATEMENT.
    c.ExecuteSql("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                 "'GEN_NBT_FRAMEWORK')) THEN EXECUTE STATEMENT 'CREATE SEQUENCE GEN_NBT_FRAMEWORK'; END");
    c.ExecuteSql("ALTER SEQUENCE GEN_NBT_FRAMEWORK RESTART WITH 41");
    // The sequence was set to 41 and the step is 1, so the next value is 42.
    EXPECT_EQ(TRadOzarDatabase::Generator("GEN_NBT_FRAMEWORK", false, 1), "42");
    c.ExecuteSql("ALTER SEQUENCE GEN_SYS_ID_DATABASE RESTART WITH 7");
    // With true, the value of GEN_SYS_ID_DATABASE goes in front as text: "7" and "43" give "743",
    // not a sum.
    EXPECT_EQ(TRadOzarDatabase::Generator("GEN_NBT_FRAMEWORK", true, 1), "743");
    // Past the 32-bit range.
    c.ExecuteSql("ALTER SEQUENCE GEN_SYS_ID_DATABASE RESTART WITH 99");
    c.ExecuteSql("ALTER SEQUENCE GEN_NBT_FRAMEWORK RESTART WITH 123456788");
    // 123456788 + 1 with "99" in front gives eleven digits, more than a 32-bit integer holds, so
    // the result has to stay text.
    EXPECT_EQ(TRadOzarDatabase::Generator("GEN_NBT_FRAMEWORK", true, 1), "99123456789");
    // Sequences keep their value after the test, so the prefix 99 must not stay for later users of
    // the database.
    c.ExecuteSql("ALTER SEQUENCE GEN_SYS_ID_DATABASE RESTART WITH 0");
    EXPECT_THROW(TRadOzarDatabase::Generator("GEN_NAO_EXISTE", false, 1), std::runtime_error);
}

TEST_F(FrameworkDatabaseOnServer, ConnectionsMadeFromAnAddressAttachOnTheirFirstStatement) {
    TFirebirdVars fb(3);
    auto& database = fb.vars.SystemInformation.Station.SystemOperation.Application.SGBD.Database;
    database.Username = "SYSDBA";
    database.Password = testing_support::TestEnv("NIMBREL_TEST_FB_PASSWORD");
    // Puts the parts together in the classic host/port:file form.
    const std::string address = testing_support::TestEnv("NIMBREL_TEST_FB_HOST") + "/" +
                                testing_support::TestEnv("NIMBREL_TEST_FB_PORT") + ":" +
                                testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE");

    const TConnectionParams p = TRadOzarDatabase::ConnectionParams(address, false, TTypeSistema::ttsPyx);
    EXPECT_EQ(p.Host, testing_support::TestEnv("NIMBREL_TEST_FB_HOST"));
    EXPECT_EQ(p.Database, testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE"));
    EXPECT_EQ(p.UserName, "SYSDBA");
    // The role follows the administrator flag, which is false here, although the user taken from
    // the state is SYSDBA.
    EXPECT_EQ(p.Role, "SUBADMIN");
    EXPECT_EQ(p.charSet, "ISO8859_1");
    // The client library is chosen by the major version in the state, 3 here.
    EXPECT_EQ(p.PathVendorLib, TDatabaseSettings::ClientLibraryFB3);

    TRadOzarDatabase db;
    IConnectionPtr made = db.SetConnectionAndCreate(address, false, TTypeSistema::ttsPyx);
    EXPECT_EQ(db.Connection(), made);
    // The server itself is asked who is connected, which proves both that the first statement
    // attached and that the state's login was used.
    EXPECT_EQ(made->GetValueFromSql("SELECT CURRENT_USER AS U FROM RDB$DATABASE")["U"].RawText(), "SYSDBA");

    // Nothing listens there: making the connection does not fail, its first statement does.
    IConnectionPtr nowhere = db.SetConnectionAndCreate("127.0.0.1/1:/nada.fdb", false, TTypeSistema::ttsPyx);
    EXPECT_THROW(nowhere->GetValueFromSql("SELECT 1 AS N FROM RDB$DATABASE"), std::exception);
}
