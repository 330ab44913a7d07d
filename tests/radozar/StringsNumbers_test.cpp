// The text toolbox's numbers as texts (in the Brazilian format, whatever the input's separators) and the
// fields of fixed-width record lines.
#include "RadOzar/RadOzarStrings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using S = TRadOzarStrings;

// Tables of cases pin down how numbers become text, each row isolating one rule: which separator
// is the decimal one, cutting or rounding, grouping, and what happens to a text that is no number.
// The loops label a failure with the input or a short description, so a broken row can be found
// without a debugger. Errors are checked by their message where the wording counts. The
// record-line writer differs from the others in that it changes the line passed to it, so it is
// given a copy of each case's line.
TEST(StringsNumbers, OnlyDoubleReadsEitherSeparatorAndCutsOrRounds) {
    struct Case {
        // Where both separators occur, the later one is the decimal: 1.234,56 and 1,234.56 both
        // come out as 1.234,56. A point alone is taken as decimal in 1234.5.
        std::string value;
        // With round, halves move away from zero, so 2,5 gives 3 and -2,5 gives -3; without it the
        // extra digits are dropped.
        bool format, round;
        // With 0 the decimal separator goes too: 1234,9 becomes 1.234.
        int decimals;
        bool thousands;
        std::string expected;
    } cases[] = {
        {"1.234,56", true, false, 2, true, "1.234,56"},
        {"1,234.56", true, false, 2, true, "1.234,56"},
        {"1234.5", true, false, 2, false, "1234,50"},
        {"1234,567", true, false, 2, true, "1.234,56"},  // cut, not rounded
        {"1234,567", true, true, 2, true, "1.234,57"},
        {"0,999", false, false, 2, false, "0,99"},
        {"-1.234,5", true, false, 2, true, "-1.234,50"},
        {"2,5", true, true, 0, false, "3"},
        {"-2,5", true, true, 0, false, "-3"},
        {"1234,9", true, false, 0, true, "1.234"},
        {"1234567,891", true, false, 3, true, "1.234.567,891"},
        {"123456789012,34", true, false, 2, true, "123.456.789.012,34"},
        {"0,1234567", true, false, 7, false, "0,1234570"},  // read to 6 decimals first
        {"abc", true, false, 2, true, "0,00"},
        {"", true, false, 2, true, "0,00"},
        {"R$ 10,5", true, false, 2, true, "0,00"},  // not a number as a whole
    };
    for (auto& c : cases) {
        EXPECT_EQ(S::OnlyDouble(c.value, c.format, c.round, c.decimals, c.thousands), c.expected) << c.value;
        // OnlyFloat has to agree with OnlyDouble on every row, so one table serves both.
        EXPECT_EQ(S::OnlyFloat(c.value, c.format, c.round, c.decimals, c.thousands), c.expected) << c.value;
    }
}

TEST(StringsNumbers, OnlyDoubleOfANumberTooLongRaisesWithItsPrefix) {
    try {
        // A text that is not a number quietly gives 0,00, but one too large to hold has to raise,
        // as a zero would hide a real amount.
        S::OnlyDouble("99999999999999999999", true, false, 2, true);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // Just the start of the message is fixed, and it names OnlyCurrency although OnlyDouble
        // was called.
        EXPECT_EQ(std::string(e.what()).rfind("*** TLibStrings.OnlyCurrency: EXCEÇÃO GERADA ***\r\n", 0), 0u) << e.what();
    }
}

TEST(StringsNumbers, ToFloatStrStrZeroAndCurrencyToString) {
    // The result has no grouping and no zeros at the end: 1,234.50 becomes 1234,5.
    EXPECT_EQ(S::ToFloatStr("1,234.50"), "1234,5");
    EXPECT_EQ(S::ToFloatStr("1.234,50"), "1234,5");
    EXPECT_EQ(S::ToFloatStr("1.5"), "1,5");
    EXPECT_EQ(S::ToFloatStr("-0,25"), "-0,25");
    EXPECT_EQ(S::ToFloatStr("abc"), "0");

    // Zeros fill up to the length but nothing is cut, so 12345 at length 3 stays whole. Zero
    // itself gives 000 at length 3, yet an empty text at length 5 unless notEmpty is set. Null
    // stays empty even with notEmpty.
    struct Zero {
        TVariant value;
        int length;
        bool notEmpty;
        std::string expected;
    } zeros[] = {
        {TVariant(0), 3, false, "000"},  {TVariant(0), 5, false, ""},      {TVariant(0), 5, true, "00000"},
        {TVariant(-5), 3, false, "-5"},  {TVariant(42), 5, false, "00042"}, {TVariant(12345), 3, false, "12345"},
        {TVariant("7"), 3, false, "007"}, {TVariant("abc"), 2, false, ""},  {TVariant("abc"), 2, true, "00"},
        {TVariant::Null(), 3, true, ""},
    };
    for (auto& z : zeros) EXPECT_EQ(S::StrZero(z.value, z.length, z.notEmpty), z.expected) << z.value.AsText() << " " << z.length;

    // The given separator takes both places, so with grouping 1234.5 becomes 1.234.50 or 1,234,50.
    // An empty one leaves the Brazilian pair.
    EXPECT_EQ(S::CurrencyToString(1234.5, "0.00", "."), "1234.50");
    EXPECT_EQ(S::CurrencyToString(1234.5, "#,##0.00", "."), "1.234.50");
    EXPECT_EQ(S::CurrencyToString(1234.5, "#,##0.00", ","), "1,234,50");
    EXPECT_EQ(S::CurrencyToString(1234.5, "#,##0.00", ""), "1.234,50");
    EXPECT_EQ(S::CurrencyToString(2.345, "0.00", "."), "2.35");  // the half goes up though 2.345 is held below it
    EXPECT_EQ(S::CurrencyToString(-0.5, "0.00", ","), "-0,50");
}

