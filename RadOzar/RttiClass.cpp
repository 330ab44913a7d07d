/*
 * Reads, writes, copies and prints the members of objects described by a TModelMeta. FindProperty
 * looks among the non-public fields first and then the declared properties, and wraps either as a
 * TRttiProperty, so callers handle both alike. Values travel as TMetaValue; a field's Ops mark it
 * as an enumeration, object or event instead of a plain scalar. Clone and CopyObject walk the
 * field list and hand nested objects to each other, and the JSON output walks the same list.
 * Depending on the method, a failed lookup raises or gives an empty result.
 */
#include "RadOzar/RttiClass.h"

#include "RadOzar/ObjectListClass.h"
#include "RadOzar/PropertyClass.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

using platform::db::TValue;
using platform::text::SameText;
using platform::text::Upper;
using json = nlohmann::ordered_json;

namespace {

// Being noreturn, it can close a function that returns a value, as in BuildClass and in the
// handler of Clone.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

std::string Bracket(const TMetaObject& o, const std::string& name) {
    return "[" + o.GetMeta().ClassName + "." + name + "]";
}

bool IsRefCount(const std::string& name) { return SameText(name, "FRefCount"); }

// Copies a field's value from one object to the other, without conversion.
void CopyValue(const TFieldMeta& f, const TMetaObject& from, TMetaObject& to) {
    const TMemberRef& m = f.Member;
    // The first member pointer that is set decides; enumerations, events and objects have none of
    // these and are copied by their ops.
    if (m.Int32) to.*m.Int32 = from.*m.Int32;
    else if (m.Int64) to.*m.Int64 = from.*m.Int64;
    else if (m.Float) to.*m.Float = from.*m.Float;
    else if (m.Text) to.*m.Text = from.*m.Text;
    else if (m.Bool) to.*m.Bool = from.*m.Bool;
    else if (const TMemberOps* ops = f.Ops()) ops->Copy(from, to);
}

// Enumerations and events also have Ops but are not objects, so the copying methods pass them to
// CopyValue.
bool IsObjectField(const TFieldMeta& f) { return f.Ops() && f.Ops()->Kind == TMemberKind::Object; }

// A number picture: "0" digits always shown, "#" digits when needed, "," thousands, "." decimals.
std::string FormatPicture(double value, const std::string& picture) {
    // The picture uses "," and "." the English way, while the result has them swapped: 1234.5 with
    // "#,##0.00" becomes "1.234,50".
    const size_t point = picture.find('.');
    const std::string whole = picture.substr(0, point);
    int decimals = 0;
    if (point != std::string::npos)
        for (size_t i = point + 1; i < picture.size(); ++i)
            if (picture[i] == '0' || picture[i] == '#') ++decimals;
    int minDigits = 0;
    for (char c : whole)
        if (c == '0') ++minDigits;
    const bool thousands = whole.find(',') != std::string::npos;
    std::string text = TBrFormat::FormatFloat(value, decimals, false);
    std::string sign;
    // The sign is set aside so that padding and grouping see digits only: -5 with "000" gives
    // "-005".
    if (!text.empty() && text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const size_t comma = text.find(',');
    std::string digits = text.substr(0, comma);
    std::string rest = comma == std::string::npos ? std::string() : text.substr(comma);
    // Without a "0" before the point a lone zero is left out, so 0.5 with "#.00" gives ",50".
    if (digits == "0" && minDigits == 0) digits.clear();
    while (static_cast<int>(digits.size()) < minDigits) digits.insert(0, "0");
    // Going from right to left keeps the positions still to come valid: "1234567" becomes
    // "1234.567" and then "1.234.567". Padding zeros are already in place and are grouped too.
    if (thousands)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ".");
    // The picture "#" would leave nothing of a zero.
    if (digits.empty() && rest.empty()) digits = "0";
    // A negative value that rounds to zero is written without its sign.
    if (std::fabs(value) * std::pow(10.0, decimals) < 0.5) sign.clear();
    return sign + digits + rest;
}

// The JSON of an object's fields.
json ObjectJson(const TMetaObject* o);

json FieldJson(const TFieldMeta& f, const TMetaObject& o) {
    if (const TMemberOps* ops = f.Ops()) {
        const TMetaValue v = ops->Get(o);
        // Enumerations are written as their ordinal, not as a name.
        if (ops->Kind == TMemberKind::Enumeration) return v.Value().RawInt();
        return ObjectJson(v.Object());
    }
    const TValue v = f.Get(o);
    switch (f.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64: return v.RawInt();
        // JSON has no form for NaN or infinity.
        case TFieldKind::Double: return std::isfinite(v.RawFloat()) ? json(v.RawFloat()) : json(nullptr);
        case TFieldKind::DateTime:
            // An unset date is an empty text instead of day zero, but only where the field asks
            // for it.
            if (f.SuppressZero && v.RawFloat() == 0) return "";
            // The stored value is taken as local time and must be shifted before it is written as
            // UTC.
            return TBrFormat::DateToISO8601(TBrFormat::LocalToUTC(v.RawFloat()), true);
        case TFieldKind::String: return v.RawText();
        case TFieldKind::Boolean: return v.RawInt() != 0;
    }
    return nullptr;
}

json ObjectJson(const TMetaObject* o) {
    if (!o) return nullptr;
    // A list is written as an array of its items only; its own fields do not appear. Nested
    // objects are followed without a record of those visited, so they must not lead back to their
    // owner.
    if (auto* list = dynamic_cast<const TObjectList*>(o)) {
        json items = json::array();
        for (int32_t i = 0; i < list->Count(); ++i) items.push_back(ObjectJson(list->Item(i)));
        return items;
    }
    json out = json::object();
    for (auto& f : o->GetMeta().AllFields) {
        if (!f.Marshalled || f.WriteOnly || f.JsonName.empty()) continue;
        if (f.Ops() && f.Ops()->Kind == TMemberKind::Event) continue;
        // The ordered JSON type keeps insertion order, so members follow AllFields. A second field
        // with the same JsonName overwrites the value of the first.
        out[f.JsonName] = FieldJson(f, *o);
    }
    return out;
}

// Every JSON number equal to the no-value marker becomes null; texts are left as they are.
void NullNoValue(json& j) {
    if (j.is_number()) {
        // Comparing as double catches the marker in integer and floating fields alike.
        if (j.get<double>() == static_cast<double>(kNoValue)) j = nullptr;
    } else if (j.is_structured()) {
        for (auto& item : j) NullNoValue(item);
    }
}

// A property's type word for a declared property: none.
const TFieldMeta* FieldOf(const TRttiProperty& p) { return p.Field(); }

// The text form of a value as the platform writes it (for comparisons).
std::string PlainText(const TMetaValue& v) {
    // An enumeration gives its ordinal and a Bool gives a word, so ordinal 1 and true have
    // different texts. An object gives only its class name, whatever its contents.
    switch (v.Kind()) {
        case TMetaValue::TKind::Empty: return "";
        case TMetaValue::TKind::Enumeration: return std::to_string(v.Value().RawInt());
        case TMetaValue::TKind::Object: return v.Object() ? v.Object()->GetMeta().QualifiedName() : "";
        case TMetaValue::TKind::Value: break;
    }
    const TValue& x = v.Value();
    switch (x.Kind()) {
        case TValue::TKind::Bool: return x.RawInt() ? "True" : "False";
        case TValue::TKind::Float: return TBrFormat::FloatToStr(x.RawFloat());
        case TValue::TKind::Text:
        case TValue::TKind::Bytes: return x.RawText();
        default: return x.AsText();
    }
}

// A source value converted to a target field's scalar kind; raises when it does not convert.
TMetaValue Converted(const TFieldMeta& target, const TMetaValue& v) {
    if (v.IsObject()) model_detail::InvalidCast("object to a value");
    switch (target.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64: return TValue::Int(model_detail::ArgAs<int64_t>(v));
        case TFieldKind::Double:
        case TFieldKind::DateTime: {
            // A text is parsed explicitly so that an unreadable one raises, which UpdateField
            // turns into false.
            if (v.Value().Kind() == TValue::TKind::Text) {
                double d = 0;
                if (!model_detail::TryTextToDouble(v.Value().RawText(), d)) model_detail::InvalidCast("text to float");
                return TValue::Float(d);
            }
            return TValue::Float(v.Value().ToDouble());
        }
        case TFieldKind::String: return TValue::Text(PlainText(v));
        // UpdateField handles Boolean targets before it calls this, so they need no conversion
        // here.
        case TFieldKind::Boolean: break;
    }
    return v;
}

// A plain Boolean has no Ops, yet UpdateField treats it as an enumeration with the ordinals 0 and
// 1.
bool IsEnumerationLike(const TFieldMeta& f) {
    return f.Kind == TFieldKind::Boolean && !f.Ops() ? true : (f.Ops() && f.Ops()->Kind == TMemberKind::Enumeration);
}

}  // namespace

