/*
 * Turns the declared field lines of a class into its metadata table, and uses such tables to move
 * values between typed members and TValue and to build SQL text. BuildMeta runs AddField over the
 * lines and appends the ancestor's table through Inherit; the finished table is then entered in a
 * process-wide registry guarded by one mutex. Field reads and writes go through member pointers,
 * with the ToValue and FromValue overloads converting, while the model base leaves property
 * access, JSON and column lists to TLibRtti. A table must be complete before it is registered,
 * because lookups hand out pointers to it that are used after the lock is released.
 */
#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"

#include <cctype>
#include <cmath>
#include <mutex>
#include <stdexcept>

using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// Two indexes over the same tables, both guarded by the mutex. The pointers are not owned, so a
// registered table has to live as long as the registry does.
struct TRegistry {
    std::mutex mutex;
    std::map<std::string, const TModelMeta*> byName;
    std::map<std::string, const TModelMeta*> byQualifiedName;
};

TRegistry& Registry() {
    // Created on first use because classes register from static initialisers in other translation
    // units, whose order is not fixed. It is never deleted, so a lookup made during program exit
    // still finds it.
    static TRegistry* r = new TRegistry();  // for the process
    return *r;
}

}  // namespace

// ---- metadata ---------------------------------------------------------------------------------

