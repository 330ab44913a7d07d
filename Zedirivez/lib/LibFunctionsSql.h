// TLibFunctions Firebird literals: the one builder of SQL literals. Values become SQL literals only through
// these: quotes doubled, "null" for missing values, a point before decimals, month-first dates.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// A number that statement text cannot hold (not finite, beyond the decimal limit, or with more digits than a
// Firebird literal reads). Field is the JSON name of the model field it belongs to, when known.
class ESqlValueRange : public std::out_of_range {
public:
    explicit ESqlValueRange(const std::string& AMessage, std::string AField = std::string())
        : std::out_of_range(AMessage), FField(std::move(AField)) {}
    const std::string& Field() const { return FField; }

private:
    std::string FField;
};

namespace TLibFunctions {
// The largest magnitude of a decimal written into statement text: what NUMERIC(18,4) columns and the
// currency type hold (9223372036854775807 ten-thousandths). Every decimal column of the database stores
// at most four decimals in 64 bits, so a value within it fits any of them.
inline constexpr double kSqlDecimalLimit = 922337203685477.5807;
// Whether a number may be written into statement text as a decimal: finite and below the limit.
bool FitsSqlDecimal(double AValue);
// Why AValue cannot be written into statement text ("" when it can).
std::string SqlDecimalError(double AValue);

// The text as a SQL string literal: every single quote doubled, the whole between single quotes.
std::string QuotedStr(const std::string& AValue);
// The text without one enclosing pair of single quotes, its doubled inner quotes undoubled; any other
// text as it is.
std::string DequotedStr(const std::string& AValue);
std::string StringToFBValue(const std::string& AValue, const std::string& ADefaultValue = std::string());
std::string IntToFBValue(long long AValue, bool IntIsNullValue);
// CurToFBCur and CurToFBCurStr raise ESqlValueRange for a number beyond the decimal limit (or not finite);
// CurToFBCurStr also for a text of more than 18 significant digits.
std::string CurToFBCur(double AValue);
std::string CurToFBCurStr(const std::string& AValue);
std::string TimeToFBTime(TDateTime ATime);
std::string TimeToFBTime(const std::string& ATime);
std::string DateToFBDate(TDateTime ADate, bool AWithTime);
bool DateToFBDate(TDateTime ADate, bool AWithTime, std::string& AToDate);
std::string DateToFBDate(const std::string& ADate, bool AWithTime, bool ARaiseUp);
std::string DateToFBDateUnix(int64_t ADate, bool AWithTime);
std::string FormataStringSqlIntervalo(const std::string& NomeCampo, const std::string& Intervalo);
}  // namespace TLibFunctions
