/*
 * Moves data between models and the outside by walking the field metadata of their class. Going
 * out, a model becomes a JSON tree or, when its class has no children and no repeated names, JSON
 * text written straight from its members. Coming in, FillFromJson converts each JSON value to the
 * kind of its field and may keep the body in the model. getFieldsToSQL later reads that body to
 * decide which columns a statement names, but takes the values from the model. ValidateRequired
 * uses the same column list to tell which fields were sent.
 */
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/Constants/NoValue.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/JsonText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <stdexcept>

using platform::text::IsBlank;
using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

using json = nlohmann::ordered_json;

namespace {

// The property accessors below all go through here, so an unknown name raises with class and
// property in the message instead of giving a null pointer.
const TFieldMeta& Property(const TModelBase& obj, const std::string& name) {
    const TFieldMeta* f = obj.GetMeta().ByProperty(name);
    if (!f) throw std::runtime_error("Cannot get RTTI for property [" + obj.GetMeta().ClassName + "." + name + "]");
    return *f;
}

// A date-time member as JSON: ISO-8601 in UTC; 0 is "" for SuppressZero fields.
json DateJson(const TFieldMeta& f, double v) {
    // Members hold local time and the text is UTC; FillField converts back when the text carries a
    // zone. The zero test comes first, as 0 would otherwise be written as a real moment.
    if (f.SuppressZero && v == 0) return "";
    return TBrFormat::DateToISO8601(TBrFormat::LocalToUTC(v), true);
}

// The JSON of a model. `answer` writes null for the no-value marker and leaves write-only fields out;
// the raw form (the save's body when none was stored) keeps both.
json ModelJson(const TModelBase& m, bool answer);

// The child collections that stand before the scalar field at `APosition` (all that are left at the end).
void ChildrenJson(json& out, const TModelBase& m, size_t& ANext, size_t APosition, bool answer) {
    // ANext lives in the caller and only moves forward, so each child is handled once over the
    // whole run. This needs Children sorted by Position: a child at position 2 is written just
    // before field 2.
    const auto& children = m.GetMeta().Children;
    for (; ANext < children.size() && children[ANext].Position <= APosition; ++ANext) {
        const TChildMeta& c = children[ANext];
        // A skipped child still moves ANext on, so it does not hold back the ones after it. A
        // child that is written gives an array even when it has no items.
        if (!c.Marshalled || c.JsonName.empty()) continue;
        json items = json::array();
        for (const auto& item : c.Of(m))
            if (item) items.push_back(ModelJson(*item, answer));
        out[c.JsonName] = std::move(items);
    }
}

json ModelJson(const TModelBase& m, bool answer) {
    json out = json::object();
    size_t nextChild = 0;
    const auto& fields = m.GetMeta().Fields;
    // Room for every member at once: a member is copied, not moved, when the object grows.
    out.get_ref<json::object_t&>().reserve(fields.size() + m.GetMeta().Children.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const TFieldMeta& f = fields[i];
        // Runs before the field is tested, so that children placed before a skipped field still
        // come out in their place.
        ChildrenJson(out, m, nextChild, i, answer);
        if (!f.Marshalled || f.JsonName.empty()) continue;
        if (answer && f.WriteOnly) continue;
        if (f.Kind == TFieldKind::String && f.Member.Text) {  // copied once (texts may be whole files)
            out[f.JsonName] = m.*f.Member.Text;
            continue;
        }
        TValue v = f.Get(m);
        switch (f.Kind) {
            case TFieldKind::Integer:
            case TFieldKind::Int64:
                // In an answer the marker becomes null, which FillField turns back into the
                // marker. The raw form keeps the number, because getFieldsToSQL leaves null
                // members out.
                if (answer && v.RawInt() == kNoValue) out[f.JsonName] = nullptr;
                else out[f.JsonName] = v.RawInt();
                break;
            case TFieldKind::Double:
                // JSON has no form for infinity or NaN, so they become null.
                if (std::isfinite(v.RawFloat())) out[f.JsonName] = v.RawFloat();
                else out[f.JsonName] = nullptr;
                break;
            case TFieldKind::DateTime: out[f.JsonName] = DateJson(f, v.RawFloat()); break;
            case TFieldKind::String: out[f.JsonName] = v.RawText(); break;
            case TFieldKind::Boolean: out[f.JsonName] = v.RawInt() != 0; break;
        }
    }
    // Writes the children placed behind the last field.
    ChildrenJson(out, m, nextChild, fields.size(), answer);
    return out;
}

// ---- the answer's text of a model, written straight from its members --------------------------------

// The raw parts of a member as TFieldMeta::Get gives them (a member of another kind reads as 0 or "").
int64_t RawIntOf(const TModelBase& m, const TFieldMeta& f) {
    // The member pointer that is set decides the type read, not f.Kind. Reading through it avoids
    // building a TValue for every member of every row.
    if (f.Member.Int32) return m.*f.Member.Int32;
    if (f.Member.Int64) return m.*f.Member.Int64;
    if (f.Member.Bool) return (m.*f.Member.Bool) ? 1 : 0;
    if (!f.Member.Float && !f.Member.Text) f.Get(m);  // raises for a field without a member
    return 0;
}

double RawFloatOf(const TModelBase& m, const TFieldMeta& f) {
    if (f.Member.Float) return m.*f.Member.Float;
    if (!f.Member.Int32 && !f.Member.Int64 && !f.Member.Bool && !f.Member.Text) f.Get(m);
    return 0;
}

const std::string& RawTextOf(const TModelBase& m, const TFieldMeta& f) {
    // The function returns a reference so that long texts are not copied. The empty text must
    // therefore be static to outlive the call.
    static const std::string kEmpty;
    if (f.Member.Text) return m.*f.Member.Text;
    if (!f.Member.Int32 && !f.Member.Int64 && !f.Member.Bool && !f.Member.Float) f.Get(m);
    return kEmpty;
}

void AppendInteger(std::string& out, int64_t n) {
    // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the result always
    // fits.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

// A finite double in the library's shortest round-trip form ("5.0", "0.1", "1e+300").
void AppendDouble(std::string& out, double d) {
    if (!std::isfinite(d) || d == static_cast<double>(TReturnDefault::NoValue)) {
        out += "null";
        return;
    }
    std::array<char, 64> buf{};
    // A whole number below 10^15 is written in fixed notation with ".0", as the library writes it.
    if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
        // Below 10^15 the cast to a 64-bit integer is exact. Negative zero takes the other path,
        // because the cast would lose its sign.
        char* end = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<int64_t>(d)).ptr;
        *end++ = '.';
        *end++ = '0';
        out.append(buf.data(), end);
        return;
    }
    char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), d);
    out.append(buf.data(), end);
}

