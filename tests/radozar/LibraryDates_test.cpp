// The framework library's dates and times: Unix times both ways, the time between dates in words, date
// texts, picking one of two dates, and the civil and commercial split of a period.
#include "RadOzar/RadOzarLibrary.h"
#include "platform/text/BrFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

namespace {

TDateTime D(int y, int m, int d, int h = 0, int n = 0) { return TBrFormat::EncodeDateTime(y, m, d, h, n); }

}  // namespace

TEST(LibraryDates, UnixTimes) {
    EXPECT_EQ(TRadOzarLibrary::DateTimeToUnix(25569), 0);
    EXPECT_EQ(TRadOzarLibrary::DateTimeToUnix(25569.5), 43200);
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::UnixToDateTime(86400), 25570);
    // Seconds are rounded first, then made milliseconds.
    EXPECT_EQ(TRadOzarLibrary::DateTimeToUnix(25569 + 1.6 / 86400, true), 2000);
    EXPECT_EQ(TRadOzarLibrary::DateTimeToUnix(25569 + 1.5 / 86400, false), 2);  // a half to the even second
    EXPECT_EQ(TRadOzarLibrary::DateTimeToUnixMilliseconds(25569, 4), 4 * 3600000LL);
    // Milliseconds are cut toward zero.
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::UnixToDateTime(1999, true), TRadOzarLibrary::UnixToDateTime(1));
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::UnixToDateTime(-1999, true), TRadOzarLibrary::UnixToDateTime(-1));
    const TDateTime t = D(2024, 5, 6, 7, 8);
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::UnixToDateTimeMilliseconds(TRadOzarLibrary::DateTimeToUnixMilliseconds(t, 4), -4), t);
    EXPECT_EQ(TRadOzarLibrary::GetTimeZoneHours(), 4);
}

TEST(LibraryDates, PeriodsAndMonths) {
    EXPECT_TRUE(TRadOzarLibrary::ValidaPeriodo(D(2024, 1, 1), D(2024, 1, 1)));
    EXPECT_FALSE(TRadOzarLibrary::ValidaPeriodo(D(2024, 1, 2), D(2024, 1, 1)));
    EXPECT_FALSE(TRadOzarLibrary::ValidaPeriodo(0, D(2024, 1, 1)));
    EXPECT_EQ(TRadOzarLibrary::MonthsOfBetween(D(2024, 1, 31), D(2024, 2, 1)), 2);
    EXPECT_EQ(TRadOzarLibrary::MonthsOfBetween(D(2024, 3, 1), D(2024, 3, 31)), 1);
    EXPECT_EQ(TRadOzarLibrary::MonthsOfBetween(D(2023, 11, 1), D(2024, 2, 1)), 4);
    EXPECT_EQ(TRadOzarLibrary::MonthsOfBetween(D(2024, 3, 1), D(2024, 1, 1)), -1);
}

TEST(LibraryDates, DateExtend) {
    struct Case {
        TDateTime then, now;
        std::string expected;
    } cases[] = {
        {D(2020, 1, 1), D(2023, 3, 15), "3 anos, 2 meses e 12 dias"},
        {D(2021, 1, 1), D(2022, 1, 4), "1 ano e 3 dias"},
        {D(2021, 1, 1), D(2021, 3, 3), "2 meses"},
        {D(2021, 1, 1), D(2021, 3, 2), "1 mês e 30 dias"},
        {D(2021, 1, 1), D(2021, 1, 6), "5 dias"},
        {D(2021, 1, 1), D(2021, 1, 2), "1 dia"},
        {D(2021, 1, 1), D(2021, 1, 1), ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TRadOzarLibrary::DateExtend(c.then, c.now), c.expected) << c.expected;
        EXPECT_EQ(TRadOzarLibrary::DateExtend(c.now, c.then), c.expected) << "reversed: " << c.expected;
    }
}

