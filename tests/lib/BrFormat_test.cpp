// The Brazilian formatter: date-time patterns, encoding of dates, reading of times, dates and numbers
// with "," before the decimals, and currency.
#include "platform/text/BrFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A date-time is a count of days in floating point, so it is scaled by the 86,400,000 milliseconds
// in a day and rounded to a whole number: 0.5 gives 43200000. Comparing these integers hides the
// tiny errors that fractions of a day carry, which a direct comparison of doubles would report as
// failures.
int64_t Ms(TDateTime v) { return std::llround(v * 86400000.0); }

// Two date-times equal to the millisecond.
#define EXPECT_SAME_MS(a, b) EXPECT_EQ(Ms(a), Ms(b))

// One sample value serves every pattern. Its month (3) and minute (8) differ, so a pattern that
// took one for the other would show, and its one-digit fields tell padded codes from short ones:
// "dd" gives 05 and "d" gives 5, "zzz" gives 045 and "z" gives 45.
TEST(BrFormat, FormatDateTimePatterns) {
    const TDateTime v = TBrFormat::EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Text in double or single quotes is copied without its quotes. That keeps the letters of
    // 'dia' from being taken for a day field, while the "dd" after it still is one.
    const std::vector<Case> cases = {
        {"hh:nn:ss:zzz", "07:08:09:045"},
        {"ddmmyyyy", "05032024"},
        {"yyyymmdd", "20240305"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"h:n:s.z", "7:8:9.45"},
        {"hh:mm", "07:08"},  // "mm" right after an hour is minutes
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T07:08:09"},
        {"'dia' dd", "dia 05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(TBrFormat::FormatDateTime(c.pattern, v), c.expected);
    }
}

TEST(BrFormat, DateAndTimeTexts) {
    EXPECT_EQ(TBrFormat::DateToStr(TBrFormat::EncodeDateTime(2024, 3, 5, 7, 8, 9)), "05/03/2024");
    EXPECT_EQ(TBrFormat::TimeToStr(TBrFormat::EncodeDateTime(2024, 3, 5, 7, 8, 9)), "07:08:09");
    EXPECT_EQ(TBrFormat::DateTimeToStr(TBrFormat::EncodeDateTime(2024, 3, 5, 7, 8, 9)), "05/03/2024 07:08:09");
    // At midnight the time is left out altogether, so this text is the date alone and not one
    // ending in 00:00:00.
    EXPECT_EQ(TBrFormat::DateTimeToStr(TBrFormat::EncodeDateTime(2024, 3, 5)), "05/03/2024");
    // The date's text is the pattern's, at the calendar's ends and beyond them too.
    for (double v : {TBrFormat::EncodeDateTime(1, 1, 1), TBrFormat::EncodeDateTime(5, 6, 7, 23, 59, 59, 999),
                     TBrFormat::EncodeDateTime(999, 12, 31), TBrFormat::EncodeDateTime(1899, 12, 30),
                     TBrFormat::EncodeDateTime(2024, 2, 29, 12), TBrFormat::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
                     -1e300, 1e300, std::nan(""), 0.0, -0.5}) {
        SCOPED_TRACE(v);
        // Both sides come from the formatter, so this proves that the two routes agree, not that
        // either is right; the literal texts around the loop do that. Comparing texts also lets
        // the NaN case pass, since NaN never equals itself as a number.
        EXPECT_EQ(TBrFormat::DateToStr(v), TBrFormat::FormatDateTime("dd/mm/yyyy", v));
    }
    // A year below 1000 is padded to four digits, so year 5 reads 0005.
    EXPECT_EQ(TBrFormat::DateToStr(TBrFormat::EncodeDateTime(5, 6, 7)), "07/06/0005");
    EXPECT_EQ(TBrFormat::FormatDateTime("yyyy zzz", TBrFormat::EncodeDateTime(5, 6, 7, 0, 0, 0, 4)), "0005 004");
}

TEST(BrFormat, EncodeDecodeRoundTrip) {
    struct Case {
        int y, m, d, h, n, s, z;
    };
    // The dates sit where calendar arithmetic tends to slip: day zero, 1 March of 1900 (no leap
    // year), 29 February of 2000 (a leap year), the end of February 2100 (none again) and the last
    // millisecond of a leap year.
    const std::vector<Case> cases = {
        {1899, 12, 30, 0, 0, 0, 0}, {1900, 3, 1, 0, 0, 0, 0},       {2000, 2, 29, 12, 0, 0, 0},
        {2024, 2, 29, 0, 0, 0, 0},  {2024, 2, 29, 23, 59, 59, 999}, {2024, 12, 31, 23, 59, 59, 999},
        {2023, 1, 1, 0, 0, 0, 1},   {2100, 2, 28, 13, 45, 30, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d) + " " +
                     std::to_string(c.h) + ":" + std::to_string(c.n) + ":" + std::to_string(c.s) + "." + std::to_string(c.z));
        // These start unset, so the decoder has to write all seven; a field it skipped would be
        // read here without a value.
        int y, m, d, h, n, s, z;
        TBrFormat::DecodeDateTime(TBrFormat::EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z), y, m, d, h, n, s, z);
        // Comparing whole vectors prints all seven fields when one is wrong. The extra parentheses
        // are needed because the macro would otherwise split its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{c.y, c.m, c.d, c.h, c.n, c.s, c.z}));
    }
}