// Whether the model's answer members have distinct JSON names; the tree keeps one member per name, so a
// model whose names repeat is written through it.
bool DistinctJsonNames(const TModelMeta& meta) {
    // Remembers the answer for the last class, so a list of one class compares its names once. The
    // key is the address of the metadata, which must therefore stay in place. Each thread has its
    // own copy and needs no lock.
    thread_local const TModelMeta* last = nullptr;
    thread_local bool distinct = true;
    if (&meta == last) return distinct;
    std::vector<const std::string*> names;
    for (auto& f : meta.Fields)
        if (f.Marshalled && !f.JsonName.empty() && !f.WriteOnly) names.push_back(&f.JsonName);
    distinct = true;
    // Stops at the first repeated name. Fields that are not written do not count, so a write-only
    // field may share a name with another.
    for (size_t i = 0; i < names.size() && distinct; ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            if (*names[i] == *names[j]) {
                distinct = false;
                break;
            }
    last = &meta;
    return distinct;
}

// Whether a JSON value can be read as text (strings, numbers and Booleans).
bool HasText(const json& v) { return v.is_string() || v.is_number() || v.is_boolean(); }

std::string IntText(const TValue& v) {
    // A text is returned untouched, without a conversion that could fail. The result is meant for
    // comparison with the marker written as text.
    if (v.Kind() == TValue::TKind::Text) return v.RawText();
    return std::to_string(v.ToInt64());
}

std::string TextOf(const TValue& v) {
    std::string s;
    model_detail::FromValue(v, s);
    return s;
}

// The SQL value of a field by its sub type, through the literal builders.
std::string SqlValue(const TFieldMeta& f, const TValue& v) {
    // Props must be set; getFieldsToSQL skips fields without it before calling.
    switch (f.Props->FieldSubType) {
        case fstInteger: {
            if (f.IsInteger()) return std::to_string(v.ToInt64());
            // A text or decimal member goes as a number only when it is one; anything else is quoted.
            std::string t = Trim(TextOf(v));
            int64_t n = 0;
            // The parsed number is written and not the text, so an unquoted value consists of
            // digits and a sign only.
            if (TBrFormat::TryStrToInt64(t, n)) return std::to_string(n);
            return TLibFunctions::StringToFBValue(t, "");
        }
        case fstDouble: {
            double d = 0;
            if (v.Kind() == TValue::TKind::Text) {
                // A blank text means no value and must not reach the number builder. Any other
                // text goes there as it is, not through a double first.
                if (IsBlank(v.RawText())) return "null";
                return TLibFunctions::CurToFBCurStr(v.RawText());
            }
            // An integer member can stand for a decimal column; its marker must become null before
            // it is converted into an ordinary number.
            if (f.IsInteger() && v.RawInt() == kNoValue) return "null";
            d = v.ToDouble();
            return TLibFunctions::CurToFBCur(d);
        }
        case fstTTime:
            // A time member of 0 counts as no value, just as a date member of 0 does.
            if (f.Kind == TFieldKind::DateTime) return v.RawFloat() == 0 ? "null" : TLibFunctions::TimeToFBTime(v.RawFloat());
            return TLibFunctions::TimeToFBTime(TextOf(v));
        case fstDate:
        case fstDateTime: {
            bool withTime = f.Props->FieldSubType == fstDateTime;
            // A date member of 0 holds no date.
            if (f.Kind == TFieldKind::DateTime) return v.RawFloat() == 0 ? "null" : TLibFunctions::DateToFBDate(v.RawFloat(), withTime);
            return TLibFunctions::DateToFBDate(TextOf(v), withTime, true);
        }
        case fstString: return TLibFunctions::StringToFBValue(TextOf(v), "");
        // Not reached from getFieldsToSQL, which drops this sub type before it asks for a value.
        case fstBoolean: return "";
    }
    return "";
}

void Append(std::string& list, const std::string& item) {
    if (!list.empty()) list += ", ";
    list += item;
}

std::string ColumnWithAlias(const TFieldMeta& f, const std::string& alias) {
    // A blank alias must not leave a lone point in front of the column.
    std::string a = Trim(alias);
    return a.empty() ? f.Column() : a + "." + f.Column();
}

// ---- JSON values into fields ----
//
// A value is converted by its field's kind; one that cannot become that kind fails the fill with the
// conversion error of the platform ("'x' is not a valid integer value", "... date", ...), so that a body
// is never saved with a value left out.

// The value as a conversion error shows it: a text as it is, anything else as JSON, cut at 80 bytes; a
// write-only field's value is not shown.
std::string Shown(const TFieldMeta& f, const json& v) {
    if (f.WriteOnly) return "***";
    // Bytes that are not valid UTF-8 are replaced, so building the message cannot raise an error
    // that hides the real one.
    std::string t = v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, json::error_handler_t::replace);
    if (t.size() <= 80) return t;
    // Moves back from byte 80 while it is a continuation byte, so the cut never splits a
    // character: a two-byte letter at 79 and 80 is left out whole. The size test above makes t[80]
    // exist.
    size_t n = 80;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    return t.substr(0, n) + "...";
}

