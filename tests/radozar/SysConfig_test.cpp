// The configuration tables and their controller: the item read statement, the level words, the item
// list's lookups and duplicate removal, the reads through SP_SYS_CONFIG_ITEM on the test server, the
// controller's current instances, the single-value read and the version fill.
#include "RadOzar/Modules/Controller/SYS_CONFIGClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/SYS_CONFIGClass.h"
#include "RadOzar/SYS_CONFIGControllerClass.h"
#include "RadOzar/RttiClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fills the one argument the tests never vary, the -1 between AEntidade and AIgnoreEmpty. With the
// defaults the statement reads only the first row and passes six arguments; AGetList set to true
// drops the FIRST 1, and either of the other two flags set to false adds two more arguments.
TRecSysConfigItemParams Rec(const std::string& AWhere, const std::string& ASigla, const std::string& AProp,
                            TDateTime ACompetencia, int32_t AContrato, int32_t AUsuario, int32_t AEntidade,
                            bool AIgnoreEmpty = true, bool ATest = true, bool AGetList = false) {
    return TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(AWhere, ASigla, AProp, ACompetencia, AContrato, AUsuario,
                                                           AEntidade, -1, AIgnoreEmpty, ATest, AGetList);
}

// The texts are compared character by character, so the three leading spaces count: they follow
// "SELECT FIRST 1" directly, while the list form has a space of its own before them. The three
// PROP_ columns come from the procedure's output, not from the item table.
const std::string kHead = "   SIT.*   , SP.OUT_INDEX AS PROP_ID   , SP.OUT_FIELD AS PROP_SIGLA   , SP.OUT_VALOR AS PROP_VALOR "
                          "FROM SP_SYS_CONFIG_ITEM( ";
// The parenthesis closes the argument list that kHead opens. As a LEFT JOIN it keeps a row of the
// procedure even when no item has its OUT_ID.
const std::string kJoin = ") SP LEFT JOIN SYS_CONFIG_ITEM SIT ON (SIT.ID = SP.OUT_ID)";

}  // namespace

// Needs no server, because the builder only turns a record into text. The date case shows the
// order of the arguments: item code, property code, date, contract, user, entity. The pair of
// 'S'/'N' flags appears only when one of them is false: AIgnoreEmpty false gives 'N', 'S' and
// ATest false gives 'S', 'N', while both true leaves six arguments.
TEST(SysConfigItemSQL, StatementTexts) {
    // Day and month differ, so that '03/05/2024' can only pass with the month first.
    const TDateTime march5 = TBrFormat::EncodeDateTime(2024, 3, 5);
    struct Case {
        const char* name;
        TRecSysConfigItemParams rec;
        std::string sql;
    } cases[] = {
        {"first row only", Rec("", "PYX", "VER", 0, -1, -1, -1),
         "SELECT FIRST 1" + kHead + "'PYX', 'VER', NULL, NULL, NULL, NULL" + kJoin},
        {"all rows", Rec("", "PYX", "", 0, -1, -1, -1, true, true, true),
         "SELECT " + kHead + "'PYX', NULL, NULL, NULL, NULL, NULL" + kJoin},
        {"six NULL arguments (zero and -1 alike)", Rec("", "", "", 0, 0, -1, 0),
         "SELECT FIRST 1" + kHead + "NULL, NULL, NULL, NULL, NULL, NULL" + kJoin},
        {"a quote doubled", Rec("", "A'B", "C''D", 0, -1, -1, -1),
         "SELECT FIRST 1" + kHead + "'A''B', 'C''''D', NULL, NULL, NULL, NULL" + kJoin},
        {"date as mm/dd/yyyy, numbers in decimal", Rec("", "X", "", march5, 12, 3, 45),
         "SELECT FIRST 1" + kHead + "'X', NULL, '03/05/2024', 12, 3, 45" + kJoin},
        {"eight arguments", Rec("", "", "", 0, -1, -1, -1, false, true),
         "SELECT FIRST 1" + kHead + "NULL, NULL, NULL, NULL, NULL, NULL, 'N', 'S'" + kJoin},
        {"eight arguments, the other flag", Rec("", "", "", 0, -1, -1, -1, true, false),
         "SELECT FIRST 1" + kHead + "NULL, NULL, NULL, NULL, NULL, NULL, 'S', 'N'" + kJoin},
        {"a Where after the join", Rec("USU_CODIGO = 7", "", "", 0, -1, -1, -1),
         "SELECT FIRST 1" + kHead + "NULL, NULL, NULL, NULL, NULL, NULL" + kJoin + " WHERE USU_CODIGO = 7"},
        {"a Where that holds WHERE already", Rec("1=1 WHERE X", "", "", 0, -1, -1, -1),
         "SELECT FIRST 1" + kHead + "NULL, NULL, NULL, NULL, NULL, NULL" + kJoin + " AND 1=1 WHERE X"},
    };
    // The name goes into the message because a failed row does not stop the loop, and the rows
    // share this one line.
    for (const Case& c : cases) EXPECT_EQ(TSYS_CONFIG_ITEM_DAO::BuildSysConfigItemSQL(c.rec), c.sql) << c.name;
}