// ---- TRttiProperty ----------------------------------------------------------------------------

std::string TRttiProperty::Name() const {
    // A wrapper holds a field, a declared property or nothing, the last being FindProperty's
    // answer for an unknown name. A field goes by its Column, not its Name.
    if (FField) return FField->Column();
    return FDeclared ? FDeclared->Name : std::string();
}

bool TRttiProperty::IsReadable() const {
    if (FField) return FField->IsReadable();
    // An indexed property counts as unreadable because GetValue passes no index.
    return FDeclared && FDeclared->Get && !FDeclared->Indexed;
}

bool TRttiProperty::IsWritable() const {
    if (FField) return FField->IsWritable();
    return FDeclared && static_cast<bool>(FDeclared->Set);
}

const TAttributeList& TRttiProperty::Attributes() const {
    // Static, so the returned reference stays valid for an empty wrapper.
    static const TAttributeList kNone;
    if (FField) return FField->Attributes();
    return FDeclared ? FDeclared->Attributes : kNone;
}

TMetaValue TRttiProperty::GetValue(const TMetaObject& AObject) const {
    if (FField) return FField->GetValue(AObject);
    // Nothing is tested here: the wrapper must not be empty and must have a getter. GetProperty
    // checks this first.
    return FDeclared->Get(AObject, {});
}

