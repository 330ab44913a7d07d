// Saved filters against the real test server: what a filter row holds, replacing, deleting, cloning and
// reading back, the developer machine's second copy, the refusal without a framework state, the generic DAO
// on the filter model; and the per-work framework state (TVarsPYX), two units of work at once included.
#include "RadOzar/SYS_CONFIGControllerClass.h"
#include "RadOzar/SysCustomFiltersClass.h"
#include "RadOzar/VariablesClass.h"
#include "RadOzar/VarsPYXClass.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <latch>
#include <mutex>
#include <random>
#include <thread>
#include <stdexcept>

namespace {

// Filters are saved through the static controller and then read back straight from
// SYS_CUSTOM_FILTERS on an administrator connection, so what was stored is checked apart from the
// code that stored it. The controller gets no connection as an argument: it reaches one through
// the current TVariables. A test therefore puts a state in force first, with a TScope over a
// TVariables or by building a TVarsPYX, and makes its calls while that object lives. The later
// tests turn to the life of that state: who sees it, what fills it, and that it is gone
// afterwards, even when building it fails.
constexpr int kTag = 9274, kOtherTag = 9275;

class SavedFilters : public ::testing::Test {
protected:
    void SetUp() override {
        // The database has to be chosen before the first connection is opened; a failed assertion
        // leaves SetUp here and the test body is not run.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        admin_ = TLibFunctionsDatabase::newConnection();
        // The table outlives the process, so rows left by a run that was broken off would
        // otherwise mix with this test's.
        Clean();
        // This only fills the state. It becomes the current one when a test opens a TScope on it,
        // which lets a test change the connection first or run with no state.
        vars_.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection = admin_;
    }
    void TearDown() override {
        Clean();
        for (const std::string& user : users_) {
            try {
                // A name is listed before its connection is tried, so the user may not exist. The
                // error is swallowed for each user separately, so that one failed drop does not
                // keep the others from being dropped.
                admin_->ExecuteSql("DROP USER " + user);
            } catch (...) {
            }
        }
    }
    // The numbers are kTag and kOtherTag written out; a new tag has to be added here too, or its
    // rows stay in the table.
    void Clean() { admin_->ExecuteSql("DELETE FROM SYS_CUSTOM_FILTERS WHERE TAG IN (9274, 9275)"); }

    // "ENUM|FIELD|FILTERS|CONTENT|USER_NAME" of the tag's rows, by user and field.
    std::vector<std::string> Rows(int tag) {
        // ENUM sorts as a number, so CONTRATO (9) comes before FUNCIONARIO (16), and the made
        // users (NBTF...) come before SYSDBA. The expected lists depend on this order.
        auto ds = admin_->GetDataSet("SELECT ENUM, FIELD, FILTERS, CONTENT, USER_NAME FROM SYS_CUSTOM_FILTERS WHERE TAG = " +
                                         std::to_string(tag) + " ORDER BY USER_NAME, ENUM",
                                     true);
        std::vector<std::string> rows;
        auto& d = ds->DataSet();
        for (d.First(); !d.Eof(); d.Next())
            rows.push_back(d.FieldByName("ENUM").AsString() + "|" + d.FieldByName("FIELD").AsString() + "|" +
                           d.FieldByName("FILTERS").AsString() + "|" + d.FieldByName("CONTENT").AsString() + "|" +
                           d.FieldByName("USER_NAME").AsString());
        return rows;
    }

    // A connection as a database user of its own (made for the test, dropped after it).
    IConnectionPtr UserConnection() {
        // The connection is obtained the way a web request gets one: the user and its key go,
        // encoded, into a bearer token, and newConnection takes them from the request. The random
        // number makes a clash with a user left by an earlier run unlikely.
        std::mt19937 rng{std::random_device{}()};
        user_ = "NBTF" + std::to_string(rng() % 1000000);
        // Listed before connecting, so that TearDown tries to drop the user even if a later step
        // here throws.
        users_.push_back(user_);
        TAuthSettings::AccessKey = "chave-de-acesso-dos-testes";
        const nlohmann::json sub = {{"index", 7},
                                    {"user", TLibSystemSecurity::EncodeBase31(user_)},
                                    {"key", TLibSystemSecurity::EncodeBase31("segredo1")}};
        horse::THorseRequest req;
        req.Init(horse::TMethodType::mtGet, "GET", "/api/test", "", "127.0.0.1", 0);
        req.Headers().AddOrSetValue(
            "Authorization", "Bearer " + THorseAuth::MakeToken(TBrFormat::Now() + 1.0 / 24, false, "", sub.dump()));
        return TLibFunctionsDatabase::newConnection(req);
    }