TEST(SysConfigModels, LevelWords) {
    EXPECT_EQ(TSYS_CONFIG::GetNivel(TTypeNivel::ttnSESSION), "SESSION");
    // 0x102 is 258, whose low byte is 2, and it still gives MODULE: the number counts only by its
    // low byte. 5 and -1 (low byte 255) lie past USER, the last level at 4, and fall back to
    // SYSTEM.
    const std::pair<int32_t, const char*> ordinals[] = {{0, "SYSTEM"}, {1, "APP"},    {4, "USER"},
                                                        {5, "SYSTEM"}, {0x102, "MODULE"}, {-1, "SYSTEM"}};
    for (auto& [n, word] : ordinals) EXPECT_EQ(TSYS_CONFIG::GetNivel(n), word) << n;
    // Words match in exact case only. An unknown word and an empty one give SYSTEM, just as the
    // word SYSTEM does, so a caller cannot tell a wrong word from that level.
    const std::pair<const char*, TTypeNivel> words[] = {{"APP", TTypeNivel::ttnAPP},
                                                        {"app", TTypeNivel::ttnSYSTEM},
                                                        {"USER", TTypeNivel::ttnUSER},
                                                        {"SYSTEM", TTypeNivel::ttnSYSTEM},
                                                        {"", TTypeNivel::ttnSYSTEM}};
    for (auto& [word, level] : words) EXPECT_EQ(TSYS_CONFIG::GetNivel(std::string(word)), level) << word;
}

TEST(SysConfigModels, EntryOwnsAnItemListThatClonesLeaveEmpty) {
    TSYS_CONFIG entry;
    ASSERT_NE(entry.SYS_CONFIG_ITEM_List(), nullptr);
    // After ClearLists the getter answers null until Clear has run, so code that goes on using the
    // entry must not read the list in between.
    entry.ClearLists();
    EXPECT_EQ(entry.SYS_CONFIG_ITEM_List(), nullptr);
    entry.Clear(false);
    EXPECT_NE(entry.SYS_CONFIG_ITEM_List(), nullptr) << "Clear makes a new list whatever its argument";
    entry.FSIGLA = "X";
    std::unique_ptr<TSYS_CONFIG> copy = TRTTIUtils::Clone(entry);
    EXPECT_EQ(copy->SIGLA(), "X");
    // Rules out a list shared by both entries. It would also pass with no list at all in the copy,
    // so it says nothing about the copy's items.
    EXPECT_NE(copy->SYS_CONFIG_ITEM_List(), entry.SYS_CONFIG_ITEM_List());
}

namespace {

// Joins the IDs in list order, such as "4,4", and gives "" for an empty list, so that one
// comparison checks count, order and IDs together.
std::string Ids(const TSYS_CONFIG_ITEM_List& AList) {
    std::string out;
    for (int32_t i = 0; i < AList.Count(); ++i) out += (i ? "," : "") + std::to_string(AList.Items(i).ID());
    return out;
}

}  // namespace

