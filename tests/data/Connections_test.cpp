// Connections against the real Firebird test server started by the test script: the request's database
// user, missing-user creation, pooling, transactions (refused commits among them), the no-value marker and
// text conversion.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/db/Pool.h"
#include "platform/db/SelectOnly.h"
#include "platform/text/BrFormat.h"
#include "src/RegisterRouters.h"
#include "tests/fakes/CommitRefusal.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <random>

namespace {


// The prefix plus eight random hex digits, all in upper case. Firebird folds unquoted names to
// upper case, so a name used in CREATE USER is found again by the exact comparison in UserExists.
std::string RandomName(const std::string& prefix) {
    static std::mt19937 rng{std::random_device{}()};
    static const char* hex = "ABCDEF0123456789";
    std::string s = prefix;
    for (int i = 0; i < 8; ++i) s += hex[rng() % 16];
    return s;
}

// A signed access token whose subject names the database login (no entity code: any entity passes).
std::string Token(const std::string& user, const std::string& password, int index = 7) {
    nlohmann::json sub = {{"index", index},
                          {"user", TLibSystemSecurity::EncodeBase31(user)},
                          {"key", TLibSystemSecurity::EncodeBase31(password)}};
    // The result starts with "Bearer ", so it can serve as a header value or go straight to
    // LoadFileIni. The token lasts one hour, 1.0 / 24 of a day.
    return "Bearer " + THorseAuth::MakeToken(TBrFormat::Now() + 1.0 / 24, false, "", sub.dump());
}

// An empty token leaves the header out, which the connection layer takes as a request without a
// user.
horse::THorseRequest RequestWith(const std::string& token) {
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", "/api/test", "", "127.0.0.1", 0);
    if (!token.empty()) req.Headers().AddOrSetValue("Authorization", token);
    return req;
}

class Connections : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        TAuthSettings::AccessKey = "chave-de-acesso-dos-testes";
        TAuthSettings::RefreshKey = "chave-de-renovacao-dos-testes";
        auto admin = TLibFunctionsDatabase::newConnection();
        // The table is made only when an earlier run has not left it. A block cannot hold DDL
        // directly, so the CREATE TABLE goes through EXECUTE STATEMENT.
        admin->ExecuteSql(
            "EXECUTE BLOCK AS BEGIN "
            "IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NBT_CONN')) THEN "
            "EXECUTE STATEMENT 'CREATE TABLE NBT_CONN (ID INTEGER NOT NULL PRIMARY KEY, VAL NUMERIC(15,2), "
            "TXT VARCHAR(60), DT DATE, TS TIMESTAMP, HR TIME, OBS BLOB SUB_TYPE 1, SENHA VARCHAR(30))'; END");
        // Runs as a statement of its own, after the one that makes the table. Users created from
        // tokens work under the role SUBADMIN, and without this grant their inserts into NBT_CONN
        // would be refused.
        admin->ExecuteSql("GRANT ALL ON NBT_CONN TO ROLE SUBADMIN");
        testing_support::InstallCommitRefusal(*admin);
    }

    // Puts back the settings that tests change, so one that stopped halfway does not leave its
    // pool mode or server version to the next. The table starts empty, because the tests reuse the
    // same small IDs.
    void SetUp() override {
        TDatabaseSettings::FirebirdVersion = 3;
        TServerSettings::usePool = false;
        Admin()->ExecuteSql("DELETE FROM NBT_CONN");
    }

    void TearDown() override {
        // The users a test made, and the application rows their first connections wrote, go again, so that
        // later runs on the same database find their codes free.
        for (auto& u : created_) {
            try {
                Admin()->ExecuteSql("DELETE FROM TBL_USUARIO WHERE UPPER(LOGIN) = UPPER('" + u + "')");
                // Comes after the row's removal. A user the test never got to create makes this
                // fail, which is only reported, so the loop goes on to the other names.
                Admin()->ExecuteSql("DROP USER " + u);
            } catch (const std::exception& e) {
                std::cerr << "user " << u << " not removed: " << e.what() << "\n";  // never created by the test
            }
        }
        // Closes the idle attachments, so a test that counts them with IdleCount starts from none
        // and not from what an earlier test left in the pool.
        platform::db::TFbPool::Finalize();
    }

    // Connects as the server's administrator. The version is set to 3 for the call and then put
    // back, so the Firebird 2 test can still look up and drop users through the SEC$ tables. The
    // pool setting in force applies here too.
    static std::shared_ptr<TDatabase> Admin() {
        int version = TDatabaseSettings::FirebirdVersion;
        TDatabaseSettings::FirebirdVersion = 3;
        auto db = TLibFunctionsDatabase::newConnection();
        TDatabaseSettings::FirebirdVersion = version;
        return db;
    }

    static bool UserExists(const std::string& name) {
        auto ds = Admin()->GetDataSet("SELECT COUNT(*) AS N FROM SEC$USERS WHERE SEC$USER_NAME = :NOME", false);
        // The name goes in as a parameter, so one with a quote in it, such as JO'AO, can be looked
        // up without escaping.
        ds->addParameter("NOME", TValue::Text(name)).open();
        return ds->DataSet().FieldByName("N").AsInteger() > 0;
    }

    // The name is noted before the user exists, so TearDown removes the user even when the test
    // stops right after creating it.
    std::string NewUser(const std::string& prefix) {
        std::string u = RandomName(prefix);
        created_.push_back(u);
        return u;
    }

    std::vector<std::string> created_;
};

}  // namespace

