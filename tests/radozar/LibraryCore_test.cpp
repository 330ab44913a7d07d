// The framework library's core: inline conditionals, null coalescing, freeing, object comparison and the
// signed-in user's support role read from the calling thread's framework variables.
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/VariablesClass.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using L = TRadOzarLibrary;

// IIF is an ordinary function and not the ?: operator, so both arguments run before the choice.
// Code that relies on the untaken side being skipped, such as a null check guarding a dereference,
// must not use it.
TEST(LibraryCore, IIFReturnsOneOfTwoEvaluatedArguments) {
    int evaluated = 0;
    auto side = [&](int v) {
        ++evaluated;
        return v;
    };
    EXPECT_EQ(L::IIF(false, side(1), side(2)), 2);
    EXPECT_EQ(evaluated, 2);  // the first argument was evaluated although not taken
    EXPECT_EQ(L::IIF(true, std::string("a"), "b"), "a");
    // Comparing with a std::string compares the characters; two plain literals would be compared
    // by address.
    EXPECT_EQ(L::IIF(false, "a", "b"), std::string("b"));
    EXPECT_EQ(L::IIF(true, 'S', 'N'), 'S');
    // The sides have different integer types, and 1 << 40 does not fit in 32 bits, so the result
    // type has to be the wider one.
    EXPECT_EQ(L::IIF(false, int64_t{1} << 40, 3), 3);
    EXPECT_TRUE(L::IIF(true, TVariant(5), TVariant::Null()) == TVariant(5));
    int x = 0;
    EXPECT_EQ(L::IIF(true, &x, nullptr), &x);
}

TEST(LibraryCore, CoalesceOfAValueAndADefault) {
    struct Case {
        const char* what;
        // Null, blank text and the placeholder give way to the fallback. Other values stay, but
        // take the fallback's type: "7" with 0 becomes 7, and 12 with "d" becomes "12". An
        // unassigned value is also converted, to 0 or to empty text.
        TVariant value, fallback, expected;
    } cases[] = {
        {"blank text", TVariant("   "), TVariant(5), TVariant(5)},
        {"placeholder", TVariant(L::kFilterPlaceholder), TVariant(""), TVariant("")},
        {"text to integer", TVariant("7"), TVariant(0), TVariant(7)},
        {"null", TVariant::Null(), TVariant("x"), TVariant("x")},
        {"unassigned is a value", TVariant(), TVariant(0), TVariant(0)},
        {"unassigned to text", TVariant(), TVariant("d"), TVariant("")},
        {"number to text", TVariant(12), TVariant("d"), TVariant("12")},
        {"zero stays", TVariant(0), TVariant(9), TVariant(0)},
        {"untyped default", TVariant("a"), TVariant::Null(), TVariant("a")},
    };
    for (auto& c : cases) EXPECT_TRUE(L::Coalesce(c.value, c.fallback) == c.expected) << c.what;
    // Text that cannot take the fallback's type raises; it is not replaced by the fallback.
    EXPECT_THROW(L::Coalesce(TVariant("abc"), TVariant(0)), EVariantTypeCastError);
}

TEST(LibraryCore, CoalesceOfAList) {
    EXPECT_TRUE(L::Coalesce({TVariant::Null(), TVariant(""), TVariant("a"), TVariant("b")}) == TVariant("a"));
    // When no element qualifies the result is Null, but an empty list gives an unassigned value.
    EXPECT_TRUE(L::Coalesce({TVariant::Null(), TVariant(" ")}).IsNull());
    EXPECT_TRUE(L::Coalesce({}).IsEmpty());
    EXPECT_TRUE(L::Coalesce({TVariant(5), TVariant(6)}) == TVariant(5));
    // The value found is not converted; an unassigned one counts as found.
    EXPECT_TRUE(L::Coalesce({TVariant::Null(), TVariant("7"), TVariant(1)}) == TVariant("7"));
    EXPECT_TRUE(L::Coalesce({TVariant(L::kFilterPlaceholder), TVariant()}).IsEmpty());
    // A named array goes through the same search as a list written in the call.
    const TArrayVariant values = {TVariant::Null(), TVariant(2.5)};
    EXPECT_TRUE(L::Coalesce(values) == TVariant(2.5));
}