void TRttiProperty::SetValue(TMetaObject& AObject, const TMetaValue& AValue) const {
    if (FField) return FField->SetValue(AObject, AValue);
    FDeclared->Set(AObject, AValue);
}

// ---- members by name --------------------------------------------------------------------------

TRttiProperty TRTTIUtils::FindProperty(const TModelMeta& AClass, const std::string& APropertyName) {
    // Fields are searched first, so one whose Column equals a declared property's name hides that
    // property. Case is ignored, and public fields are passed over.
    for (auto& f : AClass.AllFields)
        if (!f.IsPublic() && SameText(f.Column(), APropertyName)) return TRttiProperty(&f);
    for (auto& p : AClass.Properties)
        if (SameText(p.Name, APropertyName)) return TRttiProperty(&p);
    return TRttiProperty();
}

const TFieldMeta* TRTTIUtils::FindField(const TModelMeta& AClass, const std::string& AFieldName) {
    // Searches by Name and includes public fields, unlike FindProperty, which goes by Column.
    for (auto& f : AClass.AllFields)
        if (SameText(f.Name, AFieldName)) return &f;
    return nullptr;
}

TMetaValue TRTTIUtils::MethodCall(TMetaObject& AObject, const std::string& AMethodName, const TMetaArgs& AParameters,
                                  bool RaiseExceptionIfNotFound) {
    // The name must match in case, and the parameter count tells overloads apart; parameter types
    // are not compared.
    for (auto& m : AObject.GetMeta().Methods)
        if (!m.IsConstructor && m.Name == AMethodName && m.ParamCount == AParameters.size())
            return m.Invoke(&AObject, AParameters);
    if (RaiseExceptionIfNotFound) Fail("Cannot find compatible method \"" + AMethodName + "\" in the object");
    // The same empty value can come from a method without a result, so a caller that must know
    // whether the call took place has to ask for the exception.
    return TMetaValue();
}