TEST(SysConfigModels, ItemListLookups) {
    TSYS_CONFIG_ITEM_List list;
    // ID 4 appears twice to show which of two matches a lookup gives, and the last code is
    // lower-case to show what an upper-cased search cannot reach.
    for (auto& [id, prop] : std::vector<std::pair<int32_t, const char*>>{{4, "VER.A"}, {9, "VER.B"}, {4, "ver.c"}}) {
        TSYS_CONFIG_ITEM* item = list.New();
        item->FID = id;
        item->PROP_SIGLA = prop;
    }
    // The first match wins: ID 4 stands at 0 and at 2, and the answer is 0. A missing ID gives -1.
    EXPECT_EQ(list.GetIndexByID(4), 0);
    EXPECT_EQ(list.GetIndexByID(7), -1);
    EXPECT_EQ(list.GetIndexByProp("ver.b"), 1) << "the code asked is upper-cased";
    EXPECT_EQ(list.GetIndexByProp("ver.c"), -1) << "the stored code is compared as it is";
    EXPECT_EQ(list.GetItemByProp("VER.A"), list.GetItem(0));
    // Removes the item at index 1, and its code goes with it. That is why the second call and the
    // delete by "VER.B" both answer false, and the two items with ID 4 remain.
    EXPECT_TRUE(list.DeleteByID(9));
    EXPECT_FALSE(list.DeleteByID(9));
    EXPECT_FALSE(list.DeleteByProp("VER.B"));
    EXPECT_EQ(Ids(list), "4,4");
    auto other = std::make_unique<TSYS_CONFIG_ITEM>();
    other->FID = 6;
    // The list takes the item over through the moved pointer, so `other` is empty from here on.
    // The item that stood at index 0 is gone.
    list.SetItem(0, std::move(other));
    EXPECT_EQ(Ids(list), "6,4") << "SetItem replaces in place";
}

// The lists come out ordered by ID, not by arrival: 5, 3, 5 becomes 3, 5 and 2, 2, 1 becomes 1, 2,
// so indexes taken before the call no longer hold. Only -1 escapes the removal: of -1, -1, 0, 0
// both -1 rows stay, but a single 0. The lower-case codes are there because GetIndexByProp
// upper-cases what it looks for and could not find them.
TEST(SysConfigModels, ClearDuplicateListItem) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, const char*>> items;
        std::string ids;
    } cases[] = {
        {"5, 3, 5 with distinct codes", {{5, "A"}, {3, "B"}, {5, "C"}}, "3,5"},
        {"lower-case codes end too", {{5, "a"}, {5, "b"}, {5, "c"}}, "5"},
        {"one property code shared", {{2, "X"}, {2, "X"}, {1, "X"}}, "1,2"},
        {"no IDs are all kept", {{-1, "A"}, {-1, "B"}, {0, "C"}, {0, "D"}}, "-1,-1,0"},
        {"empty", {}, ""},
    };
    for (Case& c : cases) {
        TSYS_CONFIG_ITEM_List list;
        for (auto& [id, prop] : c.items) {
            TSYS_CONFIG_ITEM* item = list.New();
            item->FID = id;
            item->PROP_SIGLA = prop;
        }
        list.ClearDuplicateListItem();
        EXPECT_EQ(Ids(list), c.ids) << c.name;
    }
    // Of equal IDs the one that came first stays, whatever its property code.
    TSYS_CONFIG_ITEM_List list;
    // The codes are given in falling order, so a removal that kept the lowest code would leave "A"
    // instead of "B".
    for (const char* prop : {"B", "A"}) {
        TSYS_CONFIG_ITEM* item = list.New();
        item->FID = 7;
        item->PROP_SIGLA = prop;
    }
    list.ClearDuplicateListItem();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).PROP_SIGLA, "B");
}