namespace {

// "codigo_contrato" -> "codigoContrato": the first letter in lower case, each "_x" as "X".
std::string CamelCase(const std::string& column) {
    std::string out;
    out.reserve(column.size());
    // Set by an underscore and used up by the next character kept, so a run of underscores counts
    // as one. Other letters keep their case: "NOME_MAE" becomes "nOMEMAE", not "nomeMae".
    bool upper = false;
    for (char c : column) {
        if (c == '_') {
            upper = true;
            continue;
        }
        if (out.empty()) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

}  // namespace

TTypeKind TFieldMeta::TypeKind() const {
    switch (Kind) {
        case TFieldKind::Integer: return TTypeKind::tkInteger;
        case TFieldKind::Int64: return TTypeKind::tkInt64;
        case TFieldKind::Double:
        case TFieldKind::DateTime: return TTypeKind::tkFloat;
        case TFieldKind::String: return TTypeKind::tkUString;
        case TFieldKind::Boolean: return TTypeKind::tkEnumeration;
    }
    return TTypeKind::tkUnknown;
}

// Depends on the declared sub type, not on the member's type: a text member declared fstDate
// counts as a date, while an fstTTime member does not.
bool TFieldMeta::IsDate() const {
    return Props && (Props->FieldSubType == fstDate || Props->FieldSubType == fstDateTime);
}

// The member pointer that is set selects the conversion. A member without one is read through its
// operations if it is an enumeration; an object or event member ends in the logic_error, because a
// TValue is not used to carry it. GetValue is the way to read those.
TValue TFieldMeta::Get(const TMetaObject& m) const {
    if (Member.Int32) return model_detail::ToValue(m.*Member.Int32);
    if (Member.Int64) return model_detail::ToValue(m.*Member.Int64);
    if (Member.Float) return model_detail::ToValue(m.*Member.Float, Kind);
    if (Member.Text) return model_detail::ToValue(m.*Member.Text);
    if (Member.Bool) return model_detail::ToValue(m.*Member.Bool);
    if (const TMemberOps* ops = Ops(); ops && ops->Kind == TMemberKind::Enumeration) return ops->Get(m).Value();
    throw std::logic_error("The field " + Name + " has no member.");
}

// Unlike Get, this hands the value to the operations of a member of whatever kind, and leaves it
// to them to accept it or not.
void TFieldMeta::Set(TMetaObject& m, const TValue& v) const {
    if (Member.Int32) model_detail::FromValue(v, m.*Member.Int32);
    else if (Member.Int64) model_detail::FromValue(v, m.*Member.Int64);
    else if (Member.Float) model_detail::FromValue(v, m.*Member.Float);
    else if (Member.Text) model_detail::FromValue(v, m.*Member.Text);
    else if (Member.Bool) model_detail::FromValue(v, m.*Member.Bool);
    else if (const TMemberOps* ops = Ops()) ops->Set(m, TMetaValue(v));
    else throw std::logic_error("The field " + Name + " has no member.");
}

TMetaValue TFieldMeta::GetValue(const TMetaObject& m) const {
    // Operations come first: a member that has them has no member pointer, so Get would raise for
    // an object or an event.
    if (const TMemberOps* ops = Ops()) return ops->Get(m);
    return TMetaValue(Get(m));
}

void TFieldMeta::SetValue(TMetaObject& m, const TMetaValue& v) const {
    if (const TMemberOps* ops = Ops()) return ops->Set(m, v);
    if (v.IsObject()) model_detail::InvalidCast("object to a value field");
    Set(m, v.Value());
}

const TAttributeList& TFieldMeta::Attributes() const {
    // Shared empty list, so that a reference can be returned for a field that has no extra data.
    static const TAttributeList kNone;
    return Extra ? Extra->Attributes : kNone;
}

std::string TFieldMeta::TypeName() const {
    if (Extra && Extra->TypeName) return Extra->TypeName;
    switch (Kind) {
        case TFieldKind::Integer: return "Integer";
        case TFieldKind::Int64: return "Int64";
        case TFieldKind::Double: return Extra && Extra->Currency ? "Currency" : "Double";
        case TFieldKind::DateTime: {
            // A date-time field declared with NoProps has no sub type to consult and is reported
            // as "TDateTime".
            const TFieldSubType st = Props ? Props->FieldSubType : fstDateTime;
            return st == fstDate ? "TDate" : st == fstTTime ? "TTime" : "TDateTime";
        }
        case TFieldKind::String: return "string";
        case TFieldKind::Boolean: return "Boolean";
    }
    return "";
}

// Derives what the line leaves out and stores the field in both lists. The value kind follows from
// the member pointer that is set; a member with no pointer falls through to String, which is also
// what an Ops member gets.
TModelMeta& TModelMeta::AddField(const char* name, TMemberRef member, const char* jsonName, TFieldFlags flags,
                                 TFieldSubType subType, const char* friendlyName) {
    TFieldMeta f;
    f.Name = name;
    // Drops the leading "F"; the name must not be empty, or substr throws.
    f.ColumnName = f.Name.substr(1);
    f.JsonName = jsonName ? std::string(jsonName) : CamelCase(f.ColumnName);
    unsigned fl = flags;
    // A date or time sub type, or SuppressZero, implies a date-time, so a double declared with
    // fstTTime needs no DateTimeKind flag. The bit matters for double members alone: a std::string
    // with fstDate stays a String.
    if (subType == fstDate || subType == fstDateTime || subType == fstTTime || (fl & SuppressZero)) fl |= DateTimeKind;
    if (member.Int32) f.Kind = TFieldKind::Integer;
    else if (member.Int64) f.Kind = TFieldKind::Int64;
    else if (member.Float) f.Kind = (fl & DateTimeKind) ? TFieldKind::DateTime : TFieldKind::Double;
    else if (member.Bool) f.Kind = TFieldKind::Boolean;
    else f.Kind = TFieldKind::String;
    if (!(fl & NoProps)) {
        TPropertyFields p;
        p.PK = fl & Pk;
        p.FK = fl & Fk;
        p.Required = fl & Required;
        p.FieldSubType = subType;
        if (friendlyName) p.FriendlyName = friendlyName;
        p.PersistField = !(fl & NotPersist);
        p.InternalSequence = fl & InternalSequence;
        p.SelectField = !(fl & NotSelect);
        f.Props = p;
    }
    f.SuppressZero = fl & SuppressZero;
    f.Marshalled = !(fl & NotMarshalled);
    f.WriteOnly = fl & WriteOnly;
    f.JsonNameDeclared = jsonName != nullptr;
    // Moves flag bits 16 and 17 down to bits 0 and 1: OmitInV1 gives 1, OmitInV2 gives 2, both
    // together give 3.
    f.OmitVersions = (fl >> 16) & 3u;
    f.Member = member;
    // Allocated just for fields that need it. The accessors read a null Extra as readable,
    // writable and not public, so these defaults must match those of TFieldExtra.
    if (fl & (CurrencyKind | PropNotWritable | PropNotReadable | PublicField)) {
        auto extra = std::make_shared<TFieldExtra>();
        extra->Currency = fl & CurrencyKind;
        extra->Readable = !(fl & PropNotReadable);
        extra->Writable = !(fl & PropNotWritable);
        extra->Public = fl & PublicField;
        f.Extra = std::move(extra);
    }
    // The copy has to come before the move, which leaves f emptied.
    AllFields.push_back(f);
    Fields.push_back(std::move(f));
    return *this;
}

TModelMeta& TModelMeta::AddField(const char* name, TMemberRef member, const char* jsonName, TFieldFlags flags,
                                 TFieldSubType subType, const char* friendlyName, TAttributeList attributes,
                                 const TMemberOps* ops, const char* typeName) {
    if (!ops && attributes.empty()) return AddField(name, member, jsonName, flags, subType, friendlyName);
    // A JSON-name attribute gives the JSON name.
    std::string declaredJson;
    if (auto* j = FindAttribute<JSONNameAttribute>(attributes)) declaredJson = j->Name();
    // May point into declaredJson, which therefore has to stay alive until AddField has copied the
    // name.
    const char* json = !declaredJson.empty() ? declaredJson.c_str() : jsonName;
    if (!ops) {
        AddField(name, member, json, flags, subType, friendlyName);
    } else {
        // A member of another type: not a column for the REST code, so only among the reflected fields.
        AddField(name, member, json, flags | NoProps | NotMarshalled, subType, friendlyName);
        // The plain AddField put the field in both lists; taking it out here also keeps it from
        // being counted in a child collection's Position.
        Fields.pop_back();
    }
    TFieldMeta& f = AllFields.back();
    // Extra is shared and const, and the entry in Fields may hold the same object, so a changed
    // copy is made and then attached to both entries.
    auto extra = std::make_shared<TFieldExtra>(f.Extra ? *f.Extra : TFieldExtra());
    extra->Attributes = std::move(attributes);
    extra->Ops = ops;
    extra->TypeName = typeName;
    f.Extra = extra;
    if (!ops) Fields.back().Extra = extra;
    // NotMarshalled was passed above only for the REST side; the reflected entry is marked as
    // marshalled again.
    if (ops) f.Marshalled = true;
    return *this;
}

namespace model_detail {

// Processes the lines in declaration order, since field order and child positions both come from
// it. The class attributes arrive as a partly filled table, to which the name, creators, fields
// and children are added.
TModelMeta BuildMeta(const char* className, TModelMeta attributes, std::unique_ptr<TModelBase> (*create)(),
                     const TFieldLine* lines, size_t count, const TModelMeta* ancestor,
                     std::unique_ptr<TMetaObject> (*newObject)()) {
    TModelMeta m = std::move(attributes);
    m.ClassName = className;
    if (create) m.Create = create;
    if (newObject) m.NewObject = newObject;
    m.Fields.reserve(count + (ancestor ? ancestor->Fields.size() : 0));
    for (size_t i = 0; i < count; ++i) {
        const TFieldLine& l = lines[i];
        if (l.ChildItems) {
            TChildMeta c;
            c.Name = l.Name;
            c.JsonName = l.JsonName ? l.JsonName : "";
            c.CountField = l.CountField ? l.CountField : "";
            c.Items = l.ChildItems;
            c.ItemMeta = l.ChildMeta;
            // The number of scalar fields seen so far: a collection declared after two NB_FIELD
            // lines gets 2, even if an NB_MEMBER line stands between them.
            c.Position = m.Fields.size();
            c.Marshalled = !(l.Flags & NotMarshalled);
            c.OmitVersions = (unsigned(l.Flags) >> 16) & 3u;
            m.Children.push_back(std::move(c));
        } else if (l.Attributes || l.Ops)
            m.AddField(l.Name, l.Member, l.JsonName, l.Flags, l.SubType, l.FriendlyName,
                       l.Attributes ? l.Attributes() : TAttributeList(), l.Ops, l.TypeName);
        else
            m.AddField(l.Name, l.Member, l.JsonName, l.Flags, l.SubType, l.FriendlyName);
    }
    // Must follow the loop, so that the class's own fields come first and the ancestor's child
    // positions can be shifted by their final number.
    if (ancestor) m.Inherit(*ancestor);
    return m;
}

}  // namespace model_detail

TModelMeta TModelMeta::Table(const std::string& tableName, bool parseJSONBody) {
    TModelMeta m;
    m.TableName = tableName;
    // Kept apart from the name itself, so a table declared with an empty name still counts as
    // declared and does not take the ancestor's.
    m.HasTableName = true;
    m.ParseJSONBody = parseJSONBody;
    return m;
}

TModelMeta TModelMeta::NoTable() { return TModelMeta(); }

// Appends copies of the ancestor's entries, which already include those of its own ancestors if it
// was built by BuildMeta. Nothing is removed when a name occurs twice.
TModelMeta& TModelMeta::Inherit(const TModelMeta& base) {
    for (auto c : base.Children) {
        // Needs the size before the ancestor's fields are appended: with 3 own fields, an
        // inherited collection at position 2 moves to 5. Running the field loop first would shift
        // it too far.
        c.Position += Fields.size();
        Children.push_back(std::move(c));
    }
    for (auto& f : base.Fields) Fields.push_back(f);
    for (auto& f : base.AllFields) AllFields.push_back(f);
    for (auto& x : base.Methods) Methods.push_back(x);
    for (auto& x : base.Properties) Properties.push_back(x);
    // The table name and ParseJSONBody are taken together, and not at all when the class declares
    // its own table. Matching is inherited separately, whenever it is empty.
    if (!HasTableName && base.HasTableName) {
        TableName = base.TableName;
        HasTableName = true;
        ParseJSONBody = base.ParseJSONBody;
    }
    if (Matching.empty()) Matching = base.Matching;
    return *this;
}

// Returns the first match, so a class's own field hides an ancestor's of the same name, as it does
// in ByName and ByProperty. All three search Fields and so do not find Ops members. The result
// points into the vector and is invalidated if fields are added later.
const TFieldMeta* TModelMeta::ByJsonName(const std::string& jsonName) const {
    for (auto& f : Fields)
        if (!f.JsonName.empty() && SameText(f.JsonName, jsonName)) return &f;
    return nullptr;
}

const TFieldMeta* TModelMeta::ByName(const std::string& fieldName) const {
    for (auto& f : Fields)
        if (f.Name == fieldName) return &f;
    return nullptr;
}

const TFieldMeta* TModelMeta::ByProperty(const std::string& property) const {
    for (auto& f : Fields)
        if (SameText(f.Column(), property)) return &f;
    return nullptr;
}

void TModelMeta::Register(const TModelMeta& meta) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    // Stores the address, not a copy. A later class with the same name replaces the earlier one
    // here, while byQualifiedName keeps both if their units differ.
    r.byName[meta.ClassName] = &meta;
    r.byQualifiedName[meta.QualifiedName()] = &meta;
}

const TModelMeta* TModelMeta::FindQualified(const std::string& qualifiedName) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byQualifiedName.find(qualifiedName);
    return it == r.byQualifiedName.end() ? nullptr : it->second;
}