const TMethodMeta* TRTTIUtils::GetMethod(const TMetaObject& AObject, const std::string& AMethodName) {
    // Ignores case and parameter count and may return a constructor, so it can find a method that
    // MethodCall does not accept.
    for (auto& m : AObject.GetMeta().Methods)
        if (SameText(m.Name, AMethodName)) return &m;
    return nullptr;
}

TMetaValue TRTTIUtils::GetField(const TMetaObject& Obj, const std::string& PropertyName) {
    // "Name" is tried as the field "FName" first, which reads the stored value past any getter;
    // the property is only the second choice.
    if (const TFieldMeta* f = FindField(Obj.GetMeta(), "F" + PropertyName)) return f->GetValue(Obj);
    TRttiProperty p = FindProperty(Obj.GetMeta(), PropertyName);
    if (!p) Fail("Cannot get RTTI for property " + Bracket(Obj, PropertyName));
    return p.GetValue(Obj);
}

void TRTTIUtils::SetField(TMetaObject& Obj, const std::string& PropertyName, const TMetaValue& Value) {
    if (const TFieldMeta* f = FindField(Obj.GetMeta(), "F" + PropertyName)) return f->SetValue(Obj, Value);
    TRttiProperty p = FindProperty(Obj.GetMeta(), PropertyName);
    if (!p) Fail("Cannot get RTTI for field or property " + Bracket(Obj, PropertyName));
    // A property without a setter is skipped silently here, whereas SetProperty raises.
    if (p.IsWritable()) p.SetValue(Obj, Value);
}

TMetaValue TRTTIUtils::GetProperty(const TMetaObject& Obj, const std::string& PropertyName) {
    TRttiProperty p = FindProperty(Obj.GetMeta(), PropertyName);
    if (!p) Fail("Cannot get RTTI for property " + Bracket(Obj, PropertyName));
    // The two failures have separate messages: one for an unknown name, one for a property that
    // exists but cannot be read.
    if (!p.IsReadable()) Fail("Property is not readable " + Bracket(Obj, PropertyName));
    return p.GetValue(Obj);
}

void TRTTIUtils::SetProperty(TMetaObject& Obj, const std::string& PropertyName, const TMetaValue& Value) {
    TRttiProperty p = FindProperty(Obj.GetMeta(), PropertyName);
    if (!p) Fail("Cannot get RTTI for property " + Bracket(Obj, PropertyName));
    if (!p.IsWritable()) Fail("Property is not writeable " + Bracket(Obj, PropertyName));
    p.SetValue(Obj, Value);
}

std::string TRTTIUtils::GetPropertyAsString(const TMetaObject& Obj, const TRttiProperty& AProperty) {
    // An unknown or unreadable property gives an empty text instead of the exception GetProperty
    // raises.
    if (!AProperty || !AProperty.IsReadable()) return "";
    std::string format;
    // An empty format selects the default forms in TValueAsString, so the variable must start
    // empty for properties without the attribute.
    HasStringValueAttribute<StringValueAttribute>(AProperty, format);
    return TValueAsString(AProperty.GetValue(Obj), GetFieldType(AProperty), format);
}

std::string TRTTIUtils::GetPropertyAsString(const TMetaObject& Obj, const std::string& PropertyName) {
    return GetPropertyAsString(Obj, FindProperty(Obj.GetMeta(), PropertyName));
}

std::string TRTTIUtils::GetPropertyType(const TMetaObject& AObject, const std::string& APropertyName) {
    TRttiProperty p = FindProperty(AObject.GetMeta(), APropertyName);
    return p ? GetFieldType(p) : std::string();
}

