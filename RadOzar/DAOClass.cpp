/*
 * Turns the field metadata of a model into SQL, and rows back into models. A save goes from
 * SaveSQL through SaveValues and Literal to one EXECUTE BLOCK, which is opened as a query so that
 * the key of the stored row comes back and is written into the record. A load goes the other way:
 * FieldColumns maps fields to column positions, FillMapped copies the row and AfterFill calls the
 * model's hook. These steps share one database object per DAO, made by Initialize or on first use,
 * and a result is read from it before the next statement. The same walk over the fields also
 * produces JSON and empty data sets shaped like a model.
 */
#include "RadOzar/DAOClass.h"

#include "RadOzar/LogRedaction.h"
#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/RttiClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/Horse/DAO/RefusedColumn.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;
using T = TTypeSTRField;

namespace {

// Keeps this field out of saves, row fills and the JSON written from a model, so no column or JSON
// member of that name is ever produced from it.
bool IsRefCount(const TFieldMeta& f) { return SameText(f.Name, "FRefCount"); }

// Whether a field is a column of the save statement.
bool IsSavedColumn(const TFieldMeta& f) {
    // The column list and the value list of a save are built in separate passes and matched by
    // position. Both must apply this test, together with SavesColumn, over AllFields in the same
    // order, or values land in the wrong columns.
    const TAttributeList& a = f.Attributes();
    return !FindAttribute<TAttFieldRelation>(a) && !FindAttribute<TAttReadOnly>(a) && !FindAttribute<TAttNotFillAuto>(a) &&
           !IsRefCount(f) && !f.IsPublic();
}

// The column a field reads in a row: private fields by column, others by their full name.
std::string RowColumnName(const TFieldMeta& f) { return f.IsPublic() ? f.Name : f.Column(); }

// Matches by substring on the upper-cased name, so usu_senha becomes USU_SENHA and counts because
// it contains SENHA. A longer name that merely contains one of the words counts as well.
bool SecretName(const std::string& AName) {
    static const char* const kWords[] = {"SENHA", "PASSWORD", "PASSWD", "PSSWD", "PWD", "SECRET",
                                         "SEGREDO", "TOKEN", "APIKEY", "API_KEY", "AUTHORIZATION"};
    const std::string name = Upper(AName);
    for (const char* w : kWords)
        if (name.find(w) != std::string::npos) return true;
    return false;
}

std::string Ffs(const std::string& AText, TTypeSTRField AMode) { return TRadOzarStrings::FormatFieldStr(AText, AMode); }

// The SQL literal of a field's current value.
std::string Literal(const TFieldMeta& f, const TMetaObject& o, const TSystemTableStructure& ts) {
    // Each branch needs both the declared type name and the matching member pointer. Double,
    // TDate, TTime and TDateTime all live in m.Float, so only the type name tells how the number
    // is to be written. A field that fits no branch reaches the throw at the end.
    const std::string type = f.TypeName();
    const TAttributeList& atts = f.Attributes();
    const bool nullID = FindAttribute<TAttNullID>(atts), nullZero = FindAttribute<TAttNullZero>(atts),
               nullNegative = FindAttribute<TAttNullNegative>(atts), nullAll = FindAttribute<TAttNullIDZeroNegative>(atts);
    const bool anyNullRule = nullID || nullZero || nullNegative || nullAll;
    const TMemberRef& m = f.Member;

    // The null attributes have no effect on text; they are looked at only for integers and
    // floating-point numbers.
    if (SameText(type, "string") && m.Text) return Ffs(o.*m.Text, T::tsfStringQuotedSQL);
    if ((SameText(type, "Integer") || SameText(type, "Int64")) && (m.Int32 || m.Int64)) {
        const std::string text = m.Int32 ? std::to_string(o.*m.Int32) : std::to_string(o.*m.Int64);
        std::string lit = Ffs(text, SameText(type, "INTEGER") ? T::tsfIntegerSQL : T::tsfInt64SQL);
        // Keys, foreign keys and three fixed column names may become NULL even without a null
        // attribute. The key test compares with the whole PKFieldName, so it applies to a
        // single-column key; for the key "ID,EMPRESA" neither part matches here, and each needs an
        // attribute or one of the fixed names.
        const std::string& col = f.Column();
        const bool nullable = anyNullRule || FindAttribute<TAttFK>(atts) || SameText(col, ts.PKFieldName) ||
                              SameText(col, "USU_CODIGO") || SameText(col, "ID_CONTRATO") || SameText(col, "USUARIO");
        if (nullable) {
            // The narrow rules are applied one after the other when both are set. The broad one is
            // used only when neither is, so a field marked just TAttNullNegative is never sent
            // through it.
            if (nullNegative) lit = Ffs(lit, T::tsfNullNegative);
            if (nullZero) lit = Ffs(lit, T::tsfNullZero);
            if (!nullNegative && !nullZero) lit = Ffs(lit, T::tsfNullIDZeroNegative);
        }
        return lit;
    }
    if ((SameText(type, "Currency") || SameText(type, "Double")) && m.Float) {
        // A number that the column cannot hold, as it is or as its 15 digits write it (or that is no number,
        // which the text would write as 0), stops the save before it runs.
        std::string lit;
        // The try spans both the range check and the formatting, so an ESqlValueRange from either
        // one leaves with the column in front of its message and as a separate argument.
        try {
            if (const std::string error = TLibFunctions::SqlDecimalError(o.*m.Float); !error.empty())
                throw ESqlValueRange(error);
            lit = Ffs(TBrFormat::FloatToStr(o.*m.Float), T::tsfDoubleSQL);
        } catch (const ESqlValueRange& e) {
            throw ESqlValueRange(f.Column() + ": " + e.what(), f.Column());
        }
        // Unlike integers, a number here becomes NULL only through an attribute: being a key or a
        // foreign key changes nothing, and an amount of 0 without attributes is not passed to a
        // null rule.
        if (anyNullRule) lit = Ffs(lit, T::tsfNullIDZeroNegative);
        if (nullZero) lit = Ffs(lit, T::tsfNullZero);
        return lit;
    }
    if (SameText(type, "Boolean") && m.Bool) return o.*m.Bool ? "1" : "0";
    // Dates are day counts in a double, and 0 or less stands for no date, so it is written as
    // NULL. TDateTime below follows the same rule.
    if (SameText(type, "TDate") && m.Float) {
        const double v = o.*m.Float;
        return v > 0 ? Ffs(TBrFormat::DateToStr(v), T::tsfDateSQL) : "NULL";
    }
    // A time of 0 is midnight, a real value, so there is no NULL case as there is for the dates.
    if (SameText(type, "TTime") && m.Float) return Ffs(TBrFormat::TimeToStr(o.*m.Float), T::tsfTimeSQL);
    if (SameText(type, "TDateTime") && m.Float) {
        const double v = o.*m.Float;
        return v > 0 ? Ffs(TBrFormat::DateTimeToStr(v), T::tsfDateTimeSQL) : "NULL";
    }
    // An enumeration is stored as its ordinal, and the null attributes are not consulted.
    if (const TMemberOps* ops = f.Ops(); ops && ops->Kind == TMemberKind::Enumeration)
        return std::to_string(ops->Get(o).Value().ToInt64());
    if (const TMemberOps* ops = f.Ops(); ops && ops->Kind == TMemberKind::Reference &&
                                         (SameText(type, "TBlobField") || SameText(type, "TMemo"))) {
        // The blob's content of the current row, quoted; an unassigned member is NULL.
        const auto* blob = dynamic_cast<const TBlobField*>(ops->Get(o).Object());
        return blob ? Ffs(blob->AsString(), T::tsfBlobSQL) : "NULL";
    }
    // An event or an object has no text that a statement could hold.
    throw std::runtime_error("O campo " + f.Name + " (" + type + ") não tem valor para o comando de gravação.");
}

// Cuts a comma-separated column list into trimmed names and drops empty pieces: "ID, EMPRESA,"
// gives ID and EMPRESA, and an empty text gives an empty list. The order of the names is kept.
std::vector<std::string> SplitKeys(const std::string& AKeys) {
    std::vector<std::string> out;
    size_t start = 0;
    // A piece without a following comma ends at the end of the text. For "A,B" the first round
    // takes A and sets start to 2, the second takes B and sets start to 4, past the size of 3,
    // which ends the loop.
    while (start <= AKeys.size()) {
        size_t comma = AKeys.find(',', start);
        if (comma == std::string::npos) comma = AKeys.size();
        std::string k = Trim(AKeys.substr(start, comma - start));
        if (!k.empty()) out.push_back(std::move(k));
        start = comma + 1;
    }
    return out;
}

// Replaces each carriage return and line feed by a backslash and a letter, so the text that
// FillMapped puts into a model stays on one line. A break made of both characters, two bytes,
// becomes four. Text without breaks is returned as it is.
std::string TextForRow(const std::string& s) {
    if (s.find_first_of("\r\n") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// A statement runs only inside a published framework state.
TVariables& RequireState() { return TVariables::Require(); }

}  // namespace

// ---- TLib ---------------------------------------------------------------------------------------

TSystemTableStructure TLib::TableStructure(const TModelMeta& AClass) {
    // Without a TAttTable attribute there is no table to address, so the lookup raises instead of
    // returning a structure with an empty name.
    const TAttTable* table = FindAttribute<TAttTable>(AClass.ClassAttributes);
    if (!table)
        throw std::runtime_error("TableStructure para tabela/classe (" + AClass.ClassName + ") não implementada.");
    TSystemTableStructure ts;
    ts.TableName = table->TableName();
    // Several TAttPK attributes form a composite key in the order of the attributes. With an
    // integer ID and a string EMPRESA the results are "ID,EMPRESA" and "ID INTEGER,EMPRESA
    // VARCHAR(255)"; the second text becomes the RETURNS clause of the save.
    for (auto& att : AClass.ClassAttributes) {
        auto* pk = dynamic_cast<const TAttPK*>(att.get());
        if (!pk) continue;
        const std::string& name = pk->PKName();
        if (!ts.PKFieldName.empty()) {
            ts.PKFieldName += ",";
            ts.PKFieldNameWithType += ",";
        }
        ts.PKFieldName += name;
        ts.PKFieldNameWithType += name;
        const TFieldMeta* field = nullptr;
        // The key's type is read from the private field named F plus the key name, so key ID looks
        // for FID. Public fields and relations of that name are passed over, and the first match
        // wins.
        for (auto& f : AClass.AllFields)
            if (SameText(f.Name, "F" + name) && !f.IsPublic() && !FindAttribute<TAttFieldRelation>(f.Attributes()) &&
                !IsRefCount(f)) {
                field = &f;
                break;
            }
        if (!field) continue;
        // Only text and the two integer types can be declared as a returned key. Another type
        // raises here, so SaveSQL fails before a statement exists.
        const std::string type = field->TypeName();
        // A string key's length in the RETURNS clause is fixed: the framework's text keys are short codes.
        if (SameText(type, "string")) ts.PKFieldNameWithType += " VARCHAR(255)";
        else if (SameText(type, "Integer")) ts.PKFieldNameWithType += " INTEGER";
        else if (SameText(type, "Int64")) ts.PKFieldNameWithType += " BIGINT";
        else throw std::runtime_error("Tipo de chave primária não implementado!");
    }
    return ts;
}

void TLib::SetPropertyFromVariant(TMetaObject& AObject, const std::string& APropertyName, const TVariant& AValue,
                                  const TValidTypes& AValidTypes, const TArrayVariant& AValidValues, bool AWriteNull) {
    // An unknown or read-only property, a value that ValidProperty rejects and a null without
    // AWriteNull all leave the object unchanged without an error. A caller that must know whether
    // the value was written has to read the property back.
    TRttiProperty p = TRTTIUtils::FindProperty(AObject.GetMeta(), Trim(APropertyName));
    if (!p || !p.IsWritable()) return;
    if (!AValidTypes.Empty() && !TRadOzarLibrary::ValidProperty(AValue, AValidTypes, AValidValues)) return;
    const bool isNull = AValue.IsNull() || AValue.IsEmpty();
    if (isNull && !AWriteNull) return;
    // Without a backing field there is no kind to convert to, and a null has no text to convert,
    // so both hand the variant's own value to the property.
    const TFieldMeta* f = p.Field();
    if (!f || isNull) {
        p.SetValue(AObject, TMetaValue(AValue.ToValue()));
        return;
    }
    const std::string text = AValue.AsText();
    // The value goes through its text and is converted to the field's kind, not the variant's, so
    // a text column can fill a number: " 42 " gives 42 in an integer field.
    switch (f->Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64: {
            int64_t n = 0;
            // Text that is no integer, such as "abc", gives 0 whatever the parser left in n. The
            // floating-point case below follows the same rule.
            if (!TBrFormat::TryStrToInt64(Trim(text), n)) n = 0;
            p.SetValue(AObject, TMetaValue(TValue::Int(n)));
            return;
        }
        case TFieldKind::Double:
        case TFieldKind::DateTime: {
            double d = 0;
            // A date variant is taken as its number directly, because its text would be a
            // formatted date and not something to parse as a float.
            if (AValue.VarType() == TVarType::varDate) d = AValue.AsFloat();
            else if (!TBrFormat::TryStrToFloat(TRadOzarStrings::ToFloatStr(text), d)) d = 0;
            p.SetValue(AObject, TMetaValue(TValue::Float(d)));
            return;
        }
        case TFieldKind::Boolean: p.SetValue(AObject, TMetaValue(TValue::Bool(AValue.AsBoolean()))); return;
        case TFieldKind::String:
            // The String kind also covers enumerations and other members reached through Ops. Both
            // must be handled before the plain text case, which would otherwise give them a text.
            if (const TMemberOps* ops = f->Ops(); ops && ops->Kind == TMemberKind::Enumeration) {
                p.SetValue(AObject, TMetaValue::Enum(AValue.AsInt64()));
                return;
            }
            if (f->Ops()) {
                p.SetValue(AObject, TMetaValue(AValue.ToValue()));
                return;
            }
            p.SetValue(AObject, TMetaValue(TValue::Text(text)));
            return;
    }
}

// ---- TRadOzarDAOBase ----------------------------------------------------------------------------

TRadOzarDAOBase::TRadOzarDAOBase(const TModelMeta& AModelClass) : FModelClass(AModelClass) {}

// Finalize resets two owning pointers, so an explicit Finalize before destruction leaves nothing
// for this call to do.
TRadOzarDAOBase::~TRadOzarDAOBase() { Finalize(); }

void TRadOzarDAOBase::Initialize(IConnectionPtr AConnection) {
    // The pointer is copied into FConnection before it is moved into the database object; in the
    // other order FConnection would be left without the connection.
    FConnection = AConnection;
    FDatabase = std::make_unique<TRadOzarDatabase>(std::move(AConnection));
    FFilterPattern = std::make_unique<TFilterPattern>();
}

// FConnection is kept on purpose of the lazy getters: Database() called after Finalize builds a
// new database object on the same connection.
void TRadOzarDAOBase::Finalize() {
    FDatabase.reset();
    FFilterPattern.reset();
}

TRadOzarDatabase& TRadOzarDAOBase::Database() {
    if (!FDatabase) FDatabase = std::make_unique<TRadOzarDatabase>(FConnection);
    return *FDatabase;
}

IConnectionPtr TRadOzarDAOBase::Connection() {
    // The database object's connection wins over the stored one when it has one, and is copied
    // back so that it outlives a later Finalize.
    if (FDatabase && FDatabase->Connection()) FConnection = FDatabase->Connection();
    return FConnection;
}

void TRadOzarDAOBase::SetConnection(IConnectionPtr AConnection) {
    // Storing the connection first matters when Database() has to create the object: it then
    // starts on the new connection. An object that already existed is switched by the call below.
    FConnection = AConnection;
    Database().SetConnection(std::move(AConnection));
}

TFilterPattern& TRadOzarDAOBase::FilterPattern() {
    if (!FFilterPattern) FFilterPattern = std::make_unique<TFilterPattern>();
    return *FFilterPattern;
}

// The operator brings its own spaces, so key ID with " = " and 7 gives "ID = 7". The key name is
// pasted whole, which makes this a condition for tables with a single-column key.
std::string TRadOzarDAOBase::KeyCondition(const char* AOperator, int32_t AID) const {
    return TableStructure().PKFieldName + AOperator + std::to_string(AID);
}

std::string TRadOzarDAOBase::KeyOrder(bool ADescending) const {
    return TableStructure().PKFieldName + (ADescending ? " DESC " : "");
}

std::string TRadOzarDAOBase::SelectSQL(bool AFirstOnly, const std::string& AWhere, const std::string& AOrderBy) const {
    std::string sql = std::string(AFirstOnly ? "SELECT FIRST 1 * FROM " : "SELECT * FROM ") + TableStructure().TableName;
    if (!AWhere.empty()) sql += " WHERE " + AWhere;
    // The filter is added between the WHERE and the ORDER BY because the joining word is chosen by
    // looking at the statement built so far. The member is read directly, without creating it: no
    // pattern object simply means no filter.
    if (FFilterPattern && FFilterPattern->Active)
        sql += TRadOzarDatabase::SQLAddWhereOrAnd(sql) + FFilterPattern->Where;
    if (!AOrderBy.empty()) sql += " ORDER BY " + AOrderBy;
    return sql;
}

std::string TRadOzarDAOBase::ColumnNames(const TMetaObject& ARecord) const {
    std::string out;
    for (auto& f : ARecord.GetMeta().AllFields)
        if (IsSavedColumn(f) && SavesColumn(f)) out += f.Column() + ", ";
    // Each name was added with a trailing comma and space, so "ID, NOME, " loses its last two
    // characters. With no saved column the text is empty and stays so.
    if (out.size() > 2) out.resize(out.size() - 2);
    return out;
}

// Gives the plain literals in the order of ColumnNames, without the masking and the key lookup
// that SaveValues adds. SaveSQL uses SaveValues, not this method.
std::string TRadOzarDAOBase::ColumnValues(const TMetaObject& ARecord) const {
    const TSystemTableStructure ts = TLib::TableStructure(ARecord.GetMeta());
    std::string out;
    for (auto& f : ARecord.GetMeta().AllFields)
        if (IsSavedColumn(f) && SavesColumn(f)) out += Literal(f, ARecord, ts) + ", ";
    if (out.size() > 2) out.resize(out.size() - 2);
    return out;
}

namespace {

// The value of each saved column; a secret-like or write-only one as '***' when AMask.
//
// A save matched on other columns than the single key never writes NULL into the key: an unset key takes
// the key of the row those columns find (so the update keeps it), or NULL for a new row (numbered by
// the table's trigger).
std::string SaveValues(const TMetaObject& ARecord, const TSystemTableStructure& ts, const std::string& AMatching,
                       bool AMask, const std::function<bool(const TFieldMeta&)>& ASaved) {
    const std::vector<std::string> keys = SplitKeys(ts.PKFieldName);
    const std::vector<std::string> matching = SplitKeys(AMatching);
    // With key ID, matching on CPF sets this; an empty AMatching or ID itself does not, and
    // neither does a composite key, whose parts are written as they are.
    const bool otherMatch = keys.size() == 1 && !matching.empty() &&
                            !(matching.size() == 1 && SameText(matching[0], keys[0]));
    // A masked column still yields exactly one quoted literal, so names and values stay aligned.
    // The lookup below uses this lambda too, which keeps a secret used as a matching column out of
    // the masked statement.
    auto literal = [&](const TFieldMeta& f) {
        return AMask && (SecretName(f.Column()) || f.WriteOnly) ? std::string("'***'") : Literal(f, ARecord, ts);
    };
    std::string out;
    for (auto& f : ARecord.GetMeta().AllFields) {
        if (!IsSavedColumn(f) || !ASaved(f)) continue;
        std::string value = literal(f);
        // The test is made on the finished literal, after the null rules have run, so it catches
        // an unset key however the number was turned into NULL. A key with a value is written
        // unchanged.
        if (otherMatch && SameText(f.Column(), keys[0]) && SameText(Trim(value), "NULL")) {
            std::string where;
            for (const std::string& column : matching) {
                const TFieldMeta* match = nullptr;
                for (auto& g : ARecord.GetMeta().AllFields)
                    if (IsSavedColumn(g) && SameText(g.Column(), column)) match = &g;
                // A matching column that is not among the saved ones has no literal to compare
                // with. The whole condition is dropped and the key stays NULL, since a condition
                // on only some of the columns could find the key of a different row.
                if (!match) {
                    where.clear();
                    break;
                }
                where += (where.empty() ? "" : " AND ") + match->Column() + " IS NOT DISTINCT FROM " + literal(*match);
            }
            // For key ID of table CLIENTE matched on CPF '123' the value becomes (SELECT FIRST 1
            // ID FROM CLIENTE WHERE CPF IS NOT DISTINCT FROM '123'). That comparison also treats
            // two NULLs as equal, which a plain equals sign would not.
            if (!where.empty())
                value = "(SELECT FIRST 1 " + keys[0] + " FROM " + ts.TableName + " WHERE " + where + ")";
        }
        out += value + ", ";
    }
    if (out.size() > 2) out.resize(out.size() - 2);
    return out;
}

// Wraps the UPDATE OR INSERT in a block with output variables named after the key columns.
// RETURNING puts the stored key into them, so a save can be opened like a query and answers with
// the key, also for a row that was just numbered by the database.
std::string SaveStatement(const TSystemTableStructure& ts, const std::string& names, const std::string& values,
                          const std::string& AMatching) {
    const std::string withType = Trim(ts.PKFieldNameWithType).empty() ? " ID INT" : ts.PKFieldNameWithType;
    const std::string into = Trim(ts.PKFieldName).empty() ? " ID" : ts.PKFieldName;
    std::string sql;
    sql.reserve(names.size() + values.size() + 300);
    sql += "EXECUTE BLOCK" + std::string(6, ' ');
    sql += "RETURNS ( " + withType + ") ";
    sql += "AS" + std::string(46, ' ');
    sql += "BEGIN" + std::string(43, ' ');
    sql += "UPDATE OR INSERT INTO " + ts.TableName + " ( " + names + " ) VALUES ( " + values + " ) ";
    // Without AMatching the row is matched on the key columns, which makes the key decide between
    // update and insert.
    sql += "MATCHING (" + (AMatching.empty() ? ts.PKFieldName : AMatching) + ") ";
    sql += " RETURNING" + std::string(6, ' ');
    sql += "  " + ts.PKFieldName + " ";
    sql += "  INTO" + std::string(10, ' ');
    sql += into + "; ";
    // SUSPEND is what hands the output variables over as a row. Without it the block would store
    // the record but return nothing, and Save could not read the key.
    sql += "  SUSPEND;" + std::string(6, ' ');
    sql += "END;" + std::string(12, ' ');
    return sql;
}

}  // namespace

std::string TRadOzarDAOBase::SaveSQL(const TMetaObject& ARecord, const std::string& AMatching) const {
    const TSystemTableStructure ts = TLib::TableStructure(ARecord.GetMeta());
    // Values are unmasked here, since this is the statement that runs. The lambda applies the same
    // SavesColumn test as ColumnNames, which keeps the two lists in step.
    const std::string values =
        SaveValues(ARecord, ts, AMatching, false, [this](const TFieldMeta& f) { return SavesColumn(f); });
    return SaveStatement(ts, ColumnNames(ARecord), values, AMatching);
}

TMemDataSet& TRadOzarDAOBase::OpenSQL(const std::string& ASQL) {
    // The state is required before the database object is touched or created. The returned data
    // set belongs to that shared object, so its rows should be read before the next statement or
    // Finalize.
    RequireState();
    TRadOzarDatabase& db = Database();
    db.SetSQL(ASQL);
    db.Execute(false, true);
    return db.ClientDataSet();
}

TMemDataSet& TRadOzarDAOBase::OpenSQL(const std::string& ASQL,
                                      const std::vector<std::pair<std::string, TValue>>& AParams) {
    RequireState();
    TRadOzarDatabase& db = Database();
    db.SetSQL(ASQL);
    db.Open(AParams);
    return db.ClientDataSet();
}

// Called from catch blocks of functions that have no return statement after them, so it must leave
// by an exception and never come back normally.
void TRadOzarDAOBase::Reraise(const std::exception& AError) { platform::RethrowWithMessage(AError.what()); }

bool TRadOzarDAOBase::ExecuteSQL(const std::string& ASQL) {
    try {
        RequireState();
        TRadOzarDatabase& db = Database();
        db.SetSQL(ASQL);
        db.Execute(true, false);
        return true;
    } catch (const std::exception& e) {
        Reraise(e);
    }
}

namespace {

// The column of the record's table that a refusal of its save is about, or empty.
std::string RefusedColumnOf(IConnection& AConnection, const TMetaObject& ARecord, const std::string& AMessage,
                            const std::function<bool(const TFieldMeta&)>& ASaved) {
    // Gathers the same columns that the save wrote, with their values, so that the refusal message
    // can be matched to one of them.
    std::vector<TWrittenValue> values;
    for (auto& f : ARecord.GetMeta().AllFields) {
        if (!IsSavedColumn(f) || !ASaved(f)) continue;
        TWrittenValue v;
        v.Column = f.Column();
        const TValue value = f.Get(ARecord);
        // Only integers and texts carry their value. Other fields are listed by column name and
        // keep the default kind.
        if (f.IsInteger()) {
            v.Kind = TWrittenValue::TKind::Integer;
            v.Integer = value.RawInt();
        } else if (f.Kind == TFieldKind::String) {
            v.Kind = TWrittenValue::TKind::Text;
            v.Text = value.RawText();
        }
        values.push_back(std::move(v));
    }
    // The lookup uses the connection on which the save has just failed and may fail itself. That
    // error is only logged, and the empty answer lets the caller report the original refusal.
    try {
        return RefusedColumn(AConnection, TLib::TableStructure(ARecord.GetMeta()).TableName, AMessage, values);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TRadOzarDAO.Save]", e.what()}, true);
        return "";
    }
}

}  // namespace

bool TRadOzarDAOBase::Save(TMetaObject& ARecord, const std::string& AMatching) {
    // The hook runs before the statement is built, so what it changes in the record is saved with
    // it. Records that are not a TRadOzarModel have no such hook.
    if (auto* model = dynamic_cast<TRadOzarModel*>(&ARecord); model && model->OnBeforeSave())
        model->OnBeforeSave()(static_cast<TMetaObject*>(model));
    // Errors of the column list escape as they are, before anything runs.
    const std::string sql = SaveSQL(ARecord, AMatching);
    const std::string keys = TLib::TableStructure(ARecord.GetMeta()).PKFieldName;
    try {
        TVariables& state = RequireState();
        TMemDataSet* ds = nullptr;
        try {
            ds = &OpenSQL(sql);
        } catch (const std::exception& e) {
            // Only a station with this flag writes the dump; elsewhere a failed save leaves no
            // file behind.
            if (state.SystemInformation.Station.IsCPUOrvane) DumpFailedSave(ARecord, AMatching);
            // The database's message, led by the column it is about when that can be told; never the
            // statement with the row's values.
            const std::string column = RefusedColumnOf(*Connection(), ARecord, e.what(),
                                                        [this](const TFieldMeta& f) { return SavesColumn(f); });
            // Rethrows the database's error as it is when no column was found. Both this and the
            // error led by a column name then pass through the outer catch.
            if (column.empty()) throw;
            platform::RethrowWithMessage(column + ": " + e.what());
        }
        // Expects the single row with the key. If none came back, the record keeps the key it had
        // and the save still counts as done.
        ds->First();
        if (!ds->Eof())
            for (const std::string& key : SplitKeys(keys)) {
                const int column = ds->FindField(key);
                if (column < 0) continue;
                // A new record gets its number this way: a returned ID of 57 goes into property
                // ID. The final false means that a null in the result never overwrites the key
                // already in the record.
                TLib::SetPropertyFromVariant(ARecord, key, TVariant::FromValue(ds->Value(column)), TValidTypes(),
                                             TArrayVariant(), false);
            }
        return true;
    } catch (const std::exception& e) {
        Reraise(e);
    }
}

void TRadOzarDAOBase::DumpFailedSave(const TMetaObject& ARecord, const std::string& AMatching) const {
    try {
        // The statement with the values of secret-like or write-only columns masked.
        const TSystemTableStructure ts = TLib::TableStructure(ARecord.GetMeta());
        const std::string values =
            SaveValues(ARecord, ts, AMatching, true, [this](const TFieldMeta& f) { return SavesColumn(f); });
        // A second pass over the finished statement, on top of the masking by column, since text
        // in an ordinary column may hold a secret too.
        const std::string text = radozar::RedactSecrets(SaveStatement(ts, ColumnNames(ARecord), values, AMatching));

        const std::string dir = TServerPlaces::InConfigDir("log");
        // A directory that already exists is fine; any other failure ends the dump quietly. It is
        // created for the owner alone, because the dump holds row values.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
        // The name is exact to the second, so a second failure on the same table within that
        // second replaces the first dump.
        const std::string path = dir + "/Erro-DAO-Save-" + ts.TableName + "-" +
                                 TBrFormat::FormatDateTime("ddmmyyyy-hhnnss", TBrFormat::Now()) + ".err";
        // O_NOFOLLOW refuses a symbolic link at the final name. The mode given here counts only
        // when the file is created, so fchmod sets it again for one that already existed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        ::fchmod(fd, 0600);
        size_t written = 0;
        // write may take only part of the buffer, so the loop continues from what was written. An
        // error or zero ends it and leaves a shorter file.
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        ::close(fd);
    } catch (...) {
        // The dump is a diagnostic aid: the save's own error is what the caller gets.
    }
}

// Items are saved one statement at a time. An error stops the loop: items before it have already
// run and later ones are not tried, so a caller that needs all or nothing must hold a transaction
// around the call. An empty list returns true.
bool TRadOzarDAOBase::SaveList(TObjectList& ARecord, const std::string& AMatching) {
    for (int32_t i = 0; i < ARecord.Count(); ++i) Save(*ARecord.Item(i), AMatching);
    return true;
}

bool TRadOzarDAOBase::Delete(int32_t AID) {
    try {
        // AID 7 on table CLIENTE ends as "DELETE FROM CLIENTE WHERE ID = 7". Like KeyCondition,
        // this fits tables with a single-column key.
        return DeleteByWhere(KeyCondition(" = ", AID));
    } catch (const std::exception& e) {
        Reraise(e);
    }
}

// AWhere is pasted as it is and must not be empty: the word WHERE is always written, so an empty
// condition gives an incomplete statement and not a delete of the whole table.
bool TRadOzarDAOBase::DeleteByWhere(const std::string& AWhere) {
    try {
        return ExecuteSQL("DELETE FROM " + TableStructure().TableName + " WHERE " + AWhere);
    } catch (const std::exception& e) {
        Reraise(e);
    }
}

// The three calls act on the same database object that OpenSQL and ExecuteSQL use, so Finalize
// must not come between start and commit.
void TRadOzarDAOBase::TransactionStart() { Database().TransactionStart(); }
void TRadOzarDAOBase::TransactionCommit() { Database().TransactionCommit(); }
void TRadOzarDAOBase::TransactionRollback() { Database().TransactionRollback(); }

// ---- filling ------------------------------------------------------------------------------------

std::vector<int> TRadOzarDAOBase::FieldColumns(const TModelMeta& AClass, const TMemDataSet& AClientDataSet) {
    // Holds one entry per field in the order of AllFields, with a negative number where the row
    // has no such column. FillMapped depends on that order, so the map fits only the class and the
    // column layout it was made for.
    std::vector<int> columns;
    columns.reserve(AClass.AllFields.size());
    for (auto& f : AClass.AllFields)
        columns.push_back(IsRefCount(f) ? -1 : AClientDataSet.FindField(RowColumnName(f)));
    return columns;
}

void TRadOzarDAOBase::FillMapped(TMetaObject& ARecord, const TMemDataSet& ds, const std::vector<int>& AColumns) {
    const auto& fields = ARecord.GetMeta().AllFields;
    for (size_t i = 0; i < fields.size() && i < AColumns.size(); ++i) {
        const int column = AColumns[i];
        // A field without a column keeps its present value. Filling a used object from a query
        // with fewer columns therefore leaves old values in the other fields.
        if (column < 0) continue;
        const TFieldMeta& f = fields[i];
        const TField field = ds.Fields(column);
        const TMemberRef& m = f.Member;
        // A NULL number is loaded as 0, so the model can't tell the two apart; the null rules in
        // Literal are what turn such a 0 back into NULL on a save.
        if (m.Int32) ARecord.*m.Int32 = field.IsNull() ? 0 : field.AsInteger();
        else if (m.Int64) ARecord.*m.Int64 = field.IsNull() ? 0 : field.AsLargeInt();
        else if (m.Float) ARecord.*m.Float = field.IsNull() ? 0 : field.AsFloat();
        else if (m.Text) {
            // A text value is taken raw, and a column of another type through its displayed text,
            // so a number can fill a text field. Line breaks are replaced in both cases.
            const TValue& v = field.Value();
            ARecord.*m.Text = TextForRow(v.Kind() == TValue::TKind::Text ? v.RawText() : field.AsString());
        }
        else if (m.Bool) ARecord.*m.Bool = !field.IsNull() && field.Value().ToInt64() != 0;
        else if (const TMemberOps* ops = f.Ops()) {
            if (ops->Kind == TMemberKind::Enumeration)
                ops->Set(ARecord, TMetaValue::Enum(field.IsNull() ? 0 : field.Value().ToInt64()));
            else if (ops->Kind == TMemberKind::Reference && SameText(f.TypeName(), "TBlobField"))
                ops->Set(ARecord, TMetaValue::Ref(BlobFieldOf(ds, column)));
            else ops->Reset(ARecord);  // objects and events of a row's column name are emptied
        }
    }
}

// The DAO owns one blob object per data set and column and lends it to the records. Records filled
// from the same data set share it, so it shows the data set's current row, not the row each record
// was filled from. It is valid no longer than the DAO.
TBlobField* TRadOzarDAOBase::BlobFieldOf(const TMemDataSet& AClientDataSet, int AColumn) {
    for (auto& b : FBlobFields)
        if (&b->DataSet() == &AClientDataSet && b->Index() == AColumn) return b.get();
    FBlobFields.push_back(std::make_unique<TBlobField>(AClientDataSet, AColumn));
    return FBlobFields.back().get();
}

void TRadOzarDAOBase::AfterFill(TMetaObject& ARecord) {
    if (auto* model = dynamic_cast<TRadOzarModel*>(&ARecord); model && model->OnAfterFill())
        model->OnAfterFill()(static_cast<TMetaObject*>(model));
}

void TRadOzarDAOBase::CallClearLists(TMetaObject& ARecord) {
    if (auto* model = dynamic_cast<TRadOzarModel*>(&ARecord)) model->ClearLists();
}

// Looks up the columns anew at each call. For many rows of one result, FieldColumns once and then
// FillMapped and AfterFill per row avoids the repeated search. AfterFill comes last so that the
// hook sees the complete record.
void TRadOzarDAOBase::FillRecord(TMetaObject& ARecord, const TMemDataSet& AClientDataSet) {
    FillMapped(ARecord, AClientDataSet, FieldColumns(ARecord.GetMeta(), AClientDataSet));
    AfterFill(ARecord);
}

void TRadOzarDAOBase::FillClientDataSet(TMemDataSet& AClientDataSet, const TMetaObject& ARecord) {
    // Works on the current row in memory and sends nothing to the database. Without a current row
    // there is nothing to fill.
    if (AClientDataSet.Eof() || AClientDataSet.RecNo() < 0) return;
    auto& row = AClientDataSet.Row(AClientDataSet.RecNo());
    for (auto& f : ARecord.GetMeta().AllFields) {
        if (IsRefCount(f)) continue;
        const int column = AClientDataSet.FindField(RowColumnName(f));
        if (column < 0 || static_cast<size_t>(column) >= row.size()) continue;
        TMetaValue v = f.GetValue(ARecord);
        TValue value = v.Value();
        // A blob member holds a reference to a column of a data set, so the content is fetched
        // from there; for a null blob the member's own value is used.
        if (const auto* blob = dynamic_cast<const TBlobField*>(v.Object()); blob && !blob->IsNull())
            value = blob->Field().Value();
        // Only this attribute is honoured here, unlike in Literal. A value of 0 or -1 is stored as
        // null and 5 stays 5.
        if (FindAttribute<TAttNullIDZeroNegative>(f.Attributes()) && value.ToDouble() <= 0) value = TValue::Null();
        row[static_cast<size_t>(column)] = value;
    }
}

nlohmann::ordered_json TRadOzarDAOBase::FillJSONObjectFromClientDataSet(const TMemDataSet& ds) {
    using platform::db::TFieldType;
    try {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const auto& def = ds.FieldDefs()[static_cast<size_t>(i)];
            const TField field = ds.Fields(i);
            // Past the last row every text is empty, so the result still has all the column names,
            // with null for numbers and an empty string for the rest.
            const std::string text = ds.Eof() ? std::string() : field.AsString();
            switch (def.DataType) {
                case TFieldType::ftSmallint:
                case TFieldType::ftInteger:
                case TFieldType::ftLargeint:
                    // The test is made on the text because the number alone would show a NULL as
                    // 0: "0" is written as 0 and an empty text as null.
                    if (text.empty()) out[def.Name] = nullptr;
                    else out[def.Name] = field.AsLargeInt();
                    break;
                case TFieldType::ftFloat:
                case TFieldType::ftBCD:
                    if (text.empty()) out[def.Name] = nullptr;
                    else out[def.Name] = field.AsFloat();
                    break;
                default: out[def.Name] = text;
            }
        }
        return out;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(std::string("Erro no FillJSONObject.\r\n") + e.what());
    }
}