// The null connection shows what the controller can do before it has a database: the hooks answer
// false or null, and the item model and the entry list already exist.
TEST(SysConfigController, HooksAndNoState) {
    TModulesSYS_CONFIG_Controller c(nullptr);
    EXPECT_FALSE(c.UpdateVersaoVinculo());
    EXPECT_FALSE(c.eZavodoUpdateVersion("1.2.3.4"));
    EXPECT_EQ(c.eZavodoValidate(), nullptr);
    ASSERT_NE(c.SYS_CONFIG_ITEM_Model(), nullptr);
    ASSERT_NE(c.SYS_CONFIG_List(), nullptr);
    EXPECT_EQ(c.GetItemBySigla("X", c.SYS_CONFIG_ITEM_List(), true), nullptr);
    // With nothing loaded there is nothing to delete, and that counts as success.
    EXPECT_TRUE(c.DeleteListItemByIDEntidade(0));
    // Without a framework state nothing is read: the read fails, it does not answer "none".
    EXPECT_THROW(c.LoadItemBySigla("PYX.VERSAO.ATUAL", "", 0, -1, -1, -1), std::runtime_error);
    // The exception keeps this case apart from a missing item, for which the same function answers
    // an empty string.
    EXPECT_THROW(TRadOzarLibrary::GetSysConfigItem("PYX.VERSAO.ATUAL", "VER.MODULO", 0, -1), std::runtime_error);
}

// Runs each test inside one transaction on one connection and rolls it back, so rows added or
// changed by a test never stay in the database. Controllers built on connection_ take part in that
// transaction and therefore see the rows the test has added. scope_ refers to vars_ and is
// declared after it, so it is destroyed first.
class SysConfigOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, but TearDown still runs, with
        // dao_ not yet made.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        connection_ = TLibFunctionsDatabase::newConnection();
        // The connection is set in the variables and in the configuration's controller, since code
        // such as config.Fill() receives none as an argument and has to work inside the test's
        // transaction.
        vars_.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection = connection_;
        vars_.SystemConfig().Controller().SetConnection(connection_);
        // Makes vars_ the current variables. Static functions such as GetSysConfigItem find their
        // state this way and throw without it.
        scope_ = std::make_unique<TVariables::TScope>(vars_);
        dao_ = std::make_unique<TSYS_CONFIG_ITEM_DAO>(connection_);
        dao_->TransactionStart();
    }
    void TearDown() override {
        // dao_ is null when SetUp stopped early, and then there is no transaction to roll back.
        if (dao_) dao_->TransactionRollback();
    }
    // ASSERT_TRUE leaves only this function, so a failed statement marks the test as failed but
    // the test itself goes on.
    void Exec(const std::string& ASQL) { ASSERT_TRUE(dao_->ExecuteSQL(ASQL)) << ASQL; }
    // Entry 901 with a general item, and an item of the same code bound to contract 77 under entry 902.
    void AddContractItems() {
        Exec("INSERT INTO SYS_CONFIG (ID, SIGLA, NIVEL) VALUES (901, 'TST.A', 'APP')");
        Exec("INSERT INTO SYS_CONFIG (ID, SIGLA, NIVEL) VALUES (902, 'TST.B', 'APP')");
        // Both items carry the code TST.A although their entries differ. A read by code therefore
        // has two candidates, and the contract decides between them.
        Exec("INSERT INTO SYS_CONFIG_ITEM (ID, ID_SYS_CONFIG, SIGLA, VALOR) VALUES (9011, 901, 'TST.A', 'geral')");
        // User 5 is set so that the item can also be found by user. The entity is left out and
        // stays NULL, which the tests of deleting and saving rely on.
        Exec("INSERT INTO SYS_CONFIG_ITEM (ID, ID_SYS_CONFIG, SIGLA, VALOR, ID_CONTRATO, USU_CODIGO) "
             "VALUES (9021, 902, 'TST.A', 'contrato', 77, 5)");
    }
    IConnectionPtr connection_;
    TVariables vars_;
    std::unique_ptr<TVariables::TScope> scope_;
    std::unique_ptr<TSYS_CONFIG_ITEM_DAO> dao_;
};