bool TRTTIUtils::ExistsProperty(const TMetaObject& AObject, const std::string& APropertyName, TRttiProperty& AProperty) {
    // AProperty is overwritten on failure too and is then an empty wrapper.
    AProperty = FindProperty(AObject.GetMeta(), APropertyName);
    return static_cast<bool>(AProperty);
}

// Visits the same members in the same order as FindProperty, but a declared property hidden there
// by a field is still visited.
void TRTTIUtils::ForEachProperty(const TModelMeta& Clazz, const std::function<void(const TRttiProperty&)>& Proc) {
    for (auto& f : Clazz.AllFields)
        if (!f.IsPublic()) Proc(TRttiProperty(&f));
    for (auto& p : Clazz.Properties) Proc(TRttiProperty(&p));
}

// ---- values as text ---------------------------------------------------------------------------

std::string TRTTIUtils::TValueAsString(const TMetaValue& Value, const std::string& PropertyType,
                                       const std::string& CustomFormat) {
    switch (Value.Kind()) {
        case TMetaValue::TKind::Empty: return "";
        case TMetaValue::TKind::Object: return Value.Object() ? Value.Object()->GetMeta().QualifiedName() : "";
        case TMetaValue::TKind::Enumeration:
            if (PropertyType == "boolean") return Value.Value().RawInt() != 0 ? "True" : "False";
            return "(enumeration)";
        case TMetaValue::TKind::Value: break;
    }
    const TValue& v = Value.Value();
    switch (v.Kind()) {
        case TValue::TKind::Null: return "";
        // Integers return here before the date types and CustomFormat are considered, so neither
        // affects them.
        case TValue::TKind::Int: return std::to_string(v.RawInt());
        case TValue::TKind::Text:
        case TValue::TKind::Bytes: return v.RawText();
        case TValue::TKind::Bool:
            if (PropertyType == "boolean") return v.RawInt() != 0 ? "True" : "False";
            return "(enumeration)";
        default: break;
    }
    const double d = v.ToDouble();
    if (PropertyType == "datetime")
        return CustomFormat.empty() ? TBrFormat::DateTimeToStr(d) : TBrFormat::FormatDateTime(CustomFormat, d);
    // For a date the custom format gets the whole days only, so an hour in the format shows as
    // zero: 45000.75 is formatted as 45000.
    if (PropertyType == "date")
        return CustomFormat.empty() ? TBrFormat::DateToStr(d) : TBrFormat::FormatDateTime(CustomFormat, std::trunc(d));
    // For a time it gets only the fraction: 45000.75 is formatted as 0.75, which is 18:00.
    if (PropertyType == "time")
        return CustomFormat.empty() ? TBrFormat::TimeToStr(d)
                                    : TBrFormat::FormatDateTime(CustomFormat, d - std::trunc(d));
    return CustomFormat.empty() ? TBrFormat::FloatToStr(d) : FormatPicture(d, CustomFormat);
}

std::string TRTTIUtils::GetFieldType(const TRttiProperty& AProp) {
    const TFieldMeta* f = FieldOf(AProp);
    // A declared property has no field behind it, so its type word is empty and TValueAsString
    // formats its floats as plain numbers.
    return f ? GetFieldType(*f) : std::string();
}

std::string TRTTIUtils::GetFieldType(const TFieldMeta& AField) {
    // Each enumeration is called boolean, so TValueAsString prints ordinal 2 as "True". Objects
    // and events get no type word.
    if (const TMemberOps* ops = AField.Ops()) return ops->Kind == TMemberKind::Enumeration ? "boolean" : "";
    switch (AField.Kind) {
        case TFieldKind::String: return "string";
        case TFieldKind::Integer:
        case TFieldKind::Int64: return "integer";
        case TFieldKind::DateTime: {
            // The three date types share one kind, and only the type name tells them apart.
            const std::string t = AField.TypeName();
            return t == "TDate" ? "date" : t == "TTime" ? "time" : "datetime";
        }
        case TFieldKind::Double: return AField.TypeName() == "Currency" ? "decimal" : "float";
        case TFieldKind::Boolean: return "boolean";
    }
    return "";
}

