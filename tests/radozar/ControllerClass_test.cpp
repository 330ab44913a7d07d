// The framework controller over one triple of SYS_CONFIG: loads by key, SQL and condition, lists,
// navigation that stays on the ends, deletes, saves, copies in the slots and the default index.
#include "tests/radozar/MVCModels.h"

#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

using namespace mvc_test;

namespace {

// A controller with one triple, at index 0. Each insert passes the address of a member, which the
// controller keeps pointing at whatever its slot holds. Read the pointers again after a call that
// replaces a slot, because the earlier object may be gone.
class TTstController : public TRadOzarController {
public:
    explicit TTstController(IConnectionPtr AConnection) : TRadOzarController(AConnection) {
        ListMVCInsert(0, TMVCType::mvcModel, TTstConfig::Meta(), &FModel);
        ListMVCInsert(0, TMVCType::mvcModelList, TTstConfigList::Meta(), &FList);
        ListMVCInsert(0, TMVCType::mvcDAO, TTstConfigDAO::Meta(), &FDAO);
        Clear(true);
    }
    // These initialisers run before the constructor body, so they cannot wipe what the inserts
    // write into the pointers.
    TTstConfig* FModel = nullptr;
    TTstConfigList* FList = nullptr;
    TTstConfigDAO* FDAO = nullptr;
};

}  // namespace

TEST(FrameworkController, SlotsHoldCopiesAndMirrorTheirFields) {
    // A null connection is enough, since nothing in this test reaches the database.
    TTstController c(nullptr);
    ASSERT_NE(c.FModel, nullptr);
    ASSERT_NE(c.FList, nullptr);
    ASSERT_NE(c.FDAO, nullptr);
    EXPECT_EQ(c.ListMVCGet(0, TMVCType::mvcModel), c.FModel);
    EXPECT_EQ(c.ListMVCGet(0, TMVCType::mvcView), nullptr);
    // Index 3 is within range but holds nothing, which reads as nullptr; an index out of range,
    // such as -2 below, throws.
    EXPECT_EQ(c.ListMVCGet(3, TMVCType::mvcModel), nullptr);

    TTstConfig source;
    source.FSIGLA = "A";
    c.ListMVCSet(0, TMVCType::mvcModel, &source);
    ASSERT_NE(c.FModel, &source);
    source.FSIGLA = "B";
    EXPECT_EQ(c.FModel->FSIGLA, "A");
    // Setting the slot's own object changes nothing.
    TTstConfig* current = c.FModel;
    // The slot and the argument are the same object here. A replacement that freed the old object
    // before copying would read freed memory.
    c.ListMVCSet(0, TMVCType::mvcModel, current);
    EXPECT_EQ(c.FModel, current);

    c.ListMVCFree(0, TMVCType::mvcModel);
    EXPECT_EQ(c.FModel, nullptr) << "the mirrored field is emptied with its slot";
    // Updating with nullptr fills the emptied slot with an instance again.
    c.ListMVCUpdate(-1, TMVCType::mvcModel, nullptr);
    ASSERT_NE(c.FModel, nullptr);

    EXPECT_THROW(c.ListMVCInsert(5, TMVCType::mvcModel, TTstConfig::Meta(), &c.FModel), std::out_of_range);
    EXPECT_THROW(c.ListMVCGet(-2, TMVCType::mvcModel), std::out_of_range);
    EXPECT_THROW(c.Load(1, 1), std::out_of_range) << "no triple at index 1";
    // A key of 0 makes Delete take the model's own FID, so that must be 0 too for there to be no
    // key.
    c.FModel->FID = 0;
    EXPECT_FALSE(c.Delete(0, 0)) << "no key: nothing runs, not even without a connection";
    EXPECT_FALSE(c.Load("SYS_CONFIG", 0, 1));
}

class FrameworkControllerOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here leaves c_ null, yet TearDown still runs, hence its check.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        connection_ = TLibFunctionsDatabase::newConnection();
        scope_ = std::make_unique<TVariables::TScope>(vars_);
        c_ = std::make_unique<TTstController>(connection_);
        // Everything a test writes stays in this transaction and TearDown rolls it back, so the
        // tests leave no rows for each other.
        c_->FDAO->TransactionStart();
    }
    void TearDown() override {
        if (c_) c_->FDAO->TransactionRollback();
    }
    IConnectionPtr connection_;
    TVariables vars_;
    // Declared after vars_ so that it is destroyed first, while the variables it refers to still
    // exist.
    std::unique_ptr<TVariables::TScope> scope_;
    std::unique_ptr<TTstController> c_;
};

