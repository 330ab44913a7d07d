/*
 * Finds the column behind a database refusal in two passes: first from the quoted "TABLE"."COLUMN"
 * pair in the message itself, then, for truncation and numeric errors, by measuring the written
 * values against Firebird's system tables. The first pass needs no query. The second reads through
 * the caller's connection, and a std::exception raised there ends in the log, so it does not
 * replace the refusal being explained.
 */
#include "Zedirivez/Horse/DAO/RefusedColumn.h"

#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"

using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// The column of the first "TABLE"."COLUMN" of this table that the message names, or empty.
std::string NamedColumn(const std::string& message, const std::string& table) {
    const std::string prefix = "\"" + Upper(Trim(table)) + "\".\"";
    // The search runs on an upper-cased copy but the name is cut from the original, so Upper must
    // keep the byte count. For table ORDERS, a message holding "ORDERS"."TOTAL" yields TOTAL.
    const size_t p = Upper(message).find(prefix);
    if (p == std::string::npos) return "";
    const size_t start = p + prefix.size(), end = message.find('"', start);
    return end == std::string::npos ? std::string() : message.substr(start, end - start);
}

// Firebird's field types of the integer columns and the range each holds.
bool FitsIntegerColumn(int type, int64_t n) {
    // 40000 fails for type 7, whose top is 32767, but passes for type 8. Types not listed count as
    // fitting.
    if (type == 7) return n >= INT16_MIN && n <= INT16_MAX;
    if (type == 8) return n >= INT32_MIN && n <= INT32_MAX;
    return true;
}

}  // namespace

std::string RefusedColumn(IConnection& AConnection, const std::string& ATable, const std::string& AMessage,
                          const std::vector<TWrittenValue>& AValues) {
    if (Trim(ATable).empty()) return "";
    if (std::string column = NamedColumn(AMessage, ATable); !column.empty()) return column;
    // A text too long or a number too large for its column: the table's columns tell which value it is.
    const std::string upper = Upper(AMessage);
    // Firebird's general text "arithmetic exception, numeric overflow, or string truncation"
    // passes this gate through the word NUMERIC alone. Other refusals stop here without a query.
    if (upper.find("STRING RIGHT TRUNCATION") == std::string::npos && upper.find("NUMERIC") == std::string::npos)
        return "";
    try {
        auto ds = AConnection.GetDataSet(
            "SELECT TRIM(RF.RDB$FIELD_NAME) AS CAMPO, F.RDB$FIELD_TYPE AS TIPO, F.RDB$CHARACTER_LENGTH AS TAMANHO "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = " + TLibFunctions::QuotedStr(Upper(Trim(ATable))),
            true);
        auto& columns = ds->DataSet();
        for (columns.First(); !columns.Eof(); columns.Next()) {
            const std::string column = columns.FieldByName("CAMPO").AsString();
            const int type = columns.FieldByName("TIPO").AsInteger();
            const auto length = columns.FieldByName("TAMANHO");
            for (const TWrittenValue& v : AValues) {
                if (!SameText(v.Column, column)) continue;
                if (v.Kind == TWrittenValue::TKind::Integer && !FitsIntegerColumn(type, v.Integer)) return column;
                // The limit counts characters, not bytes: "ação" is 6 bytes in UTF-8 but 4 code
                // points, so it fits a length of 4. A null length means the column has no
                // character limit to test.
                if (v.Kind == TWrittenValue::TKind::Text && !length.IsNull() &&
                    TTextCodec::Utf8ToCodePoints(Trim(v.Text)).size() > static_cast<size_t>(length.AsInteger()))
                    return column;
            }
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[RefusedColumn]", e.what()}, true);
    }
    return "";
}