bool TRTTIUtils::EqualValues(const TMetaValue& ASource, const TMetaValue& ADestination) {
    // Compares texts, so values of different kinds can be equal: ordinal 1 equals the text "1",
    // and an empty value equals an empty text. Two objects of one class are equal whatever they
    // hold.
    return PlainText(ASource) == PlainText(ADestination);
}

std::string TRTTIUtils::castObjectToJsonString(const TMetaObject& ASender, TRadOzarTypeCastJson ATypeJson) {
    if (ATypeJson != TRadOzarTypeCastJson::tcjString && ATypeJson != TRadOzarTypeCastJson::tcjJson) return "";
    json tree = ObjectJson(&ASender);
    NullNoValue(tree);
    return tree.dump(-1, ' ', ATypeJson == TRadOzarTypeCastJson::tcjJson, json::error_handler_t::replace);
}

// ---- types and instances ----------------------------------------------------------------------

const TModelMeta* TRTTIUtils::FindType(const std::string& QualifiedName) {
    return TModelMeta::FindQualified(QualifiedName);
}

std::unique_ptr<TMetaObject> TRTTIUtils::CreateObject(const TModelMeta& AClass) {
    // A class without a factory cannot be created this way, so Clone fails for it too.
    if (!AClass.NewObject) Fail("Cannot find a propert constructor for " + AClass.ClassName);
    return AClass.NewObject();
}

std::unique_ptr<TMetaObject> TRTTIUtils::CreateObject(const std::string& AQualifiedClassName) {
    const TModelMeta* meta = FindType(AQualifiedClassName);
    if (!meta) Fail("Cannot find RTTI for " + AQualifiedClassName + ". Hint: Is the specified classtype linked in the module?");
    return CreateObject(*meta);
}

std::unique_ptr<TMetaObject> TRTTIUtils::BuildClass(const std::string& AQualifiedName, const TMetaArgs& Params) {
    const TModelMeta* meta = FindType(AQualifiedName);
    if (!meta) Fail("Cannot find RTTI for " + AQualifiedName + ". Hint: Is the specified classtype linked in the module?");
    for (auto& m : meta->Methods) {
        if (!m.IsConstructor || !SameText(m.Name, "Create")) continue;
        // The first Create decides: when its parameter count differs the search ends, and only a
        // call without parameters can still succeed through NewObject.
        if (m.ParamCount != Params.size()) break;
        // There is no instance yet, so the constructor is invoked on null; Take hands the new
        // object to the caller.
        return m.Invoke(nullptr, Params).Take();
    }
    if (Params.empty() && meta->NewObject) return meta->NewObject();
    Fail("Cannot find a constructor \"Create\" of " + meta->ClassName + " for " + std::to_string(Params.size()) +
         " parameters");
}

// ---- copying ----------------------------------------------------------------------------------

