/*
 * Converts a tagged value between its kinds, with FType deciding which of FInt, FFloat and FText
 * holds the content. Each conversion switches on FType and returns from the branch that succeeds;
 * a value that does not convert falls through to CastError, which throws. AsInteger builds on
 * AsInt64, AsCurrencyRaw and AsDateTime build on AsFloat, and AsType picks among them for a wanted
 * kind. FromValue and ToValue do the same job at the border with the data layer.
 */
#include "RadOzar/VariantClass.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <limits>

using V = TRadOzarVariant;

namespace {

// Currency is kept in FInt as a count of these units, so 1.5 is held as 15000. The -4 in FromValue
// and ToValue states the same four decimals and has to change together with this.
constexpr int64_t kCurrencyScale = 10000;

// Round to the nearest integer, halves to the even neighbour (the variant rule for floating to integer).
bool RoundToInt64(double value, int64_t& out) {
    // NaN would pass the range test below, since both comparisons are false for it, and the cast
    // would then be undefined.
    if (!std::isfinite(value)) return false;
    const double r = std::nearbyint(value);
    // The bound is 2^63, which a double holds exactly. The lower end is itself a valid int64_t and
    // is let in; the upper end is one past the maximum and is refused.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18) return false;
    out = static_cast<int64_t>(r);
    return true;
}

// Scales first and rounds after, so the range test applies to the ten-thousandths and not to the
// amount. std::round takes halves away from zero, unlike RoundToInt64. When it returns false, out
// is left untouched.
bool CurrencyFromFloat(double value, int64_t& out) {
    if (!std::isfinite(value)) return false;
    const double scaled = std::round(value * kCurrencyScale);
    if (scaled < -9.2233720368547758e18 || scaled >= 9.2233720368547758e18) return false;
    out = static_cast<int64_t>(scaled);
    return true;
}

}  // namespace

TRadOzarVariant TRadOzarVariant::Null() {
    // A default variant is unassigned, so the tag has to be set by hand; no constructor yields
    // Null.
    V v;
    v.FType = TVarType::varNull;
    return v;
}

TRadOzarVariant TRadOzarVariant::Currency(double AValue) {
    V v;
    v.FType = TVarType::varCurrency;
    // NaN, infinities and amounts too large for 64 bits of ten-thousandths end here. CastError
    // needs an existing variant to name as the source, so this static function throws its own
    // text.
    if (!CurrencyFromFloat(AValue, v.FInt)) throw EVariantTypeCastError("Invalid currency value");
    return v;
}

TRadOzarVariant TRadOzarVariant::DateTime(TDateTime AValue) {
    V v;
    // Set by hand because the constructor taking a double would tag the value varDouble.
    v.FType = TVarType::varDate;
    v.FFloat = AValue;
    return v;
}

TRadOzarVariant TRadOzarVariant::FromValue(const platform::db::TValue& AValue) {
    using K = platform::db::TValue::TKind;
    switch (AValue.Kind()) {
        case K::Null: return Null();
        case K::Int: {
            const int64_t n = AValue.RawInt();
            // The kind depends on the size of the number: 2147483647 becomes an Integer,
            // 2147483648 an Int64.
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
                return V(static_cast<int32_t>(n));
            return V(n);
        }
        case K::Float: return V(AValue.RawFloat());
        case K::Decimal: {
            if (AValue.Scale() >= -4) {
                V v;
                v.FType = TVarType::varCurrency;
                v.FInt = AValue.RawInt();
                // Brings the raw number to scale -4 with one factor of ten per missing decimal.
                // Raw 12345 at scale -2 (123.45) is multiplied twice and gives 1234500.
                for (int s = AValue.Scale(); s > -4; --s) v.FInt *= 10;
                return v;
            }
            // More than four decimals would not fit the currency form, so scale -5 and below goes
            // through a double.
            return V(AValue.ToDouble());
        }
        case K::Text:
        case K::Bytes: return V(AValue.RawText());
        case K::Date:
        case K::Time:
        case K::DateTime: return DateTime(AValue.RawFloat());
        case K::Bool: return V(AValue.RawInt() != 0);
    }
    return Null();
}