// What a field holds, as the conversion errors name it.
const char* Expected(const TFieldMeta& f) {
    const TFieldSubType st = f.Props ? f.Props->FieldSubType : fstString;
    switch (f.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64: return "integer value";
        case TFieldKind::Double: return "floating point value";
        case TFieldKind::Boolean: return "boolean value";
        case TFieldKind::DateTime: return st == fstTTime ? "time" : "date";
        case TFieldKind::String: return st == fstTTime ? "time" : (st == fstDate || st == fstDateTime) ? "date" : "text value";
    }
    return "value";
}

[[noreturn]] void NotConvertible(const TFieldMeta& f, const json& v) {
    throw std::runtime_error("'" + Shown(f, v) + "' is not a valid " + Expected(f));
}

int64_t IntegerOf(const TFieldMeta& f, const json& v) {
    const bool narrow = f.Kind == TFieldKind::Integer;
    // The upper 64-bit bound cannot be held exactly by a double and rounds up to 2^63. The test
    // with high + 1 below refuses 2^63 itself, for which the cast would be undefined, and still
    // lets 2147483647 pass for a narrow field.
    const double low = narrow ? INT32_MIN : -9223372036854775808.0, high = narrow ? INT32_MAX : 9223372036854775807.0;
    int64_t n = 0;
    // Unsigned comes first because the library also calls such numbers integers, and one above the
    // signed maximum would turn negative when read as int64_t.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(narrow ? INT32_MAX : INT64_MAX)) NotConvertible(f, v);
        n = static_cast<int64_t>(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else if (v.is_number_float()) {
        // A number with decimals loses them.
        double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d < low || d >= high + 1) NotConvertible(f, v);
        n = static_cast<int64_t>(d);
    } else if (v.is_boolean()) {
        n = v.get<bool>() ? 1 : 0;
    } else if (v.is_string()) {
        // A blank text holds no value; any other text must be an integer.
        if (IsBlank(v.get<std::string>())) return kNoValue;
        if (!TBrFormat::TryStrToInt64(v.get<std::string>(), n)) NotConvertible(f, v);
    } else {
        NotConvertible(f, v);
    }
    // Needed for signed numbers and texts, whose branches check only the 64-bit range. A blank
    // text has already returned with the marker.
    if (narrow && (n < INT32_MIN || n > INT32_MAX)) NotConvertible(f, v);
    return n;
}

