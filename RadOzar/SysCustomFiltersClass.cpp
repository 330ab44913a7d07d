/*
 * Turns the filter text a user types into an SQL condition and keeps both in SYS_CUSTOM_FILTERS.
 * AddFilter resolves the field's alias, builds the condition on "#" plus that alias and replaces
 * the saved row; GetFilter later hands the alias and the caller's field name to SP_GET_FILTER,
 * while GetResumeFilter gives back the typed text. Each statement gets its own query object from
 * FilterQuery, so a TVariables must be published for the calling thread first. The controller
 * supplies the user and repeats changes for SYSDBA on a developer station.
 */
#include "RadOzar/SysCustomFiltersClass.h"

#include "RadOzar/DatabaseClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/LibFunctionsSql.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>
#include <utility>

namespace {

// An empty text is refused like any other non-integer; this is how a range without an upper bound,
// such as "5-" followed by ";", ends in an error.
int ToInteger(const std::string& text) {
    int value = 0;
    if (text.empty() || !TBrFormat::TryStrToInt(text, value))
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    return value;
}

void Join(std::string& to, const char* separator, const std::string& piece) {
    if (!to.empty()) to += separator;
    to += piece;
}

}  // namespace

// Sorts the items into four groups and combines them at the end. On field #X, "1;3-5;*7" gives
// list "1", one range 3 to 5 and excluded list "7", hence ( #X IN (1) OR #X BETWEEN 3 AND 5) AND
// NOT #X IN (7), apart from extra spaces.
std::string TSYS_CUSTOM_FILTERS_DAO::MakeFilter(const std::string& AField, const std::string& AContent) {
    if (platform::text::IsBlank(AContent)) return "";
    std::string content;
    for (char c : AContent)
        if (c != ' ') content += c;
    // Looks at the very last character and drops one at most: "5-" becomes "5", and "*" alone
    // becomes empty, which the next test must catch before back() is called again.
    if (!content.empty() && (content.back() == '*' || content.back() == '-')) content.pop_back();
    if (content.empty()) return "";
    // The closing ";" guarantees that find succeeds for each item; without it the last search
    // would return npos and pos = end + 1 would wrap to 0, restarting the loop.
    if (content.back() != ';') content += ';';

    std::string list, excludedList, ranges, excludedRanges;
    for (size_t pos = 0; pos < content.size();) {
        const size_t end = content.find(';', pos);
        std::string item = content.substr(pos, end - pos);
        pos = end + 1;
        // The "*" may stand anywhere in the item, so "7*" excludes 7 just as "*7" does.
        const bool excluding = item.find('*') != std::string::npos;
        if (excluding) std::erase(item, '*');
        if (item.empty()) continue;
        const size_t dash = item.find('-');
        // A dash in first place is a sign, so the item is a single value. A range can therefore
        // have a negative bound in second place: "3--5" splits at index 1 into 3 and -5 and gives
        // BETWEEN -5 AND 3.
        if (dash == std::string::npos || dash == 0) {
            // Called for its check alone: the item enters the list as typed, so a non-integer has
            // to raise here.
            ToInteger(item);
            Join(excluding ? excludedList : list, ",", item);
            continue;
        }
        int lower = ToInteger(item.substr(0, dash));
        int upper = ToInteger(item.substr(dash + 1));
        // BETWEEN matches nothing when its first bound is the greater, so "5-3" is turned into 3
        // AND 5.
        if (lower > upper) std::swap(lower, upper);
        const std::string range = " " + AField + (excluding ? " NOT" : "") + " BETWEEN " + std::to_string(lower) +
                                  " AND " + std::to_string(upper);
        // A value has to lie outside every excluded range, hence AND, but inside just one of the
        // included ranges, hence OR.
        if (excluding)
            Join(excludedRanges, " AND ", range);
        else
            Join(ranges, " OR ", range);
    }

    std::string result;
    if (!list.empty()) result = " " + AField + " IN (" + list + ")";
    if (!ranges.empty()) Join(result, " OR ", ranges);
    // AND binds tighter than OR, so without the parentheses the exclusions would apply to the last
    // alternative alone. With nothing included no parentheses are added, and "*7" gives just the
    // NOT IN part.
    if (!result.empty()) result = "(" + result + ")";
    if (!excludedList.empty()) Join(result, " AND ", " NOT " + AField + " IN (" + excludedList + ")");
    if (!excludedRanges.empty()) Join(result, " AND ", excludedRanges);
    return result;
}

// ---- the saved filters of SYS_CUSTOM_FILTERS ---------------------------------------------------------

namespace {

// A query object on the framework state's connection.
TRadOzarDatabase FilterQuery(const std::string& sql) {
    // Require raises when no state is published, so a statement never starts without one.
    const IConnectionPtr& connection =
        TVariables::Require().SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection;
    if (!connection) throw std::runtime_error("Conexão com o banco de dados não informada.");
    TRadOzarDatabase db(connection);
    db.SetSQL(sql);
    return db;
}

// The ordinal is what the ENUM columns store, so renumbering TFieldCustomFilter would tie the
// saved rows to other fields.
std::string Ordinal(TFieldCustomFilter AField) { return std::to_string(static_cast<int>(AField)); }

}  // namespace

