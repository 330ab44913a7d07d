// TRadOzarStrings: values as SQL literals and display texts.
#include "RadOzar/RadOzarStrings.h"
#include "Zedirivez/Constants/NoValue.h"

#include "Zedirivez/lib/LibFunctionsSql.h"
#include "platform/text/BrFormat.h"

#include <openssl/sha.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr const char* kNull = "NULL";

// The two SQL literal forms written here (the US forms are TLibFunctions::DateToFBDate's).
std::string NonUSDateLiteral(TDateTime ADate) {
    return TLibFunctions::QuotedStr(TBrFormat::FormatDateTime("dd.mm.yyyy", ADate));
}
std::string TimeLiteral(TDateTime ATime) {
    return TLibFunctions::QuotedStr(TBrFormat::FormatDateTime("hh:nn:ss", ATime));
}

// Compares single bytes, so from and to must be ASCII: the bytes of a multi-byte character would
// also match inside other characters.
std::string ReplaceChars(std::string text, const std::string& from, char to) {
    for (auto& c : text)
        if (from.find(c) != std::string::npos) c = to;
    return text;
}

// The numeric reading of the null modes: an integer when the text has no ".", else the text with its
// points as decimal commas read as a number; the default when it does not read.
double NullNumber(const std::string& v, double d) {
    if (v.find('.') == std::string::npos) {
        int64_t n = 0;
        return TBrFormat::TryStrToInt64(v, n) ? static_cast<double>(n) : d;
    }
    double f = 0;
    return TBrFormat::TryStrToFloat(ReplaceChars(v, ".", ','), f) ? f : d;
}

// The default 0 makes a text that does not read count as zero, so it becomes NULL as well; a text
// with another value is returned unchanged, not reformatted.
std::string NullZero(const std::string& v) { return v == kNull || NullNumber(v, 0) == 0 ? kNull : v; }

std::string NullNegative(const std::string& v) {
    if (v == kNull) return kNull;
    const double n = NullNumber(v, -1);
    // Only -1, kNoValue and, through the default -1, texts that do not read become NULL. Another
    // negative such as -5 keeps its text.
    return n == -1 || n == kNoValue ? kNull : v;
}

// A text that does not read counts as 0 and raises nothing; only SqlFloat's later check of the
// number can refuse a value.
double Float(const std::string& v) {
    double f = 0;
    return TBrFormat::TryStrToFloat(v, f) ? f : 0;
}

// The number of a statement's decimal: a value that no column holds is refused, never written.
double SqlFloat(const std::string& v) {
    const double f = Float(v);
    if (const std::string error = TLibFunctions::SqlDecimalError(f); !error.empty()) throw ESqlValueRange(error);
    return f;
}

// A TDateTime counts days, with the time of day as the fraction. Without withTime the value must
// be whole: 45000 passes, while 45000.25 (06:00) raises instead of losing its time.
TDateTime Date(const std::string& v, bool withTime) {
    TDateTime d = 0;
    if (!TBrFormat::TryStrToDateTime(v, d) || (!withTime && d != std::floor(d)))
        throw std::runtime_error("'" + v + "' is not a valid " + (withTime ? "date and time" : "date"));
    return d;
}

// The text is read as 64 bits and held against T's range before the narrowing cast. For int32_t,
// 2147483648 reads but is one past the maximum, so it raises or gives 0, as raise says.
template <class T>
T Integer(const std::string& v, bool raise) {
    int64_t n = 0;
    if (TBrFormat::TryStrToInt64(v, n) && n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max())
        return static_cast<T>(n);
    if (raise) throw std::runtime_error("'" + v + "' is not a valid integer value");
    return 0;
}

}  // namespace

std::string TRadOzarStrings::FormatFieldStr(const std::string& AField, TTypeSTRField AReturnFieldType) {
    using T = TTypeSTRField;
    // Tested before the mode is looked at, so an empty text is NULL even in the quoted modes and
    // reaches no conversion.
    if (AField.empty() || AField == kNull) return kNull;
    const std::string& v = AField;
    switch (AReturnFieldType) {
        case T::tsfNullID:
        case T::tsfNullNegative: return NullNegative(v);
        case T::tsfNullString:
        case T::tsfString:
        case T::tsfDateTime: return v;
        case T::tsfNullZero: return NullZero(v);
        // NullZero's "NULL" passes through NullNegative, so 0, -1 and kNoValue all end as NULL.
        case T::tsfNullIDZeroNegative: return NullNegative(NullZero(v));
        case T::tsfStringQuoted:
        case T::tsfStringQuotedSQL:
        case T::tsfBlobSQL: return TLibFunctions::QuotedStr(v);
        // Writing the parsed number back also normalizes the text: "007" becomes "7". The SQL
        // variants differ only in raising where this gives 0.
        case T::tsfInteger: return std::to_string(Integer<int32_t>(v, false));
        case T::tsfIntegerSQL: return std::to_string(Integer<int32_t>(v, true));
        case T::tsfInt64: return std::to_string(Integer<int64_t>(v, false));
        case T::tsfInt64SQL: return std::to_string(Integer<int64_t>(v, true));
        case T::tsfDouble: return TBrFormat::FloatToStr(Float(v));
        case T::tsfDoubleSQL: return ReplaceChars(TBrFormat::FloatToStr(SqlFloat(v)), ",", '.');
        // Rounds to four decimals: 1.23456 is scaled to 12345.6, rounded to 12346 and written as
        // 1.2346.
        case T::tsfCurrSQL: return ReplaceChars(TBrFormat::FloatToStr(std::nearbyint(SqlFloat(v) * 10000) / 10000), ",", '.');
        case T::tsfDateSQL: return TLibFunctions::DateToFBDate(Date(v, false), false);
        case T::tsfDateNonUSSQL: return NonUSDateLiteral(Date(v, false));
        case T::tsfDateTimeSQL:
            return TLibFunctions::DateToFBDate(Date(v, true), true);
        // The text is not parsed or checked as a date; only the separators change, so "10:30:00"
        // becomes '10.30.00'.
        case T::tsfStringDateTimeSQL: return TLibFunctions::QuotedStr(ReplaceChars(v, "/:", '.'));
        case T::tsfTimeSQL: {
            TDateTime t = 0;
            if (!TBrFormat::TryStrToTime(v, t)) throw std::runtime_error("'" + v + "' is not a valid time");
            return TimeLiteral(t);
        }
    }
    return v;
}

std::string TRadOzarStrings::GetDateNonUSSQL(double AData) {
    if (AData <= 0) return kNull;
    // The detour through DateToStr drops the time of day, so 45000.75 passes the whole-day test in
    // Date.
    return FormatFieldStr(TBrFormat::DateToStr(AData), TTypeSTRField::tsfDateNonUSSQL);
}

// Zero is midnight here and is written as a time, not as NULL.
std::string TRadOzarStrings::GetTimeSQL(TDateTime ATime) { return TimeLiteral(ATime); }

std::string TRadOzarStrings::GetHashString(const std::string& AText) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(AText.data()), AText.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // The high half of the byte goes first, so 0x3F gives "3f" and the whole digest 40
        // characters.
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}
