// TLibFunctions Firebird literals: the one builder of SQL literals. Values become SQL literals only through
// these: quotes doubled, "null" for missing values, a point before decimals, month-first dates.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <string>

namespace TLibFunctions {
// The text as a SQL string literal: every single quote doubled, the whole between single quotes.
std::string QuotedStr(const std::string& AValue);
// The text without one enclosing pair of single quotes, its doubled inner quotes undoubled; any other
// text as it is.
std::string DequotedStr(const std::string& AValue);
std::string StringToFBValue(const std::string& AValue, const std::string& ADefaultValue = std::string());
std::string IntToFBValue(long long AValue, bool IntIsNullValue);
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