    // Used for cleaning and reading back, and also the controller's connection unless a test puts
    // another into vars_. Its rows carry SYSDBA as USER_NAME.
    IConnectionPtr admin_;
    // As a member it outlives the TScope objects that the tests open on it.
    TVariables vars_;
    std::string user_;  // the last one made
    std::vector<std::string> users_;
};

}  // namespace

TEST_F(SavedFilters, AFilterIsStoredTwiceAndReplacedByTheNextOne) {
    TVariables::TScope scope(vars_);
    // "Twice" means two forms in one row: FILTERS holds the ready condition, with #FUNCIONARIO
    // where the column will go, and CONTENT keeps the text as typed.
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "123");
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (123))|123|SYSDBA"});
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "456");
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (456))|456|SYSDBA"});
    EXPECT_TRUE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag, fcfFuncionario));
    EXPECT_FALSE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag, fcfContrato));
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetResumeFilter(kTag, fcfFuncionario), "456");
    // Reading puts the caller's column in place of #FUNCIONARIO. With true the condition comes
    // with a leading AND, ready to append to a WHERE clause; with false it comes bare.
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kTag, fcfFuncionario, "F.FUN_CODIGO", true),
              " AND ( F.FUN_CODIGO IN (456)) ");
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kTag, fcfFuncionario, "F.FUN_CODIGO", false),
              "( F.FUN_CODIGO IN (456))");
    // A missing filter gives an empty text even when the AND is asked for, so a query built by
    // appending it stays valid.
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kOtherTag, fcfFuncionario, "F.FUN_CODIGO", true), "");

    // Blanks are ignored in the condition and kept in the content; a field without an alias is its ordinal.
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfCargo, "1; 3 ;");
    // The new row is the first because ENUM 3 sorts before 16. The semicolon at the end adds no
    // item to the list.
    EXPECT_EQ(Rows(kTag)[0], "3|3|( #3 IN (1,3))|1; 3 ;|SYSDBA");
}

TEST_F(SavedFilters, NothingOrARefusedTextLeavesTheOldFilter) {
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "7");
    // Empty and blank texts are ignored without an error, as is the field fcfNone below; neither
    // counts as a wish to clear the filter.
    for (const char* nothing : {"", "   "}) TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, nothing);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfNone, "9");
    // Put into the condition as it is, this text would close the IN list and add a condition of
    // its own. It must raise, and the row with 7 must survive the failed call.
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "1) OR (1=1"), std::runtime_error);
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "'x'"), std::runtime_error);
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (7))|7|SYSDBA"});
    // A text that only clears ("*") replaces the filter by an empty condition, which filters nothing.
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "*");
    // The row still exists, with an empty FILTERS and the star as CONTENT, so clearing this way is
    // not the same as deleting.
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO||*|SYSDBA"});
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kTag, fcfFuncionario, "F.FUN_CODIGO", true), "");
}

TEST_F(SavedFilters, DeletingEveryFieldAndCloningATag) {
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "1");
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfContrato, "2-4");
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kOtherTag, fcfCargo, "9");
    // Cloning replaces what the target tag had: its fcfCargo filter is gone afterwards and just
    // the two copied rows are there.
    TSYS_CUSTOM_FILTERS_Controller::CloneFilter(kTag, kOtherTag);
    EXPECT_EQ(Rows(kOtherTag), (std::vector<std::string>{"9|CONTRATO|( #CONTRATO BETWEEN 2 AND 4)|2-4|SYSDBA",
                                                         "16|FUNCIONARIO|( #FUNCIONARIO IN (1))|1|SYSDBA"}));
    EXPECT_TRUE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag));
    // For deleting, fcfNone stands for every field of the tag, whereas AddFilter does nothing with
    // it.
    EXPECT_TRUE(TSYS_CUSTOM_FILTERS_Controller::DeleteFilter(kTag, fcfNone));
    EXPECT_FALSE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag));
    EXPECT_TRUE(Rows(kTag).empty());
    // The clones are rows of their own, so deleting the source tag leaves both.
    EXPECT_EQ(Rows(kOtherTag).size(), 2u);
}

TEST_F(SavedFilters, ADeveloperMachineAlsoWritesForSysdba) {
    // A user other than SYSDBA is needed here: over admin_ both copies would carry the same name
    // and could not be told apart.
    vars_.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection = UserConnection();
    vars_.SystemInformation.Station.IsCPUDeveloper = true;
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "5");
    EXPECT_EQ(Rows(kTag), (std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (5))|5|" + user_,
                                                    "16|FUNCIONARIO|( #FUNCIONARIO IN (5))|5|SYSDBA"}));
    // Reads look at the connection's user only.
    TSYS_CUSTOM_FILTERS_DAO::DeleteFilter(kTag, fcfFuncionario, "CURRENT_USER");
    // The SYSDBA copy is still in the table, as the count of 1 below confirms, yet it does not
    // count as a filter of this user.
    EXPECT_FALSE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag, fcfFuncionario));
    EXPECT_EQ(Rows(kTag).size(), 1u);
}