TEST_F(SysConfigOnServer, DaoReadsAndTheNoIDRule) {
    // The property is asked in lower case and found all the same.
    std::unique_ptr<TSYS_CONFIG_ITEM> item = dao_->LoadBySigla("PYX.VERSAO.ATUAL", "ver.ezavodo", 0, -1, -1, -1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ID(), 1);
    EXPECT_EQ(item->PROP_SIGLA, "VER.EZAVODO");
    EXPECT_EQ(item->PROP_VALOR, "1.0.0.0");
    // The index counts from 0, so 7 is the last of the item's eight properties.
    EXPECT_EQ(item->PROP_ID, 7);
    EXPECT_EQ(item->ID_CONTRATO(), -1) << "NULL read as 0 becomes -1";
    EXPECT_EQ(item->ID_ENTIDADE(), -1);
    EXPECT_EQ(item->ID_USUARIO(), 0) << "the user stays as read";
    EXPECT_EQ(item->USU_CODIGO(), 0);

    // An empty property code gives one row for each property, so a single item fills eight rows
    // that share its ID.
    std::unique_ptr<TSYS_CONFIG_ITEM_List> all = dao_->LoadListBySigla("PYX.VERSAO.ATUAL", "", 0, -1, -1, -1);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Count(), 8);
    EXPECT_EQ(all->Items(0).PROP_SIGLA, "VER.MODULO");
    EXPECT_EQ(all->Items(0).PROP_ID, -1) << "the first property's index 0 becomes -1";

    EXPECT_EQ(dao_->LoadBySigla("TST.NAO.EXISTE", "", 0, -1, -1, -1), nullptr);
    EXPECT_EQ(dao_->LoadListBySigla("TST.NAO.EXISTE", "", 0, -1, -1, -1), nullptr) << "none, not an empty list";
    // A competence outside the validity finds nothing.
    EXPECT_EQ(dao_->LoadBySigla("PYX.VERSAO.ATUAL", "", TBrFormat::EncodeDateTime(1999, 12, 31), -1, -1, -1), nullptr);

    // Codes that find nothing are skipped and the rows of the others are put in one list. The
    // answer is null only when no code finds anything, as the next call but one shows.
    std::unique_ptr<TSYS_CONFIG_ITEM_List> gathered =
        dao_->LoadListBySigla(std::vector<std::string>{"TST.NAO.A", "CDS.VERSAO.ATUAL", "TST.NAO.B"}, "", 0, -1, -1, -1);
    ASSERT_NE(gathered, nullptr);
    ASSERT_EQ(gathered->Count(), 1);
    EXPECT_EQ(gathered->Items(0).ID(), 2);
    EXPECT_EQ(gathered->Items(0).PROP_VALOR, "1");
    EXPECT_EQ(dao_->LoadListBySigla(std::vector<std::string>{"TST.NAO.A", "TST.NAO.B"}, "", 0, -1, -1, -1), nullptr);

    // The read by entry ID also gives one row for each property: eight rows, not one.
    std::unique_ptr<TSYS_CONFIG_ITEM_List> byMaster = dao_->LoadListByIDMaster(1);
    ASSERT_NE(byMaster, nullptr);
    EXPECT_EQ(byMaster->Count(), 8);
}

TEST_F(SysConfigOnServer, ReadErrorsComeAsPlainErrors) {
    // The Where names a column that does not exist, so the server refuses the statement. The error
    // must reach the caller as an exception, since null already means that nothing was found.
    EXPECT_THROW(dao_->LoadByWhere(Rec("NAO_EXISTE = 1", "", "", 0, -1, -1, -1)), std::runtime_error);
}

