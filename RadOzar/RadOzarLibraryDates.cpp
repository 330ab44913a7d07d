// TRadOzarLibrary: dates and times.
#include "RadOzar/RadOzarLibrary.h"

#include "platform/text/BrFormat.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

constexpr double kUnixDay = 25569;  // 1 January 1970

struct TParts {
    int year = 0, month = 0, day = 0;
};

// Splits off the calendar date and drops the time of day; MonthsOfBetween and GetDateSplit count
// with these parts rather than with the raw day number.
TParts DateParts(TDateTime value) {
    TParts p;
    int h, n, s, z;
    TBrFormat::DecodeDateTime(value, p.year, p.month, p.day, h, n, s, z);
    return p;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly; callers check or choose it
// first.
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The order of the tests matters: the month's range is checked before DaysInMonth uses it as an
// index. 29 February passes for 2024 and fails for 2023.
bool IsDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m); }

// The platform's rounding: to the nearest integer, a half to the even neighbour.
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// Whole days between two dates, as the date parts count them.
int64_t DaysBetween(TDateTime a, TDateTime b) { return static_cast<int64_t>(std::trunc(std::abs(b - a) + 1e-9)); }

// A decimal integer of digits only (an optional sign), or nothing.
bool ReadInteger(const std::string& text, int& out) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    // std::stoi alone would accept leading blanks and stop quietly at the first other character,
    // reading "12x" as 12, so every character is checked first.
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    // A digit string too large for an int makes std::stoi throw; that counts as no number, and out
    // keeps its earlier value.
    try {
        out = std::stoi(text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

// Days since 1970 times 86400, rounded because a time of day is rarely exact in a double. Example:
// 25570.5 is 1.5 days after the start, so 129600. No time zone is applied.
int64_t TRadOzarLibrary::DateTimeToUnix(TDateTime dtDate) { return RoundEven((dtDate - kUnixDay) * 86400.0); }

// The milliseconds are the rounded seconds times 1000, so the last three digits are zero and a
// fraction of a second is lost.
int64_t TRadOzarLibrary::DateTimeToUnix(TDateTime dtDate, bool AConvertMilliseconds) {
    const int64_t seconds = DateTimeToUnix(dtDate);
    return AConvertMilliseconds ? seconds * 1000 : seconds;
}

// The hours are added to the result: -3 moves it by -10800000. Widening to 64 bits before the
// multiplication keeps a large hour count from overflowing an int.
int64_t TRadOzarLibrary::DateTimeToUnixMilliseconds(TDateTime dtDate, int ATimeZoneHourFix) {
    return DateTimeToUnix(dtDate, true) + static_cast<int64_t>(ATimeZoneHourFix) * 3600000;
}

TDateTime TRadOzarLibrary::UnixToDateTime(int64_t USec) { return static_cast<double>(USec) / 86400.0 + kUnixDay; }

TDateTime TRadOzarLibrary::UnixToDateTime(int64_t USec, bool AConvertMilliseconds) {
    // Integer division drops the milliseconds: 1999 becomes 1 second.
    return UnixToDateTime(AConvertMilliseconds ? USec / 1000 : USec);
}

// The hours are added here too, just as in DateTimeToUnixMilliseconds, so undoing that conversion
// takes the same number of hours with the opposite sign.
TDateTime TRadOzarLibrary::UnixToDateTimeMilliseconds(int64_t USec, int ATimeZoneHourFix) {
    return UnixToDateTime(USec + static_cast<int64_t>(ATimeZoneHourFix) * 3600000, true);
}

// A date of 0 counts as not filled in and makes the period invalid; a period that starts and ends
// at the same moment is valid.
bool TRadOzarLibrary::ValidaPeriodo(TDateTime ADataInicial, TDateTime ADataFinal) {
    return ADataInicial != 0 && ADataFinal != 0 && ADataInicial <= ADataFinal;
}

// Counts the calendar months touched, both ends included, whatever the days: 31 January to 1
// February gives 2, two dates in one month give 1. An end in an earlier month gives 0 or less.
int TRadOzarLibrary::MonthsOfBetween(TDateTime ADateStart, TDateTime ADateEnd) {
    const TParts s = DateParts(ADateStart), e = DateParts(ADateEnd);
    return (e.year - s.year) * 12 + e.month - s.month + 1;
}

// Spells the distance in Portuguese, using average lengths of 365.25 days a year and 30.4375 a
// month; the order of the dates doesn't matter. 400 days: 1 year, 13 - 12 = 1 month, 400 - (365 +
// 30) = 5 days, so "1 ano, 1 mês e 5 dias". Less than one day gives an empty text.
std::string TRadOzarLibrary::DateExtend(TDateTime ADateThen, TDateTime ADateNow) {
    const int64_t ms = std::llround(std::abs(ADateNow - ADateThen) * 86400000.0);
    const double days = static_cast<double>(ms) / 86400000.0;
    const int64_t y = static_cast<int64_t>(std::floor(days / 365.25));
    int64_t m = static_cast<int64_t>(std::floor(days / 30.4375));
    const int64_t t = ms / 86400000;
    m -= 12 * y;
    // Can fall below zero, because the averages are rounded: 60.9 days make 2 months, and 60 - 61
    // is -1. The tests below therefore treat zero and negative alike and leave the days out.
    const int64_t d = t - (RoundEven(static_cast<double>(y) * 365.25) + RoundEven(static_cast<double>(m) * 30.4375));
    std::string text;
    if (y == 1) text = "1 ano";
    else if (y > 1) text = std::to_string(y) + " anos";
    if (m > 0) {
        if (!text.empty()) text += d <= 0 ? " e " : ", ";
        text += std::to_string(m) + (m == 1 ? " mês" : " meses");
    }
    if (d > 0) {
        if (!text.empty()) text += " e ";
        text += std::to_string(d) + (d == 1 ? " dia" : " dias");
    }
    return text;
}

// Reads day, month and year from fixed places, "25122023" as 25/12/2023, and ignores anything
// after the eighth character. A short text yields empty pieces instead of an exception from
// substr, and a text that is no date gives 0.
TDateTime TRadOzarLibrary::DateFromStr(const std::string& ADate) {
    auto piece = [&](size_t at, size_t n) { return at < ADate.size() ? ADate.substr(at, n) : std::string(); };
    TDateTime out = 0;
    return TBrFormat::TryStrToDateTime(piece(0, 2) + "/" + piece(2, 2) + "/" + piece(4, 4), out) ? out : 0;
}

// Takes year, month and day parted by hyphens, without fixed widths, so "2024-2-9" is read. An
// empty text gives 0, while other unreadable text raises.
TDateTime TRadOzarLibrary::AmericanDateToBrasilianDate(const std::string& AStrDate) {
    if (AStrDate.empty()) return 0;
    int parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The last part runs to the end of the text, so a time or other text behind the day fails
        // the digit check.
        const size_t end = i < 2 ? AStrDate.find('-', start) : AStrDate.size();
        if (end == std::string::npos || !ReadInteger(AStrDate.substr(start, end - start), parts[i]) ||
            AStrDate[start] == '-' || AStrDate[start] == '+')
            throw std::runtime_error("'" + AStrDate + "' is not a valid date");
        start = end + 1;
    }
    if (!IsDate(parts[0], parts[1], parts[2])) throw std::runtime_error("'" + AStrDate + "' is not a valid date");
    return TBrFormat::EncodeDateTime(parts[0], parts[1], parts[2]);
}

// The format is a map of positions: each token's place in it is the place of the digits in ADate.
// With "dd/mm/yyyy hh:nn", "09/02/2024 14:30" yields the day at 0, the month at 3, the year at 6,
// the hour at 11 and the minute at 14. Minutes are "nn", as "mm" is the month. Failure gives 0,
// not an exception.
TDateTime TRadOzarLibrary::GetDateTimeFromString(const std::string& ADate, const std::string& AFormat) {
    if (ADate.empty()) return 0;
    std::string format = AFormat;
    for (auto& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto part = [&](const char* token, int missing) {
        const size_t at = format.find(token);
        if (at == std::string::npos) return missing;
        int value = 0;
        // The value in missing applies only when the format lacks the token. A token whose digits
        // are absent or unreadable gives 0, which rejects a date part but leaves a time part at
        // zero.
        if (at >= ADate.size() || !ReadInteger(ADate.substr(at, std::char_traits<char>::length(token)), value)) return 0;
        return value;
    };
    const int year = part("yyyy", 1), month = part("mm", 0), day = part("dd", 0), hour = part("hh", 0),
              minute = part("nn", 0), second = part("ss", 0), msec = part("zzz", 0);
    // A format without "yyyy" leaves the year at 1 and so ends here as well.
    if (year <= 1 || month == 0 || day == 0) return 0;
    // ReadInteger accepts a sign, so the time parts are checked for negative values too before
    // they are encoded.
    if (!IsDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return 0;
    return TBrFormat::EncodeDateTime(year, month, day, hour, minute, second, msec);
}

// A date of 0 or below counts as absent, so the other one wins whatever the comparison asked for;
// with both absent the result is 0. Anything but ttcGreater picks the earlier date.
TDateTime TRadOzarLibrary::GetDateComparing(TDateTime ADateOne, TDateTime ADateTwo, TTypeComparing AResultComparing) {
    const bool one = ADateOne > 0, two = ADateTwo > 0;
    if (one && !two) return ADateOne;
    if (two && !one) return ADateTwo;
    if (!one && !two) return 0;
    if (ADateOne == ADateTwo) return ADateTwo;
    if (AResultComparing == TTypeComparing::ttcGreater) return ADateOne > ADateTwo ? ADateOne : ADateTwo;
    return ADateOne < ADateTwo ? ADateOne : ADateTwo;
}

TRecDateSplit TRadOzarLibrary::GetDateSplit(TDateTime ADateStart, TDateTime ADateEnd) {
    return GetDateSplit(ADateStart, ADateEnd, TTypePeriodoCalculo::tpcComercial);
}

TRecDateSplit TRadOzarLibrary::GetDateSplit(TDateTime ADateStart, TDateTime ADateEnd, TTypePeriodoCalculo APeriodoCalculo) {
    TRecDateSplit r;
    // The commercial calendar has months of 30 days and years of 360, both ends counted. A total
    // of 400 days gives 1 year, 13 % 12 = 1 month and 10 days, which add up again to 400.
    if (APeriodoCalculo == TTypePeriodoCalculo::tpcComercial) {
        r.DaysTotal = static_cast<int32_t>(DaysBetween(ADateStart, ADateEnd) + 1);
        r.Years = r.DaysTotal / 360;
        r.Months = (r.DaysTotal / 30) % 12;
        r.Days = r.DaysTotal % 30;
        return r;
    }
    TDateTime start = ADateStart, end = ADateEnd + 1;  // both ends count
    if (start > end) std::swap(start, end);
    const TParts s = DateParts(start), e = DateParts(end);
    int days = e.day - s.day;
    int months = e.month - s.month;
    // Borrows the length of the month before the end's month. 20 January to 9 March 2023: the end
    // becomes 10 March, 10 - 20 + 28 = 18 days, and the months drop from 2 to 1. January borrows
    // from December of the year before, as month 0 has no table entry.
    if (days < 0) {
        --months;
        days += e.month == 1 ? DaysInMonth(e.year - 1, 12) : DaysInMonth(e.year, e.month - 1);
    }
    // A negative month count borrows 12 from the years: 15 November 2022 to 14 February 2023 gives
    // 2 - 11 = -9, so 3 months and 0 years.
    r.Years = e.year - s.year - (months < 0 ? 1 : 0);
    r.Months = months < 0 ? months + 12 : months;
    r.Days = days;
    r.DaysTotal = static_cast<int32_t>(DaysBetween(start, end));
    return r;
}

// The time of day read as one number, at most 235959999, which fits an int. The pause makes the
// next call on the same thread see a later millisecond; the values start over each day.
int TRadOzarLibrary::GetDistinctTempValue() {
    const int value = std::stoi(TBrFormat::FormatDateTime("hhnnsszzz", TBrFormat::Now()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value;
}
