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

struct TRegistry {
    std::mutex mutex;
    std::map<std::string, const TModelMeta*> byName;
};

TRegistry& Registry() {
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

bool TFieldMeta::IsDate() const {
    return Props && (Props->FieldSubType == fstDate || Props->FieldSubType == fstDateTime);
}

TValue TFieldMeta::Get(const TModelBase& m) const {
    if (Member.Int32) return model_detail::ToValue(m.*Member.Int32);
    if (Member.Int64) return model_detail::ToValue(m.*Member.Int64);
    if (Member.Float) return model_detail::ToValue(m.*Member.Float, Kind);
    if (Member.Text) return model_detail::ToValue(m.*Member.Text);
    if (Member.Bool) return model_detail::ToValue(m.*Member.Bool);
    throw std::logic_error("The field " + Name + " has no member.");
}

void TFieldMeta::Set(TModelBase& m, const TValue& v) const {
    if (Member.Int32) model_detail::FromValue(v, m.*Member.Int32);
    else if (Member.Int64) model_detail::FromValue(v, m.*Member.Int64);
    else if (Member.Float) model_detail::FromValue(v, m.*Member.Float);
    else if (Member.Text) model_detail::FromValue(v, m.*Member.Text);
    else if (Member.Bool) model_detail::FromValue(v, m.*Member.Bool);
    else throw std::logic_error("The field " + Name + " has no member.");
}

TModelMeta& TModelMeta::AddField(const char* name, TMemberRef member, const char* jsonName, TFieldFlags flags,
                                 TFieldSubType subType, const char* friendlyName) {
    TFieldMeta f;
    f.Name = name;
    f.ColumnName = f.Name.substr(1);
    f.JsonName = jsonName ? std::string(jsonName) : CamelCase(f.ColumnName);
    unsigned fl = flags;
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
    f.Member = member;
    Fields.push_back(std::move(f));
    return *this;
}

namespace model_detail {

TModelMeta BuildMeta(const char* className, TModelMeta attributes, std::unique_ptr<TModelBase> (*create)(),
                     const TFieldLine* lines, size_t count, const TModelMeta* ancestor) {
    TModelMeta m = std::move(attributes);
    m.ClassName = className;
    m.Create = create;
    m.Fields.reserve(count + (ancestor ? ancestor->Fields.size() : 0));
    for (size_t i = 0; i < count; ++i) {
        const TFieldLine& l = lines[i];
        m.AddField(l.Name, l.Member, l.JsonName, l.Flags, l.SubType, l.FriendlyName);
    }
    if (ancestor) m.Inherit(*ancestor);
    return m;
}

}  // namespace model_detail

TModelMeta TModelMeta::Table(const std::string& tableName, bool parseJSONBody) {
    TModelMeta m;
    m.TableName = tableName;
    m.HasTableName = true;
    m.ParseJSONBody = parseJSONBody;
    return m;
}

TModelMeta TModelMeta::NoTable() { return TModelMeta(); }

TModelMeta& TModelMeta::Inherit(const TModelMeta& base) {
    for (auto& f : base.Fields) Fields.push_back(f);
    if (!HasTableName && base.HasTableName) {
        TableName = base.TableName;
        HasTableName = true;
        ParseJSONBody = base.ParseJSONBody;
    }
    if (Matching.empty()) Matching = base.Matching;
    return *this;
}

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
    r.byName[meta.ClassName] = &meta;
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
    for (auto& [name, meta] : r.byName) out.push_back(meta);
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
    out = wide < INT32_MIN || wide > INT32_MAX ? kNoValue : static_cast<int32_t>(wide);
}

void FromValue(const TValue& v, bool& out) {
    if (v.Kind() == TValue::TKind::Text) {
        const std::string t = Upper(v.RawText());
        out = t == "TRUE" || t == "T" || t == "S" || t == "1";
    } else {
        out = v.ToInt64() != 0;
    }
}

void FromValue(const TValue& v, std::string& out) { out = ValueText(v); }

bool TryTextToDouble(const std::string& text, double& out) {
    TDateTime dt = 0;
    bool zone = false;
    if (TextToDouble(text, out)) return true;
    if (TBrFormat::TryStrToDateTime(text, dt)) {
        out = dt;
        return true;
    }
    if (TBrFormat::TryISO8601ToDate(text, dt, zone)) {
        out = zone ? TBrFormat::UTCToLocal(dt) : dt;
        return true;
    }
    return false;
}

void FromValue(const TValue& v, double& out) {
    if (v.IsNull()) return;
    if (v.Kind() == TValue::TKind::Text) {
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
    if (!FQueryFilter) return "";
    std::string filter = TLibFunctionsDatabase::getFilter(GetMeta(), FQueryFilter, true);
    return filter.empty() ? std::string() : " WHERE " + filter;
}

std::string TModelBase::getSelect(const std::string&) {
    TSQLData data = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfAll, false);
    return " SELECT " + data.Fields + " FROM " + data.table + " " + QueryFilterWhere();
}

std::string TModelBase::getDDLSave(const std::string& Amathing, const std::string&) {
    TSQLData data = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfContainJson, true);
    TSQLData keys = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfPK, false);
    std::string matching = !Amathing.empty() ? Amathing : !data.matching.empty() ? data.matching : keys.Fields;
    bool newRow = false;
    if (matching.find(',') == std::string::npos) {
        TValue key = TLibRtti::GetProperty(*this, Trim(matching));
        int64_t n = 0;
        if (key.Kind() == TValue::TKind::Text) {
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
    if (!newRow) text += "   MATCHING ( " + std::string("     ") + matching + "   ) ";
    text += "   RETURNING " + std::string("     ") + keys.Fields;
    return text;
}

std::string TModelBase::getDDLDelete(const std::string& AWhere) {
    if (Trim(AWhere).empty()) throw std::runtime_error("Informe um registro para exclusão.");
    TSQLData data = TLibRtti::getFieldsToSQL(*this, "", TKindFileds::kfContainJson, false);
    return "DELETE  FROM " + data.table + " WHERE " + AWhere;
}