TEST_F(SysConfigOnServer, ControllerCurrentInstances) {
    TModulesSYS_CONFIG_Controller c(connection_);
    ASSERT_TRUE(c.LoadItemBySigla("PYX.VERSAO.ATUAL", "VER.CAL.SEFIP", 0, -1, -1, -1));
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_VALOR, "1.0.0.0");

    // A read that finds nothing still replaces the current item, so the values of the read before
    // are gone and a pointer to the old item must not be used any more.
    EXPECT_FALSE(c.LoadItemBySigla("TST.NAO.EXISTE", "", 0, -1, -1, -1));
    ASSERT_NE(c.SYS_CONFIG_ITEM_Model(), nullptr);
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->ID(), 0) << "a fresh empty item";
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_VALOR, "");

    ASSERT_TRUE(c.LoadListItemBySigla("PYX.VERSAO.ATUAL", "", 0, -1, -1, -1));
    // With true as the last argument the search goes by property code, with false by item code.
    // Either way the text asked is upper-cased, and a hit also changes the controller's current
    // item.
    TSYS_CONFIG_ITEM* found = c.GetItemBySigla("ver.cal.vinculo", c.SYS_CONFIG_ITEM_List(), true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->PROP_SIGLA, "VER.CAL.VINCULO");
    EXPECT_NE(c.SYS_CONFIG_ITEM_Model(), found) << "the current item is a copy, never a pointer into the list";
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_SIGLA, "VER.CAL.VINCULO");
    // An item code finds nothing here, because the flag makes it a search among the property
    // codes.
    EXPECT_EQ(c.GetItemBySigla("PYX.VERSAO.ATUAL", c.SYS_CONFIG_ITEM_List(), true), nullptr);
    EXPECT_NE(c.GetItemBySigla("pyx.versao.atual", c.SYS_CONFIG_ITEM_List(), false), nullptr);
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_SIGLA, "VER.MODULO") << "by item code: the first row";

    // A failed list read leaves a fresh empty list; the copy of the item found stays valid.
    EXPECT_FALSE(c.LoadListItemBySigla("TST.NAO.EXISTE", "", 0, -1, -1, -1));
    ASSERT_NE(c.SYS_CONFIG_ITEM_List(), nullptr);
    EXPECT_EQ(c.SYS_CONFIG_ITEM_List()->Count(), 0);
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_SIGLA, "VER.MODULO");

    // The eight property rows of one item: one stays, and it becomes the current item.
    ASSERT_TRUE(c.LoadListItemBySigla("PYX.VERSAO.ATUAL", "", 0, -1, -1, -1));
    c.ClearDuplicateListItem();
    ASSERT_EQ(c.SYS_CONFIG_ITEM_List()->Count(), 1);
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->ID(), 1);

    // The record leaves its own code empty and the codes come from the vector. One of them finds
    // nothing, which does not fail the read as a whole.
    ASSERT_TRUE(c.LoadListItemBySigla(
        Rec("", "", "", 0, -1, -1, -1, true, true, true), std::vector<std::string>{"TST.NAO", "CDS.VERSAO.ATUAL"}));
    EXPECT_EQ(c.SYS_CONFIG_ITEM_List()->Count(), 1);

    // Entries.
    EXPECT_TRUE(c.LoadBySigla("CDS.VERSAO.ATUAL"));
    EXPECT_EQ(c.SYS_CONFIG_Model()->ID(), 2);
    EXPECT_TRUE(c.LoadListByNivel(TTypeNivelController::ttnSYSTEM));
    // Only a lower bound, so that further entries at this level do not break the test.
    EXPECT_GE(c.SYS_CONFIG_List()->Count(), 2);
    // The overload for entries works like the one for items: it upper-cases the code and makes the
    // entry found the current one.
    EXPECT_NE(c.GetItemBySigla("cds.versao.atual", c.SYS_CONFIG_List()), nullptr);
    EXPECT_EQ(c.SYS_CONFIG_Model()->SIGLA(), "CDS.VERSAO.ATUAL");
    EXPECT_FALSE(c.LoadListByNivel(TTypeNivelController::ttnUSER));
}