// Members are named as in a row: private fields by their column, public ones by full name. Blobs,
// objects and events get null, so their names are still present.
nlohmann::ordered_json TRadOzarDAOBase::FillJSONObjectFromModelObject(const TMetaObject& ARecord) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (auto& f : ARecord.GetMeta().AllFields) {
        if (IsRefCount(f)) continue;
        const std::string name = RowColumnName(f);
        const TMemberRef& m = f.Member;
        if (m.Int32) out[name] = ARecord.*m.Int32;
        else if (m.Int64) out[name] = ARecord.*m.Int64;
        else if (m.Float) out[name] = ARecord.*m.Float;
        else if (m.Text) out[name] = ARecord.*m.Text;
        else if (m.Bool) out[name] = ARecord.*m.Bool ? 1 : 0;  // an enumeration's ordinal
        else if (const TMemberOps* ops = f.Ops(); ops && ops->Kind == TMemberKind::Enumeration)
            out[name] = ops->Get(ARecord).Value().ToInt64();
        else out[name] = nullptr;
    }
    return out;
}

namespace {

// Writes an object as its type, id and fields, and a list also with its items. Fields go by their
// own names, not by columns, because Unmarshal looks them up that way. Only members of kind Object
// are followed, and they must not lead back to an object already being written, or the recursion
// would not end.
nlohmann::ordered_json Marshal(const TMetaObject& o, int& nextId) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // The number is taken before the children are visited and the counter is shared by the whole
    // recursion: a root gets 1, its first child object 2, and list items follow after all the
    // fields.
    const int id = nextId++;
    for (auto& f : o.GetMeta().AllFields) {
        if (IsRefCount(f)) continue;
        const TMemberRef& m = f.Member;
        if (m.Int32) fields[f.Name] = o.*m.Int32;
        else if (m.Int64) fields[f.Name] = o.*m.Int64;
        else if (m.Float) fields[f.Name] = o.*m.Float;
        else if (m.Text) fields[f.Name] = o.*m.Text;
        else if (m.Bool) fields[f.Name] = o.*m.Bool;
        else if (const TMemberOps* ops = f.Ops()) {
            if (ops->Kind == TMemberKind::Enumeration) fields[f.Name] = ops->Get(o).Value().ToInt64();
            else if (ops->Kind == TMemberKind::Object) {
                const TMetaObject* child = ops->Get(o).Object();
                fields[f.Name] = child ? Marshal(*child, nextId) : nlohmann::ordered_json(nullptr);
            }
            // events are not marshalled
        }
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = o.GetMeta().QualifiedName();
    out["id"] = id;
    out["fields"] = std::move(fields);
    if (auto* list = dynamic_cast<const TObjectList*>(&o)) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (int32_t i = 0; i < list->Count(); ++i) items.push_back(Marshal(*list->Item(i), nextId));
        out["items"] = std::move(items);
    }
    return out;
}

