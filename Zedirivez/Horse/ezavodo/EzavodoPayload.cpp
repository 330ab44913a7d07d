/*
 * Converts models to and from JSON trees by walking the field table of their class, so a payload
 * class needs no conversion code of its own. Array lines are recognised by their attribute and
 * worked through its function pointers, and both directions recurse into the items. A tree can be
 * trimmed with RemoveKeys and RemoveItemKeys before Write turns it into text. Reading stores
 * values as it goes and throws at the first one that does not fit, so a model may be partly filled
 * after a failure.
 */
#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "platform/RethrowWithMessage.h"

#include "platform/text/BrFormat.h"
#include "platform/text/JsonText.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

using json = nlohmann::ordered_json;
using platform::text::SameText;

namespace {

// Tells an array line (its attribute) from a scalar one (null). Ask this before looking at
// Marshalled: NB_PAYLOAD_ARRAY marks its own line NotMarshalled, so testing that flag first would
// drop every array.
const TPayloadArrayAttribute* ArrayOf(const TFieldMeta& f) {
    return f.Extra ? FindAttribute<TPayloadArrayAttribute>(f.Extra->Attributes) : nullptr;
}

// A number as its shortest decimal text; an integral value without a fraction.
json NumberJson(double v) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(v)) return nullptr;
    // Stored as an integer, 2.0 is written 2. The bound lies just below 2^53, up to which a double
    // holds each whole number exactly, and it keeps the cast within int64_t.
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) return static_cast<int64_t>(v);
    return v;
}

std::string Shown(const json& v) {
    std::string text = v.is_string() ? v.get<std::string>() : v.dump();
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    return text;
}

// The message reads like "ano: 'abc' is not a valid integer". FillScalar relies on [[noreturn]]
// behaviour: its String and Boolean cases end with this call and would otherwise run on past their
// case.
[[noreturn]] void NotValid(const std::string& AKey, const json& v, const char* AKind) {
    throw std::runtime_error(AKey + ": '" + Shown(v) + "' is not a valid " + AKind);
}

// Accepts a whole number in any of the tree's numeric forms or as decimal text: 12, 12.0 and "12"
// all give 12, while 12.5, "12 " and "" are refused. With narrow the result must also fit 32 bits.
int64_t IntegerOf(const std::string& AKey, const json& v, bool narrow) {
    const int64_t low = narrow ? INT32_MIN : INT64_MIN, high = narrow ? INT32_MAX : INT64_MAX;
    int64_t n = 0;
    // Must come before is_number_integer, which is true for unsigned values too. The comparison is
    // made unsigned, before the cast, so a value above INT64_MAX is refused and does not turn
    // negative.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(high)) NotValid(AKey, v, "integer");
        n = static_cast<int64_t>(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range is tested before the cast, because converting a double that int64_t cannot
        // hold is undefined. NaN fails the first comparison, infinity the last ones.
        if (d != std::trunc(d) || d < -9.0e15 || d > 9.0e15) NotValid(AKey, v, "integer");
        n = static_cast<int64_t>(d);
    } else if (v.is_string()) {
        const std::string& t = v.get<std::string>();
        auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        // from_chars stops at the first character it cannot use and skips no leading blanks, so
        // the end pointer must reach the end of the text: "12a" stops at the "a" and is refused.
        // Overflow is reported through ec.
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) NotValid(AKey, v, "integer");
    } else {
        NotValid(AKey, v, "integer");
    }
    // Catches text and signed or floating values beyond 32 bits: "3000000000" parses into n, but
    // exceeds 2147483647 when narrow is set.
    if (n < low || n > high) NotValid(AKey, v, "integer");
    return n;
}