// Whether a text field's value fits its date or time sub type as the statement builders read it
// (blank, the empty date masks and the no-value marker hold no date).
bool FitsSubType(const TFieldMeta& f, const std::string& t) {
    if (!f.Props || IsBlank(t)) return true;
    switch (f.Props->FieldSubType) {
        case fstDate:
        // Asks the same builder that later writes the statement, so what is accepted here can also
        // be written there. "null" is its answer for a text it cannot read; blank texts never get
        // this far.
        case fstDateTime: return TLibFunctions::DateToFBDate(t, f.Props->FieldSubType == fstDateTime, false) != "null";
        case fstTTime: {
            TDateTime time = 0;
            double number = 0;
            return TBrFormat::TryStrToTime(t, time) || TBrFormat::TryStrToFloat(t, number);
        }
        default: return true;
    }
}

void FillField(TModelBase& m, const TFieldMeta& f, const json& v) {
    switch (f.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64:
            // null becomes the marker, so an integer field can tell "no value" from 0.
            f.Set(m, TValue::Int(v.is_null() ? kNoValue : IntegerOf(f, v)));
            return;
        case TFieldKind::Double: {
            // null and a blank text leave the field as it is.
            if (v.is_null()) return;
            double d = 0;
            // Numbers are taken directly; anything else must be a text that reads as a number, so
            // Booleans, arrays and objects are refused.
            if (v.is_number()) {
                d = v.get<double>();
            } else {
                if (!v.is_string()) NotConvertible(f, v);
                const std::string t = v.get<std::string>();
                if (IsBlank(t)) return;
                if (!model_detail::TryTextToDouble(t, d)) NotConvertible(f, v);
            }
            // A decimal column's value is refused here, before any statement, when no statement could hold it.
            if (f.Props && f.Props->FieldSubType == fstDouble && !TLibFunctions::FitsSqlDecimal(d))
                throw ESqlValueRange(TLibFunctions::SqlDecimalError(d));
            return f.Set(m, TValue::Float(d));
        }
        case TFieldKind::DateTime: {
            if (v.is_null()) return f.Set(m, TValue::DateTime(0));
            // A number is taken as the date value itself, without conversion between zones.
            if (v.is_number()) return f.Set(m, TValue::DateTime(v.get<double>()));
            if (!v.is_string()) NotConvertible(f, v);
            const std::string t = Trim(v.get<std::string>());
            TDateTime d = 0;
            bool zone = false;
            if (t.empty()) return f.Set(m, TValue::DateTime(0));
            // A text with a zone is converted to local time, the form members hold; one without a
            // zone is taken as local already. The ISO form is tried first, then the platform's own
            // date form, and a time alone only for time columns.
            if (TBrFormat::TryISO8601ToDate(t, d, zone)) return f.Set(m, TValue::DateTime(zone ? TBrFormat::UTCToLocal(d) : d));
            if (TBrFormat::TryStrToDateTime(t, d)) return f.Set(m, TValue::DateTime(d));
            if (f.Props && f.Props->FieldSubType == fstTTime && TBrFormat::TryStrToTime(t, d)) return f.Set(m, TValue::DateTime(d));
            NotConvertible(f, v);
        }
        case TFieldKind::String: {
            std::string t;
            if (v.is_string()) {
                t = v.get<std::string>();
                // A NUL ends the text for the product's other readers (reports, the desktop): refused.
                if (t.find('\0') != std::string::npos) {
                    // Shown as JSON writes it, so that the NUL goes nowhere as a byte.
                    std::string shown = json(Shown(f, v)).dump(-1, ' ', false, json::error_handler_t::replace);
                    // Takes off the quotes that the JSON form puts around the text, as the message
                    // adds its own.
                    shown = shown.substr(1, shown.size() - 2);
                    throw std::runtime_error("'" + shown + "' is not a valid text value (U+0000)");
                }
                // Empty date masks and the marker are cleared in every text field, not only in
                // date ones. It must happen before the sub type test below, which accepts an empty
                // text.
                if (t == "  /  /    " || t == "__/__/____" || t == kNoValueText) t.clear();
            } else if (v.is_number_integer()) {
                // An integer's JSON form keeps all its digits; passing it through a double could
                // lose some above 2^53.
                t = v.dump();
            } else if (v.is_number()) {
                t = TBrFormat::FloatToStr(v.get<double>());
            } else if (v.is_boolean()) {
                t = v.get<bool>() ? "true" : "false";
            } else if (!v.is_null()) {
                NotConvertible(f, v);
            }
            if (!FitsSubType(f, t)) NotConvertible(f, v);
            return f.Set(m, TValue::Text(t));
        }
        case TFieldKind::Boolean:
            if (v.is_boolean()) return f.Set(m, TValue::Bool(v.get<bool>()));
            if (v.is_number()) return f.Set(m, TValue::Bool(v.get<double>() != 0));
            // A text is handed to Set as it is, which does the conversion to the member. null
            // leaves the member unchanged.
            if (v.is_string()) return f.Set(m, TValue::Text(v.get<std::string>()));
            if (!v.is_null()) NotConvertible(f, v);
            return;
    }
}

}  // namespace

