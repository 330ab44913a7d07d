// Saved filters against the real test server: what a filter row holds, replacing, deleting, cloning and
// reading back, the developer machine's second copy, and the refusal without a framework state.
#include "RadOzar/SysCustomFiltersClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

constexpr int kTag = 9274, kOtherTag = 9275;

class SavedFilters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        admin_ = TLibFunctionsDatabase::newConnection();
        Clean();
        vars_.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection = admin_;
    }
    void TearDown() override {
        Clean();
        if (!user_.empty()) {
            try {
                admin_->ExecuteSql("DROP USER " + user_);
            } catch (...) {
            }
        }
    }
    void Clean() { admin_->ExecuteSql("DELETE FROM SYS_CUSTOM_FILTERS WHERE TAG IN (9274, 9275)"); }

    // "ENUM|FIELD|FILTERS|CONTENT|USER_NAME" of the tag's rows, by user and field.
    std::vector<std::string> Rows(int tag) {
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
        std::mt19937 rng{std::random_device{}()};
        user_ = "NBTF" + std::to_string(rng() % 1000000);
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

    IConnectionPtr admin_;
    TVariables vars_;
    std::string user_;
};

}  // namespace

TEST_F(SavedFilters, AFilterIsStoredTwiceAndReplacedByTheNextOne) {
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "123");
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (123))|123|SYSDBA"});
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "456");
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (456))|456|SYSDBA"});
    EXPECT_TRUE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag, fcfFuncionario));
    EXPECT_FALSE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag, fcfContrato));
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetResumeFilter(kTag, fcfFuncionario), "456");
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kTag, fcfFuncionario, "F.FUN_CODIGO", true),
              " AND ( F.FUN_CODIGO IN (456)) ");
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kTag, fcfFuncionario, "F.FUN_CODIGO", false),
              "( F.FUN_CODIGO IN (456))");
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kOtherTag, fcfFuncionario, "F.FUN_CODIGO", true), "");

    // Blanks are ignored in the condition and kept in the content; a field without an alias is its ordinal.
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfCargo, "1; 3 ;");
    EXPECT_EQ(Rows(kTag)[0], "3|3|( #3 IN (1,3))|1; 3 ;|SYSDBA");
}

TEST_F(SavedFilters, NothingOrARefusedTextLeavesTheOldFilter) {
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "7");
    for (const char* nothing : {"", "   "}) TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, nothing);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfNone, "9");
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "1) OR (1=1"), std::runtime_error);
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "'x'"), std::runtime_error);
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (7))|7|SYSDBA"});
    // A text that only clears ("*") replaces the filter by an empty condition, which filters nothing.
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "*");
    EXPECT_EQ(Rows(kTag), std::vector<std::string>{"16|FUNCIONARIO||*|SYSDBA"});
    EXPECT_EQ(TSYS_CUSTOM_FILTERS_Controller::GetFilter(kTag, fcfFuncionario, "F.FUN_CODIGO", true), "");
}

TEST_F(SavedFilters, DeletingEveryFieldAndCloningATag) {
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "1");
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfContrato, "2-4");
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kOtherTag, fcfCargo, "9");
    TSYS_CUSTOM_FILTERS_Controller::CloneFilter(kTag, kOtherTag);
    EXPECT_EQ(Rows(kOtherTag), (std::vector<std::string>{"9|CONTRATO|( #CONTRATO BETWEEN 2 AND 4)|2-4|SYSDBA",
                                                         "16|FUNCIONARIO|( #FUNCIONARIO IN (1))|1|SYSDBA"}));
    EXPECT_TRUE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag));
    EXPECT_TRUE(TSYS_CUSTOM_FILTERS_Controller::DeleteFilter(kTag, fcfNone));
    EXPECT_FALSE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag));
    EXPECT_TRUE(Rows(kTag).empty());
    EXPECT_EQ(Rows(kOtherTag).size(), 2u);
}

TEST_F(SavedFilters, ADeveloperMachineAlsoWritesForSysdba) {
    vars_.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection = UserConnection();
    vars_.SystemInformation.Station.IsCPUDeveloper = true;
    TVariables::TScope scope(vars_);
    TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "5");
    EXPECT_EQ(Rows(kTag), (std::vector<std::string>{"16|FUNCIONARIO|( #FUNCIONARIO IN (5))|5|" + user_,
                                                    "16|FUNCIONARIO|( #FUNCIONARIO IN (5))|5|SYSDBA"}));
    // Reads look at the connection's user only.
    TSYS_CUSTOM_FILTERS_DAO::DeleteFilter(kTag, fcfFuncionario, "CURRENT_USER");
    EXPECT_FALSE(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag, fcfFuncionario));
    EXPECT_EQ(Rows(kTag).size(), 1u);
}

TEST_F(SavedFilters, WithoutAFrameworkStateNothingRuns) {
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::AddFilter(kTag, fcfFuncionario, "5"), std::runtime_error);
    TVariables noConnection;
    TVariables::TScope scope(noConnection);
    EXPECT_THROW(TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(kTag), std::runtime_error);
    EXPECT_TRUE(Rows(kTag).empty());
}
