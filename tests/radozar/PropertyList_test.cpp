// The typed property list over reflected lists: members found by name, the failures of missing ones,
// sorting through Exchange, the enumerator and the ownership flag.
#include "RadOzar/PropertyClass.h"
#include "RadOzar/RttiClass.h"
#include "tests/radozar/RttiModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rtti_test;
using platform::db::TValue;

namespace {

// A list-like class whose members are chosen by the test: each flag declares one member.
struct TShape {
    // The defaults give a list that can be wrapped yet fails CanBeWrappedAsList, because its Count
    // is a method. The tests start from them and flip single flags, so a changed default shifts
    // the meaning of each case built on it.
    bool add = true, clear = true, items = false, getItem = true, getElement = false, countProperty = false,
         countMethod = true;
};

class TFakeList : public TMetaObject {
public:
    // The table is built per instance, so two lists of this one class can show different members.
    // Items, GetItem and GetElement all lead to At and both Count forms to Size, so the same
    // vector answers whichever form the wrapper picks.
    explicit TFakeList(const TShape& shape) {
        meta_ = TModelMeta::NoTable();
        meta_.ClassName = "TFakeList";
        if (shape.add) meta_.Method("Add", &TFakeList::Add);
        if (shape.clear) meta_.Method("Clear", &TFakeList::Clear);
        if (shape.items) meta_.IndexedProperty("Items", &TFakeList::At);
        if (shape.getItem) meta_.Method("GetItem", &TFakeList::At);
        if (shape.getElement) meta_.Method("GetElement", &TFakeList::At);
        if (shape.countProperty) meta_.Property("Count", &TFakeList::Size);
        if (shape.countMethod) meta_.Method("Count", &TFakeList::Size);
    }
    const TModelMeta& GetMeta() const override { return meta_; }

    // Keeps the bare pointer and frees nothing, so the items must outlive the list.
    void Add(TMetaObject* o) { items_.push_back(o); }
    void Clear() { items_.clear(); }
    // A negative index turns into a huge size_t, so at() throws for it just as it does for an
    // index past the end.
    TMetaObject* At(int32_t i) const { return items_.at(static_cast<size_t>(i)); }
    int32_t Size() const { return static_cast<int32_t>(items_.size()); }

private:
    TModelMeta meta_;
    std::vector<TMetaObject*> items_;
};

// The cast to TRtItem is unchecked, so the list passed in must hold TRtItem objects and nothing
// else.
std::vector<std::string> Names(IWrappedList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(static_cast<TRtItem*>(list.GetItem(i))->FNOME);
    return out;
}

}  // namespace

TEST(PropertyList, WrapsAnObjectList) {
    TRtItemList items;
    items.Add(std::make_unique<TRtItem>(1, "a"));
    auto list = WrapAsList(&items, false);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(TPropertyTypedList::CanBeWrappedAsList(&items));
    EXPECT_EQ(list->WrappedObject(), &items);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0), &items.Items(0));
    // Own hands the new item over together with its ownership, which the list accepts because it
    // owns its items.
    list->Add(TMetaValue::Own(std::make_unique<TRtItem>(2, "b")));
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Items(1).FNOME, "b");

    EXPECT_TRUE(list->GetOwnsObjects());
    list->SetOwnsObjects(false);
    EXPECT_FALSE(items.GetOwnsObjects());
    // This time the flag is changed on the list itself. The wrapper must read it from there at
    // each call; a copy kept since SetOwnsObjects(false) would still answer false.
    items.SetOwnsObjects(true);
    EXPECT_TRUE(list->GetOwnsObjects());

    list->Clear();
    EXPECT_EQ(items.Count(), 0);
}

TEST(PropertyList, TheWrapperFreesTheListOnlyWhenItOwnsIt) {
    struct TWatched : TRtItemList {
        bool* freed;
        explicit TWatched(bool* f) : freed(f) {}
        ~TWatched() override { *freed = true; }
    };
    // The flag lives outside the watched object, so it can still be read after the destructor has
    // run.
    bool freed = false;
    // A raw new, since the wrapper made with true deletes the list; a second owner here would free
    // it twice.
    auto* watched = new TWatched(&freed);
    WrapAsList(watched, true).reset();
    EXPECT_TRUE(freed);

    freed = false;
    // This list is on the stack, so a delete by the wrapper would be undefined behaviour. Its own
    // destructor sets the flag at the end of the test, after the check, and freed still exists
    // then because it was declared earlier.
    TWatched kept(&freed);
    WrapAsList(&kept, false).reset();
    EXPECT_FALSE(freed);
}