const TModelMeta* TModelMeta::Find(const std::string& className) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(className);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const TModelMeta*> TModelMeta::All() {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    std::vector<const TModelMeta*> out;
    out.reserve(r.byName.size());
    for (auto& [name, meta] : r.byName)
        if (meta->Create) out.push_back(meta);
    return out;
}

// ---- values -----------------------------------------------------------------------------------

namespace model_detail {

TValue ToValue(int32_t v) { return TValue::Int(v); }
TValue ToValue(int64_t v) { return TValue::Int(v); }
TValue ToValue(bool v) { return TValue::Bool(v); }
TValue ToValue(const std::string& v) { return TValue::Text(v); }
TValue ToValue(double v, TFieldKind kind) { return kind == TFieldKind::DateTime ? TValue::DateTime(v) : TValue::Float(v); }

namespace {

bool TextToDouble(const std::string& text, double& out) {
    if (TBrFormat::TryStrToFloat(text, out)) return true;
    std::string t = Trim(text);
    // The second attempt is for a decimal point: "12.5" is retried as "12,5". A text with a comma
    // is refused here, since replacing its points would give it several commas.
    if (t.find(',') != std::string::npos) return false;
    for (auto& c : t)
        if (c == '.') c = ',';
    return TBrFormat::TryStrToFloat(t, out);
}

// The value's own text form, except that an exact decimal is written as the floating value it rounds to.
std::string ValueText(const TValue& v) {
    if (v.Kind() == TValue::TKind::Decimal) return TBrFormat::FloatToStr(v.ToDouble());
    return v.AsText();
}

}  // namespace

// Null and text that is not an integer both become the no-value marker, never 0. Fractions are cut
// toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
void FromValue(const TValue& v, int64_t& out) {
    if (v.IsNull()) {
        out = kNoValue;
    } else if (v.Kind() == TValue::TKind::Text) {
        int64_t n = 0;
        out = TBrFormat::TryStrToInt64(v.RawText(), n) ? n : kNoValue;
    } else if (v.Kind() == TValue::TKind::Float || v.Kind() == TValue::TKind::Decimal) {
        out = static_cast<int64_t>(std::trunc(v.ToDouble()));
    } else {
        out = v.ToInt64();
    }
}

void FromValue(const TValue& v, int32_t& out) {
    int64_t wide = 0;
    FromValue(v, wide);
    // A value outside the 32-bit range becomes the marker instead of wrapping: 3000000000 is
    // stored as no value. The marker itself fits in 32 bits and passes through unchanged.
    out = wide < INT32_MIN || wide > INT32_MAX ? kNoValue : static_cast<int32_t>(wide);
}

void FromValue(const TValue& v, bool& out) {
    if (v.Kind() == TValue::TKind::Text) {
        const std::string t = Upper(v.RawText());
        // Any other text, "yes" and the empty text included, reads as false.
        out = t == "TRUE" || t == "T" || t == "S" || t == "1";
    } else {
        out = v.ToInt64() != 0;
    }
}

void FromValue(const TValue& v, std::string& out) { out = ValueText(v); }

bool TryTextToDouble(const std::string& text, double& out) {
    TDateTime dt = 0;
    bool zone = false;
    // Numbers are tried before dates, so a text that reads as both is taken as a number.
    if (TextToDouble(text, out)) return true;
    if (TBrFormat::TryStrToDateTime(text, dt)) {
        out = dt;
        return true;
    }
    if (TBrFormat::TryISO8601ToDate(text, dt, zone)) {
        // A time that carries a zone is converted to local time; one without a zone is kept as
        // written.
        out = zone ? TBrFormat::UTCToLocal(dt) : dt;
        return true;
    }
    return false;
}

void FromValue(const TValue& v, double& out) {
    // A double has no marker, so null and unreadable text leave the member at its previous value,
    // unlike the integer overloads, which overwrite it.
    if (v.IsNull()) return;
    if (v.Kind() == TValue::TKind::Text) {
        // Parsed into a local first, so that a failed attempt cannot disturb the member.
        double d = 0;
        if (TryTextToDouble(v.RawText(), d)) out = d;
        return;
    }
    out = v.ToDouble();
}

}  // namespace model_detail