std::string TSYS_CUSTOM_FILTERS_DAO::GetFieldAlias(TFieldCustomFilter AField) {
    TRadOzarDatabase db = FilterQuery(std::string("SELECT ") + "      ID " + "    , DESCRICAO " + "    , ENUM " +
                                      "    , SIGLA " + " FROM SYS_CUSTOM_FILTER_ALIAS " + " WHERE ENUM = " +
                                      Ordinal(AField));
    // The reads in this DAO pass (false, true) and then look at ClientDataSet; the statements that
    // change rows pass (true, false).
    db.Execute(false, true);
    return db.ClientDataSet().IsEmpty() ? Ordinal(AField) : db.ClientDataSet().FieldByName("SIGLA").AsString();
}

// CURRENT_USER must stay unquoted for SQL to evaluate it; in quotes it would be compared as plain
// text. Trimming and upper-casing come first, so " current_user " is recognised too.
std::string TSYS_CUSTOM_FILTERS_DAO::FormatUserName(const std::string& aUser) {
    const std::string user = platform::text::Upper(platform::text::Trim(aUser));
    return user == "CURRENT_USER" ? user : TLibFunctions::QuotedStr(user);
}

std::string TSYS_CUSTOM_FILTERS_DAO::MakeFilter(TFieldCustomFilter AField, const std::string& AContent) {
    return MakeFilter("#" + GetFieldAlias(AField), AContent);
}

void TSYS_CUSTOM_FILTERS_DAO::AddFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& AContent,
                                        const std::string& aUser) {
    // The fcfNone test also protects the other filters of the tag, since DeleteFilter takes
    // fcfNone as every field. A blank content leaves the saved filter as it is; removing it takes
    // DeleteFilter.
    if (platform::text::IsBlank(AContent) || AField == fcfNone) return;
    // The condition first: a content that is refused leaves the old filter in place.
    const std::string alias = GetFieldAlias(AField);
    // Uses the text overload because the alias is needed for the FIELD column as well; the enum
    // overload would query it a second time.
    const std::string condition = MakeFilter("#" + alias, AContent);
    DeleteFilter(ATag, AField, aUser);
    TRadOzarDatabase db = FilterQuery(
        std::string("INSERT INTO SYS_CUSTOM_FILTERS ") + "( " + "   ID " + " , TAG " + " , ENUM " + " , FIELD " +
        " , FILTERS " + " , CONTENT " + " , USER_NAME " + " ) " + " values(" + "        null, " + std::to_string(ATag) +
        "," + Ordinal(AField) + "," + TLibFunctions::QuotedStr(alias) + "," + TLibFunctions::QuotedStr(condition) +
        "," + TLibFunctions::QuotedStr(AContent) + "," + FormatUserName(aUser) + ")");
    db.Execute(true, false);
}

bool TSYS_CUSTOM_FILTERS_DAO::DeleteFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& aUser) {
    std::string sql = std::string("DELETE ") + " FROM SYS_CUSTOM_FILTERS " + " WHERE USER_NAME = " +
                      FormatUserName(aUser) + " AND " + "                   TAG = " + std::to_string(ATag);
    if (AField != fcfNone) sql += " AND ENUM = " + Ordinal(AField);
    TRadOzarDatabase db = FilterQuery(sql + ";");
    db.Execute(true, false);
    // The result is true whether or not a row matched, so it does not tell that a filter existed;
    // ExistsFilter answers that.
    return true;
}

bool TSYS_CUSTOM_FILTERS_DAO::ExistsFilter(int32_t ATag, const std::string& aUser, TFieldCustomFilter AField) {
    std::string sql = std::string("SELECT ") + "   COUNT(*) RECORDS_PROCESSED " + " FROM SYS_CUSTOM_FILTERS " +
                      " WHERE TAG = " + std::to_string(ATag) + "       AND USER_NAME = " + FormatUserName(aUser);
    if (AField != fcfNone) sql += "  AND ENUM = " + Ordinal(AField);
    TRadOzarDatabase db = FilterQuery(sql);
    db.Execute(false, true);
    // COUNT(*) gives a row even when nothing matches, so the number decides, not the presence of a
    // row.
    return !db.ClientDataSet().IsEmpty() && db.ClientDataSet().FieldByName("RECORDS_PROCESSED").AsInteger() > 0;
}

// The alias is looked up anew here, while a saved row keeps the alias of the time it was saved in
// FIELD and FILTERS. No user is passed to the procedure. The alias goes in quoted twice, so that
// the procedure receives it with quotes of its own; the second argument has the form
// alias=AReturnField.
std::string TSYS_CUSTOM_FILTERS_DAO::GetFilter(int32_t ATag, TFieldCustomFilter AField,
                                               const std::string& AReturnField, bool AStartWithAnd) {
    const std::string alias = GetFieldAlias(AField);
    TRadOzarDatabase db = FilterQuery(std::string("SELECT ") + "   OUT_RETURN " + " FROM SP_GET_FILTER(" +
                                      TLibFunctions::QuotedStr(TLibFunctions::QuotedStr(alias)) + "," +
                                      TLibFunctions::QuotedStr(alias + "=" + AReturnField) + "," +
                                      std::to_string(ATag) + ")");
    db.Execute(false, true);
    std::string result = db.ClientDataSet().IsEmpty() ? std::string() : db.ClientDataSet().FieldByName("OUT_RETURN").AsString();
    // The prefix is added to a non-empty condition only, so a caller can append the result to a
    // WHERE clause without leaving a dangling AND.
    if (AStartWithAnd && !result.empty()) result = " AND " + result + " ";
    return result;
}