// Creation takes the members in any of their forms and raises for the first one missing; the class test is
// stricter (Count must be a property).
TEST(PropertyList, MembersAreRequiredInOrderWithTheirMessages) {
    struct TCase {
        TShape shape;
        const char* error;  // nullptr: created
        bool canBeWrapped;
    };
    TShape noAdd, noClear, noReader, noCount, elementReader, itemsAndProperty;
    noAdd.add = false;
    noAdd.clear = false;  // Add is looked for first
    noClear.clear = false;
    noReader.getItem = false;
    noCount.countMethod = false;
    elementReader.getItem = false;
    // Keeps the Count method from the defaults and adds the property as well; the property is what
    // turns canBeWrapped to true.
    elementReader.getElement = true;
    elementReader.countProperty = true;
    itemsAndProperty.items = true;
    itemsAndProperty.getItem = false;
    itemsAndProperty.countProperty = true;
    itemsAndProperty.countMethod = false;
    const TCase cases[] = {
        {TShape(), nullptr, false},  // GetItem and a Count method
        {elementReader, nullptr, true},
        {itemsAndProperty, nullptr, true},
        {noAdd, "Cannot find method \"Add\" in the property object", false},
        {noClear, "Cannot find method \"Clear\" in the property object", false},
        {noReader,
         "Cannot find method Indexed property \"Items\" or method \"GetItem\" or method \"GetElement\" in the property object",
         false},
        {noCount, "Cannot find property/method \"Count\" in the property object", false},
    };
    for (auto& c : cases) {
        TFakeList fake(c.shape);
        // The first case answers false here and is still created below, so this check is no
        // precondition for WrapAsList.
        EXPECT_EQ(TPropertyTypedList::CanBeWrappedAsList(&fake), c.canBeWrapped) << (c.error ? c.error : "created");
        std::string error;
        try {
            TPropertyTypedList list(&fake, false);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error ? c.error : "");
        // WrapAsList answers null for the same shapes that make the constructor throw, so its
        // callers test the pointer instead of catching.
        EXPECT_EQ(WrapAsList(&fake, false) != nullptr, c.error == nullptr);
    }

    // The members work in the forms found.
    TRtItem a(1, "a"), b(2, "b");
    // The braces matter: with parentheses, TFakeList fake(TShape()) would declare a function.
    TFakeList fake{TShape()};
    auto list = WrapAsList(&fake, false);
    list->Add(TMetaValue::Ref(&a));
    list->Add(TMetaValue::Ref(&b));
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(1), &b);
    // Without the OwnsObjects property, the reflection error comes through.
    EXPECT_THROW(list->GetOwnsObjects(), std::runtime_error);
}

TEST(PropertyList, SortsByAPropertyOfTheItems) {
    TRtItemList items;
    const char* names[] = {"b", "ABC", "c", "abc", "a"};
    const double weights[] = {3, 1, 5, 2, 4};
    for (int i = 0; i < 5; ++i) items.Add(std::make_unique<TRtItem>(i, names[i], weights[i]));
    auto list = WrapAsList(&items, false);

    list->Sort("NOME", false);
    std::vector<std::string> sorted = Names(*list);
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(sorted[0], "a");
    // The two names are equal when case is ignored, so either order is accepted; only their place
    // between "a" and "b" is fixed.
    EXPECT_TRUE((sorted[1] == "abc" && sorted[2] == "ABC") || (sorted[1] == "ABC" && sorted[2] == "abc"));
    EXPECT_EQ(sorted[3], "b");
    EXPECT_EQ(sorted[4], "c");

    // True asks for descending order, and the property name matches in any case. The weights 5, 4,
    // 3, 2, 1 belong to c, a, b, abc, ABC.
    list->Sort("peso", true);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"c", "a", "b", "abc", "ABC"}));
    // The IDs 0 to 4 were given in insertion order, so this sort brings back the original
    // sequence.
    list->Sort("ID", false);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"b", "ABC", "c", "abc", "a"}));

    // A list without Exchange cannot be sorted; one item or none is left as it is.
    TRtItem x(1, "x"), y(2, "y");
    TFakeList fake{TShape()};
    auto plain = WrapAsList(&fake, false);
    // Sorting works with no items and again with y alone. The error comes once x makes a second
    // item that would have to be exchanged.
    plain->Sort("NOME", false);
    plain->Add(TMetaValue::Ref(&y));
    plain->Sort("NOME", false);
    plain->Add(TMetaValue::Ref(&x));
    EXPECT_THROW(plain->Sort("NOME", false), std::runtime_error);
}

TEST(PropertyList, TheEnumeratorMovesBeforeItReads) {
    TRtItemList items;
    auto list = WrapAsList(&items, false);
    auto empty = list->GetEnumerator();
    EXPECT_FALSE(empty->MoveNext());

    items.Add(std::make_unique<TRtItem>(1, "a"));
    items.Add(std::make_unique<TRtItem>(2, "b"));
    auto e = list->GetEnumerator();
    try {
        e->GetCurrent();
        // FAIL returns from the test without throwing, so the catch below sees just the error of
        // GetCurrent.
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Enumerator error: Call MoveNext first");
    }
    std::vector<TMetaObject*> seen;
    while (e->MoveNext()) seen.push_back(e->GetCurrent());
    EXPECT_EQ(seen, (std::vector<TMetaObject*>{&items.Items(0), &items.Items(1)}));
    EXPECT_FALSE(e->MoveNext());
}

TEST(ObjectList, OwnershipRulesThroughReflection) {
    TRtItem kept(1, "kept");
    TRtItemList owning;
    // An owning list would later delete kept, which is on the stack, so a borrowed reference is
    // refused. The list below that does not own its items takes the reference but refuses an owned
    // object, which it would not free.
    EXPECT_THROW(TRTTIUtils::MethodCall(owning, "Add", {TMetaValue::Ref(&kept)}), std::runtime_error);
    TRtItemList notOwning(false);
    TRTTIUtils::MethodCall(notOwning, "Add", {TMetaValue::Ref(&kept)});
    EXPECT_THROW(TRTTIUtils::MethodCall(notOwning, "Add", {TMetaValue::Own(std::make_unique<TRtItem>())}),
                 std::runtime_error);
    // An item of another class is refused.
    EXPECT_THROW(TRTTIUtils::MethodCall(owning, "Add", {TMetaValue::Own(std::make_unique<TRtConfig>())}),
                 std::runtime_error);
    // The refused calls must leave nothing behind in the list, so index 0 is out of range as well.
    EXPECT_EQ(owning.Count(), 0);
    EXPECT_THROW(owning.Item(0), std::runtime_error);
}