TValue TLibRtti::GetProperty(const TModelBase& Obj, const std::string& PropertyName) {
    return Property(Obj, PropertyName).Get(Obj);
}

void TLibRtti::SetProperty(TModelBase& Obj, const std::string& PropertyName, const TValue& Value) {
    Property(Obj, PropertyName).Set(Obj, Value);
}

TTypeKind TLibRtti::GetPropertyType(const TModelBase& Obj, const std::string& PropertyName) {
    return Property(Obj, PropertyName).TypeKind();
}

std::unique_ptr<TModelBase> TLibRtti::CreateFromstring(const std::string& AClassName) {
    // The name must be known to TModelMeta; an unknown one raises here, before anything is
    // created.
    const TModelMeta* meta = TModelMeta::Find(AClassName);
    if (!meta) throw std::runtime_error("A classe \"" + AClassName + "\" não foi encontrada.");
    return meta->Create();
}

std::string TLibRtti::GetAttributeFromFieldName(const TModelMeta& AModel, const std::string& AFieldName) {
    const TFieldMeta* f = AModel.ByName(AFieldName);
    return f ? f->JsonName : std::string();
}

std::string TLibRtti::GetFieldNameFromAttribute(const TModelMeta& AModel, const std::string& AAtributeName) {
    const TFieldMeta* f = AModel.ByJsonName(AAtributeName);
    // The column name is cut at 50 characters, counted in code points so that an accented letter
    // is not split.
    return f ? TTextCodec::CodePointsToUtf8(TTextCodec::Utf8ToCodePoints(f->Column()).substr(0, 50)) : std::string();
}

TTypeKind TLibRtti::GetFieldPropertyFromAttribute(const TModelMeta& AModel, const std::string& AAtributeName) {
    const TFieldMeta* f = AModel.ByJsonName(AAtributeName);
    return f ? f->TypeKind() : TTypeKind::tkUnknown;
}

bool TLibRtti::GetFieldIsDate(const TModelMeta& AModel, const std::string& Afiled) {
    try {
        for (auto& f : AModel.Fields) {
            if (!SameText(f.Name, Afiled)) continue;
            // The field's own properties decide when there are any. Otherwise the column's type
            // name is looked up by table and counts as a date when it contains DATE in any case.
            // If an exception occurs, it is logged and the answer is false.
            if (f.Props) return f.IsDate();
            return Upper(TVars::GetFieldType(AModel.TableName, f.Column())).find("DATE") != std::string::npos;
        }
        return false;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[GetFieldIsDate]", e.what()}, true);
        return false;
    }
}

