/*
 * Reduces catalogue type codes, the field types of a statement's output and the declarations of
 * model fields to one scale, TColumnKind, so that they can be compared. CatalogColumns and
 * ProcedureParameters each supply a query to CatalogRows, which runs it, turns the type codes of
 * each row into a kind and passes both to a callback that stores them. Holds yields a set instead
 * of one kind, because a field may fit several column types. Nothing is cached: each lookup
 * queries the connection again.
 */
#include "tests/fakes/CatalogColumns.h"

#include "platform/text/TextUtil.h"

namespace testing_support {

const char* KindName(TColumnKind AKind) {
    switch (AKind) {
        case TColumnKind::Integer: return "integer";
        case TColumnKind::Decimal: return "decimal";
        case TColumnKind::Text: return "text";
        case TColumnKind::Date: return "date";
        case TColumnKind::Time: return "time";
        case TColumnKind::Timestamp: return "timestamp";
        case TColumnKind::Boolean: return "boolean";
        case TColumnKind::Other: return "other";
    }
    // Reached only by a value that has no case above.
    return "?";
}

TColumnKind CatalogKind(int AType, int AScale, int ASubType) {
    switch (AType) {
        case 7:
        case 8:
        // Firebird stores NUMERIC and DECIMAL as integers with a negative scale, so the type code
        // alone does not decide: code 8 with scale -2 is Decimal, with scale 0 Integer.
        case 16: return AScale < 0 ? TColumnKind::Decimal : TColumnKind::Integer;
        case 10:
        case 27: return TColumnKind::Decimal;
        case 12: return TColumnKind::Date;
        case 13: return TColumnKind::Time;
        case 35: return TColumnKind::Timestamp;
        case 14:
        case 37: return TColumnKind::Text;
        // A blob is text only with sub type 1; other blobs are Other.
        case 261: return ASubType == 1 ? TColumnKind::Text : TColumnKind::Other;
        case 23: return TColumnKind::Boolean;
        default: return TColumnKind::Other;
    }
}

// Must agree with CatalogKind, so that a column selected by a statement gets the same kind as in
// its table; that is why a memo is Text, like a text blob.
TColumnKind OutputKind(platform::db::TFieldType AType) {
    using platform::db::TFieldType;
    switch (AType) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: return TColumnKind::Integer;
        case TFieldType::ftFloat:
        case TFieldType::ftBCD: return TColumnKind::Decimal;
        case TFieldType::ftString:
        case TFieldType::ftFixedChar:
        case TFieldType::ftMemo: return TColumnKind::Text;
        case TFieldType::ftDate: return TColumnKind::Date;
        case TFieldType::ftTime: return TColumnKind::Time;
        case TFieldType::ftDateTime: return TColumnKind::Timestamp;
        case TFieldType::ftBoolean: return TColumnKind::Boolean;
        default: return TColumnKind::Other;
    }
}

// The member type decides first, and the sub type refines it for dates and strings. Without Props
// the sub type counts as fstString, so a DateTime field then holds Date and Timestamp.
std::set<TColumnKind> Holds(const TFieldMeta& AField) {
    using K = TColumnKind;
    const TFieldSubType st = AField.Props ? AField.Props->FieldSubType : fstString;
    auto dated = [&]() -> std::set<K> {
        if (st == fstTTime) return {K::Time, K::Timestamp};
        return {K::Date, K::Timestamp};
    };
    switch (AField.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64: return {K::Integer};
        // Wider on one side only: a double can take whole numbers, but the integer fields above do
        // not accept Decimal columns.
        case TFieldKind::Double: return {K::Integer, K::Decimal};
        case TFieldKind::DateTime: return dated();
        case TFieldKind::Boolean: return {K::Boolean, K::Integer};
        case TFieldKind::String:
            // A string member may carry another type as text: with fstDouble it fits Integer and
            // Decimal columns. Sub types not named here are treated as dates or times.
            if (!AField.Props || st == fstString) return {K::Text};
            if (st == fstInteger) return {K::Integer};
            if (st == fstDouble) return {K::Integer, K::Decimal};
            return dated();
    }
    // An empty set matches no column.
    return {};
}

namespace {

// The catalogue's rows of a statement with one marker :NAME, each row's name with its kind.
template <class TRow>
void CatalogRows(IConnection& ADb, const std::string& ASql, const std::string& AName, TRow&& ARow) {
    // The name is bound as a parameter, not joined into the statement. The callback gets the live
    // data set placed on the current row, so it must copy what it needs before the loop moves on.
    auto ds = ADb.GetDataSet(ASql, false);
    ds->addParameter("NAME", TValue::Text(AName));
    ds->open();
    auto& rows = ds->DataSet();
    for (rows.First(); !rows.Eof(); rows.Next())
        ARow(rows, CatalogKind(rows.FieldByName("FTYPE").AsInteger(), rows.FieldByName("FSCALE").AsInteger(),
                               rows.FieldByName("FSUB").AsInteger()));
}

// Shared by both queries, which must therefore give RDB$FIELDS the alias F. COALESCE turns a null
// scale or sub type into 0, and CatalogRows reads the three columns by these aliases.
const char* const kCatalogType =
    "F.RDB$FIELD_TYPE AS FTYPE, COALESCE(F.RDB$FIELD_SCALE, 0) AS FSCALE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0) AS FSUB";

}  // namespace

std::map<std::string, TColumn> CatalogColumns(IConnection& ADb, const std::string& ARelation) {
    std::map<std::string, TColumn> out;
    // A column can be NOT NULL by its own flag or by that of its domain, hence the COALESCE over
    // both. The relation name is bound exactly as given, without the upper-casing that
    // ProcedureParameters does.
    CatalogRows(ADb,
                std::string("SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, ") + kCatalogType +
                    ", COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS NOTNULL "
                    "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                    "WHERE RF.RDB$RELATION_NAME = :NAME",
                ARelation, [&out](TMemDataSet& ARows, TColumnKind AKind) {
                    out[ARows.FieldByName("NAME").AsString()] = {AKind, ARows.FieldByName("NOTNULL").AsInteger() == 1};
                });
    return out;
}

TProcedureParameters ProcedureParameters(IConnection& ADb, const std::string& AProcedure) {
    TProcedureParameters out;
    // Firebird keeps unquoted names in upper case, so the name is raised to match. Sorting by
    // parameter type and then number delivers the inputs in their declared order, which Inputs
    // relies on.
    CatalogRows(ADb,
                std::string("SELECT TRIM(P.RDB$PARAMETER_NAME) AS NAME, P.RDB$PARAMETER_TYPE AS OUTPUT, ") +
                    "IIF(P.RDB$DEFAULT_VALUE IS NULL, 0, 1) AS HASDEFAULT, " + kCatalogType +
                    " FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                    "WHERE P.RDB$PROCEDURE_NAME = :NAME ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER",
                platform::text::Upper(AProcedure), [&out](TMemDataSet& ARows, TColumnKind AKind) {
                    // Set by the arrival of a row, as the query has no other sign that the
                    // procedure is there.
                    out.Exists = true;
                    const std::string name = ARows.FieldByName("NAME").AsString();
                    if (ARows.FieldByName("OUTPUT").AsInteger() == 1) out.Outputs[name] = AKind;
                    else out.Inputs.push_back({name, AKind, ARows.FieldByName("HASDEFAULT").AsInteger() == 1});
                });
    return out;
}

}  // namespace testing_support