// Unlike in DeleteFilter and ExistsFilter, fcfNone is not widened to every field here; it is
// looked up as an ordinal, under which AddFilter saves nothing.
std::string TSYS_CUSTOM_FILTERS_DAO::GetResumeFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& aUser) {
    TRadOzarDatabase db = FilterQuery(std::string("SELECT ") + "   CONTENT " + " FROM SYS_CUSTOM_FILTERS " +
                                      " WHERE TAG = " + std::to_string(ATag) + "       AND USER_NAME =  " +
                                      FormatUserName(aUser) + "       AND ENUM = " + Ordinal(AField));
    db.Execute(false, true);
    return db.ClientDataSet().IsEmpty() ? std::string() : db.ClientDataSet().FieldByName("CONTENT").AsString();
}

// The two tags must differ, because the rows of AToTag are removed before those of AFromTag are
// read. A source without filters leaves the target empty. Conditions are copied as saved, not
// built again from CONTENT.
void TSYS_CUSTOM_FILTERS_DAO::CloneFilter(int32_t AFromTag, int32_t AToTag, const std::string& aUser) {
    DeleteFilter(AToTag, fcfNone, aUser);
    TRadOzarDatabase db = FilterQuery(
        "INSERT INTO SYS_CUSTOM_FILTERS (TAG, ENUM, FIELD, FILTERS, CONTENT, USER_NAME) SELECT " +
        std::to_string(AToTag) + ", ENUM, FIELD, FILTERS, CONTENT, USER_NAME FROM SYS_CUSTOM_FILTERS WHERE TAG = " +
        std::to_string(AFromTag) + " AND USER_NAME = " + FormatUserName(aUser));
    db.Execute(true, false);
}

// ---- the controller: the connection's user, and SYSDBA on a developer machine ------------------------

namespace {

// Must match the word FormatUserName tests for, or it would be quoted as an ordinary user name.
constexpr const char* kCurrentUser = "CURRENT_USER";

// Raises without a published state, so even an AddFilter with blank content, which the DAO ends
// without a query, fails then.
bool Developer() { return TVariables::Require().SystemInformation.Station.IsCPUDeveloper; }

}  // namespace

// The current user's row is written first; if that raises, nothing is attempted for SYSDBA.
void TSYS_CUSTOM_FILTERS_Controller::AddFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& AContent) {
    TSYS_CUSTOM_FILTERS_DAO::AddFilter(ATag, AField, AContent, kCurrentUser);
    if (Developer()) TSYS_CUSTOM_FILTERS_DAO::AddFilter(ATag, AField, AContent, "SYSDBA");
}

bool TSYS_CUSTOM_FILTERS_Controller::DeleteFilter(int32_t ATag, TFieldCustomFilter AField) {
    // The answer is the one for the current user; the SYSDBA result is dropped.
    const bool result = TSYS_CUSTOM_FILTERS_DAO::DeleteFilter(ATag, AField, kCurrentUser);
    if (Developer()) TSYS_CUSTOM_FILTERS_DAO::DeleteFilter(ATag, AField, "SYSDBA");
    return result;
}

void TSYS_CUSTOM_FILTERS_Controller::CloneFilter(int32_t AFromTag, int32_t AToTag) {
    TSYS_CUSTOM_FILTERS_DAO::CloneFilter(AFromTag, AToTag, kCurrentUser);
    if (Developer()) TSYS_CUSTOM_FILTERS_DAO::CloneFilter(AFromTag, AToTag, "SYSDBA");
}

bool TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(int32_t ATag, TFieldCustomFilter AField) {
    return TSYS_CUSTOM_FILTERS_DAO::ExistsFilter(ATag, kCurrentUser, AField);
}

bool TSYS_CUSTOM_FILTERS_Controller::ExistsFilter(int32_t ATag) { return ExistsFilter(ATag, fcfNone); }

std::string TSYS_CUSTOM_FILTERS_Controller::GetFilter(int32_t ATag, TFieldCustomFilter AField,
                                                      const std::string& AReturnField, bool AStartWithAnd) {
    return TSYS_CUSTOM_FILTERS_DAO::GetFilter(ATag, AField, AReturnField, AStartWithAnd);
}

// Reads the current user's row even on a developer station; the SYSDBA copy is not consulted.
std::string TSYS_CUSTOM_FILTERS_Controller::GetResumeFilter(int32_t ATag, TFieldCustomFilter AField) {
    return TSYS_CUSTOM_FILTERS_DAO::GetResumeFilter(ATag, AField, kCurrentUser);
}