std::unique_ptr<TMetaObject> TRTTIUtils::Clone(const TMetaObject* AObject) {
    if (!AObject) return nullptr;
    const TModelMeta& meta = AObject->GetMeta();
    try {
        std::unique_ptr<TMetaObject> result = CreateObject(meta);
        if (auto* source = dynamic_cast<const TObjectList*>(AObject)) {
            auto& target = dynamic_cast<TObjectList&>(*result);
            // The items are cloned as well, so the two lists share no objects. A list's other
            // fields are not copied.
            for (int32_t i = 0; i < source->Count(); ++i) target.Add(Clone(source->Item(i)));
            return result;
        }
        for (auto& f : meta.AllFields) {
            if (!IsObjectField(f)) {
                CopyValue(f, *AObject, *result);
                continue;
            }
            const TMemberOps& ops = *f.Ops();
            TMetaObject* from = ops.Get(*AObject).Object();
            // A null source object leaves in place whatever the constructor of the copy created.
            if (!from) continue;
            TMetaObject* to = ops.Get(*result).Object();
            if (auto* list = dynamic_cast<const TObjectList*>(from)) {
                if (!to) {
                    std::unique_ptr<TMetaObject> fresh = ops.New();
                    // When ops cannot supply an instance, the source object's own class is used.
                    if (!fresh) fresh = CreateObject(from->GetMeta());
                    // The pointer must be taken before the move, since fresh is empty afterwards.
                    to = fresh.get();
                    ops.Set(*result, TMetaValue::Own(std::move(fresh)));
                    // The items added next are clones with no other owner, so a list created here
                    // has to free them.
                    dynamic_cast<TObjectList&>(*to).SetOwnsObjects(true);
                }
                auto& target = dynamic_cast<TObjectList&>(*to);
                // A list made by the constructor is not cleared first; the clones are added after
                // any items it already has.
                for (int32_t i = 0; i < list->Count(); ++i) target.Add(Clone(list->Item(i)));
            } else if (!to) {
                ops.Set(*result, TMetaValue::Own(Clone(from)));
            } else {
                // The constructor already made this object, so it is filled in place and pointers
                // to it inside the copy stay valid.
                CopyObject(from, to);
            }
        }
        return result;
    } catch (const std::exception& e) {
        // A nested Clone fails through here as well, so the message gains one class name per
        // level, outermost first.
        Fail("Erro grave: TRTTIUtils.Clone [" + meta.ClassName + "]: \r\n" + e.what());
    }
}

void TRTTIUtils::CopyObject(const TMetaObject* SourceObj, TMetaObject* TargetObj) {
    if (!SourceObj || !TargetObj) return;
    const TModelMeta& targetMeta = TargetObj->GetMeta();
    for (auto& f : SourceObj->GetMeta().AllFields) {
        // The target's field of the same name (the same field when both are of one class).
        const TFieldMeta* t = &f;
        if (&targetMeta != &SourceObj->GetMeta()) {
            t = nullptr;
            for (auto& g : targetMeta.AllFields)
                if (g.Name == f.Name) t = &g;
            // Between two classes a field must agree in name, kind and ops; one that does not is
            // passed over and the target keeps its value.
            if (!t || t->Kind != f.Kind || t->Ops() != f.Ops()) continue;
        }
        if (!IsObjectField(f)) {
            CopyValue(f, *SourceObj, *TargetObj);
            continue;
        }
        TMetaObject* from = f.Ops()->Get(*SourceObj).Object();
        // A null source object does not clear the target's object.
        if (!from) continue;
        TMetaObject* to = t->Ops()->Get(*TargetObj).Object();
        if (auto source = WrapAsList(from, false)) {
            // Unlike Clone, this creates no missing list: the field is skipped.
            if (!to) continue;
            auto target = WrapAsList(to, false);
            if (!target) continue;
            // Clearing first makes the copy replace the items; without it, a second copy would
            // double them.
            target->Clear();
            for (int32_t i = 0; i < source->Count(); ++i) target->Add(TMetaValue::Own(Clone(source->GetItem(i))));
        } else if (!to) {
            // The target gets its own clone, so the two objects do not share the nested one.
            t->Ops()->Set(*TargetObj, TMetaValue::Own(Clone(from)));
        } else {
            CopyObject(from, to);
        }
    }
}

bool TRTTIUtils::UpdateFields(const TMetaObject& ASource, TMetaObject& ATarget) {
    bool result = true;
    for (auto& f : ATarget.GetMeta().AllFields)
        if (!UpdateField(&f, ASource, ATarget)) result = false;
    return result;
}

