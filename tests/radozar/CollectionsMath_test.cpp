// The framework's dictionaries and mathematics: partial finds, sorted copies by character codes and by the
// text of integers, the key and value lists, membership, rounding without the scaled value's noise, ranges,
// and the decomposition into powers.
#include "RadOzar/CollectionsClass.h"
#include "RadOzar/MathematicClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns keys into text in the order given, so string and integer dictionaries can be checked
// against the same kind of list.
template <class TPairs>
std::vector<std::string> Keys(const TPairs& pairs) {
    std::vector<std::string> out;
    for (auto& p : pairs) out.push_back(radozar_detail::Text(p.first));
    return out;
}

// Copies into an ordered map, so comparisons do not depend on the dictionary's own order and the
// copy outlives a temporary table.
std::map<int32_t, int32_t> Table(const TExDictOf<int32_t, int32_t>& d) { return {d.Info().begin(), d.Info().end()}; }

}  // namespace

TEST(ExDict, FindsByKeyOrByAPartOfTheKey) {
    TExDict d;
    d.Info()["CODIGO"] = "1";
    // A partial find looks for a stored key inside the key asked for, not the reverse: CODIGO is
    // found through CODIGO_ANTIGO, but COD does not find CODIGO. Case counts in both modes.
    struct Case {
        std::string key;
        bool partial;
        std::string expected;
    } cases[] = {
        {"CODIGO", false, "1"}, {"CODIGO_ANTIGO", false, "-"}, {"CODIGO_ANTIGO", true, "1"},
        {"COD", true, "-"},     {"CODIGO", true, "1"},        {"codigo", false, "-"},
    };
    for (auto& c : cases) EXPECT_EQ(d.GetValueString(c.key, "-", c.partial), c.expected) << c.key << " " << c.partial;
    EXPECT_EQ(TExDict().GetValueString("x", "padrão", true), "padrão");
}

TEST(ExDict, SortedCopiesCompareCharacterCodes) {
    TExDict d;
    d.Info() = {{"b", "2"}, {"A", "3"}, {"a", "1"}, {"Á", "0"}};
    // The codes are 65 for A, 97 for a, 98 for b and 193 for Á, so the accented letter comes last
    // instead of beside A.
    const std::vector<std::string> byKey = {"A", "a", "b", "Á"};
    EXPECT_EQ(Keys(d.GetArraySortKey(TSortOrder::tsoAscendent)), byKey);
    EXPECT_EQ(Keys(d.GetArraySortKey(TSortOrder::tsoDescendent)), byKey);  // the order has no effect
    EXPECT_EQ(Keys(d.GetArraySortValue()), (std::vector<std::string>{"Á", "a", "b", "A"}));
    // The pairs are copies: changing one leaves the dictionary's value as it was.
    auto copy = d.GetArraySortKey();
    copy[0].second = "mudado";
    EXPECT_EQ(d.Info()["A"], "3");
    EXPECT_TRUE(TExDict().GetArraySortKey().empty());
}

TEST(ExDictOf, IntegersSortByTheirTextsAndListTheirKeysAndValues) {
    TExDictOf<int32_t, int32_t> d;
    d.Info() = {{9, 1}, {10, 30}, {2, 200}};
    // As text "10" precedes "2" because the first characters decide; by number the order would be
    // 2, 9, 10.
    EXPECT_EQ(Keys(d.GetArraySortKey()), (std::vector<std::string>{"10", "2", "9"}));
    auto byValue = d.GetArraySortValue(TSortOrder::tsoDescendent);
    ASSERT_EQ(byValue.size(), 3u);
    EXPECT_EQ(byValue[0].second, 1);  // "1" < "200" < "30"
    EXPECT_EQ(byValue[1].second, 200);
    EXPECT_EQ(byValue[2].second, 30);

    TExDictOf<int32_t, int32_t> one;
    // With a single entry the expected lists do not depend on the container's order. The keys get
    // a separator on both sides, the values only in front.
    one.Info()[1] = 5;
    EXPECT_EQ(one.StrKeys(","), ",1,");
    EXPECT_EQ(one.StrValues(","), ",5");
    EXPECT_EQ(one.GetValue(1, -1), 5);
    EXPECT_EQ(one.GetValue(7, -1), -1);
    EXPECT_EQ(one.GetValue(7, -1, true), 5);  // a partial find does not compare the key
    TExDictOf<int32_t, int32_t> empty;
    EXPECT_EQ(empty.StrKeys(","), "");
    EXPECT_EQ(empty.StrValues(","), "");
    // With no entry to fall back on, even a partial find returns the default.
    EXPECT_EQ(empty.GetValue(7, -1, true), -1);
}

