// The framework model base and its owning list.
#include "tests/radozar/MVCModels.h"

#include "RadOzar/RttiClass.h"

#include <gtest/gtest.h>

using namespace mvc_test;

namespace {

// Checks how a model starts, is cleared, describes its fields and is owned by its list. The fields
// come from the declaration macros in the shared test models, and the tests read them directly or
// through the run-time type data. The counter here rises and falls with each TTstCounted, so the
// ownership test can tell whether the list frees its models; it must be back at 0 when the list is
// gone.
int gAlive = 0;

class TTstCounted : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstCounted, TRadOzarModel, NoTable().Unit("Tests.ModelClass"))
    NB_FIELD(int32_t, ID, NoFlags)

public:
    // A default-built model raises the counter; the destructor lowers it again.
    TTstCounted() { ++gAlive; }
    ~TTstCounted() override { --gAlive; }
};

}  // namespace

TEST(FrameworkModel, NewModelIsZeroAndUnknownAndClearDropsTheHandlers) {
    TTstKinds m;
    EXPECT_EQ(m.FID, 0);
    EXPECT_EQ(m.FTEXTO, "");
    EXPECT_EQ(m.FDATA, 0);
    EXPECT_FALSE(m.FATIVO);
    EXPECT_EQ(m.FCOR, TTstCor::Vermelho);
    EXPECT_EQ(m.ModelState(), TModelState::msUnknown);

    int calls = 0;
    m.SetOnAfterFill([&](void*) { ++calls; });
    m.SetOnBeforeSave([&](void*) { ++calls; });
    m.SetModelState(TModelState::msChange);
    m.FID = 9;
    m.FTEXTO = "x";
    m.FREL = std::make_unique<TTstConfig>();
    m.Clear(false);
    EXPECT_FALSE(m.OnAfterFill());
    EXPECT_FALSE(m.OnBeforeSave());
    EXPECT_EQ(m.ModelState(), TModelState::msUnknown);
    EXPECT_EQ(m.FID, 0);
    EXPECT_EQ(m.FTEXTO, "");
    EXPECT_EQ(m.FREL, nullptr);
    // Clear removes the handlers without calling them.
    EXPECT_EQ(calls, 0);
}

TEST(FrameworkModel, TheBaseMembersComeAfterTheModelsOwnAndAreNotColumns) {
    const auto& fields = TTstConfig::Meta().AllFields;
    // Needed before the subtractions below, which would wrap around on a shorter list.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields.front().Name, "FID");
    EXPECT_EQ(fields[fields.size() - 3].Name, "FOnAfterFill");
    EXPECT_EQ(fields.back().Name, "FModelState");
    for (size_t i = fields.size() - 3; i < fields.size(); ++i)
        EXPECT_NE(FindAttribute<TAttNotFillAuto>(fields[i].Attributes()), nullptr) << fields[i].Name;
}

TEST(FrameworkModel, TheListOwnsItsModelsAndNewAppends) {
    {
        TRadOzarModel_List<TTstCounted> list;
        // The list keeps ownership; the pointer is valid only while the list lives.
        TTstCounted* a = list.New();
        a->FID = 1;
        list.New()->FID = 2;
        EXPECT_EQ(gAlive, 2);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Items(0).FID, 1);
        // New is reachable by name too, as the generic code calls it.
        TRTTIUtils::MethodCall(list, "New", {});
        EXPECT_EQ(list.Count(), 3);
    }
    // The list went out of scope with three models, including the one made by name.
    EXPECT_EQ(gAlive, 0);

    // A clone of a concrete list is a list of the same class with copies of the models.
    TTstConfigList list;
    list.New()->FSIGLA = "A";
    auto copy = TRTTIUtils::Clone(list);
    ASSERT_NE(dynamic_cast<TTstConfigList*>(copy.get()), nullptr);
    ASSERT_EQ(copy->Count(), 1);
    // Different addresses: the copy has models of its own.
    EXPECT_NE(copy->Item(0), list.Item(0));
    EXPECT_EQ(static_cast<TTstConfig*>(copy->Item(0))->FSIGLA, "A");
}