// Stores one value according to the field's kind. A null resets the field to that kind's empty
// value: the no-value marker for integers, 0 for doubles and dates, "" and false for the others.
// Thus a null integer is written back as null, but a null double as 0.
void FillScalar(TModelBase& m, const TFieldMeta& f, const std::string& key, const json& v) {
    switch (f.Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64:
            f.Set(m, TValue::Int(v.is_null() ? kNoValue : IntegerOf(key, v, f.Kind == TFieldKind::Integer)));
            return;
        case TFieldKind::Double:
            if (v.is_null()) return f.Set(m, TValue::Float(0));
            // Unlike integers, doubles are not accepted as text: "1.5" in quotes is refused.
            if (!v.is_number()) NotValid(key, v, "number");
            return f.Set(m, TValue::Float(v.get<double>()));
        case TFieldKind::DateTime: {
            if (v.is_null()) return f.Set(m, TValue::DateTime(0));
            if (!f.SuppressZero) {
                // A plain date travels as its serial number.
                if (!v.is_number()) NotValid(key, v, "number");
                return f.Set(m, TValue::DateTime(v.get<double>()));
            }
            if (!v.is_string()) NotValid(key, v, "ISO-8601 date");
            const std::string& t = v.get<std::string>();
            // Empty text means no date, like null; ToJson writes the stored zero as "" again, so
            // the value survives a round trip.
            if (t.empty()) return f.Set(m, TValue::DateTime(0));
            TDateTime d = 0;
            bool zone = false;
            if (!TBrFormat::TryISO8601ToDate(t, d, zone)) NotValid(key, v, "ISO-8601 date");
            // The moment in UTC: a text with an offset is moved to UTC, one without is taken as UTC.
            return f.Set(m, TValue::DateTime(d));
        }
        case TFieldKind::String:
            if (v.is_string()) return f.Set(m, TValue::Text(v.get<std::string>()));
            if (v.is_null()) return f.Set(m, TValue::Text(""));
            // A number or a flag keeps the text the client wrote.
            if (v.is_number() || v.is_boolean()) return f.Set(m, TValue::Text(v.dump()));
            NotValid(key, v, "string");
        case TFieldKind::Boolean:
            if (v.is_boolean()) return f.Set(m, TValue::Bool(v.get<bool>()));
            if (v.is_null()) return f.Set(m, TValue::Bool(false));
            NotValid(key, v, "boolean");
    }
}

// Replaces the array's contents and never merges: the old items go first, so null and [] both
// leave it empty. Items are then appended in the order of the body.
void FillArray(TModelBase& m, const TPayloadArrayAttribute& a, const json& v) {
    a.Ops->Clear(m);
    if (v.is_null()) return;
    if (!v.is_array()) NotValid(a.JsonName, v, "array");
    int index = 0;
    for (const json& item : v) {
        if (item.is_null()) {
            // A null item still takes a slot, so later items keep their positions.
            a.Ops->AddNull(m);
        } else if (item.is_object()) {
            // The array owns the new item, which is filled in place. The pointer stays valid if
            // the array grows, since growth moves the owning pointers and not the items.
            TModelBase* child = a.Ops->AddNew(m);
            try {
                TEzavodoPayload::FromJson(*child, item);
            } catch (const std::exception& e) {
                // Every level puts its array name and index in front, building a path: "ano: ..."
                // from the second item of "itens" becomes "itens[1].ano: ...".
                platform::RethrowWithMessage(a.JsonName + "[" + std::to_string(index) + "]." + e.what());
            }
        } else {
            NotValid(a.JsonName + "[" + std::to_string(index) + "]", item, "object");
        }
        ++index;
    }
}

// ---- the wire text ----------------------------------------------------------------------------------

// Its strings: "/" as "\/", everything outside printable ASCII as \uXXXX.
constexpr platform::text::TJsonStringForm kPayloadStrings = platform::text::TJsonStringForm::Ascii;