TEST_F(SysConfigOnServer, ItemByIDMasterTriesAgainWithoutBindings) {
    AddContractItems();
    TModulesSYS_CONFIG_Controller c(connection_);
    // Contract 77 picks the bound item of entry 902, which the condition on entry 901 leaves out.
    TRecSysConfigItemParams rec = Rec("ID_SYS_CONFIG = 901", "TST.A", "", 0, 77, -1, -1);
    // For contract 77 the procedure answers item 9021. The Where is applied to that answer
    // afterwards and drops it, so no row is left although item 9011 would meet the condition.
    EXPECT_FALSE(c.LoadItemByWhere(rec)) << "one read only";
    ASSERT_TRUE(c.LoadItemByIDMaster(rec)) << "the second read, without contract, finds the general item";
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->ID(), 9011);
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_VALOR, "geral");
    // The argument form tries once.
    EXPECT_FALSE(c.LoadItemByIDMaster(901, "TST.A", "", 0, 77, -1, -1));
    ASSERT_TRUE(c.LoadItemBySigla("TST.A", "", 0, 77, -1, -1));
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->PROP_VALOR, "contrato");
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->ID_CONTRATO(), 77);

    // By user: the record's own Where wins over IDUsuario.
    EXPECT_TRUE(c.LoadListItemByIDUser(5, "TST.A", "", 0, 77, -1, -1));
    // Item 9011 was added without a user, so it can only come back if the condition on user 5 is
    // not added to the record's Where.
    TRecSysConfigItemParams byUser = Rec("ID_SYS_CONFIG = 901", "TST.A", "", 0, -1, 5, -1, true, true, true);
    ASSERT_TRUE(c.LoadListItemByIDUser(byUser));
    EXPECT_EQ(c.SYS_CONFIG_ITEM_List()->Items(0).ID(), 9011);
    EXPECT_TRUE(c.LoadListItemByIDMaster(901, "TST.A", "", 0, -1, -1, -1));
    // The only item of entry 902 is bound to contract 77, so without a contract nothing is found.
    EXPECT_FALSE(c.LoadListItemByIDMaster(902, "TST.A", "", 0, -1, -1, -1));

    // Deleting by entity touches only items with that entity and a real ID.
    Exec("UPDATE SYS_CONFIG_ITEM SET ID_ENTIDADE = 3 WHERE ID = 9011");
    // The list has to be read first, because the delete goes through the controller's loaded
    // items.
    ASSERT_TRUE(c.LoadListItemBySigla("TST.A", "", 0, -1, -1, 3));
    EXPECT_TRUE(c.DeleteListItemByIDEntidade(3));
    EXPECT_EQ(dao_->Load(9011), nullptr);
    // Item 9021 has no entity and was not in the list, so it must outlive the delete.
    EXPECT_NE(dao_->Load(9021), nullptr);
}

TEST_F(SysConfigOnServer, SavesWriteNoIDsAsNull) {
    AddContractItems();
    TModulesSYS_CONFIG_Controller c(connection_);
    ASSERT_TRUE(c.LoadItemBySigla("TST.A", "", 0, 77, -1, -1));
    ASSERT_EQ(c.SYS_CONFIG_ITEM_Model()->ID_ENTIDADE(), -1);
    c.SYS_CONFIG_ITEM_Model()->SetVALOR("novo");
    ASSERT_TRUE(c.SaveItem());
    // The condition lets the server itself test for NULL. Reading the field back would prove
    // nothing, since a stored 0 or -1 also comes out as -1.
    std::unique_ptr<TSYS_CONFIG_ITEM> row = dao_->LoadByWhere("ID = 9021 AND ID_ENTIDADE IS NULL", "");
    ASSERT_NE(row, nullptr) << "the -1 of a NULL column goes back as NULL";
    EXPECT_EQ(row->VALOR(), "novo");
    EXPECT_EQ(row->ID_CONTRATO(), 77);
    EXPECT_EQ(row->USU_CODIGO(), 5);

    // The list's saves work on copies: the list's own items stay as read.
    ASSERT_TRUE(c.LoadListItemBySigla("TST.A", "", 0, -1, -1, -1));
    // Without a contract the read gives the general item, 9011. The new value is only in memory
    // until SaveListItem.
    c.SYS_CONFIG_ITEM_List()->Items(0).SetVALOR("lista");
    EXPECT_TRUE(c.SaveListItem());
    EXPECT_EQ(dao_->Load(9011)->VALOR(), "lista");
    // DeleteItem removes whatever item is current, so the item to delete is loaded just before.
    ASSERT_TRUE(c.LoadItem(9011));
    EXPECT_EQ(c.SYS_CONFIG_ITEM_Model()->VALOR(), "lista");
    EXPECT_TRUE(c.DeleteItem());
    EXPECT_EQ(dao_->Load(9011), nullptr);
    // Takes the ID of the entry, not of the item: 902 removes its item 9021.
    EXPECT_TRUE(dao_->DeleteByIDMaster(902));
    EXPECT_EQ(dao_->Load(9021), nullptr);
}

