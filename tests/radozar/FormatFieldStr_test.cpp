// Values as SQL literals and display texts in each mode.
#include "RadOzar/RadOzarStrings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Turns texts into SQL literals or display texts and compares the results with tables of value,
// mode and expected text. The first test holds the values that convert or fall back to NULL or 0,
// the second the ones that must raise in SQL modes, and the third covers the date and hash helpers
// next to FormatFieldStr. Numbers are read with a decimal comma and dates as day/month/year,
// whatever form the mode writes.
TEST(FormatFieldStr, EveryMode) {
    using T = TTypeSTRField;
    // Rows worth tracing: "1234,5" in tsfDoubleSQL gives 1234.5, while "1234.5" does not read and
    // gives 0. "1,23456" in tsfCurrSQL is rounded to four decimals, 1.2346. "9999999999" is too
    // large for tsfInteger and gives 0, but tsfInt64 keeps it. Only the exact text "NULL" becomes
    // the SQL null; "null" is quoted like other text.
    struct Case {
        std::string value;
        T mode;
        std::string expected;
    } cases[] = {
        {"", T::tsfStringQuotedSQL, "NULL"},          {"NULL", T::tsfStringQuotedSQL, "NULL"},
        {"null", T::tsfStringQuotedSQL, "'null'"},    {"O'Brien", T::tsfStringQuotedSQL, "'O''Brien'"},
        {"O'Brien", T::tsfStringQuoted, "'O''Brien'"}, {"x'y", T::tsfBlobSQL, "'x''y'"},
        {"a'b", T::tsfString, "a'b"},                 {"a", T::tsfNullString, "a"},
        {"31/12/2024", T::tsfDateTime, "31/12/2024"},
        {"0", T::tsfNullZero, "NULL"},                {"0.00", T::tsfNullZero, "NULL"},
        {"5", T::tsfNullZero, "5"},                   {"5.5", T::tsfNullZero, "5.5"},
        {"0,5", T::tsfNullZero, "NULL"},              {"abc", T::tsfNullZero, "NULL"},
        {"-1", T::tsfNullNegative, "NULL"},           {"-1.0", T::tsfNullNegative, "NULL"},
        {"-987654321", T::tsfNullNegative, "NULL"},   {"0", T::tsfNullNegative, "0"},
        {"-1", T::tsfNullID, "NULL"},                 {"0", T::tsfNullID, "0"},
        {"0", T::tsfNullIDZeroNegative, "NULL"},      {"-1", T::tsfNullIDZeroNegative, "NULL"},
        {"-987654321", T::tsfNullIDZeroNegative, "NULL"}, {"42", T::tsfNullIDZeroNegative, "42"},
        {"True", T::tsfInteger, "0"},                 {"12", T::tsfIntegerSQL, "12"},
        {"-7", T::tsfInt64SQL, "-7"},                 {"9999999999", T::tsfInteger, "0"},
        {"9999999999", T::tsfInt64, "9999999999"},
        {"1234,5", T::tsfDoubleSQL, "1234.5"},        {"1234.5", T::tsfDoubleSQL, "0"},
        {"1234,5", T::tsfDouble, "1234,5"},           {"abc", T::tsfDouble, "0"},
        {"1,23456", T::tsfCurrSQL, "1.2346"},         {"10", T::tsfCurrSQL, "10"},
        {"31/12/2024", T::tsfDateSQL, "'12/31/2024'"}, {"31/12/2024", T::tsfDateNonUSSQL, "'31.12.2024'"},
        {"31/12/2024 10:20:30", T::tsfDateTimeSQL, "'12/31/2024 10:20:30'"},
        {"31/12/2024 10:20", T::tsfStringDateTimeSQL, "'31.12.2024 10.20'"},
        {"08:05", T::tsfTimeSQL, "'08:05:00'"},
    };
    for (auto& c : cases)
        EXPECT_EQ(TRadOzarStrings::FormatFieldStr(c.value, c.mode), c.expected)
            << c.value << " in mode " << static_cast<int>(c.mode);
    // Empty text is NULL even in tsfDouble, where an unreadable text such as "abc" gives 0.
    for (T mode : {T::tsfNullID, T::tsfDouble, T::tsfDateSQL, T::tsfInt64SQL}) EXPECT_EQ(TRadOzarStrings::FormatFieldStr("", mode), "NULL");
}

TEST(FormatFieldStr, SqlModesRaiseForTextsThatDoNotRead) {
    using T = TTypeSTRField;
    // "True" gives 0 in tsfInteger but raises in tsfIntegerSQL, so a bad value does not enter a
    // statement as zero. "31/02/2024" has the right shape but is no real day.
    struct Case {
        std::string value;
        T mode;
    } cases[] = {
        {"True", T::tsfIntegerSQL}, {"1,5", T::tsfIntegerSQL}, {"x", T::tsfInt64SQL},      {"31/02/2024", T::tsfDateSQL},
        {"2024-12-31", T::tsfDateNonUSSQL}, {"ontem", T::tsfDateTimeSQL}, {"25:99", T::tsfTimeSQL},
    };
    for (auto& c : cases)
        EXPECT_THROW(TRadOzarStrings::FormatFieldStr(c.value, c.mode), std::runtime_error) << c.value;
    // The decimal modes refuse a number that no decimal column holds.
    for (T mode : {T::tsfDoubleSQL, T::tsfCurrSQL})
        for (const char* value : {"1e40", "1000000000000000", "-922337203685478"})
            EXPECT_THROW(TRadOzarStrings::FormatFieldStr(value, mode), std::out_of_range) << value;
    // The largest whole amount accepted: one more in size, as in -922337203685478 above, is
    // already refused.
    EXPECT_EQ(TRadOzarStrings::FormatFieldStr("922337203685477", T::tsfCurrSQL), "922337203685477");
}

TEST(FormatFieldStr, DatesAndHashes) {
    // Day numbers of zero or below count as no date.
    EXPECT_EQ(TRadOzarStrings::GetDateNonUSSQL(0), "NULL");
    EXPECT_EQ(TRadOzarStrings::GetDateNonUSSQL(-3), "NULL");
    // Day 45657 is 31/12/2024; the fraction .75, which is 18:00, is dropped.
    EXPECT_EQ(TRadOzarStrings::GetDateNonUSSQL(45657.75), "'31.12.2024'");
    EXPECT_EQ(TRadOzarStrings::GetHashString(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The known SHA-1 digest of "abc", in lower-case hexadecimal.
    EXPECT_EQ(TRadOzarStrings::GetHashString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Checks the length only: 20 bytes make 40 digits, also for text with non-ASCII letters.
    EXPECT_EQ(TRadOzarStrings::GetHashString("ção").size(), 40u);
}
