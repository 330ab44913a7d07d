#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"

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