json TLibRtti::ObjectToJson(const TModelBase& ASender) { return ModelJson(ASender, true); }

std::string TLibRtti::castObjectToJsonString(const TModelBase& ASender, TTypeCastJson ATypeJson) {
    return ModelJson(ASender, true).dump(-1, ' ', ATypeJson == TTypeCastJson::tcjJson, json::error_handler_t::replace);
}

// Child collections and repeated names need the tree. Callers that write members themselves must
// ask this first, or repeated names would appear twice in the text.
bool TLibRtti::WritesMembers(const TModelMeta& AClass) { return AClass.Children.empty() && DistinctJsonNames(AClass); }

const std::vector<std::string>& TLibRtti::MemberHeads(const TModelMeta& AClass, TTextMemo& AMemo) {
    // The memo holds the heads of one class at a time, so rows of the same class reuse them, while
    // switching classes builds them again.
    if (AMemo.meta == &AClass) return AMemo.heads;
    std::vector<std::string>& heads = AMemo.heads;
    heads.assign(AClass.Fields.size(), std::string());
    bool first = true;
    for (size_t i = 0; i < AClass.Fields.size(); ++i) {
        const TFieldMeta& f = AClass.Fields[i];
        if (!f.Marshalled || f.JsonName.empty() || f.WriteOnly) continue;
        std::string& head = heads[i];
        // The brace or comma belongs to the head, so writing a row is only head, value, head,
        // value. An empty head marks a field that is not written, and the index stays that of
        // Fields. For Id, a write-only field and Name the heads are {"Id": then nothing, then
        // ,"Name":
        head += first ? '{' : ',';
        first = false;
        platform::text::AppendJsonString(head, f.JsonName);
        head += ':';
    }
    AMemo.meta = &AClass;
    return heads;
}

void TLibRtti::AppendIntegerJson(std::string& out, int64_t n) {
    if (n == kNoValue) out += "null";
    else AppendInteger(out, n);
}

void TLibRtti::AppendFloatJson(std::string& out, const TFieldMeta& AField, double v, TTextMemo* AMemo) {
    // The order of tests matters: zero of a SuppressZero field is settled before the memo is used,
    // so one memo can serve fields with and without that setting.
    if (AField.Kind != TFieldKind::DateTime) {
        AppendDouble(out, v);
    } else if (AField.SuppressZero && v == 0) {
        out += "\"\"";
    } else if (!AMemo) {
        platform::text::AppendJsonString(out, TBrFormat::DateToISO8601(TBrFormat::LocalToUTC(v), true));
    } else {
        // The key is the exact bit pattern, so only identical moments share a text and no rounding
        // can merge two. The stored text already has its quotes.
        const uint64_t key = std::bit_cast<uint64_t>(v);
        auto it = AMemo->dates.find(key);
        if (it == AMemo->dates.end()) {
            std::string text;
            platform::text::AppendJsonString(text, TBrFormat::DateToISO8601(TBrFormat::LocalToUTC(v), true));
            // A page of distinct moments keeps at most this many.
            if (AMemo->dates.size() >= 4096) AMemo->dates.clear();
            // The iterator is taken again from the insertion, since clearing the map makes the old
            // one invalid.
            it = AMemo->dates.emplace(key, std::move(text)).first;
        }
        out += it->second;
    }
}

void TLibRtti::AppendTextJson(std::string& out, const std::string& s) { platform::text::AppendJsonString(out, s); }

void TLibRtti::AppendMemberJson(std::string& out, const TModelBase& ASender, const TFieldMeta& AField, TTextMemo* AMemo) {
    switch (AField.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64: AppendIntegerJson(out, RawIntOf(ASender, AField)); break;
        case TFieldKind::Double:
        // Both kinds are held as a double; AppendFloatJson tells dates from plain numbers by the
        // field.
        case TFieldKind::DateTime: AppendFloatJson(out, AField, RawFloatOf(ASender, AField), AMemo); break;
        case TFieldKind::String: platform::text::AppendJsonString(out, RawTextOf(ASender, AField)); break;
        case TFieldKind::Boolean: out += RawIntOf(ASender, AField) != 0 ? "true" : "false"; break;
    }
}

