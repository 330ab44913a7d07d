// Firebird SQL literal builders of TLibFunctions.
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/Constants/NoValue.h"
#include "platform/text/TextUtil.h"

#include "platform/text/BrFormat.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

using platform::text::Trim;

namespace {


// Significant digits a Firebird decimal literal may carry: its digits are read into a 64-bit integer.
constexpr size_t kMaxLiteralDigits = 18;

// Turns values and typed-in text into pieces of Firebird SQL: quoted strings, decimals, times,
// dates and a condition over number ranges. The overloads that take text parse it and, for times
// and dates, end in the same formatter as the typed ones, so both give the same literal. Decimals
// must pass FitsSqlDecimal and throw ESqlValueRange otherwise, whereas blank strings, times and
// dates become null. The results are meant to be joined into a statement as they stand, so the
// quotes are already part of them.
std::string ShortestText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string OutOfRange(const std::string& shown) {
    return "O valor " + shown +
           " está fora do intervalo que o banco de dados aceita (de -922337203685477,58 a 922337203685477,58)";
}

// The text of a formatting into buf, or a failure: the text never holds what the buffer held before.
std::string Formatted(const char* buf, std::to_chars_result r) {
    if (r.ec != std::errc()) throw std::runtime_error("O Valor não pode ser vazio");
    return std::string(buf, static_cast<const char*>(r.ptr));
}

}  // namespace

// NaN and the infinities are refused along with numbers at or beyond the limit.
bool TLibFunctions::FitsSqlDecimal(double AValue) { return std::isfinite(AValue) && std::fabs(AValue) < kSqlDecimalLimit; }

std::string TLibFunctions::SqlDecimalError(double AValue) {
    return FitsSqlDecimal(AValue) ? std::string() : OutOfRange(ShortestText(AValue));
}

// Doubles each inner quote so that it cannot end the literal: O'Brien becomes 'O''Brien'.
std::string TLibFunctions::QuotedStr(const std::string& AValue) {
    std::string out = "'";
    for (char c : AValue) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Undoes QuotedStr, turning each doubled quote back into one. Text without a quote at both ends
// comes back unchanged, and so does a lone quote, which is too short to be a pair.
std::string TLibFunctions::DequotedStr(const std::string& AValue) {
    if (AValue.size() < 2 || AValue.front() != '\'' || AValue.back() != '\'') return AValue;
    std::string inner;
    for (size_t i = 1; i + 1 < AValue.size(); ++i) {
        inner += AValue[i];
        if (AValue[i] == '\'' && AValue[i + 1] == '\'' && i + 2 < AValue.size()) ++i;
    }
    return inner;
}

// Blank text and the kNoValueText marker both count as no value. The default is then quoted like
// any other text, so a default of 0 gives '0'; only a blank default gives a bare null.
std::string TLibFunctions::StringToFBValue(const std::string& AValue, const std::string& ADefaultValue) {
    std::string v = Trim(AValue);
    if (v.empty() || v == kNoValueText) {
        std::string d = Trim(ADefaultValue);
        return d.empty() ? "null" : QuotedStr(d);
    }
    return QuotedStr(v);
}

// Zero and negative numbers both count as no value: -5 gives "Null" or "0", depending on the flag.
std::string TLibFunctions::IntToFBValue(long long AValue, bool IntIsNullValue) {
    if (AValue > 0) return std::to_string(AValue);
    return IntIsNullValue ? "Null" : "0";
}

std::string TLibFunctions::CurToFBCur(double AValue) {
    if (!FitsSqlDecimal(AValue)) throw ESqlValueRange(SqlDecimalError(AValue));
    // The sign is set aside because floor rounds down: for -1.5 it would give -2 and a wrong
    // fraction.
    bool negative = AValue < 0;
    double a = std::fabs(AValue);
    double frac = a - std::floor(a);
    double four = std::nearbyint(frac * 10000.0);  // round half to even
    char buf[64];
    std::string out;
    // True when the fraction, rounded to four places, has at most one decimal digit: 12.5 gives
    // 5000 and is written "12.50". 0.25 gives 2500 and takes the other branch, as "0.25". A rest
    // too small for four places is dropped here, so 12.99999 becomes "13.00".
    if (std::fmod(four, 1000.0) == 0.0) {
        out = Formatted(buf, std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 2));
    } else {
        out = Formatted(buf, std::to_chars(buf, buf + sizeof buf, a));
        // The shortest form may use an exponent: 0.0001 comes out as "1e-04". It is then written
        // with 15 decimals and its trailing zeros are removed, which gives "0.0001".
        if (out.find('e') != std::string::npos) {
            out = Formatted(buf, std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 15));
            while (!out.empty() && out.back() == '0') out.pop_back();
        }
    }
    if (out.empty()) throw std::runtime_error("O Valor não pode ser vazio");
    return negative ? "-" + out : out;
}