platform::db::TValue TRadOzarVariant::ToValue() const {
    using platform::db::TValue;
    switch (FType) {
        case TVarType::varEmpty:
        case TVarType::varNull: return TValue::Null();
        case TVarType::varInteger:
        // The width is not carried over: an Int64 holding 5 comes back from FromValue as an
        // Integer.
        case TVarType::varInt64: return TValue::Int(FInt);
        case TVarType::varDouble: return TValue::Float(FFloat);
        // FInt already counts ten-thousandths, so it passes with no rescaling or rounding.
        case TVarType::varCurrency: return TValue::Decimal(FInt, -4);
        case TVarType::varDate: return TValue::DateTime(FFloat);
        case TVarType::varBoolean: return TValue::Bool(FInt != 0);
        case TVarType::varUString: return TValue::Text(FText);
    }
    return TValue::Null();
}

// Dates, Booleans and texts are not numeric here, although AsFloat can convert them.
bool TRadOzarVariant::IsNumeric() const {
    switch (FType) {
        case TVarType::varInteger:
        case TVarType::varInt64:
        case TVarType::varDouble:
        case TVarType::varCurrency: return true;
        default: return false;
    }
}

std::string TRadOzarVariant::VarTypeName(TVarType AType) {
    switch (AType) {
        case TVarType::varEmpty: return "Empty";
        case TVarType::varNull: return "Null";
        case TVarType::varInteger: return "Integer";
        case TVarType::varDouble: return "Double";
        case TVarType::varCurrency: return "Currency";
        case TVarType::varDate: return "Date";
        case TVarType::varBoolean: return "Boolean";
        case TVarType::varInt64: return "Int64";
        case TVarType::varUString: return "UnicodeString";
    }
    return "Unknown";
}

// Being [[noreturn]], this lets the conversions end in a call to it without returning a value.
void TRadOzarVariant::CastError(TVarType ATo) const {
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeName(FType) + ") into type (" +
                                VarTypeName(ATo) + ")");
}

std::string TRadOzarVariant::AsText() const {
    switch (FType) {
        case TVarType::varEmpty:
        case TVarType::varNull: return std::string();
        case TVarType::varInteger:
        case TVarType::varInt64: return std::to_string(FInt);
        case TVarType::varDouble: return TBrFormat::FloatToStr(FFloat);
        case TVarType::varCurrency: return TBrFormat::FloatToStr(static_cast<double>(FInt) / kCurrencyScale);
        case TVarType::varDate: return TBrFormat::DateTimeToStr(FFloat);
        case TVarType::varBoolean: return FInt ? "True" : "False";
        case TVarType::varUString: return FText;
    }
    return std::string();
}

int64_t TRadOzarVariant::AsInt64() const {
    int64_t n = 0;
    switch (FType) {
        case TVarType::varEmpty: return 0;
        case TVarType::varInteger:
        case TVarType::varInt64: return FInt;
        case TVarType::varBoolean: return FInt ? -1 : 0;
        case TVarType::varCurrency: {
            // Ten-thousandths to a whole number, halves to the even neighbour.
            const int64_t q = FInt / kCurrencyScale, r = FInt % kCurrencyScale;
            // Compares twice the remainder with the scale to stay in integers. 25000 gives q 2 and
            // an exact half, and the even 2 stays; 35000 gives q 3, which is odd, and becomes 4.
            // For negatives q and r carry the sign, so -35000 becomes -4.
            const int64_t twice = 2 * (r < 0 ? -r : r);
            if (twice > kCurrencyScale || (twice == kCurrencyScale && q % 2 != 0)) return q + (r < 0 ? -1 : 1);
            return q;
        }
        case TVarType::varDouble:
        case TVarType::varDate:
            if (RoundToInt64(FFloat, n)) return n;
            break;
        case TVarType::varUString: {
            // The integer reading comes first because a double cannot hold every whole number
            // above 2^53. Only text that fails it is read as a float and rounded.
            if (TBrFormat::TryStrToInt64(FText, n)) return n;
            double f = 0;
            if (TBrFormat::TryStrToFloat(FText, f) && RoundToInt64(f, n)) return n;
            break;
        }
        case TVarType::varNull: break;
    }
    CastError(TVarType::varInt64);
}

int32_t TRadOzarVariant::AsInteger() const {
    int64_t n = 0;
    try {
        n = AsInt64();
    } catch (const EVariantTypeCastError&) {
        // Raises again so that the message names Integer as the target, where AsInt64 would have
        // named Int64.
        CastError(TVarType::varInteger);
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) CastError(TVarType::varInteger);
    return static_cast<int32_t>(n);
}