TEST_F(SysConfigOnServer, GetSysConfigItem) {
    EXPECT_EQ(TRadOzarLibrary::GetSysConfigItem("PYX.VERSAO.ATUAL", "VER.CAL.MENSAL", TBrFormat::Now(), -1), "1.0.0.0");
    // A missing item and a missing property both give an empty string, so the caller cannot tell
    // which of the two was absent.
    EXPECT_EQ(TRadOzarLibrary::GetSysConfigItem("TST.NAO.EXISTE", "", 0, -1), "");
    EXPECT_EQ(TRadOzarLibrary::GetSysConfigItem("PYX.VERSAO.ATUAL", "VER.NAO", 0, -1), "");
}

TEST_F(SysConfigOnServer, FillVersionByDate) {
    TSystemConfig& config = vars_.SystemConfig();
    config.Fill();
    const TModConfigPYX& pyx = config.Modules.PYX;
    // One field for each of the eight properties of the item. Pointers spare copies of the
    // strings.
    for (const std::string* v : {&pyx.Versao, &pyx.CalculosVersao.DecimoTerceiro, &pyx.CalculosVersao.Ferias,
                                 &pyx.CalculosVersao.Mensal, &pyx.CalculosVersao.Rescisao, &pyx.CalculosVersao.SEFIP,
                                 &pyx.CalculosVersao.Vinculo, &pyx.SubModulosVersao.eZavodo})
        EXPECT_EQ(*v, "1.0.0.0");
    EXPECT_EQ(pyx.PathInServer, "ARQUIVOS\\S3\\");
    // The name is joined on without a separator, so any separator has to come from PathLocalTemp.
    EXPECT_EQ(pyx.PathPersonalIni, pyx.PathLocalTemp + "PersonalPath.ini");

    const std::string err = "Verificar TSystemConfig.FillVersionByDate() -> ERR-001\r\n";
    struct Case {
        const char* name;
        std::string valor;
    } cases[] = {
        {"without VER.EZAVODO", "VER.MODULO=2;VER.CAL.DECTERC=2;VER.CAL.FERIAS=2;VER.CAL.MENSAL=2;"
                                "VER.CAL.RESCISAO=2;VER.CAL.SEFIP=2;VER.CAL.VINCULO=2"},
        {"without VER.CAL.SEFIP", "VER.MODULO=2;VER.CAL.DECTERC=2;VER.CAL.FERIAS=2;VER.CAL.MENSAL=2;"
                                  "VER.CAL.RESCISAO=2;VER.CAL.VINCULO=2;VER.EZAVODO=2"},
    };
    for (const Case& c : cases) {
        // VALOR holds all the properties as CODE=value pairs parted by semicolons. Each case
        // leaves out one pair, and a single missing version is enough to fail the whole fill.
        Exec("UPDATE SYS_CONFIG_ITEM SET VALOR = '" + c.valor + "' WHERE ID = 1");
        try {
            config.FillVersionByDate(TBrFormat::Now());
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::runtime_error& e) {
            // The text is compared whole, including the line break at its end.
            EXPECT_EQ(std::string(e.what()), err) << c.name;
        }
    }
    Exec("DELETE FROM SYS_CONFIG_ITEM WHERE ID = 1");
    // With the item gone there are no properties at all. Only the type of the exception is checked
    // here.
    EXPECT_THROW(config.FillVersionByDate(TBrFormat::Now()), std::runtime_error);
}