// Reads Brazilian notation, in which the dot groups thousands and the comma starts the decimals:
// "1.234,50" gives "1234.50". Dots are dropped wherever they stand, so "12.5" reads as 125. The
// result is the typed digits themselves, not a number formatted again.
std::string TLibFunctions::CurToFBCurStr(const std::string& AValue) {
    std::string t = Trim(AValue);
    if (t.empty()) throw std::runtime_error("O Valor não pode ser vazio");
    std::string out;
    for (char c : t) {
        if (c == '.') continue;
        out += c == ',' ? '.' : c;
    }
    bool ok = !out.empty();
    int dots = 0, digits = 0;
    for (size_t i = 0; i < out.size() && ok; ++i) {
        char c = out[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ok = ++dots <= 1;
        else if (c == '-') ok = i == 0;
        else ok = false;
    }
    if (!ok || digits == 0) throw std::runtime_error("Valor numérico inválido: " + QuotedStr(AValue));
    // Within the decimal limit, and no more digits from the first that is not 0 than a literal reads.
    double value = 0;
    const auto read = std::from_chars(out.data(), out.data() + out.size(), value);
    // On overflow from_chars leaves value at 0, which would fit, so its error code has to be
    // tested as well.
    if (read.ec == std::errc::result_out_of_range || !FitsSqlDecimal(value)) throw ESqlValueRange(OutOfRange(out));
    size_t significant = 0;
    for (char c : out)
        if ((c >= '1' && c <= '9') || (c == '0' && significant > 0)) ++significant;
    if (significant > kMaxLiteralDigits) throw ESqlValueRange("O valor " + out + " tem mais de 18 dígitos significativos");
    return out;
}

std::string TLibFunctions::TimeToFBTime(TDateTime ATime) {
    return QuotedStr(" " + TBrFormat::FormatDateTime("hh:nn:ss", ATime));
}

std::string TLibFunctions::TimeToFBTime(const std::string& ATime) {
    std::string t = Trim(ATime);
    if (t.empty()) return "null";
    TDateTime value = 0;
    if (!TBrFormat::TryStrToTime(t, value)) {
        // Text that is not a time is tried as a number of days, of which only the fraction counts:
        // 1.75 gives 18:00:00. Unreadable text ends as 0, which is midnight.
        double number = 0;
        if (!TBrFormat::TryStrToFloat(t, number)) number = 0;
        value = number - std::floor(number);
    }
    return TimeToFBTime(value);
}

std::string TLibFunctions::DateToFBDate(TDateTime ADate, bool AWithTime) {
    // Month first, the order in which Firebird reads a date written with slashes.
    return QuotedStr(TBrFormat::FormatDateTime(AWithTime ? "mm/dd/yyyy hh:nn:ss" : "mm/dd/yyyy", ADate));
}

bool TLibFunctions::DateToFBDate(TDateTime ADate, bool AWithTime, std::string& AToDate) {
    try {
        // The assignment happens only after the formatting succeeded, so a failure leaves AToDate
        // as it was.
        AToDate = DateToFBDate(ADate, AWithTime);
        return true;
    } catch (...) {
        return false;
    }
}

std::string TLibFunctions::DateToFBDateUnix(int64_t ADate, bool AWithTime) {
    return DateToFBDate(TBrFormat::UnixToDateTime(ADate), AWithTime);
}

// Text that no format matches gives null, even with ARaiseUp; the flag matters only when a
// conversion throws.
std::string TLibFunctions::DateToFBDate(const std::string& ADate, bool AWithTime, bool ARaiseUp) {
    std::string result = "null";
    try {
        std::string t = Trim(ADate);
        if (t.empty()) return result;
        // Lets a date that is already a quoted literal be read again.
        t = DequotedStr(t);
        int64_t unix = 0;
        TDateTime value = 0;
        bool zone = false;
        // The order decides: text that is a plain whole number is taken as Unix time before any
        // date format is tried.
        if (TBrFormat::TryStrToInt64(t, unix)) result = DateToFBDateUnix(unix, AWithTime);
        else if (TBrFormat::TryStrToDateTime(t, value)) result = DateToFBDate(value, AWithTime);
        else if (TBrFormat::TryISO8601ToDate(t, value, zone)) result = DateToFBDate(value, AWithTime);
    } catch (const std::exception&) {
        if (ARaiseUp) throw std::runtime_error("Data inválida " + QuotedStr(ADate));
        return "null";
    }
    return result;
}

// Builds a condition from a list of numbers and ranges: "1-5, 8; 10--12" on field F gives (F
// BETWEEN 1 AND 5 OR F BETWEEN 10 AND 12 OR F IN (8)). NomeCampo is inserted as given, so it must
// already be a valid column expression. The result is empty when no item is usable, and the caller
// must allow for that.
std::string TLibFunctions::FormataStringSqlIntervalo(const std::string& NomeCampo, const std::string& Intervalo) {
    std::string text = Trim(Intervalo);
    // Repeats until no double hyphen is left, so "1---5" also ends as "1-5".
    for (size_t p; (p = text.find("--")) != std::string::npos;) text.replace(p, 2, "-");
    // The added comma closes the last item, which would otherwise never reach endItem.
    text += ",";
    std::string ranges, list, item;
    auto endItem = [&] {
        std::string it = Trim(item);
        item.clear();
        if (it.empty()) return;
        if (it.find('-') != std::string::npos) {
            long long low = 0, high = 0;
            int count = 0;
            std::string run;
            auto take = [&] {
                if (run.empty()) return;
                // A number too large for long long makes stoll throw, and the exception leaves the
                // whole function.
                long long n = std::stoll(run);
                run.clear();
                if (count == 0) low = n;
                else if (count == 1) high = n;
                else {
                    // With more than two numbers the range widens to cover them all: "3-5-9"
                    // becomes 3 to 9.
                    if (n < low) low = n;
                    if (n > high) high = n;
                }
                ++count;
            };
            for (char c : it) {
                if (c == '-') take();
                else run += c;
            }
            take();
            // A reversed range is turned round: "9-4" becomes 4 to 9. An open one such as "5-" has
            // high 0, is not swapped, and is dropped by the next test.
            if (high < low && high > 0) std::swap(low, high);
            if (low < 1 || high < 1) return;
            if (!ranges.empty()) ranges += " OR ";
            ranges += NomeCampo + " BETWEEN " + std::to_string(low) + " AND " + std::to_string(high);
        } else {
            if (!list.empty()) list += ",";
            list += it;
        }
    };
    for (char c : text) {
        // Only digits and hyphens get into an item and other characters vanish without splitting
        // it, so "1 2" reads as 12. This also keeps any other typed text out of the SQL.
        if ((c >= '0' && c <= '9') || c == '-') item += c;
        else if (c == ',' || c == ';') endItem();
    }
    if (!ranges.empty() && !list.empty()) return "(" + ranges + " OR " + NomeCampo + " IN (" + list + "))";
    if (!ranges.empty()) return "(" + ranges + ")";
    if (!list.empty()) return "(" + NomeCampo + " IN (" + list + "))";
    return "";
}