// A query's rows read a piece at a time from its open cursor: the pieces hold the fields and every row once,
// each value as the query read whole gives it (a piece refills the rows of the one before); a reader dropped
// before the end leaves the connection free for writes; a statement that is not a query is refused and
// changes nothing.
TEST_F(Connections, RowsAreReadAPieceAtATimeFromTheOpenCursor) {
    auto db = Admin();
    // Values that differ from row to row in kind and length: nulls among them, texts long and short, with
    // and without accents.
    const char* rows[] = {
        "1, 1.25, 'linha', '2024-01-02', '2024-01-02 10:11:12', '10:11:12', 'observação longa da primeira linha'",
        "2, NULL, 'uma linha de texto mais longa que as outras, com acentuação', NULL, NULL, NULL, NULL",
        "3, -7.5, NULL, '1999-12-31', NULL, '23:59:59', 'curta'",
        "4, 0, '', NULL, '2000-02-29 00:00:00', NULL, ''",
        "5, 12345.67, 'çé', '2030-06-07', NULL, '00:00:01', NULL",
        "6, NULL, 'linha', NULL, NULL, NULL, 'outra observação, esta também longa o bastante'",
        "7, 3, 'fim', '2024-01-02', '2024-01-02 00:00:00', '12:00:00', 'x'",
    };
    for (const char* row : rows) db->ExecuteSql(std::string("INSERT INTO NBT_CONN (ID, VAL, TXT, DT, TS, HR, OBS) VALUES (") + row + ")");
    const std::string query = "SELECT ID, VAL, TXT, DT, TS, HR, OBS FROM NBT_CONN ORDER BY ID";
    // Writes each field as its kind number, a colon and its text. The kind keeps a null apart from
    // an empty text, which would look the same by text alone.
    auto texts = [](const TMemDataSet& ds) {
        std::vector<std::string> out;
        for (int f = 0; f < ds.FieldCount(); ++f)
            out.push_back(std::to_string(static_cast<int>(ds.Value(f).Kind())) + ":" + ds.Value(f).AsText());
        return out;
    };
    // The reference: the rows read whole, against which the pieces are compared field by field
    // further down.
    std::vector<std::vector<std::string>> whole;
    {
        auto all = db->GetDataSet(query, true);
        for (all->DataSet().First(); !all->DataSet().Eof(); all->DataSet().Next()) whole.push_back(texts(all->DataSet()));
    }
    ASSERT_EQ(whole.size(), 7u);
    {
        IConnection::TRowsFetch fetch = db->OpenRows(query);
        TMemDataSet piece;
        std::vector<int> ids, sizes;
        std::vector<std::vector<std::string>> read;
        bool more = true;
        while (more) {
            // The reader refills the same piece and tells whether more rows follow. Seven rows in
            // threes give pieces of 3, 3 and 1, and the call that returns the last one already
            // says false.
            more = fetch(piece, 3);
            ASSERT_EQ(piece.FieldCount(), 7);
            sizes.push_back(piece.RecordCount());
            for (piece.First(); !piece.Eof(); piece.Next()) {
                ids.push_back(static_cast<int>(piece.Value(0).ToInt64()));
                // The texts are copied out at once, since the next fetch overwrites the piece.
                read.push_back(texts(piece));
            }
        }
        EXPECT_EQ(sizes, (std::vector<int>{3, 3, 1}));
        EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(read, whole);
        // A call after the end is allowed: it says false again and empties the piece instead of
        // leaving the last row in it.
        EXPECT_FALSE(fetch(piece, 3));
        EXPECT_EQ(piece.RecordCount(), 0);
    }
    {
        // Two of seven rows are read and the reader is then dropped with its cursor still open.
        // WITH LOCK locks the rows it reads, so the update of all seven below needs the reader's
        // hold on them to be gone.
        IConnection::TRowsFetch fetch = db->OpenRows("SELECT ID FROM NBT_CONN WITH LOCK");
        TMemDataSet piece;
        ASSERT_TRUE(fetch(piece, 2));
    }
    EXPECT_EQ(db->ExecuteSql("UPDATE NBT_CONN SET TXT = 'livre'"), 7);
    EXPECT_THROW(db->OpenRows("UPDATE NBT_CONN SET TXT = 'recusado'"), std::exception);
    // All seven rows still say 'livre', so the refused UPDATE above was not run before being
    // refused.
    EXPECT_EQ(db->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_CONN WHERE TXT = 'livre'")["N"].ToInt64(), 7);
}

TEST_F(Connections, UnknownTokenUserIsCreatedAndWorksAsItselfWithRoleSubadmin) {
    // Each pass takes a new name, so the user's creation is tested both with and without the pool.
    for (bool pooled : {false, true}) {
        TServerSettings::usePool = pooled;
        const std::string user = NewUser("NBTU");
        // Without this check a user left from before would make the later one pass, although the
        // connection had created nothing.
        ASSERT_FALSE(UserExists(user));
        auto req = RequestWith(Token(user, "segredo1"));
        auto db = TLibFunctionsDatabase::newConnection(req);
        EXPECT_TRUE(UserExists(user)) << pooled;
        // Asks the server itself, through the monitoring row of this very attachment, instead of
        // trusting the parameters the connection was given.
        auto who = db->GetValueFromSql(
            "SELECT CURRENT_USER AS U, CURRENT_ROLE AS R, A.MON$CHARACTER_SET_ID AS CS FROM MON$ATTACHMENTS A "
            "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        EXPECT_EQ(who["U"].RawText(), user);
        EXPECT_EQ(who["R"].RawText(), "SUBADMIN");
        EXPECT_EQ(who["CS"].ToInt64(), 21);  // ISO8859_1
        EXPECT_EQ(db->ExecuteSql("INSERT INTO NBT_CONN (ID, TXT) VALUES (1, 'x')"), 1);
        // Clears the row so that the second pass can insert ID 1 again without breaking the
        // primary key.
        db->ExecuteSql("DELETE FROM NBT_CONN");
    }
}

TEST_F(Connections, KnownUserWithAnotherPasswordIsAlteredToTheTokensPassword) {
    const std::string user = NewUser("NBTK");
    // The user exists with another password than the token's, so the first login with the token is
    // refused and the password has to be changed before the connection can work.
    Admin()->ExecuteSql("CREATE USER " + user + " PASSWORD 'antiga'");
    auto req = RequestWith(Token(user, "nova123"));
    auto db = TLibFunctionsDatabase::newConnection(req);
    EXPECT_EQ(db->GetValueFromSql("SELECT CURRENT_USER AS U FROM RDB$DATABASE")["U"].RawText(), user);

    TConnectionParams direct = TLibFunctionsDatabase::LoadFileIni(Token(user, "nova123"));
    // Outside the pool a new attachment has to log in, so success cannot come from one that was
    // opened earlier.
    direct.usePool = false;
    EXPECT_NO_THROW(TDatabase(direct).Connection().Open());
}

// A user's first connection makes the user's database login as the server's own login: when Firebird refuses
// that one, the failure is the database's and names the setting, not the user's name.
TEST_F(Connections, ARefusedServerLoginAtAUsersFirstConnectionNamesTheAdministratorPassword) {
    const std::string user = NewUser("NBTR");
    const std::string kept = TDatabaseSettings::AdminPasswordFB3;
    TDatabaseSettings::AdminPasswordFB3 = "nao-e-a-senha";
    for (bool pooled : {false, true}) {
        TServerSettings::usePool = pooled;
        auto req = RequestWith(Token(user, "segredo1"));
        try {
            TLibFunctionsDatabase::newConnection(req);
            ADD_FAILURE() << "connected with a wrong administrator password";
        } catch (const platform::db::EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("(SYSDBA) foi recusado pelo Firebird: defina DatabaseAdminPassword em "),
                      std::string::npos) << e.what();
            // The refused login is the server's own. A message with the user's name in it would
            // send the reader to the wrong account.
            EXPECT_EQ(std::string(e.what()).find(user), std::string::npos) << e.what();
        }
    }
    // Put back before UserExists, which itself connects as the administrator and would be refused
    // with the wrong password.
    TDatabaseSettings::AdminPasswordFB3 = kept;
    EXPECT_FALSE(UserExists(user));
}

// User names cannot be parameters in CREATE USER, so the name's form has to be checked first. The
// cases cover a quote, a space, the two system prefixes and a statement separator.
TEST_F(Connections, NamesThatAreNotPlainIdentifiersNeverReachTheDdl) {
    for (const std::string& name : {std::string("JO'AO"), std::string("JOAO X"), std::string("RDB$NBT"),
                                    std::string("SEC$NBT"), std::string("A;DROP"), std::string("SYSDBA")}) {
        auto req = RequestWith(Token(name, "qualquer"));
        try {
            TLibFunctionsDatabase::newConnection(req);
            ADD_FAILURE() << name << " connected";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Nome de usuário inválido"), std::string::npos) << name << ": " << e.what();
        }
        // SYSDBA exists in any case, so only its refusal can be tested. It is in the list because
        // a known user with another password has it altered to the token's, and that must not
        // happen to the administrator.
        if (name != "SYSDBA") {
            EXPECT_FALSE(UserExists(name)) << name;
        }
    }
}

TEST_F(Connections, WithoutATokenTheRequestWorksAsTheAdministrator) {
    auto req = RequestWith("");
    auto db = TLibFunctionsDatabase::newConnection(req);
    EXPECT_EQ(db->GetValueFromSql("SELECT CURRENT_USER AS U FROM RDB$DATABASE")["U"].RawText(), "SYSDBA");
    // A header of another scheme than Bearer counts as no token at all: the request works as the
    // administrator and is not refused.
    auto basic = RequestWith("Basic dXNlcjpwYXNz");
    EXPECT_EQ(TLibFunctionsDatabase::newConnection(basic)->GetValueFromSql("SELECT CURRENT_USER AS U FROM RDB$DATABASE")["U"].RawText(),
              "SYSDBA");
}

TEST_F(Connections, PooledConnectionsAreReusedPerLogin) {
    TServerSettings::usePool = true;
    // The pool keeps its attachments under a name derived from the login. The test needs that name
    // to count the idle ones, and the name must not show the password it was made from.
    const std::string definition =
        TConnectionFireDAC::PoolDefinitionName("SYSDBA", TDatabaseSettings::AdminPasswordFB3);
    EXPECT_EQ(definition.find(TDatabaseSettings::AdminPasswordFB3), std::string::npos);
    int64_t first = 0;
    {
        auto db = TLibFunctionsDatabase::newConnection();
        // CURRENT_CONNECTION is the server's number for the attachment. The same number later
        // means the same attachment, not merely an equal login.
        first = db->GetValueFromSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE")["C"].ToInt64();
    }
    // Leaving the block gave the attachment back to the pool, still open. Borrowing it again below
    // brings the count to 0 while it is in use.
    EXPECT_EQ(platform::db::TFbPool::IdleCount(definition), 1u);
    {
        auto db = TLibFunctionsDatabase::newConnection();
        EXPECT_EQ(db->GetValueFromSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE")["C"].ToInt64(), first);
        EXPECT_EQ(platform::db::TFbPool::IdleCount(definition), 0u);
    }
    TServerSettings::usePool = false;
    int64_t a = TLibFunctionsDatabase::newConnection()->GetValueFromSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE")["C"].ToInt64();
    int64_t b = TLibFunctionsDatabase::newConnection()->GetValueFromSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE")["C"].ToInt64();
    // Without the pool each connection opens an attachment of its own, so the numbers differ even
    // for the same login.
    EXPECT_NE(a, b);
}

TEST_F(Connections, AnIsolationTransactionOwnsTheWorkOfInnerTransactions) {
    auto db = Admin();
    // A second attachment sees only committed work, so its counts tell what has really been
    // written.
    auto other = Admin();
    ASSERT_TRUE(db->StartIsolationtransaction());
    // False means that no transaction was started because the isolation one is open. The inner
    // commit and rollback below say false for the same reason and must leave row 10 as it is.
    EXPECT_FALSE(db->Starttransaction());
    db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (10)");
    EXPECT_FALSE(db->CommitTransaction());
    EXPECT_FALSE(db->RollBackTransaction());
    EXPECT_EQ(other->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_CONN")["N"].ToInt64(), 0);
    EXPECT_TRUE(db->CommitIsolationTransaction());
    // One row is here, so neither the inner commit wrote it early nor the inner rollback threw it
    // away; the isolation commit alone decided.
    EXPECT_EQ(other->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_CONN")["N"].ToInt64(), 1);

    // With the isolation transaction ended, the ordinary calls own their work again: this one
    // starts, and its rollback really removes row 11.
    ASSERT_TRUE(db->Starttransaction());
    db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (11)");
    EXPECT_TRUE(db->RollBackTransaction());
    EXPECT_EQ(other->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_CONN")["N"].ToInt64(), 1);
}

namespace {

int64_t Rows(IConnection& db) { return db.GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_CONN")["N"].ToInt64(); }

}  // namespace

TEST_F(Connections, ATransactionWritesOnlyWhenItsCommitSucceeds) {
    struct Case {
        std::string name;
        std::function<void(TTransaction&, IConnection&)> work;  // after two inserts
        int64_t written;
        std::string error;  // of the work, "" for none
        bool refused;       // the error is a refused commit
    } cases[] = {
        {"commit", [](TTransaction& t, IConnection&) { t.Commit(); }, 2, "", false},
        {"ends without a commit", [](TTransaction&, IConnection&) {}, 0, "", false},
        {"an exception before the commit",
         [](TTransaction&, IConnection&) { throw std::runtime_error("falha no meio"); }, 0, "falha no meio", false},
        {"a statement fails, then the commit",
         [](TTransaction& t, IConnection& db) {
             // ID 1 is already there, so this insert breaks the primary key. Only the failed
             // statement is undone; the two rows before it stay in the transaction and the commit
             // writes them, hence 2.
             EXPECT_THROW(db.ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (1)"), std::exception);
             t.Commit();
         },
         2, "", false},
        {"the database refuses the commit",
         [](TTransaction& t, IConnection& db) {
             // Leaves the transaction in a state whose commit the database refuses. The statement
             // itself succeeds, so the error comes from Commit and not from here.
             db.ExecuteSql(testing_support::RefuseCommitSql());
             t.Commit();
         },
         0, testing_support::kCommitRefusedText, true},
    };
    // Made while the pool is off, so this observer has an attachment of its own through both
    // passes and reads only what was committed.
    auto other = Admin();
    for (bool pooled : {false, true}) {
        TServerSettings::usePool = pooled;
        for (auto& c : cases) {
            const std::string label = c.name + (pooled ? " (pooled)" : "");
            Admin()->ExecuteSql("DELETE FROM NBT_CONN");
            auto db = TLibFunctionsDatabase::newConnection();
            std::string error;
            bool refused = false;
            try {
                // Lives inside the try block, so on an exception its destructor has ended the
                // transaction before the handler runs. The checks after the handlers rely on that.
                TTransaction t(*db);
                EXPECT_TRUE(t.Owned());
                db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (1)");
                db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (2)");
                c.work(t, *db);
            } catch (const ECommitError& e) {
                error = e.what();
                refused = true;
            } catch (const std::exception& e) {
                error = e.what();
            }
            EXPECT_EQ(refused, c.refused) << label;
            if (c.error.empty()) EXPECT_EQ(error, "") << label;
            else EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
            EXPECT_EQ(Rows(*other), c.written) << label;
            // Nothing is left open, and the connection goes on working.
            EXPECT_FALSE(db->Connection().Attachment().InTransaction()) << label;
            TTransaction next(*db);
            db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (3)");
            next.Commit();
            // One row more than the case wrote. After the refused commit, for example, 0 becomes
            // 1: the lost rows do not come back with the next commit.
            EXPECT_EQ(Rows(*other), c.written + 1) << label;
        }
    }
    TServerSettings::usePool = false;
}

TEST_F(Connections, ARefusedCommitIsAnErrorOfItsOwnAndThePooledAttachmentIsReused) {
    TServerSettings::usePool = true;
    const std::string definition = TConnectionFireDAC::PoolDefinitionName("SYSDBA", TDatabaseSettings::AdminPasswordFB3);
    int64_t attachment = 0;
    {
        auto db = TLibFunctionsDatabase::newConnection();
        attachment = db->GetValueFromSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE")["C"].ToInt64();
        TTransaction t(*db);
        db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (1)");
        db->ExecuteSql(testing_support::RefuseCommitSql());
        EXPECT_THROW(t.Commit(), ECommitError);
        EXPECT_THROW(t.Commit(), std::logic_error);  // ended: never a silent second try
    }
    // A refused commit does not cost the attachment: once rolled back it returns to the pool, and
    // the number compared below shows that the same one is handed out again.
    EXPECT_EQ(platform::db::TFbPool::IdleCount(definition), 1u);
    auto db = TLibFunctionsDatabase::newConnection();
    EXPECT_EQ(db->GetValueFromSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE")["C"].ToInt64(), attachment);
    TTransaction t(*db);
    // The same key as the refused insert. It would clash if anything of that first transaction had
    // remained.
    db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (1)");
    t.Commit();
    EXPECT_EQ(Rows(*Admin()), 1);
    // The Boolean operations report the refusal as false, and leave the transaction to be rolled back.
    ASSERT_TRUE(db->Starttransaction());
    db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (2)");
    db->ExecuteSql(testing_support::RefuseCommitSql());
    // Unlike TTransaction::Commit, which throws, this call answers false. The caller has to look
    // at the answer and roll back itself.
    EXPECT_FALSE(db->CommitTransaction());
    // The refusal is logged with the database's reason.
    EXPECT_NE(TLibFunctions::GetLastLog().find(testing_support::kCommitRefusedText), std::string::npos)
        << TLibFunctions::GetLastLog();
    // True shows that the transaction was still open after the refused commit; without this call
    // it would stay so.
    EXPECT_TRUE(db->RollBackTransaction());
    EXPECT_EQ(Rows(*Admin()), 1);
    TServerSettings::usePool = false;
}

TEST_F(Connections, ATransactionInsideAnIsolationTransactionLeavesTheWorkToIt) {
    auto db = Admin();
    ASSERT_TRUE(db->StartIsolationtransaction());
    {
        TTransaction inner(*db);
        EXPECT_FALSE(inner.Owned());
        db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (1)");
        // Accepted without an error but writes nothing, as the count of 0 seen from another
        // connection shows.
        inner.Commit();
        EXPECT_EQ(Rows(*Admin()), 0);
    }
    {
        TTransaction inner(*db);
        db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (2)");
    }  // not rolled back: the isolation transaction owns the work
    EXPECT_TRUE(db->CommitIsolationTransaction());
    // Both rows arrive together, the one whose inner transaction committed and the one whose inner
    // transaction simply ended.
    EXPECT_EQ(Rows(*Admin()), 2);
    // A transaction that cannot start is an error, not statements running on their own.
    ASSERT_TRUE(db->Starttransaction());
    // An open ordinary transaction cannot be joined the way an isolation one can, so the
    // constructor throws. Otherwise the caller's block would run without a transaction of its own.
    EXPECT_THROW(TTransaction{*db}, std::exception);
    EXPECT_TRUE(db->RollBackTransaction());
}

TEST_F(Connections, TheNoValueMarkerBecomesNullOnlyAsANumberOutsideLiterals) {
    auto db = Admin();
    // The same digits appear twice: bare they become NULL, while inside quotes they are text and
    // must be stored unchanged.
    db->ExecuteSql("INSERT INTO NBT_CONN (ID, VAL, TXT) VALUES (1, -987654321, '-987654321')");
    // The marker counts with decimals too, and digits in the middle of a quoted text are left
    // alone.
    db->ExecuteSql("INSERT INTO NBT_CONN (ID, VAL, TXT) VALUES (2, -987654321.00, 'a -987654321 b')");
    // A write that returns rows goes through GetDataSet instead of ExecuteSql, so the replacement
    // has to happen on this path as well.
    db->GetDataSet("UPDATE OR INSERT INTO NBT_CONN (ID, VAL) VALUES (3, -987654321) MATCHING (ID) RETURNING ID", true);
    auto ds = db->GetDataSet("SELECT ID, VAL, TXT FROM NBT_CONN ORDER BY ID", true);
    auto& rows = ds->DataSet();
    ASSERT_EQ(rows.RecordCount(), 3);
    for (rows.First(); !rows.Eof(); rows.Next()) EXPECT_TRUE(rows.FieldByName("VAL").IsNull()) << rows.RecNo();
    rows.First();
    EXPECT_EQ(rows.FieldByName("TXT").AsString(), "-987654321");
    rows.Next();
    EXPECT_EQ(rows.FieldByName("TXT").AsString(), "a -987654321 b");
    // A SELECT keeps the number, which it may compare against.
    EXPECT_EQ(db->GetValueFromSql("SELECT -987654321 AS X FROM RDB$DATABASE")["X"].ToInt64(), -987654321);
}

TEST_F(Connections, NullIsKeptApartFromZeroAndEmptyText) {
    auto db = Admin();
    db->ExecuteSql("INSERT INTO NBT_CONN (ID, VAL, TXT) VALUES (1, 0, '')");
    // VAL and TXT are left out of the insert, so they are stored as NULL, while row 1 holds a real
    // zero and a real empty text.
    db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (2)");
    auto ds = db->GetDataSet("SELECT ID, VAL, TXT, DT FROM NBT_CONN ORDER BY ID", true);
    auto& rows = ds->DataSet();
    rows.First();
    EXPECT_FALSE(rows.FieldByName("VAL").IsNull());
    EXPECT_FALSE(rows.FieldByName("TXT").IsNull());
    EXPECT_EQ(rows.FieldByName("VAL").AsFloat(), 0.0);
    rows.Next();
    EXPECT_TRUE(rows.FieldByName("VAL").IsNull());
    EXPECT_TRUE(rows.FieldByName("TXT").IsNull());
    EXPECT_TRUE(rows.FieldByName("DT").IsNull());
}

TEST_F(Connections, Latin1TextRoundTripsAsUtf8) {
    const std::string text = "Ação São Paulo çÇ ñ º";
    auto db = Admin();
    db->ExecuteSql("INSERT INTO NBT_CONN (ID, TXT, OBS) VALUES (1, '" + text + "', '" + text + "')");
    auto ds = db->GetDataSet("INSERT INTO NBT_CONN (ID, TXT) VALUES (:ID, :TXT) RETURNING TXT", false);
    // The parameters are added in the opposite order to the SQL, so they have to be matched by
    // name. Matched by position, the text would go to ID.
    ds->addParameter("TXT", TValue::Text(text)).addParameter("ID", TValue::Int(2)).open();
    EXPECT_EQ(ds->DataSet().FieldByName("TXT").AsString(), text);
    auto rows = db->GetDataSet("SELECT TXT, OBS, CHAR_LENGTH(TXT) AS N FROM NBT_CONN WHERE ID = 1", true);
    EXPECT_EQ(rows->DataSet().FieldByName("TXT").AsString(), text);
    EXPECT_EQ(rows->DataSet().FieldByName("OBS").AsString(), text);
    // The server counts the characters it stored. The text has 21 characters but 28 bytes in
    // UTF-8, so a count of 28 would mean that the bytes were stored without conversion.
    EXPECT_EQ(rows->DataSet().FieldByName("N").AsInteger(), static_cast<int>(TTextCodec::Length(text)));
}

TEST_F(Connections, DatasetParametersTypesAndFailures) {
    auto db = Admin();
    auto ins = db->GetDataSet("INSERT INTO NBT_CONN (ID, VAL, DT, TS, HR) VALUES (:ID, :VAL, :DT, :TS, :HR) RETURNING ID", false);
    ins->addParameter("ID", TValue::Int(5))
        .addParameter("VAL", TValue::Float(1234.5))
        .addParameter("DT", TValue::Date(TBrFormat::EncodeDateTime(2026, 12, 31)))
        .addParameter("TS", TValue::DateTime(TBrFormat::EncodeDateTime(2026, 12, 31, 14, 5, 9)))
        .addParameter("HR", TValue::Time(TBrFormat::EncodeDateTime(1899, 12, 30, 8, 30, 0) ))
        .addParameter("NOT_USED", TValue::Int(1))
        .open();
    auto rows = db->GetDataSet("SELECT VAL, DT, TS, HR FROM NBT_CONN WHERE ID = 5", true);
    auto& r = rows->DataSet();
    // Field texts follow Brazilian usage, with a decimal comma and the day first. The scale of two
    // digits does not pad the number: the text is 1234,5 and not 1234,50.
    EXPECT_EQ(r.FieldByName("VAL").AsString(), "1234,5");
    EXPECT_EQ(r.FieldByName("DT").AsString(), "31/12/2026");
    EXPECT_EQ(r.FieldByName("TS").AsString(), "31/12/2026 14:05:09");
    EXPECT_EQ(r.FieldByName("HR").AsString(), "08:30:00");
    EXPECT_EQ(r.FieldByName("VAL").DataType(), TFieldType::ftBCD);

    // No row has this ID. The result still has both fields by name, each null, so a caller can
    // read them without first checking for a row.
    auto empty = db->GetValueFromSql("SELECT ID, TXT FROM NBT_CONN WHERE ID = -1");
    EXPECT_TRUE(empty["ID"].IsNull());
    EXPECT_TRUE(empty["TXT"].IsNull());

    try {
        db->GetDataSet("SELECT * FROM NBT_NO_SUCH_TABLE", true);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        std::string msg = e.what();
        // rfind with position 0 matches only at the start, so the message has to begin with this
        // prefix, and the server's own reason follows it.
        EXPECT_EQ(msg.rfind("Falha ao executar o DataSet: ", 0), 0u) << msg;
        EXPECT_NE(msg.find("Table unknown"), std::string::npos) << msg;
    }
    EXPECT_THROW(db->ExecuteSql("INSERT INTO NBT_CONN (ID) VALUES (5)"), std::exception);  // primary key
}

TEST_F(Connections, FirebirdTwoServersGetTheirUsersThroughTheSecurityService) {
    TDatabaseSettings::FirebirdVersion = 2;
    const std::string name = RandomName("NBTV");
    // The login given is the plain name, but the user made on the server carries "S3" in front.
    // That longer name is the one to look up, and the one noted for removal.
    const std::string serverName = "S3" + name;
    created_.push_back(serverName);
    TConnectionParams p = TLibFunctionsDatabase::LoadFileIni("");
    EXPECT_EQ(p.UserName, "SYSDBA");  // Firebird 2 always works as the administrator
    p.UserName = name;
    p.Password = "v2senha";
    p.usePool = false;
    // Constructing the database object is enough to create the user; nothing is opened or queried
    // before the check below.
    TDatabase db(p);
    EXPECT_TRUE(UserExists(serverName));
    // A second creation finds the user and leaves it as it is.
    TDatabase again(p);
    EXPECT_TRUE(UserExists(serverName));
}

TEST_F(Connections, TheFieldTypeCacheReadsEveryColumnOfTheTables) {
    // Fills the cache from the test database. The lookups below mix upper and lower case, which
    // must not matter, and an unknown column gives an empty text instead of an error.
    TVars::GetTablePropertsFields(true);
    EXPECT_EQ(TVars::GetFieldType("NBT_CONN", "DT"), "TDate");
    EXPECT_EQ(TVars::GetFieldType("nbt_conn", "ts"), "TDateTime");
    EXPECT_EQ(TVars::GetFieldType("NBT_CONN", "HR"), "TTime");
    EXPECT_EQ(TVars::GetFieldType("NBT_CONN", "VAL"), "Currency");
    EXPECT_EQ(TVars::GetFieldType("NBT_CONN", "OBS"), "String");
    EXPECT_EQ(TVars::GetFieldType("NBT_CONN", "ID"), "Integer");
    EXPECT_EQ(TVars::GetFieldType("RDB$DATABASE", "RDB$DESCRIPTION"), "");  // system tables are left out

    const std::string saved = TDatabaseSettings::ConnectionString;
    // An address where no database can be reached, so the reload fails. The count of 0 below shows
    // that the types from the earlier load are dropped and not served as if they were current.
    TDatabaseSettings::ConnectionString = "127.0.0.1/1:/nowhere.fdb";
    TVars::GetTablePropertsFields(true);  // returns after the failure
    EXPECT_EQ(TVars::FieldTypeCount(), 0u);
    TDatabaseSettings::ConnectionString = saved;
    // Empties the cache, so the next test does not start from this one's failed load.
    TVars::clear();
}

// The embedded engine never refuses a login, so the role of the application must be granted on the way in:
// the demo database, created by the administrator, is then readable by any token user.
TEST(EmbeddedConnections, AUserOfTheEmbeddedEngineGetsTheApplicationRole) {
    testing_support::TTempDir dir;
    const std::string file = dir.File("embedded.fdb");
    // The script builds the database file, and its exit status must be 0 before anything connects.
    // The paths are quoted for the shell, and the script's normal output is discarded.
    ASSERT_EQ(std::system(("bash '" NIMBREL_SOURCE_DIR "/db/create.sh' '" + file + "' >/dev/null").c_str()), 0);
    const bool embedded = TDatabaseSettings::Embedded;
    const int version = TDatabaseSettings::FirebirdVersion;
    TDatabaseSettings::Embedded = true;
    TDatabaseSettings::FirebirdVersion = 3;
    for (bool pooled : {false, true}) {
        TConnectionParams p;
        p.Database = file;
        // Each pass has its own user, so the role granted in the first pass cannot help the pooled
        // one.
        p.UserName = pooled ? "NBT_EMB_POOL" : "NBT_EMB";
        p.Password = "qualquer";
        p.Role = "SUBADMIN";
        p.usePool = pooled;
        TDatabase db(p);
        // Besides naming the user and role, the query reads an application table, which the user
        // may do only through the role. The count makes it return one row even though the table is
        // empty.
        auto who = db.GetValueFromSql("SELECT CURRENT_USER AS U, CURRENT_ROLE AS R, COUNT(*) AS N FROM TBL_USUARIO");
        EXPECT_EQ(who["U"].RawText(), p.UserName);
        EXPECT_EQ(who["R"].RawText(), "SUBADMIN") << pooled;
        EXPECT_EQ(who["N"].ToInt64(), 0);
    }
    // Closes the pooled attachment while the engine settings still hold and before the temporary
    // directory, destroyed at the end of the test, takes the file away.
    platform::db::TFbPool::Finalize();
    TDatabaseSettings::Embedded = embedded;
    TDatabaseSettings::FirebirdVersion = version;
}

TEST_F(Connections, AReadOnlyScopeQueriesInAReadOnlyTransactionAndNeverBesideAnOpenWrite) {
    auto db = Admin();
    auto& attachment = db->Connection().Attachment();
    {
        platform::db::TSelectOnlyScope readOnly;
        TMemDataSet rows;
        // The query looks up its own transaction in the monitoring tables, so the 1 comes from the
        // server and not from a flag kept by the scope.
        attachment.Query("SELECT MON$READ_ONLY AS RO FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION",
                         {}, rows);
        EXPECT_EQ(rows.FieldByName("RO").AsInteger(), 1);
    }
    TTransaction write(*db);
    {
        platform::db::TSelectOnlyScope readOnly;
        TMemDataSet rows;
        // With a write transaction open the query would run inside it, where nothing is read-only.
        // The scope therefore refuses the query instead of running it there.
        EXPECT_THROW(attachment.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows), platform::db::EDatabaseError);
    }
    // Outside the scope the transaction serves as before.
    EXPECT_EQ(db->GetValueFromSql("SELECT 1 AS N FROM RDB$DATABASE")["N"].ToInt64(), 1);
}

// Statement reuse: while it is on, a query's statement is kept from the second run of its text and run again
// with other values (the attachment shows one statement of that text), nested scopes keep it, a failed run
// lets it go, a text run once is not kept, and the end of the outermost scope releases what was kept, also
// on a pooled attachment.
TEST_F(Connections, StatementsAreKeptWhileReuseIsOnAndReleasedAtItsEnd) {
    const std::string query = "SELECT 100 / CAST(:D AS INTEGER) AS Q, CAST(:T AS VARCHAR(20)) AS T FROM RDB$DATABASE";
    for (bool pooled : {false, true}) {
        TServerSettings::usePool = pooled;
        IConnectionPtr db = TLibFunctionsDatabase::newConnection();
        // Prepares the same text with new values and returns both columns as one: a divisor of 4
        // with the text "a" gives 100 / 4, so "25|a".
        auto run = [&](int divisor, const std::string& text) {
            auto ds = db->GetDataSet(query, false);
            ds->addParameter("D", TValue::Int(divisor));
            ds->addParameter("T", TValue::Text(text));
            ds->open();
            return ds->DataSet().FieldByName("Q").AsString() + "|" + ds->DataSet().FieldByName("T").AsString();
        };
        // Statements of this attachment prepared from the query's text (its own statement included: it is
        // not that text).
        auto kept = [&] {
            // Named parameters reach the server as question marks, so the search is for "CAST(?"
            // and not "CAST(:D".
            return db->GetValueFromSql("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                                       "CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH 'SELECT 100 / CAST(?'")["N"]
                .AsText();
        };
        run(4, "a");
        EXPECT_EQ(kept(), "0") << "without reuse nothing stays prepared; pooled " << pooled;
        {
            TStatementReuse reuse(*db);
            EXPECT_EQ(run(4, "a"), "25|a");
            EXPECT_EQ(kept(), "0") << "a text run once is not kept; pooled " << pooled;
            // The second run of the text inside the scope, from which its statement is kept. The
            // accents and the longer value show that new values replace the earlier ones.
            EXPECT_EQ(run(5, "ção"), "20|ção");
            {
                TStatementReuse inner(*db);
                // Runs in a nested scope, whose end must not release the statement: only the
                // outermost scope does that.
                EXPECT_EQ(run(10, "b"), "10|b");
            }
            EXPECT_EQ(kept(), "1") << "one statement for the text, kept past the inner scope; pooled " << pooled;
            EXPECT_THROW(run(0, "x"), std::exception);  // division by zero
            EXPECT_EQ(kept(), "0") << "a failed run lets its statement go; pooled " << pooled;
            // After the failure the count of runs needs renewing too: two good runs follow before
            // the statement is expected to be kept again.
            EXPECT_EQ(run(50, "c"), "2|c");
            EXPECT_EQ(run(25, "c"), "4|c");
            EXPECT_EQ(kept(), "1");
        }
        EXPECT_EQ(kept(), "0") << "the end of reuse releases the statements; pooled " << pooled;
        EXPECT_EQ(run(20, "d"), "5|d");
        EXPECT_EQ(kept(), "0");
    }
    TServerSettings::usePool = false;
}

// A prepared statement: reused inside a transaction (its rows go with the rollback), then alone (each run
// committed), its refusals raised and its connection kept open while it lives.
TEST_F(Connections, APreparedStatementRunsManyTimesInTheOpenTransactionOrAlone) {
    for (bool pooled : {false, true}) {
        TServerSettings::usePool = pooled;
        Admin()->ExecuteSql("DELETE FROM NBT_CONN");
        // Declared outside the block that holds the connection, because the test goes on using the
        // statement after the connection's own holder is gone.
        IPreparedStatementPtr insert;
        {
            IConnectionPtr db = TLibFunctionsDatabase::newConnection();
            insert = db->Prepare("INSERT INTO NBT_CONN (ID, TXT, DT) VALUES (?, ?, ?)");
            {
                TTransaction transaction(*db);
                for (int id = 1; id <= 3; ++id)
                    EXPECT_EQ(insert->Execute({TValue::Int(id), TValue::Text("t"), TValue::Null()}), 1);
            }  // no commit: rolled back
            EXPECT_EQ(Admin()->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_CONN")["N"].AsText(), "0");
            {
                TTransaction transaction(*db);
                // IDs 1 to 3 can be used again only because the first transaction was rolled back.
                // Day 45657 is 31 December 2024, the date the final query looks for.
                for (int id = 1; id <= 3; ++id) insert->Execute({TValue::Int(id), TValue::Text("ç"), TValue::Date(45657)});
                transaction.Commit();
            }
        }  // the connection is released by its holder; the statement keeps it
        // No transaction is open, so this run commits by itself; the count taken from another
        // connection further down includes it.
        insert->Execute({TValue::Int(4), TValue::Null(), TValue::Null()});
        EXPECT_THROW(insert->Execute({TValue::Int(1), TValue::Null(), TValue::Null()}), std::exception);  // same key
        EXPECT_THROW(insert->Execute({TValue::Int(5)}), std::exception);                                   // too few values
        // Uses the statement once more after two refusals. ID 5 is free because the run with too
        // few values wrote nothing.
        insert->Execute({TValue::Int(5), TValue::Text("depois da recusa"), TValue::Null()});
        auto row = Admin()->GetValueFromSql(
            "SELECT COUNT(*) AS N, SUM(IIF(TXT = 'ç', 1, 0)) AS C, SUM(IIF(DT = '2024-12-31', 1, 0)) AS D FROM NBT_CONN");
        // Rows 1 to 3 from the committed transaction plus 4 and 5 written alone make five. Only
        // the first three have the text 'ç' and the date, and a null there counts as 0.
        EXPECT_EQ(row["N"].AsText(), "5") << pooled;
        EXPECT_EQ(row["C"].AsText(), "3") << pooled;
        EXPECT_EQ(row["D"].AsText(), "3") << pooled;
        insert.reset();
        IConnectionPtr db = TLibFunctionsDatabase::newConnection();
        // Prepare takes statements that write, so a query is refused. The unknown table below is
        // also reported here, before any values are given.
        EXPECT_THROW(db->Prepare("SELECT ID FROM NBT_CONN"), std::exception);
        EXPECT_THROW(db->Prepare("INSERT INTO NBT_SEM_TABELA (ID) VALUES (?)"), std::exception);
    }
    TServerSettings::usePool = false;
}