// ---- model base -------------------------------------------------------------------------------

TValue TModelBase::GetFieldValue(const std::string& aFieldName) const { return TLibRtti::GetProperty(*this, aFieldName); }

void TModelBase::SetFieldValue(const std::string& aFieldName, const TValue& Value) {
    TLibRtti::SetProperty(*this, aFieldName, Value);
}

TTypeKind TModelBase::GetFieldType(const std::string& aFieldName) const {
    return TLibRtti::GetPropertyType(*this, aFieldName);
}

TTypeKind TModelBase::GetFieldTypeFromAtribute(const std::string& aJsonName) const {
    const TFieldMeta* f = GetMeta().ByJsonName(aJsonName);
    return f ? f->TypeKind() : TTypeKind::tkUnknown;
}

std::string TModelBase::ToJsonstring() const { return TLibRtti::castObjectToJsonString(*this, TTypeCastJson::tcjJson); }

nlohmann::ordered_json TModelBase::ToJson() const { return TLibRtti::ObjectToJson(*this); }

std::string TModelBase::QueryFilterWhere() const {
    // The map is borrowed through SetQueryFilter, so it must still be alive when the statement is
    // built.
    if (!FQueryFilter) return "";
    std::string filter = TLibFunctionsDatabase::getFilter(GetMeta(), FQueryFilter, true);
    return filter.empty() ? std::string() : " WHERE " + filter;
}