// Appends the value to one shared buffer, recursing into arrays and objects. It stands in for
// dump(), which would write 2.0 with its fraction and leave "/" unescaped: {"a": [1, 2.0]} comes
// out as {"a":[1,2]}.
void AppendValue(std::string& out, const json& v) {
    switch (v.type()) {
        case json::value_t::null: out += "null"; break;
        case json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); break;
        case json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); break;
        case json::value_t::number_float: {
            const double d = v.get<double>();
            // The rules of NumberJson are applied again because Write accepts any tree, including
            // one not built by ToJson.
            if (!std::isfinite(d)) {
                out += "null";
            } else if (d == std::trunc(d) && std::fabs(d) < 9.0e15) {
                out += std::to_string(static_cast<int64_t>(d));
            } else {
                // to_chars gives the shortest text that reads back as the same double, whatever
                // the locale. That takes at most 24 characters, so the buffer suffices; the text
                // has no terminating zero, hence the append up to r.ptr.
                char buf[64];
                auto r = std::to_chars(buf, buf + sizeof buf, d);
                out.append(buf, r.ptr);
            }
            break;
        }
        case json::value_t::string:
            platform::text::AppendJsonString(out, v.get_ref<const std::string&>(), kPayloadStrings);
            break;
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& item : v) {
                if (!first) out += ',';
                first = false;
                AppendValue(out, item);
            }
            out += ']';
            break;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ',';
                first = false;
                platform::text::AppendJsonString(out, it.key(), kPayloadStrings);
                out += ':';
                AppendValue(out, it.value());
            }
            out += '}';
            break;
        }
        // Covers the kinds without a JSON text form, such as binary values.
        default: out += "null"; break;
    }
}

}  // namespace

json TEzavodoPayload::ToJson(const TModelBase& AModel) {
    json out = json::object();
    for (const TFieldMeta& f : AModel.GetMeta().Fields) {
        if (const TPayloadArrayAttribute* a = ArrayOf(f)) {
            json items = json::array();
            const int count = a->Ops->Count(AModel);
            for (int i = 0; i < count; ++i) {
                const TModelBase* item = a->Ops->Item(AModel, i);
                items.push_back(item ? ToJson(*item) : json(nullptr));
            }
            // An array without items is still written, as [].
            out[a->JsonName] = std::move(items);
            continue;
        }
        if (!f.Marshalled || f.JsonName.empty()) continue;
        const TValue v = f.Get(AModel);
        switch (f.Kind) {
            case TFieldKind::Integer:
            case TFieldKind::Int64:
                // Only the marker becomes null; a stored 0 stays 0.
                if (v.RawInt() == kNoValue) out[f.JsonName] = nullptr;
                else out[f.JsonName] = v.RawInt();
                break;
            case TFieldKind::Double: out[f.JsonName] = NumberJson(v.RawFloat()); break;
            case TFieldKind::DateTime: {
                const double d = v.RawFloat();
                if (f.SuppressZero) out[f.JsonName] = d == 0 ? std::string() : TBrFormat::DateToISO8601(d, true);
                else if (d == kNoValue) out[f.JsonName] = nullptr;
                else out[f.JsonName] = NumberJson(d);
                break;
            }
            case TFieldKind::String: out[f.JsonName] = v.RawText(); break;
            case TFieldKind::Boolean: out[f.JsonName] = v.RawInt() != 0; break;
        }
    }
    return out;
}

// Has to stay in step with ToJson: the same array test, the same skipped fields and the same keys,
// or the document would describe another payload. Arrays only refer to their item class, so there
// is no recursion here and the caller needs Classes to learn which definitions to supply.
json TEzavodoPayload::Schema(const TModelMeta& AModel) {
    json properties = json::object();
    for (const TFieldMeta& f : AModel.Fields) {
        if (const TPayloadArrayAttribute* a = ArrayOf(f)) {
            // The extra braces around "$ref" matter: a single pair would make a two-element array,
            // not an object.
            properties[a->JsonName] = {{"type", "array"},
                                       {"items", {{"$ref", "#/definitions/" + a->Ops->ItemMeta().ClassName}}}};
            continue;
        }
        if (!f.Marshalled || f.JsonName.empty()) continue;
        json p;
        switch (f.Kind) {
            case TFieldKind::Integer:
            case TFieldKind::Int64: p = {{"type", "integer"}, {"x-nullable", true}}; break;
            case TFieldKind::Double: p = {{"type", "number"}, {"x-nullable", true}}; break;
            case TFieldKind::DateTime:
                if (f.SuppressZero) p = TSwaggerDoc::DateSchema(TDateShape::IsoOrEmpty);
                else p = {{"type", "number"}, {"x-nullable", true}, {"description", "data como número de dias desde 30/12/1899"}};
                break;
            case TFieldKind::String: p = {{"type", "string"}}; break;
            case TFieldKind::Boolean: p = {{"type", "boolean"}}; break;
        }
        properties[f.JsonName] = std::move(p);
    }
    return {{"type", "object"}, {"properties", std::move(properties)}};
}