// A number that a client sent as a date may be of any size (the filter language reads one for a date field):
// beyond the calendar's range, and NaN, it reads as the nearest end of the range, not as an overflow.
TEST(BrFormat, DecodeDateTimeOutsideTheCalendarGivesItsEnds) {
    const std::vector<int> first{1, 1, 1, 0, 0, 0, 0}, last{9999, 12, 31, 23, 59, 59, 999};
    struct Case {
        double value;
        std::vector<int> expected;
    };
    // The two ends themselves must decode unchanged, or clamping would cut off valid dates.
    // 4666666666666666666 still fits a 64-bit integer as a day count, but not once multiplied by
    // 86,400,000; 1e300 does not fit even as days. NaN fails every ordered comparison, so it needs
    // a defined result of its own: the first end.
    const std::vector<Case> cases = {
        {TBrFormat::EncodeDateTime(1, 1, 1, 0, 0, 0, 0), first},
        {TBrFormat::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), last},
        {4666666666666666666.0, last}, {1e300, last}, {-4666666666666666666.0, first}, {-1e300, first},
        {std::nan(""), first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int y, m, d, h, n, s, z;
        TBrFormat::DecodeDateTime(c.value, y, m, d, h, n, s, z);
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), c.expected);
    }
}

// Day zero is 30 December 1899 and whole days are whole numbers, which a double holds exactly, so
// plain equality is enough for them. Stored or exchanged values depend on these numbers: 1 January
// 1970 must stay 25569.
TEST(BrFormat, DayNumbersFollowTheProductsEpoch) {
    EXPECT_EQ(TBrFormat::EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(TBrFormat::EncodeDateTime(1970, 1, 1), 25569.0);
    EXPECT_EQ(TBrFormat::EncodeDateTime(2000, 1, 1), 36526.0);
    // From 28 February to 1 March is two days in 2024, which has a 29th, and one day in 2023.
    EXPECT_EQ(TBrFormat::EncodeDateTime(2024, 3, 1) - TBrFormat::EncodeDateTime(2024, 2, 28), 2.0);
    EXPECT_EQ(TBrFormat::EncodeDateTime(2023, 3, 1) - TBrFormat::EncodeDateTime(2023, 2, 28), 1.0);
    EXPECT_DOUBLE_EQ(TBrFormat::EncodeDateTime(2024, 1, 1, 12), TBrFormat::EncodeDateTime(2024, 1, 1) + 0.5);
    // The last millisecond of a day stays on that day.
    EXPECT_EQ(TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", TBrFormat::EncodeDateTime(2024, 12, 31, 23, 59, 59, 999)),
              "31/12/2024 23:59:59.999");
}

TEST(BrFormat, TryStrToTime) {
    struct Good {
        const char* text;
        int h, n, s, z;
    };
    // Seconds and milliseconds may be left out, the hour may have one digit, outer blanks are
    // ignored, and either "." or "," may come before the milliseconds.
    for (const auto& c : std::vector<Good>{{"08:30", 8, 30, 0, 0},
                                           {"23:59:59", 23, 59, 59, 0},
                                           {"12:34:56.789", 12, 34, 56, 789},
                                           {"12:34:56,789", 12, 34, 56, 789},
                                           {" 7:05 ", 7, 5, 0, 0},
                                           {"00:00", 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.text);
        // Starting from -1 exposes a parser that reports success without storing a result, even
        // for "00:00", whose value is 0.
        TDateTime t = -1;
        // ASSERT leaves the test at once, so a failed parse never goes on to compare a meaningless
        // value; the cases after it do not run.
        ASSERT_TRUE(TBrFormat::TryStrToTime(c.text, t));
        // A time without a date falls on day zero, so the value is just the fraction of a day:
        // 08:30 is 8.5 / 24, about 0.354.
        EXPECT_SAME_MS(t, TBrFormat::EncodeDateTime(1899, 12, 30, c.h, c.n, c.s, c.z));
    }
    // The whole text must be a time: a trailing separator, a leftover word or a lone hour is
    // refused, and so is 24:00, because hours end at 23.
    for (const char* bad : {"", "  ", "24:00", "12:60", "12:30:60", "12", "ab:cd", "12:30 x", "12:30:", "12:30:00.",
                            "-1:00", "12.30", "123:00", "05/03/2024"}) {
        SCOPED_TRACE(bad);
        TDateTime t = 0;
        EXPECT_FALSE(TBrFormat::TryStrToTime(bad, t));
    }
}

TEST(BrFormat, TryStrToDateTime) {
    struct Good {
        const char* text;
        TDateTime expected;
    };
    for (const auto& c : std::vector<Good>{{"05/03/2024", TBrFormat::EncodeDateTime(2024, 3, 5)},
                                           {"5/3/2024", TBrFormat::EncodeDateTime(2024, 3, 5)},
                                           {"29/02/2024", TBrFormat::EncodeDateTime(2024, 2, 29)},
                                           {"29/02/2000", TBrFormat::EncodeDateTime(2000, 2, 29)},
                                           {"31/12/2023 23:59:59", TBrFormat::EncodeDateTime(2023, 12, 31, 23, 59, 59)},
                                           {" 01/01/2024 08:30 ", TBrFormat::EncodeDateTime(2024, 1, 1, 8, 30)}}) {
        SCOPED_TRACE(c.text);
        TDateTime t = -1;
        ASSERT_TRUE(TBrFormat::TryStrToDateTime(c.text, t));
        EXPECT_SAME_MS(t, c.expected);
    }
    // Days are checked against the month and year: 29/02/1900 is refused though 29/02/2000 is
    // accepted, since a century year is leap only when divisible by 400. The order is day first,
    // so 01/13/2024 has no valid month.
    for (const char* bad : {"", "29/02/2023", "29/02/1900", "31/04/2024", "00/01/2024", "32/01/2024", "01/13/2024",
                            "01/00/2024", "2024-01-01", "01/01", "01/01/2024T10:00", "01/01/2024 25:00", "01/01/2024 x",
                            "01.01.2024"}) {
        SCOPED_TRACE(bad);
        TDateTime t = 0;
        EXPECT_FALSE(TBrFormat::TryStrToDateTime(bad, t));
    }
}

TEST(BrFormat, TryISO8601ToDate) {
    struct Good {
        const char* text;
        TDateTime expected;
        bool zone;
    };
    // An offset is taken away to reach UTC: 10:20:30-03:00 becomes 13:20:30, and 01:00+0530
    // becomes 19:30 of the day before. The last case crosses from the leap day into March. The
    // digits after the seconds are a decimal fraction, so ".5" is 500 milliseconds, not 5.
    for (const auto& c : std::vector<Good>{
             {"2024-03-05", TBrFormat::EncodeDateTime(2024, 3, 5), false},
             {"2024-03-05T10:20:30", TBrFormat::EncodeDateTime(2024, 3, 5, 10, 20, 30), false},
             {"2024-03-05T10:20", TBrFormat::EncodeDateTime(2024, 3, 5, 10, 20), false},
             {"2024-03-05T10:20:30.123Z", TBrFormat::EncodeDateTime(2024, 3, 5, 10, 20, 30, 123), true},
             {"2024-03-05T10:20:30.5Z", TBrFormat::EncodeDateTime(2024, 3, 5, 10, 20, 30, 500), true},
             {"2024-03-05T10:20:30-03:00", TBrFormat::EncodeDateTime(2024, 3, 5, 13, 20, 30), true},
             {"2024-03-05T01:00:00+0530", TBrFormat::EncodeDateTime(2024, 3, 4, 19, 30), true},
             {"2024-02-29T23:00:00-03:00", TBrFormat::EncodeDateTime(2024, 3, 1, 2, 0), true},
         }) {
        SCOPED_TRACE(c.text);
        TDateTime t = -1;
        // The flag starts as the opposite of what is expected, so the parser must set it both with
        // and without a zone.
        bool zone = !c.zone;
        ASSERT_TRUE(TBrFormat::TryISO8601ToDate(c.text, t, zone));
        EXPECT_SAME_MS(t, c.expected);
        EXPECT_EQ(zone, c.zone);
    }
    for (const char* bad : {"", "2024-02-30", "2023-02-29", "2024-04-31", "2024-13-01", "2024-00-10", "2024-01-00",
                            "05/03/2024", "24-03-05", "2024-03-05T", "2024-03-05T25:00:00", "2024-03-05T10:61",
                            "2024-03-05T10:20:30X", "2024-03-05T10:20:30+", "2024-03-05T10"}) {
        SCOPED_TRACE(bad);
        TDateTime t = 0;
        bool zone = false;
        EXPECT_FALSE(TBrFormat::TryISO8601ToDate(bad, t, zone));
    }
}

TEST(BrFormat, FloatToStrAndFormatFloatUseTheCommaBeforeDecimals) {
    EXPECT_EQ(TBrFormat::FloatToStr(1234.5), "1234,5");
    EXPECT_EQ(TBrFormat::FloatToStr(-0.25), "-0,25");
    EXPECT_EQ(TBrFormat::FloatToStr(0), "0");
    EXPECT_EQ(TBrFormat::FloatToStr(100), "100");
    // The sum is really 0.30000000000000004; keeping 15 significant digits drops that tail, and
    // the trailing zeros go too.
    EXPECT_EQ(TBrFormat::FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(TBrFormat::FloatToStr(1.0 / 3.0), "0,333333333333333");

    struct Case {
        double value;
        int decimals;
        bool thousands;
        const char* expected;
    };
    // Rounding comes before grouping: 999999.999 becomes 1000000,00 and so gains a second
    // separator. With exactly six digits no separator may appear in front, and the minus does not
    // count as a digit: -100000 gives "-100.000", not "-.100.000".
    for (const auto& c : std::vector<Case>{{1234567.891, 2, true, "1.234.567,89"},
                                           {1234.5, 2, false, "1234,50"},
                                           {-1234.5, 2, true, "-1.234,50"},
                                           {123, 0, true, "123"},
                                           {1234, 0, true, "1.234"},
                                           {100000, 0, true, "100.000"},
                                           {-100000, 0, true, "-100.000"},
                                           {0.125, 3, false, "0,125"},
                                           {999999.999, 2, true, "1.000.000,00"}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TBrFormat::FormatFloat(c.value, c.decimals, c.thousands), c.expected);
    }
}

TEST(BrFormat, TryStrToFloat) {
    struct Good {
        const char* text;
        double expected;
    };
    for (const auto& c : std::vector<Good>{{"1234,56", 1234.56},
                                           {"-1234,56", -1234.56},
                                           {" 1,5E3 ", 1500},
                                           {"1,5e-2", 0.015},
                                           {"+2", 2},
                                           {",5", 0.5},
                                           {"10", 10},
                                           {"0", 0}}) {
        SCOPED_TRACE(c.text);
        double v = -1;
        ASSERT_TRUE(TBrFormat::TryStrToFloat(c.text, v));
        EXPECT_DOUBLE_EQ(v, c.expected);
    }
    // The "." is neither a decimal nor an accepted thousands separator.
    for (const char* bad : {"", "   ", "abc", "1.234,56", "1.5", "1,2,3", "1e", "--1", "+-1", "1-", ",", "E5", "1 2",
                            "+", "12a"}) {
        SCOPED_TRACE(bad);
        double v = 0;
        EXPECT_FALSE(TBrFormat::TryStrToFloat(bad, v));
    }
}

TEST(BrFormat, CurrToStr) {
    EXPECT_EQ(TBrFormat::CurrToStr(1), "R$1,00");
    // A negative amount has a space between the symbol and the minus; a positive one or zero has
    // none.
    EXPECT_EQ(TBrFormat::CurrToStr(-1), "R$ -1,00");
    EXPECT_EQ(TBrFormat::CurrToStr(0), "R$0,00");
    EXPECT_EQ(TBrFormat::CurrToStr(1234.5), "R$1.234,50");
    EXPECT_EQ(TBrFormat::CurrToStr(-1234567.8), "R$ -1.234.567,80");
}

}  // namespace

TEST(BrFormat, FormatFloatByPattern) {
    // The double nearest 1.005 lies slightly below it, so rounding its exact value would give
    // 1,00; going through 15 significant digits first gives 1,01. Up to three sections split by
    // ";" serve positive, negative and zero values. The negative section gets the number without
    // its sign, so -5 with "(0.00)" gives "(5,00)". An optional "#" writes nothing for a zero,
    // which leaves "#.##" empty.
    struct Case {
        std::string pattern;
        double value;
        std::string expected;
    } cases[] = {
        {"0.00", 1.005, "1,01"},  // halves away from zero on 15 significant digits
        {"0.00", 999.999, "1000,00"},
        {"0.00", -0.001, "0,00"},  // no minus for a zero
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 12, "12,00"},
        {"###,###,##0.", 1234.0, "1.234"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"#.##", 0, ""},
        {"000", 7, "007"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"R$ #,##0.00", 1234.5, "R$ 1.234,50"},
        {"0.00 'un'", 2, "2,00 un"},
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;-0.00;'zero'", 0, "zero"},
        {"0.0000000000", 1234.5, "1234,5000000000"},
    };
    for (auto& c : cases) EXPECT_EQ(TBrFormat::FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}