namespace {

// Counts its destructions; its destructor may raise, to show the variable is already empty by then.
struct TCounted {
    // Shared by all instances, so a test has to set it to zero before counting.
    static inline int destroyed = 0;
    bool raise = false;
    // Destructors are noexcept by default, and a throw from one would end the program;
    // noexcept(false) lets the exception reach the test.
    ~TCounted() noexcept(false) {
        ++destroyed;
        if (raise) throw std::runtime_error("destructor");
    }
};

// Equal to any other object of its class with the same code.
struct TCoded : TRadOzarObject {
    explicit TCoded(int c) : code(c) {}
    int code;
    bool Equals(const TRadOzarObject* other) const override {
        // The cast gives null both for a null pointer and for an object of another class, so
        // either one compares as not equal.
        auto* o = dynamic_cast<const TCoded*>(other);
        return o && o->code == code;
    }
};

// Leaves Equals as inherited, to show the default comparison.
struct TOther : TRadOzarObject {};

}  // namespace

TEST(LibraryCore, FreeAndNilExEmptiesTheVariableThenFreesOnce) {
    TCounted::destroyed = 0;
    TCounted* raw = nullptr;
    L::FreeAndNilEx(raw);  // nothing to free
    raw = new TCounted;
    L::FreeAndNilEx(raw);
    // The call before left the variable null, so this one frees nothing and the count stays at 1.
    L::FreeAndNilEx(raw);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(TCounted::destroyed, 1);

    auto owned = std::make_unique<TCounted>();
    L::FreeAndNilEx(owned);
    EXPECT_FALSE(owned);
    auto shared = std::make_shared<TCounted>();
    std::shared_ptr<TCounted> other = shared;
    L::FreeAndNilEx(shared);
    EXPECT_FALSE(shared);
    // One for the raw pointer and one for the unique_ptr; the shared object is not counted yet.
    EXPECT_EQ(TCounted::destroyed, 2);  // the other owner keeps it alive
    other.reset();
    EXPECT_EQ(TCounted::destroyed, 3);

    raw = new TCounted;
    raw->raise = true;
    EXPECT_THROW(L::FreeAndNilEx(raw), std::runtime_error);
    // The variable is emptied before the destructor runs, so even after the exception no one can
    // free the object twice.
    EXPECT_EQ(raw, nullptr);
}

TEST(LibraryCore, ObjectEqualsByIdentityByEqualsAndByClass) {
    TOther a, b;
    TCoded one(1), alsoOne(1), two(2);
    EXPECT_TRUE(L::ObjectEquals(nullptr, nullptr));
    EXPECT_FALSE(L::ObjectEquals(&a, nullptr));
    EXPECT_FALSE(L::ObjectEquals(nullptr, &a));
    EXPECT_TRUE(L::ObjectEquals(&a, &a));
    EXPECT_FALSE(L::ObjectEquals(&a, &b));  // identity by default
    EXPECT_TRUE(L::ObjectEquals(&one, &alsoOne));
    EXPECT_FALSE(L::ObjectEquals(&one, &two));
    auto s1 = std::make_shared<TCoded>(3), s2 = std::make_shared<TCoded>(3);
    EXPECT_TRUE(L::ObjectEquals(s1, s2));
    // Two empty pointers are equal even when their classes differ.
    EXPECT_TRUE(L::ObjectEquals(std::shared_ptr<TOther>(), std::shared_ptr<TCoded>()));

    // The array form: Sender's Equals with one non-null element.
    EXPECT_TRUE(L::ObjectEquals(&one, {nullptr, &two, &alsoOne}));
    EXPECT_FALSE(L::ObjectEquals(&a, {nullptr, &b}));
    // Unlike the single form, where two nulls are equal, a null never matches in a list.
    EXPECT_FALSE(L::ObjectEquals(nullptr, {nullptr}));
    const std::vector<const TRadOzarObject*> list = {&two};
    EXPECT_FALSE(L::ObjectEquals(&one, list));

    // The list form: same class, whatever the object.
    EXPECT_TRUE(L::ObjectEquals(&a, TPointerList{nullptr, &one, &b}));
    // Both elements are TCoded and the sender is TOther, so no class matches.
    EXPECT_FALSE(L::ObjectEquals(&a, TPointerList{&one, &two}));
    EXPECT_FALSE(L::ObjectEquals(nullptr, TPointerList{nullptr}));
    EXPECT_EQ(one.ClassName(), "TCoded");
}