TEST(StringsNumbers, StrFormatFillWritesOneFieldOfARecordLine) {
    using F = TTypeFillStyle;
    struct Case {
        const char* what;
        std::string line;
        // Positions count from 1 and both ends belong to the field: 3 to 5 replaces CDE in
        // ABCDEFGHIJ. An end before the start changes nothing.
        int start, end;
        // In the padding styles L fills in front and R behind. When the value is too long, L keeps
        // its start and R its end: abcdef in three places gives abc or def. For dates the letter
        // picks the order instead.
        F style;
        // Amounts are written in cents: 1234.5 becomes 123450 with zeros in front. For 0,29 a
        // plain product in floating point is just under 29, and cutting it would give 28. The date
        // 1012024 is 01/01/2024 without its leading zero.
        TVariant value;
        std::string expected;
    } cases[] = {
        {"amount in cents", "", 1, 10, F::tfsLMoeda, TVariant(1234.5), "0000123450"},
        {"cents of a text, without float noise", "", 1, 5, F::tfsLMoeda, TVariant("0,29"), "00029"},
        {"date day first to year first", "", 1, 8, F::tfsRDate, TVariant(1012024), "20240101"},
        {"date day first", "", 1, 8, F::tfsLDate, TVariant(1012024), "01012024"},
        {"no date", "", 1, 8, F::tfsLDate, TVariant(0), "00000000"},
        {"alpha without accents", "", 1, 6, F::tfsLAlpha, TVariant("Ação"), "  Acao"},
        {"alpha to the left", "", 1, 6, F::tfsRAlpha, TVariant("Ação"), "Acao  "},
        {"text trimmed", "", 1, 4, F::tfsLSpace, TVariant(" ab "), "  ab"},
        {"nines", "", 1, 4, F::tfsLNine, TVariant("12"), "9912"},
        {"zeros behind", "", 1, 4, F::tfsRZero, TVariant(7), "7000"},
        {"null is empty", "", 1, 3, F::tfsLZero, TVariant::Null(), "000"},
        {"cut keeping the start", "", 1, 3, F::tfsLSpace, TVariant("abcdef"), "abc"},
        {"cut keeping the end", "", 1, 3, F::tfsRSpace, TVariant("abcdef"), "def"},
        {"inside a line", "ABCDEFGHIJ", 3, 5, F::tfsRSpace, TVariant("xy"), "ABxy FGHIJ"},
        {"widens the line", "AB", 5, 6, F::tfsLSpace, TVariant("z"), "AB   z"},
        {"positions are characters", "çççç", 2, 2, F::tfsRSpace, TVariant("x"), "çxçç"},
        {"end before start", "ABC", 3, 2, F::tfsRSpace, TVariant("x"), "ABC"},
    };
    for (auto& c : cases) {
        // StrFormatFill writes into its last argument, so the table's own line is left alone.
        std::string line = c.line;
        S::StrFormatFill(c.start, c.end, c.style, c.value, line);
        EXPECT_EQ(line, c.expected) << c.what;
    }
    std::string line;
    try {
        // Day 32 must raise and not be written into the record as it stands.
        S::StrFormatFill(1, 8, F::tfsRDate, TVariant(32012024), line);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'32012024' is not a valid date");
    }
    // In an amount field a text that is no number raises, unlike in OnlyDouble, where it counts as
    // zero.
    EXPECT_THROW(S::StrFormatFill(1, 8, F::tfsLMoeda, TVariant("abc"), line), std::runtime_error);
}
