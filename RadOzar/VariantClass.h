// TRadOzarVariant: the framework's variant value (TVariant). It tells "unassigned" (nothing was ever put in
// it) from Null (a value known to be missing), and holds one integer, 64-bit integer, floating number,
// currency amount (4 decimals, held exactly), text (UTF-8), date-time or Boolean.
//
// Conversions follow the variant rules of the framework, in the one Brazilian format (decimal comma,
// "dd/mm/yyyy"): unassigned converts to 0, "" or False; Null converts to nothing and raises; a text converts
// to a number when it reads as one; True is -1 as a number. A conversion that cannot be made raises
// EVariantTypeCastError "Could not convert variant of type (X) into type (Y)".
//
// FromValue and ToValue cross to the data layer's value: its Null and unassigned both become Null there.
#pragma once

#include "Zedirivez/lib/VariantTypeCastError.h"
#include "platform/DateTime.h"
#include "platform/db/DataSet.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

// The kinds of a variant, numbered as the framework's variant type codes.
enum class TVarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varInteger = 3,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varBoolean = 11,
    varInt64 = 20,
    varUString = 258
};

class TRadOzarVariant {
public:
    // Unassigned.
    TRadOzarVariant() = default;
    TRadOzarVariant(int32_t AValue) : FType(TVarType::varInteger), FInt(AValue) {}
    TRadOzarVariant(int64_t AValue) : FType(TVarType::varInt64), FInt(AValue) {}
    TRadOzarVariant(double AValue) : FType(TVarType::varDouble), FFloat(AValue) {}
    TRadOzarVariant(bool AValue) : FType(TVarType::varBoolean), FInt(AValue ? 1 : 0) {}
    TRadOzarVariant(std::string AValue) : FType(TVarType::varUString), FText(std::move(AValue)) {}
    TRadOzarVariant(const char* AValue) : TRadOzarVariant(std::string(AValue ? AValue : "")) {}
    // A value of the data layer (a dataset field's, say) as FromValue reads it.
    TRadOzarVariant(const platform::db::TValue& AValue) : TRadOzarVariant(FromValue(AValue)) {}
    // No other pointer becomes a Boolean by accident.
    template <class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    TRadOzarVariant(T*) = delete;

    static TRadOzarVariant Unassigned() { return TRadOzarVariant(); }
    static TRadOzarVariant Null();
    static TRadOzarVariant Int(int32_t AValue) { return TRadOzarVariant(AValue); }
    static TRadOzarVariant Int64(int64_t AValue) { return TRadOzarVariant(AValue); }
    static TRadOzarVariant Float(double AValue) { return TRadOzarVariant(AValue); }
    // A currency amount, rounded to 4 decimals (halves away from zero).
    static TRadOzarVariant Currency(double AValue);
    static TRadOzarVariant Text(std::string AValue) { return TRadOzarVariant(std::move(AValue)); }
    static TRadOzarVariant DateTime(TDateTime AValue);
    static TRadOzarVariant Bool(bool AValue) { return TRadOzarVariant(AValue); }

    // The data layer's value: Int as Integer when it fits 32 bits, else Int64; Decimal of up to 4 decimals
    // as Currency, of more as Double; Bytes as Text; Date, Time and DateTime as a date-time.
    static TRadOzarVariant FromValue(const platform::db::TValue& AValue);
    // Unassigned and Null give Null; Currency gives a Decimal of scale -4.
    platform::db::TValue ToValue() const;

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == TVarType::varEmpty; }
    bool IsNull() const { return FType == TVarType::varNull; }
    bool IsText() const { return FType == TVarType::varUString; }
    bool IsNumeric() const;
    // The type's name in conversion errors: "Empty", "Null", "Integer", "Double", "Currency", "Date",
    // "Boolean", "Int64", "UnicodeString".
    static std::string VarTypeName(TVarType AType);

    // The text form: "" for unassigned and Null; numbers in the Brazilian form ("1234,5"), dates
    // "dd/mm/yyyy[ hh:nn:ss]", Booleans "True"/"False". Never raises.
    std::string AsText() const;
    // Conversions; each raises EVariantTypeCastError when the value does not convert.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsFloat() const;
    // The currency amount in ten-thousandths.
    int64_t AsCurrencyRaw() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The value converted to another kind (to varEmpty or varNull: unassigned or Null).
    TRadOzarVariant AsType(TVarType AType) const;

    // Same kind and same value (texts compared exactly; NaN never equal).
    bool operator==(const TRadOzarVariant& AOther) const;

private:
    [[noreturn]] void CastError(TVarType ATo) const;

    TVarType FType = TVarType::varEmpty;
    int64_t FInt = 0;    // integers, Booleans, currency in ten-thousandths
    double FFloat = 0;   // floating numbers, date-times
    std::string FText;
};