TEST(LibraryDates, DateTexts) {
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::DateFromStr("01022023"), D(2023, 2, 1));
    EXPECT_EQ(TRadOzarLibrary::DateFromStr("31022023"), 0);
    EXPECT_EQ(TRadOzarLibrary::DateFromStr("abc"), 0);
    EXPECT_EQ(TRadOzarLibrary::DateFromStr(""), 0);

    EXPECT_DOUBLE_EQ(TRadOzarLibrary::AmericanDateToBrasilianDate("2023-07-09"), D(2023, 7, 9));
    EXPECT_EQ(TRadOzarLibrary::AmericanDateToBrasilianDate(""), 0);
    for (const char* bad : {"09/07/2023", "2023-02-30", "2023-07", "x"})
        EXPECT_THROW(TRadOzarLibrary::AmericanDateToBrasilianDate(bad), std::runtime_error) << bad;

    struct Case {
        std::string date, format;
        TDateTime expected;
    } cases[] = {
        {"2023-07-09 13:45", "yyyy-mm-dd hh:nn", D(2023, 7, 9, 13, 45)},
        {"2023-07-09 13:45", "YYYY-MM-DD HH:NN", D(2023, 7, 9, 13, 45)},
        {"09/07/2023", "dd/mm/yyyy", D(2023, 7, 9)},
        {"09/07", "dd/mm", 0},                // no year
        {"2023-13-09", "yyyy-mm-dd", 0},      // no such month
        {"2023-xx-09", "yyyy-mm-dd", 0},      // the month is no number
        {"", "yyyy-mm-dd", 0},
        {"2023-07-09 25:00", "yyyy-mm-dd hh:nn", 0},
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ(TRadOzarLibrary::GetDateTimeFromString(c.date, c.format), c.expected) << c.date << " " << c.format;
}

TEST(LibraryDates, GetDateComparing) {
    const TDateTime a = D(2024, 1, 1), b = D(2024, 6, 1);
    using T = TTypeComparing;
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::GetDateComparing(a, b, T::ttcGreater), b);
    EXPECT_DOUBLE_EQ(TRadOzarLibrary::GetDateComparing(a, b, T::ttcLess), a);
    for (T t : {T::ttcGreater, T::ttcLess}) {
        EXPECT_DOUBLE_EQ(TRadOzarLibrary::GetDateComparing(0, b, t), b);
        EXPECT_DOUBLE_EQ(TRadOzarLibrary::GetDateComparing(a, -3, t), a);
        EXPECT_EQ(TRadOzarLibrary::GetDateComparing(0, 0, t), 0);
    }
}

TEST(LibraryDates, GetDateSplit) {
    struct Case {
        TDateTime start, end;
        TTypePeriodoCalculo reckoning;
        TRecDateSplit expected;
    } cases[] = {
        {D(2024, 1, 1), D(2024, 1, 30), TTypePeriodoCalculo::tpcComercial, {0, 1, 0, 30}},
        {D(2024, 1, 1), D(2025, 1, 10), TTypePeriodoCalculo::tpcComercial, {1, 0, 16, 376}},
        {D(2020, 1, 1), D(2020, 12, 31), TTypePeriodoCalculo::tpcCivil, {1, 0, 0, 366}},
        {D(2024, 1, 15), D(2024, 3, 10), TTypePeriodoCalculo::tpcCivil, {0, 1, 25, 56}},
        {D(2024, 3, 10), D(2024, 1, 15), TTypePeriodoCalculo::tpcCivil, {0, 1, 23, 54}},  // the end moves a day, then the two swap
        {D(2023, 1, 31), D(2023, 2, 28), TTypePeriodoCalculo::tpcCivil, {0, 1, -2, 29}},  // borrowed days left as they are
    };
    for (auto& c : cases) {
        TRecDateSplit r = TRadOzarLibrary::GetDateSplit(c.start, c.end, c.reckoning);
        EXPECT_EQ((std::array<int32_t, 4>{r.Years, r.Months, r.Days, r.DaysTotal}),
                  (std::array<int32_t, 4>{c.expected.Years, c.expected.Months, c.expected.Days, c.expected.DaysTotal}))
            << TBrFormat::DateToStr(c.start) << " - " << TBrFormat::DateToStr(c.end);
    }
    TRecDateSplit two = TRadOzarLibrary::GetDateSplit(D(2024, 1, 1), D(2024, 1, 30));
    EXPECT_EQ(two.Months, 1);
    EXPECT_EQ(two.DaysTotal, 30);
}

TEST(LibraryDates, DistinctTempValues) {
    const int a = TRadOzarLibrary::GetDistinctTempValue();
    const int b = TRadOzarLibrary::GetDistinctTempValue();
    EXPECT_NE(a, b);
    EXPECT_LT(a, 240000000);
}