TEST(LibraryCore, InRangeIncludesItsEnds) {
    EXPECT_TRUE(L::InRange(5, 5, 5));
    EXPECT_TRUE(L::InRange(1, 1, 3));
    EXPECT_FALSE(L::InRange(4, 1, 3));
    // Reversed ends are not swapped: 2 is not at least 3, so nothing lies in the range from 3 to
    // 1.
    EXPECT_FALSE(L::InRange(2, 3, 1));
}

TEST(LibraryCore, IsUserOrvaneReadsTheCallingThreadsVariables) {
    using N = TAcessoNivel;
    EXPECT_FALSE(L::IsUserOrvane());  // no variables outside a request
    struct Case {
        // One support level is enough, even beside tanAdministrador, which alone does not count.
        TAcessoNiveis levels;
        bool support;
    } cases[] = {
        {{N::tanSuporte}, true},
        {{N::tanTecnico}, true},
        {{N::tanSupervisor}, true},
        {{N::tanDesenvolvedor}, true},
        {{N::tanFinanceiro}, true},
        {{N::tanAdministrador}, false},
        {{N::tanGestor, N::tanAvancado, N::tanNormal, N::tanBasico, N::tanNenhum}, false},
        {{N::tanAdministrador, N::tanFinanceiro}, true},
        {{}, false},
    };
    for (auto& c : cases) {
        TVariables vars;
        vars.SystemInformation.User.AcessoNiveis = c.levels;
        // The scope ends with each pass, so every case starts without the levels of the one
        // before, and no variables are left after the loop.
        TVariables::TScope scope(vars);
        EXPECT_EQ(L::IsUserOrvane(), c.support);
    }
    EXPECT_EQ(TVariables::Current(), nullptr);
}

TEST(LibraryCore, OneThreadsVariablesAreNotSeenByAnother) {
    TVariables support;
    support.SystemInformation.User.Name = "suporte";
    support.SystemInformation.User.AcessoNiveis = {TAcessoNivel::tanSuporte};
    TVariables::TScope scope(support);
    ASSERT_TRUE(L::IsUserOrvane());

    // Another request's thread, with its own user, and one with none.
    std::promise<void> published;
    std::promise<void> checked;
    // The async policy forces a real second thread; a deferred call would run on this one and
    // prove nothing about threads.
    auto other = std::async(std::launch::async, [&] {
        TVariables admin;
        admin.SystemInformation.User.AcessoNiveis = {TAcessoNivel::tanAdministrador};
        TVariables::TScope own(admin);
        published.set_value();
        checked.get_future().wait();
        return L::IsUserOrvane();
    });
    published.get_future().wait();
    EXPECT_TRUE(L::IsUserOrvane());
    EXPECT_EQ(TVariables::Current()->SystemInformation.User.Name, "suporte");
    // Must come before other.get(), since the other thread waits for this signal and both would
    // otherwise wait forever.
    checked.set_value();
    EXPECT_FALSE(other.get());
    EXPECT_FALSE(std::async(std::launch::async, [] { return L::IsUserOrvane(); }).get());

    // A nested scope restores the outer variables when it ends.
    {
        // Its user has no levels, so false shows that the inner variables replace the outer ones
        // instead of adding to them.
        TVariables inner;
        TVariables::TScope nested(inner);
        EXPECT_FALSE(L::IsUserOrvane());
    }
    EXPECT_TRUE(L::IsUserOrvane());
}