void TLibRtti::AppendObjectJson(std::string& out, const TModelBase& ASender, TTextMemo* AMemo) {
    const TModelMeta& meta = ASender.GetMeta();
    // The slower path through the tree gives the children their places and keeps one member per
    // name.
    if (!WritesMembers(meta)) {
        json tree = ModelJson(ASender, true);
        TReturnDefault::AppendJson(out, tree);
        return;
    }
    TTextMemo own;
    // Without a memo from the caller a local one is used, which helps only within this object.
    // Passing the same memo for a whole list saves building heads and date texts for each row.
    TTextMemo& memo = AMemo ? *AMemo : own;
    const std::vector<std::string>& heads = MemberHeads(meta, memo);
    bool any = false;
    for (size_t i = 0; i < meta.Fields.size(); ++i) {
        if (heads[i].empty()) continue;
        out += heads[i];
        any = true;
        AppendMemberJson(out, ASender, meta.Fields[i], &memo);
    }
    // The opening brace comes with the first head, so an object without members needs it added
    // here to become {}.
    if (!any) out += '{';  // no member written
    out += '}';
}

void TLibRtti::FillFromJson(TModelBase& AObject, const json& AJson) {
    if (!AJson.is_object()) throw std::runtime_error("O corpo da requisição não é um objeto JSON");
    const TModelMeta& meta = AObject.GetMeta();
    // The body is kept as it came, so that getFieldsToSQL can later tell which members were sent
    // from those that merely hold a default.
    if (meta.ParseJSONBody) AObject.SetJson(AJson.dump());
    for (auto& f : meta.Fields) {
        if (f.JsonName.empty()) continue;
        auto it = AJson.find(f.JsonName);
        if (it == AJson.end()) {
            // For classes that keep the body, a missing integer becomes the marker and a missing
            // text becomes empty. Members of other kinds, and all members of other classes, keep
            // what they had.
            if (meta.ParseJSONBody) {
                if (f.IsInteger()) f.Set(AObject, TValue::Int(kNoValue));
                else if (f.Kind == TFieldKind::String) f.Set(AObject, TValue::Text(""));
            }
            continue;
        }
        try {
            FillField(AObject, f, *it);
        } catch (const ESqlValueRange& e) {
            // This type is caught before std::exception, from which it derives, so that the field
            // name is passed on in Field() and not only in the message.
            throw ESqlValueRange(f.JsonName + ": " + e.what(), f.JsonName);
        } catch (const std::exception& e) {
            platform::RethrowWithMessage<platform::db::EDatabaseError>(f.JsonName + ": " + e.what());
        }
    }
}

std::unique_ptr<TModelBase> TLibRtti::JsonToObject(const TModelMeta& AClass, const json& AJson) {
    auto model = AClass.Create();
    FillFromJson(*model, AJson);
    return model;
}

std::unique_ptr<TModelBase> TLibRtti::JsonToObject(const TModelMeta& AClass, const std::string& AJson) {
    // Parsing with exceptions off gives a discarded value for malformed text. That is no object
    // either, so both cases end in the same message.
    json parsed = json::parse(AJson, nullptr, false);
    if (!parsed.is_object()) throw std::runtime_error("O corpo da requisição não é um objeto JSON");
    return JsonToObject(AClass, parsed);
}

TReturnError TLibRtti::ValidateRequired(const TModelBase& AModel) {
    TReturnError result;
    result.New();
    const TModelMeta& meta = AModel.GetMeta();
    // Building the column list also builds the SQL values, so a value that no statement can hold
    // raises here instead of being reported in the result.
    const std::string bodyColumns = getFieldsToSQL(AModel, "", TKindFileds::kfContainJson, false).Fields;
    // Only integers and texts can be blank. Decimals, dates and Booleans always count as filled,
    // so marking them Required has no effect here.
    auto blank = [&](const TFieldMeta& f) {
        TValue v = Property(AModel, f.Column()).Get(AModel);
        if (f.IsInteger()) return v.RawInt() == kNoValue;
        if (f.Kind == TFieldKind::String) return v.RawText().empty() || v.RawText() == "  /  /    ";
        return false;
    };
    // A blank key means the row does not exist yet, so every required field is checked. With a key
    // present, a blank field is reported only when its column is found in bodyColumns, which lets
    // a partial body leave the others alone.
    bool newRow = false;
    for (auto& f : meta.Fields)
        if (f.Props && f.Props->PK && blank(f)) newRow = true;
    for (auto& f : meta.Fields) {
        if (!f.Props || !f.Props->Required || f.Props->PK) continue;
        if (!blank(f)) continue;
        if (newRow || bodyColumns.find(f.Column()) != std::string::npos) {
            result.status = false;
            std::string label = !IsBlank(f.Props->FriendlyName) ? f.Props->FriendlyName : f.JsonName;
            result.add(&AModel, f.Column(), "O campo " + label + " está em branco.");
        }
    }
    return result;
}