TEST_F(SavedFilters, WithoutAFrameworkStateNothingRuns) {
    // No TScope is open at this point, so there is no current state to take a connection from.
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "5"), std::runtime_error);
    TVariables noConnection;
    TVariables::TScope scope(noConnection);
    // A state is in force now but holds no connection, which must be refused as well.
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag), std::runtime_error);
    EXPECT_TRUE(Rows(kTag).empty());
}

// Two units of work at once, each on its own connection and database user: each sees its own state, and
// the one that ends first leaves the other's in place.
TEST_F(SavedFilters, ConcurrentWorkEachWritesUnderItsOwnUser) {
    IConnectionPtr first = UserConnection();
    // UserConnection overwrites user_ on each call, so the name is copied before the second one is
    // made.
    const std::string firstUser = user_;
    IConnectionPtr second = UserConnection();
    const std::string secondUser = user_;
    // The first latch holds both threads until both states exist; the second keeps one thread
    // waiting until the other's state has ended. Without them the threads could run one after the
    // other and prove nothing.
    std::latch built(2), firstEnded(1);
    std::string failures;
    std::mutex failuresLock;
    // The threads note their failures under a lock, and the text is compared once both have been
    // joined.
    auto fail = [&](const std::string& what) {
        std::lock_guard lock(failuresLock);
        failures += what + "\n";
    };
    auto work = [&](IConnectionPtr connection, const char* content, bool endsFirst) {
        // Tells the handler below whether this thread has already used its count on the latch.
        bool arrived = false;
        try {
            {
                TVarsPYX state(connection);
                // Set before the latch is touched, so that an error later in the block does not
                // count this thread twice.
                arrived = true;
                built.arrive_and_wait();
                // Both states exist by now, so a pointer shared between the threads would show the
                // other thread's state here.
                if (CurrentVars() != &state.PYX()) fail(std::string(content) + ": not its own state");
                if (!endsFirst) firstEnded.wait();
                if (CurrentVars() != &state.PYX()) fail(std::string(content) + ": state lost");
                TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, content);
            }
            // The inner block has ended the state, so this thread must be back to having none.
            if (CurrentVars() != nullptr) fail(std::string(content) + ": state left behind");
        } catch (const std::exception& e) {
            fail(std::string(content) + ": " + e.what());
            // If building the state failed, the other thread would wait forever for this one;
            // giving the count here releases it.
            if (!arrived) built.count_down();
        }
        // Placed after the handler so that the waiting thread is released even when this one
        // failed.
        if (endsFirst) firstEnded.count_down();
    };
    std::thread a(work, first, "11", true), b(work, second, "22", false);
    a.join();
    b.join();
    EXPECT_EQ(failures, "");
    std::vector<std::string> expected{"16|FUNCIONARIO|( #FUNCIONARIO IN (11))|11|" + firstUser,
                                      "16|FUNCIONARIO|( #FUNCIONARIO IN (22))|22|" + secondUser};
    // The user names are random, so the expected rows are sorted by the part after the last bar,
    // the user, to match the order of Rows.
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return x.substr(x.rfind('|')) < y.substr(y.rfind('|'));
    });
    EXPECT_EQ(Rows(kTag), expected);
}

// Adds the saving and restoring of DeveloperMarker, a static setting that would otherwise carry
// over into later tests.
class VarsPYXState : public SavedFilters {
protected:
    void TearDown() override {
        TFrameworkSettings::DeveloperMarker = savedMarker_;
        SavedFilters::TearDown();
    }
    // Read when the fixture object is made, which is before SetUp and before a test can change the
    // setting.
    std::string savedMarker_ = TFrameworkSettings::DeveloperMarker;
};

