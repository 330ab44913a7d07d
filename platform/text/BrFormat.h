// The one Brazilian formatter of the process: numbers with "." thousands and "," decimals, dates
// "dd/mm/yyyy", times with ":" separators, currency "R$". Nothing here reads the C locale.
//
// Dates are TDateTime values (platform/DateTime.h). FormatDateTime understands the patterns the system
// uses: d, dd, m, mm (month, or minutes right after an hour), yy, yyyy, h, hh, n, nn, s, ss, z, zzz,
// quoted literals and any other character as itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

class TBrFormat {
public:
    static constexpr char ThousandSeparator = '.';
    static constexpr char DecimalSeparator = ',';
    static constexpr char DateSeparator = '/';
    static constexpr char TimeSeparator = ':';

    // Current local date and time.
    static TDateTime Now();
    static TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                    int msec = 0);
    static void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                               int& second, int& msec);
    // Unix time (seconds, UTC) from a TDateTime taken as UTC, and back.
    static int64_t DateTimeToUnix(TDateTime value);
    static TDateTime UnixToDateTime(int64_t seconds);
    // Local time to UTC and back, by the process's time zone.
    static TDateTime LocalToUTC(TDateTime local);
    static TDateTime UTCToLocal(TDateTime utc);

    static std::string FormatDateTime(const std::string& pattern, TDateTime value);
    // "dd/mm/yyyy", "hh:nn:ss", "dd/mm/yyyy hh:nn:ss" (time part left out when it is midnight).
    static std::string DateToStr(TDateTime value);
    static std::string TimeToStr(TDateTime value);
    static std::string DateTimeToStr(TDateTime value);
    // Reads "hh:nn[:ss[.zzz]]" (":" separators; "." or "," before milliseconds); false when not a time.
    static bool TryStrToTime(const std::string& text, TDateTime& out);
    // Reads "dd/mm/yyyy" with an optional time after a blank.
    static bool TryStrToDateTime(const std::string& text, TDateTime& out);
    // ISO-8601 "yyyy-mm-ddThh:nn:ss[.zzz][Z|+hh:mm]"; with a zone, the result is UTC.
    static bool TryISO8601ToDate(const std::string& text, TDateTime& out, bool& hadZone);
    static std::string DateToISO8601(TDateTime value, bool utc);

    // Decimal text with "," before the decimals and no thousands separator ("1234,5").
    static std::string FloatToStr(double value);
    // Fixed notation with the given decimals, thousands separated ("1.234,50") when thousands is set.
    static std::string FormatFloat(double value, int decimals, bool thousands);
    // The value written by a pattern: "0" a digit always written, "#" a digit written only when
    // significant, the first "." the place of the decimal comma (written only when a decimal digit follows),
    // a "," before it turns on "." thousands ("#,##0.00" gives "1.234,50"); text in quotes and any other
    // character stand as themselves, those before the first digit in front of the number and the rest after
    // it. Up to three sections "positive;negative;zero": the negative one is written without the minus; a
    // missing or empty one uses the first. Decimals are rounded half away from zero on the value's 15
    // significant digits (1,005 to "0.00" gives "1,01"). No exponent forms.
    static std::string FormatFloat(const std::string& pattern, double value);
    // Reads "-1234,56" or "1,5E3": an optional sign, digits, "," before the decimals, an optional exponent;
    // no thousands separators (blanks around are ignored).
    static bool TryStrToFloat(const std::string& text, double& out);
    static bool TryStrToInt(const std::string& text, int& out);
    static bool TryStrToInt64(const std::string& text, int64_t& out);
    // The text as a 32-bit integer (as TryStrToInt reads it); any other text raises std::runtime_error with
    // the conversion's message "'<text>' is not a valid integer value".
    static int StrToInt(const std::string& text);
    // "R$1,00" for positive amounts, "R$ -1,00" for negative ones.
    static std::string CurrToStr(double value);
};