TEST(ArrayHack, MatchInt) {
    EXPECT_TRUE(TArrayHack::MatchInt(3, {1, 2, 3}));
    EXPECT_FALSE(TArrayHack::MatchInt(4, {1, 2, 3}));
    EXPECT_FALSE(TArrayHack::MatchInt(3, {}));
    const std::vector<int32_t> values = {7, -1};
    EXPECT_TRUE(TArrayHack::MatchInt(-1, values));
}

TEST(RadOzarMath, ExRound) {
    // Halves move away from zero, so -2.5 gives -3. In binary 1.005 x 100 falls just under 100.5,
    // and rounding it directly would give 1.00 instead of 1.01. 1.23496 scales to 123.496 yet
    // gives 1.24, as if first rounded to 123.5; likewise 1.239999 truncates to 1.24, not 1.23. NaN
    // becomes 0.
    struct Case {
        double value;
        int precision, decimals;
        bool truncate;
        double expected;
    } cases[] = {
        {2.5, 15, 0, false, 3},          {-2.5, 15, 0, false, -3},       {1.005, 15, 2, false, 1.01},
        {1.2349, 15, 2, true, 1.23},     {1.235, 15, 2, false, 1.24},    {1.23496, 15, 2, false, 1.24},
        {1.239999, 15, 2, true, 1.24},   {1.234, 15, 2, false, 1.23},    {-1.235, 15, 2, false, -1.24},
        {0.6, 15, 0, false, 1},          {0.4, 15, 0, false, 0},         {0.009, 15, 2, false, 0.01},
        {0.0004, 15, 2, false, 0},       {99.995, 15, 2, false, 100},    {123456.785, 18, 2, false, 123456.79},
        {2.675, 15, 2, false, 2.68},     {0, 15, 2, false, 0},           {1234.5, 15, 0, false, 1235},
        {std::numeric_limits<double>::quiet_NaN(), 15, 2, false, 0},
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ(TRadOzarMath::ExRound(c.value, c.precision, c.decimals, c.truncate), c.expected)
            << c.value << " to " << c.decimals << (c.truncate ? " truncated" : "");
    // Unlike NaN, infinity is passed through and not replaced by 0.
    EXPECT_TRUE(std::isinf(TRadOzarMath::ExRound(std::numeric_limits<double>::infinity(), 15, 2)));
}

TEST(RadOzarMath, InRange) {
    // The value comes first, then the lower and upper bounds, and both bounds belong to the range.
    EXPECT_TRUE(TRadOzarMath::InRange(5, 5, 5));
    EXPECT_TRUE(TRadOzarMath::InRange(1, 0, 2));
    EXPECT_FALSE(TRadOzarMath::InRange(3, 0, 2));
    EXPECT_FALSE(TRadOzarMath::InRange(-1, 0, 2));
}

TEST(RadOzarMath, TabuaLogN) {
    // Each entry maps a power to its exponent: 13 is 8 + 4 + 1, giving 3, 2 and 0. The unused
    // power 2 has no entry.
    EXPECT_EQ(Table(*TRadOzarMath::TabuaLogN2(13)), (std::map<int32_t, int32_t>{{8, 3}, {4, 2}, {1, 0}}));
    EXPECT_EQ(Table(*TRadOzarMath::TabuaLogN10(110)), (std::map<int32_t, int32_t>{{100, 2}, {10, 1}}));
    EXPECT_EQ(Table(*TRadOzarMath::TabuaLogN(9, 3)), (std::map<int32_t, int32_t>{{9, 2}}));
    // Exact where a logarithm in single precision is not: 2^25 - 1 is 25 bits.
    EXPECT_EQ(TRadOzarMath::TabuaLogN2((1 << 25) - 1)->Info().size(), 25u);
    // The largest int32_t uses all the powers from 2^0 to 2^30; the next one, 2^31, no longer fits
    // the type.
    EXPECT_EQ(TRadOzarMath::TabuaLogN2(2147483647)->Info().size(), 31u);
    // Zero and negative numbers give an empty table, not an exception.
    EXPECT_TRUE(TRadOzarMath::TabuaLogN2(0)->Info().empty());
    EXPECT_TRUE(TRadOzarMath::TabuaLogN10(-5)->Info().empty());
    // 20 would need the power 10 twice, which a table with one entry per power cannot express.
    EXPECT_THROW(TRadOzarMath::TabuaLogN10(20), std::runtime_error);
    // Powers of 1 never grow, so the base is rejected as an argument.
    EXPECT_THROW(TRadOzarMath::TabuaLogN(5, 1), std::invalid_argument);
}