std::unique_ptr<TMetaObject> Unmarshal(const nlohmann::ordered_json& j) {
    // A JSON null is an absent object and gives nullptr. Anything else must be an object with a
    // text in "type", which names the class to create; one malformed child makes the whole
    // conversion fail.
    if (j.is_null()) return nullptr;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        throw std::runtime_error("JSONToModel: objeto sem o tipo.");
    std::unique_ptr<TMetaObject> o = TRTTIUtils::CreateObject(j["type"].get<std::string>());
    if (j.contains("fields") && j["fields"].is_object()) {
        for (auto& f : o->GetMeta().AllFields) {
            // A member missing from the JSON, or of a kind that does not fit the field, leaves the
            // value the new object was created with. The "id" written by Marshal is not read.
            auto it = j["fields"].find(f.Name);
            if (it == j["fields"].end()) continue;
            const TMemberRef& m = f.Member;
            const auto& v = *it;
            if (m.Int32 && v.is_number()) o.get()->*m.Int32 = v.get<int32_t>();
            else if (m.Int64 && v.is_number()) o.get()->*m.Int64 = v.get<int64_t>();
            else if (m.Float && v.is_number()) o.get()->*m.Float = v.get<double>();
            else if (m.Text && v.is_string()) o.get()->*m.Text = v.get<std::string>();
            else if (m.Bool && v.is_boolean()) o.get()->*m.Bool = v.get<bool>();
            else if (const TMemberOps* ops = f.Ops()) {
                if (ops->Kind == TMemberKind::Enumeration && v.is_number()) ops->Set(*o, TMetaValue::Enum(v.get<int64_t>()));
                else if (ops->Kind == TMemberKind::Object) {
                    // A null empties the member, while an object is built recursively and handed
                    // over to its parent, which owns it from then on.
                    if (v.is_null()) ops->Reset(*o);
                    else ops->Set(*o, TMetaValue::Own(Unmarshal(v)));
                }
            }
        }
    }
    if (auto* list = dynamic_cast<TObjectList*>(o.get()); list && j.contains("items") && j["items"].is_array()) {
        // The list is emptied first so that items placed there at creation do not stay in front of
        // those from the JSON.
        list->Clear();
        for (auto& item : j["items"]) list->Add(Unmarshal(item));
    }
    return o;
}

}  // namespace