std::string TModelBase::getSelect(const std::string&) {
    TSQLData data = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfAll, false);
    return " SELECT " + data.Fields + " FROM " + data.table + " " + QueryFilterWhere();
}

// The matching columns are the caller's if given, else those of the table's metadata, else the
// primary key. A key of 15 gives UPDATE OR INSERT with MATCHING; a key holding -987654321 gives a
// plain INSERT. RETURNING names the primary key in both cases, whatever columns were matched.
std::string TModelBase::getDDLSave(const std::string& Amathing, const std::string&) {
    TSQLData data = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfContainJson, true);
    TSQLData keys = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfPK, false);
    std::string matching = !Amathing.empty() ? Amathing : !data.matching.empty() ? data.matching : keys.Fields;
    bool newRow = false;
    // A list of several columns names no single property to read, so it skips this test and is
    // saved as UPDATE OR INSERT.
    if (matching.find(',') == std::string::npos) {
        TValue key = TLibRtti::GetProperty(*this, Trim(matching));
        int64_t n = 0;
        if (key.Kind() == TValue::TKind::Text) {
            // A text key that is not a number counts as 0, which is not the marker, so the row is
            // treated as one that may already exist.
            if (!TBrFormat::TryStrToInt64(key.RawText(), n)) n = 0;
        } else {
            n = key.ToInt64();
        }
        newRow = n == kNoValue;
    }
    std::string text;
    if (!newRow) text += "   UPDATE OR ";
    text += " INSERT INTO " + data.table + " ( " + "     " + data.Fields + "   ) " + "   VALUES ( " + "     " +
            data.values + ") ";
    // MATCHING belongs to UPDATE OR INSERT and is not valid after a plain INSERT, so this
    // condition must stay the same as the one that writes the prefix.
    if (!newRow) text += "   MATCHING ( " + std::string("     ") + matching + "   ) ";
    text += "   RETURNING " + std::string("     ") + keys.Fields;
    return text;
}

std::string TModelBase::getDDLDelete(const std::string& AWhere) {
    // A condition made of blanks counts as missing too; the check comes before any SQL text is
    // built.
    if (Trim(AWhere).empty()) throw std::runtime_error("Informe um registro para exclusão.");
    TSQLData data = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfContainJson, false);
    return "DELETE  FROM " + data.table + " WHERE " + AWhere;
}