bool TRTTIUtils::UpdateField(const TFieldMeta* AFieldTarget, const TMetaObject& ASource, TMetaObject& ATarget) {
    // FRefCount counts the references to one instance, so taking the source's count would upset
    // the target's lifetime. Skipping it counts as success.
    if (!AFieldTarget || IsRefCount(AFieldTarget->Name)) return true;
    try {
        const TFieldMeta* source = FindField(ASource.GetMeta(), AFieldTarget->Name);
        // A field the source lacks is no failure, which lets objects of different classes update
        // each other's common fields.
        if (!source) return true;
        const TMemberOps* ops = AFieldTarget->Ops();
        if (IsEnumerationLike(*AFieldTarget)) {
            // The ordinal of an enumeration (Boolean included) source; nothing from another kind.
            if (!IsEnumerationLike(*source)) return true;
            const int64_t ordinal = source->GetValue(ASource).Value().RawInt();
            // Ops take the ordinal as it is; a plain Boolean has none and turns any nonzero
            // ordinal into true.
            if (ops) ops->Set(ATarget, TMetaValue::Enum(ordinal));
            else AFieldTarget->Set(ATarget, TValue::Bool(ordinal != 0));
        } else if (ops) {
            // Objects and events are emptied.
            ops->Reset(ATarget);
        } else {
            // A conversion that raises is caught below and reported as false, before the target
            // has been written.
            AFieldTarget->SetValue(ATarget, Converted(*AFieldTarget, source->GetValue(ASource)));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- datasets ---------------------------------------------------------------------------------

void TRTTIUtils::DatasetToObject(const platform::db::TMemDataSet& Dataset, TMetaObject& Obj) {
    using platform::db::TFieldType;
    ForEachProperty(Obj.GetMeta(), [&](const TRttiProperty& p) {
        const std::string name = p.Name();
        // The return only moves on to the next property: ID keeps its value even when the dataset
        // has such a column.
        if (SameText(name, "ID")) return;
        const int index = Dataset.FindField(name);
        // Properties without a column of their name are left untouched.
        if (index < 0) return;
        const platform::db::TField column = Dataset.Fields(index);
        // Both small column types are handed over as Int. SetProperty raises for a read-only
        // property, so a column matching one ends the load.
        if (column.DataType() == TFieldType::ftSmallint || column.DataType() == TFieldType::ftInteger)
            SetProperty(Obj, name, TValue::Int(column.AsInteger()));
        else
            SetProperty(Obj, name, column.Value());
    });
}

void TRTTIUtils::ObjectToDataSet(const TMetaObject& Obj, const platform::db::TFieldDef& Field, TValue& Value) {
    // Handles one column per call and raises when the object has no readable property of the
    // column's name.
    Value = GetProperty(Obj, Field.Name).Value();
}

// ---- attributes -------------------------------------------------------------------------------

bool TRTTIUtils::GetNullValue(const TFieldMeta& AField, const std::type_info& AAttr) {
    // Asking for TAttNullIDZeroNegative also accepts any of the three narrower attributes; asking
    // for a narrower one accepts only itself.
    const bool any = AAttr == typeid(TAttNullIDZeroNegative);
    if (!any && AAttr != typeid(TAttNullID) && AAttr != typeid(TAttNullZero) && AAttr != typeid(TAttNullNegative))
        return false;
    for (auto& a : AField.Attributes()) {
        // The dynamic type is compared exactly, so a class derived from one of these attributes
        // does not match.
        const std::type_info& t = typeid(*a);
        if (t == AAttr) return true;
        if (any && (t == typeid(TAttNullID) || t == typeid(TAttNullZero) || t == typeid(TAttNullNegative))) return true;
    }
    return false;
}

std::string TRTTIUtils::GetFieldNameFromAttribute(const TModelMeta& AModel, const std::string& AAtributeName) {
    for (auto& f : AModel.AllFields) {
        // Only names that were declared count, and case is ignored.
        if (!f.JsonNameDeclared || Upper(f.JsonName) != Upper(AAtributeName)) continue;
        // Drops the first character and keeps at most 50 of the rest, so "FName" gives "Name".
        // Working on code points keeps the cut from splitting a character.
        return TTextCodec::CodePointsToUtf8(TTextCodec::Utf8ToCodePoints(f.Name).substr(1, 50));
    }
    return "";
}

std::string TRTTIUtils::GetAttributeFromFieldName(const TMetaObject& AModel, const std::string& AFieldName) {
    for (auto& f : AModel.GetMeta().AllFields)
        if (f.Name == AFieldName && f.JsonNameDeclared && !f.JsonName.empty()) return f.JsonName;
    return "";
}