nlohmann::ordered_json TRadOzarDAOBase::ModelToJSON(const TMetaObject* ARecord) {
    if (!ARecord) return nullptr;
    // Numbering starts at 1 for each call, so ids are unique within one result only. A null record
    // gives a JSON null.
    int nextId = 1;
    return Marshal(*ARecord, nextId);
}

std::unique_ptr<TMetaObject> TRadOzarDAOBase::JSONToModel(const nlohmann::ordered_json& AJSON) { return Unmarshal(AJSON); }

std::unique_ptr<TMemDataSet> TRadOzarDAOBase::CreateClientDataSetFromModel(const TMetaObject& AModel) {
    using platform::db::TFieldDef;
    using platform::db::TFieldType;
    // Builds the field definitions only; no row is added and the model's values are not copied.
    // Members of a type not handled below, such as nested objects and events, get no field.
    auto ds = std::make_unique<TMemDataSet>();
    for (auto& f : AModel.GetMeta().AllFields) {
        if (IsRefCount(f)) continue;
        const std::string name = RowColumnName(f);
        try {
            const std::string type = f.TypeName();
            TFieldDef def;
            def.Name = name;
            if (SameText(type, "string") || SameText(type, "TBlobField") || SameText(type, "TMemo")) {
                def.DataType = TFieldType::ftString;
                // The size of a text field comes from the current value, in bytes: "Maria" gives
                // 5, and an empty text, a blob or a memo gives 255. The model passed in thus
                // affects the structure, not just its class.
                const int size = f.Member.Text ? static_cast<int>((AModel.*f.Member.Text).size()) : 0;
                def.Size = size > 0 ? size : 255;
            } else if (SameText(type, "Integer") || SameText(type, "Boolean")) def.DataType = TFieldType::ftInteger;
            else if (SameText(type, "Int64")) def.DataType = TFieldType::ftLargeint;
            else if (SameText(type, "Currency")) {
                def.DataType = TFieldType::ftBCD;
                def.Precision = 18;
                def.Scale = 4;
            } else if (SameText(type, "Double")) def.DataType = TFieldType::ftFloat;
            else if (SameText(type, "TDate")) def.DataType = TFieldType::ftDate;
            else if (SameText(type, "TTime")) def.DataType = TFieldType::ftTime;
            else if (SameText(type, "TDateTime")) def.DataType = TFieldType::ftDateTime;
            else if (f.Ops() && f.Ops()->Kind == TMemberKind::Enumeration) def.DataType = TFieldType::ftInteger;
            else continue;
            ds->AddField(std::move(def));
        } catch (const std::exception& e) {
            // Adds the name of the field being defined, which the inner error may not mention.
            platform::RethrowWithMessage("CreateClientDataSetFromModel: " + name + "\r\n" + e.what());
        }
    }
    return ds;
}