TEST_F(FrameworkControllerOnServer, LoadsKeepFreshCopies) {
    ASSERT_TRUE(c_->Load(0, 1));
    EXPECT_EQ(c_->FModel->FSIGLA, "PYX.VERSAO.ATUAL");
    // Load(0, 0) reloads the model's own row.
    c_->FModel->FID = 2;
    // The reload goes by FID 2 and must overwrite this unsaved text.
    c_->FModel->FSIGLA = "mexido";
    ASSERT_TRUE(c_->Load(0, 0));
    EXPECT_EQ(c_->FModel->FSIGLA, "CDS.VERSAO.ATUAL");

    EXPECT_FALSE(c_->Load(0, 987654));
    ASSERT_NE(c_->FModel, nullptr);
    EXPECT_EQ(c_->FModel->FID, 0) << "no row: a fresh model";

    EXPECT_TRUE(c_->LoadSQL(-1, "SELECT * FROM SYS_CONFIG WHERE ID = 1")) << "index -1 is ModelDefault";
    EXPECT_EQ(c_->FModel->FID, 1);
    EXPECT_FALSE(c_->LoadByWhere(0, "SIGLA = 'NAO.EXISTE'", ""));
    EXPECT_TRUE(c_->LoadByWhere(0, "SIGLA = 'CDS.VERSAO.ATUAL'", ""));
    EXPECT_EQ(c_->FModel->FID, 2);

    EXPECT_TRUE(c_->LoadListByWhere(0, "ID IN (1, 2)", "ID"));
    ASSERT_EQ(c_->FList->Count(), 2);
    EXPECT_EQ(c_->FList->Items(1).FID, 2);
    EXPECT_FALSE(c_->LoadListByWhere(0, "SIGLA = 'NAO.EXISTE'", ""));
    // The DAO itself returns nullptr when no row matches; the controller puts an empty list in its
    // slot instead.
    ASSERT_NE(c_->FList, nullptr) << "an empty list instance, not none";
    EXPECT_EQ(c_->FList->Count(), 0);
    EXPECT_TRUE(c_->LoadListSQL(0, "SELECT * FROM SYS_CONFIG WHERE ID = 1"));
    EXPECT_EQ(c_->FList->Count(), 1);
}

TEST_F(FrameworkControllerOnServer, SaveNavigateAndDelete) {
    int32_t ids[3];
    for (int i = 0; i < 3; ++i) {
        // A fresh model in each pass has no key, so Save inserts a row. Reusing the last model
        // would update its row.
        c_->ListMVCCreate(0, TMVCType::mvcModel);
        c_->FModel->FSIGLA = "TST.CTL." + std::to_string(i);
        ASSERT_TRUE(c_->Save(0));
        ids[i] = c_->FModel->FID;
        ASSERT_GT(ids[i], 0) << "the key is written into the controller's model";
    }
    // Navigation now sees just the three new rows, not the others in SYS_CONFIG.
    c_->FDAO->FilterPattern().Active = true;
    c_->FDAO->FilterPattern().Where = "SIGLA STARTING WITH 'TST.CTL.'";

    c_->First(0);
    EXPECT_EQ(c_->FModel->FID, ids[0]);
    c_->Prior(0, 0);
    EXPECT_EQ(c_->FModel->FID, ids[0]) << "before the first row stays on the first";
    // A key of 0 means stepping from the model in the slot, here from ids[0] to ids[1].
    c_->Next(0, 0);
    EXPECT_EQ(c_->FModel->FID, ids[1]);
    c_->Last(0);
    EXPECT_EQ(c_->FModel->FID, ids[2]);
    c_->Next(0, 0);
    EXPECT_EQ(c_->FModel->FID, ids[2]) << "past the last row stays on the last";

    // Delete with no id takes the model's.
    EXPECT_TRUE(c_->Delete(0, 0));
    EXPECT_EQ(c_->FModel->FID, ids[2]) << "the model slot is left as it was";
    // This failed load also leaves a fresh model in the slot, so the next Delete has to name its
    // key.
    EXPECT_FALSE(c_->Load(0, ids[2]));
    EXPECT_TRUE(c_->Delete(0, ids[0]));
    c_->First(0);
    EXPECT_EQ(c_->FModel->FID, ids[1]);
}