double TRadOzarVariant::AsFloat() const {
    switch (FType) {
        case TVarType::varEmpty: return 0;
        case TVarType::varInteger:
        case TVarType::varInt64: return static_cast<double>(FInt);
        // FInt stores True as 1, so the numeric value -1 has to be produced here and in AsInt64.
        case TVarType::varBoolean: return FInt ? -1 : 0;
        case TVarType::varCurrency: return static_cast<double>(FInt) / kCurrencyScale;
        case TVarType::varDouble:
        case TVarType::varDate: return FFloat;
        case TVarType::varUString: {
            double f = 0;
            if (TBrFormat::TryStrToFloat(FText, f)) return f;
            break;
        }
        case TVarType::varNull: break;
    }
    CastError(TVarType::varDouble);
}

int64_t TRadOzarVariant::AsCurrencyRaw() const {
    if (FType == TVarType::varCurrency) return FInt;
    if (FType == TVarType::varInteger || FType == TVarType::varInt64) {
        // Tests before multiplying, since signed overflow is undefined. The largest whole number
        // accepted is 922337203685477. Integers skip the double route below and so keep all their
        // digits.
        if (FInt > std::numeric_limits<int64_t>::max() / kCurrencyScale ||
            FInt < std::numeric_limits<int64_t>::min() / kCurrencyScale)
            CastError(TVarType::varCurrency);
        return FInt * kCurrencyScale;
    }
    // Booleans, doubles, dates, texts and unassigned go through AsFloat and are then rounded to
    // four decimals; True gives -10000.
    double f = 0;
    try {
        f = AsFloat();
    } catch (const EVariantTypeCastError&) {
        CastError(TVarType::varCurrency);
    }
    int64_t out = 0;
    if (!CurrencyFromFloat(f, out)) CastError(TVarType::varCurrency);
    return out;
}

TDateTime TRadOzarVariant::AsDateTime() const {
    switch (FType) {
        case TVarType::varUString: {
            TDateTime d = 0;
            // A full date-time is tried first, then a time alone.
            if (TBrFormat::TryStrToDateTime(FText, d) || TBrFormat::TryStrToTime(FText, d)) return d;
            break;
        }
        case TVarType::varNull: break;
        default:
            try {
                // The numeric value serves directly as the date-time, so unassigned gives 0.
                return AsFloat();
            } catch (const EVariantTypeCastError&) {
            }
            break;
    }
    CastError(TVarType::varDate);
}

bool TRadOzarVariant::AsBoolean() const {
    switch (FType) {
        case TVarType::varEmpty: return false;
        case TVarType::varBoolean:
        case TVarType::varInteger:
        case TVarType::varInt64:
        case TVarType::varCurrency: return FInt != 0;
        case TVarType::varDouble:
        case TVarType::varDate: return FFloat != 0;
        case TVarType::varUString: {
            // The two words are tried before the number; text that is neither raises.
            const std::string t = platform::text::Trim(FText);
            if (platform::text::SameText(t, "True")) return true;
            if (platform::text::SameText(t, "False")) return false;
            double f = 0;
            if (TBrFormat::TryStrToFloat(t, f)) return f != 0;
            break;
        }
        case TVarType::varNull: break;
    }
    CastError(TVarType::varBoolean);
}

TRadOzarVariant TRadOzarVariant::AsType(TVarType AType) const {
    // Returns a copy before any conversion, which also lets Null be asked for as Null.
    if (AType == FType) return *this;
    switch (AType) {
        case TVarType::varEmpty: return V();
        case TVarType::varNull: return Null();
        case TVarType::varInteger: return V(AsInteger());
        case TVarType::varInt64: return V(AsInt64());
        case TVarType::varDouble: return V(AsFloat());
        case TVarType::varCurrency: {
            V v;
            v.FType = TVarType::varCurrency;
            v.FInt = AsCurrencyRaw();
            return v;
        }
        case TVarType::varDate: return DateTime(AsDateTime());
        case TVarType::varBoolean: return V(AsBoolean());
        case TVarType::varUString:
            // AsText gives "" for Null, so without this test a missing value would silently turn
            // into an empty text.
            if (FType == TVarType::varNull) CastError(AType);
            return V(AsText());
    }
    CastError(AType);
}

bool TRadOzarVariant::operator==(const TRadOzarVariant& AOther) const {
    // Kinds are not reconciled: Integer 1 and Int64 1 are different.
    if (FType != AOther.FType) return false;
    switch (FType) {
        case TVarType::varEmpty:
        case TVarType::varNull: return true;
        case TVarType::varDouble:
        case TVarType::varDate: return FFloat == AOther.FFloat;
        case TVarType::varUString: return FText == AOther.FText;
        // Integers, Booleans and currency all live in FInt.
        default: return FInt == AOther.FInt;
    }
}