TEST_F(VarsPYXState, BuiltOverTheConnectionAndClearedAtTheEnd) {
    ASSERT_EQ(CurrentVars(), nullptr);
    testing_support::TTempDir dir;
    const std::string marker = dir.File("XV.INI");
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "marker present" : "marker absent");
        std::remove(marker.c_str());
        // The file is created empty: its presence alone decides, not its content.
        if (present) std::fclose(std::fopen(marker.c_str(), "w"));
        // Has to be set before the state is built, since the flags are filled during construction.
        TFrameworkSettings::DeveloperMarker = marker;
        {
            TVarsPYX state(admin_);
            TVariables& v = state.PYX();
            EXPECT_EQ(CurrentVars(), &v);
            const auto& db = v.SystemInformation.Station.SystemOperation.Application.SGBD.Database;
            EXPECT_EQ(db.Connection, admin_);
            EXPECT_EQ(db.Username, "");
            EXPECT_EQ(v.SystemConfig().Controller().Connection(), admin_);
            EXPECT_EQ(v.UserConfig().Controller().Connection(), admin_);
            EXPECT_FALSE(v.SystemConfig().Modules.PYX.Versao.empty());
            EXPECT_FALSE(v.SystemInDebug);
            EXPECT_FALSE(v.SystemActiveThreadPing);
            const auto& st = v.SystemInformation.Station;
            // All six flags follow the one marker, so they must be false in the first pass and
            // true in the second.
            for (bool flag : {v.SystemCheckIsCPUDeveloper, v.SystemCheckIsCPUOrvane, v.SystemCheckIsCPUTester,
                              st.IsCPUDeveloper, st.IsCPUTester, st.IsCPUOrvane})
                EXPECT_EQ(flag, present);
            // A connection alone names no person: the user stays at -1, with no name and no
            // administrator right.
            EXPECT_EQ(v.SystemInformation.User.ID, -1);
            EXPECT_EQ(v.SystemInformation.User.Name, "");
            EXPECT_FALSE(v.SystemInformation.User.Administrator);
        }
        EXPECT_EQ(CurrentVars(), nullptr);
    }
    std::remove(marker.c_str());
}

TEST_F(VarsPYXState, AFailedFillLeavesNoState) {
    const std::string prefix = "Erro: TVarsEx.Initialize: Erro: TVarsEx.UpdateConnection: ";
    try {
        TVarsPYX state(nullptr);
        ADD_FAILURE() << "built without a connection";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 tests whether the message starts with the prefix; the rest of it
        // is left open.
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
    // A destructor does not run for an object whose constructor threw, so the clearing cannot be
    // left to it.
    EXPECT_EQ(CurrentVars(), nullptr);

    // A database without the version rows (taken away inside a transaction that is rolled back).
    admin_->TransactionBegin();
    admin_->ExecuteSql("UPDATE SYS_CONFIG_ITEM SET SIGLA = 'NB.TESTE.SEM.VERSAO' WHERE SIGLA = 'PYX.VERSAO.ATUAL'");
    try {
        // It has to be the same connection: the changed SIGLA is not committed, so another
        // connection would still find the version row.
        TVarsPYX state(admin_);
        // ADD_FAILURE lets the test go on, so the rollback below is still reached.
        ADD_FAILURE() << "built without the version rows";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), prefix + "Verificar TSystemConfig.FillVersionByDate() -> ERR-001\r\n");
    }
    admin_->TransactionRollback();
    EXPECT_EQ(CurrentVars(), nullptr);
}

// The generic framework DAO on the filter model: the key assigned by the database comes back into the
// model, and the rows load into the typed list.
TEST_F(SavedFilters, TheGenericDaoWorksOnTheFilterModel) {
    // Needed for the controller call further down; the DAO gets its connection directly.
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_DAO dao(admin_);
    TSYS_CUSTOM_FILTERS row;
    row.SetTAG(kTag);
    row.SetENUM(16);
    row.SetFIELD("FUNCIONARIO");
    row.SetFILTERS("( #FUNCIONARIO IN (3))");
    row.SetCONTENT("3");
    row.SetUSER_NAME("SYSDBA");
    ASSERT_TRUE(dao.Save(row, ""));
    ASSERT_GT(row.ID(), 0);
    // This row has ENUM 9 and so comes first in the list, before the saved row with 16.
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfContrato, "4");

    std::unique_ptr<TSYS_CUSTOM_FILTERS_List> list = dao.LoadListByWhere("TAG = 9274", "ENUM");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0)->CONTENT(), "4");
    EXPECT_EQ(list->GetItem(1)->ID(), row.ID());
    EXPECT_EQ(list->GetItem(1)->USER_NAME(), "SYSDBA");
    // Replacing an item and adding one with New change the list in memory only: the table ends
    // with one row, from two stored and one deleted.
    auto replacement = std::make_unique<TSYS_CUSTOM_FILTERS>();
    replacement->SetCONTENT("novo");
    list->SetItem(0, std::move(replacement));
    EXPECT_EQ(list->GetItem(0)->CONTENT(), "novo");
    EXPECT_EQ(list->New()->ID(), 0);
    EXPECT_EQ(list->Count(), 3);

    ASSERT_TRUE(dao.Delete(row.ID()));
    // Loading a deleted key gives null instead of raising.
    EXPECT_EQ(dao.Load(row.ID()), nullptr);
    EXPECT_EQ(Rows(kTag).size(), 1u);
}