TSQLData TLibRtti::getFieldsToSQL(const TModelBase& AModel, const std::string& AAlias, TKindFileds AkindType,
                                  bool APersistField) {
    TSQLData data;
    const TModelMeta& meta = AModel.GetMeta();
    json body;
    bool hasBody = false;
    if (AkindType == TKindFileds::kfContainJson) {
        std::string text = AModel.GetJson();
        // Without a stored body the model's raw JSON takes its place, so its marshalled fields
        // count as sent. A stored text that cannot be parsed gives no object, and the result then
        // has a table and matching but no columns.
        if (IsBlank(text)) body = ModelJson(AModel, false);
        else body = json::parse(text, nullptr, false);
        hasBody = body.is_object();
    }
    // Table T with alias a gives "T a ", with a space at the end so that more text can follow
    // directly.
    if (meta.HasTableName) data.table = meta.TableName + " " + AAlias + " ";
    if (!IsBlank(meta.Matching)) data.matching = meta.Matching;

    // Works only when APersistField is set; otherwise nothing is left out. It drops fields that
    // are not to be saved, and internal sequence fields that still hold the marker. Props must
    // have been tested before the call.
    auto leftOut = [&](const TFieldMeta& f) {
        if (!APersistField) return false;
        if (!f.Props->PersistField) return true;
        return f.Props->InternalSequence && IntText(f.Get(AModel)) == std::to_string(kNoValue);
    };

    if (AkindType == TKindFileds::kfContainJson) {
        if (!hasBody) return data;
        for (auto& f : meta.Fields) {
            // Fields without TPropertyFields, and Boolean ones, have no SQL value: they are not saved.
            if (f.JsonName.empty() || !f.Props || f.Props->FieldSubType == fstBoolean) continue;
            auto it = body.find(f.JsonName);
            // The body only decides whether a column takes part. A member sent as null is skipped
            // like a missing one, so its column is not named, while an empty text does take part.
            if (it == body.end() || !HasText(*it)) continue;
            try {
                if (leftOut(f)) continue;
                // The value comes from the model, where FillField has already converted it. Both
                // lists grow by one item in the same pass, so the n-th value belongs to the n-th
                // column; skipping only one of the two would shift all that follow.
                Append(data.values, SqlValue(f, f.Get(AModel)));
                Append(data.Fields, ColumnWithAlias(f, AAlias));
            } catch (const ESqlValueRange& e) {
                throw ESqlValueRange(f.JsonName + ": " + e.what(), f.JsonName);
            } catch (const std::exception& e) {
                platform::RethrowWithMessage<platform::db::EDatabaseError>(f.Name + ": " + e.what());
            }
        }
        return data;
    }

    // Used only by kfSWagProp, which takes the first field of each sub type.
    std::vector<TFieldSubType> seenSubTypes;
    for (auto& f : meta.Fields) {
        if (!f.Props) continue;
        bool take = false;
        switch (AkindType) {
            case TKindFileds::kfAll: take = true; break;
            case TKindFileds::kfPK: take = f.Props->PK; break;
            case TKindFileds::kfFK:
            case TKindFileds::kfSimple: take = f.Props->FK; break;
            case TKindFileds::kfSWagProp: {
                // Dates with and without a time count as one sub type, and Boolean fields are not
                // taken. For an integer, a text, another integer, a date and a date-time, the
                // first, second and fourth are chosen.
                TFieldSubType st = f.Props->FieldSubType == fstDateTime ? fstDate : f.Props->FieldSubType;
                if (st == fstBoolean) break;
                bool seen = false;
                for (auto s : seenSubTypes) seen = seen || s == st;
                if (!seen) {
                    seenSubTypes.push_back(st);
                    take = true;
                }
                break;
            }
            default: break;
        }
        // Every kind passes the same filters after its own choice: fields not to be saved go when
        // APersistField is set, and those without SelectField always go. Only the columns are
        // filled in; values stays empty outside kfContainJson.
        if (!take || leftOut(f) || !f.Props->SelectField) continue;
        Append(data.Fields, ColumnWithAlias(f, AAlias));
    }
    return data;
}