// Uses the result as its own work list: classes appended during the loop are visited later by it.
// An order with arrays of items and of taxes, whose items also have taxes, gives order, item, tax.
// The loop goes by index because push_back may move the vector's storage.
std::vector<const TModelMeta*> TEzavodoPayload::Classes(const TModelMeta& AModel) {
    std::vector<const TModelMeta*> out = {&AModel};
    for (size_t i = 0; i < out.size(); ++i)
        for (const TFieldMeta& f : out[i]->Fields)
            if (const TPayloadArrayAttribute* a = ArrayOf(f)) {
                const TModelMeta* item = &a->Ops->ItemMeta();
                // Classes are compared by the address of their table. This check also ends the
                // loop when a class contains itself, directly or through others.
                if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
            }
    return out;
}

// Works through the body's keys in their order. Since undeclared names match in any case, "ano"
// and "ANO" in one body can set the same field, and the later one wins.
void TEzavodoPayload::FromJson(TModelBase& AModel, const json& AJson) {
    if (!AJson.is_object()) throw std::runtime_error("O corpo da requisição não é um objeto JSON");
    const auto& fields = AModel.GetMeta().Fields;
    for (auto it = AJson.begin(); it != AJson.end(); ++it) {
        const std::string& key = it.key();
        const TFieldMeta* target = nullptr;
        const TPayloadArrayAttribute* array = nullptr;
        // A declared JSON name, in its exact case.
        for (const TFieldMeta& f : fields) {
            const TPayloadArrayAttribute* a = ArrayOf(f);
            // Marshalled is not tested here, so a field with a declared name can be read even if
            // ToJson leaves it out.
            if ((a && a->JsonName == key) || (!a && f.JsonNameDeclared && f.JsonName == key)) {
                target = &f;
                array = a;
                break;
            }
        }
        // Else the field "F" + key, in any case, when it declares no name and is exchanged.
        if (!target) {
            for (const TFieldMeta& f : fields) {
                if (ArrayOf(f) || f.JsonNameDeclared || !f.Marshalled) continue;
                // "numero" and "NUMERO" both match "FNumero". The length test comes first and also
                // rules out an empty name, for which substr(1) would throw.
                if (f.Name.size() == key.size() + 1 && SameText(f.Name.substr(1), key)) {
                    target = &f;
                    break;
                }
            }
        }
        if (!target) continue;
        if (array) FillArray(AModel, *array, it.value());
        else FillScalar(AModel, *target, key, it.value());
    }
}

std::string TEzavodoPayload::Write(const json& AValue) {
    std::string out;
    AppendValue(out, AValue);
    return out;
}

// "C:\docs\a.pdf" and "C:a.pdf" both give "a.pdf". A "/" does not separate, so "docs/a.pdf" stays
// whole, and a name ending in "\" gives an empty text.
std::string TEzavodoPayload::FileNamePart(const std::string& AName) {
    const size_t at = AName.find_last_of("\\:");
    return at == std::string::npos ? AName : AName.substr(at + 1);
}

// Erasing an absent key does nothing, but erasing by key from a non-object throws, hence the
// guard. RemoveItemKeys relies on it for null items.
void TEzavodoPayload::RemoveKeys(json& AObject, const std::vector<const char*>& AKeys) {
    if (!AObject.is_object()) return;
    for (const char* key : AKeys) AObject.erase(key);
}

// Changes the items in place and leaves the tree as it is when the key is missing or holds no
// array.
void TEzavodoPayload::RemoveItemKeys(json& AObject, const char* AArray, const std::vector<const char*>& AItemKeys) {
    if (!AObject.is_object()) return;
    auto it = AObject.find(AArray);
    if (it == AObject.end() || !it->is_array()) return;
    for (json& item : *it) RemoveKeys(item, AItemKeys);
}
