// Datasets to JSON and back, the GET-into-dataset call, and the small value helpers of TLibFunctions
// (IIF, Coalesce, JSON dates, ".ath" files).
//
// The dataset JSON names field types as the original platform did ("ftString", "ftInteger", ...). Our
// datasets have fewer types; the other names are read into the nearest one (ftWord -> ftInteger,
// ftTimeStamp -> ftDateTime, ftWideMemo -> ftMemo, ...) and unknown names into ftString, so no value is
// lost.
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using platform::text::IsBlank;
using platform::text::Lower;
using platform::text::SameText;
using platform::text::Trim;

using json = nlohmann::ordered_json;
using platform::db::TFieldDef;

namespace {

// Failures of the dataset conversions leave as std::runtime_error: one of that class (a database error
// among them) as it is, any other exception as a runtime error with its message.
[[noreturn]] void RaiseAsRuntimeError(const std::exception& e) {
    // The bare throw passes on the exception being handled with its own derived class, so a
    // database error can still be caught as such. It works only while a handler is active; called
    // outside a catch block it would end the program.
    if (dynamic_cast<const std::runtime_error*>(&e)) throw;
    platform::RethrowWithMessage(e.what());
}

// One pairing of a field type with a JSON type name. Several names may share one type, so the
// order of the table built from it decides which name is written.
struct TTypeName {
    TFieldType type;
    const char* name;
};

// The first entry of each type is the name written; the others are only read.
const TTypeName kTypeNames[] = {
    {TFieldType::ftUnknown, "ftUnknown"},     {TFieldType::ftSmallint, "ftSmallint"},
    {TFieldType::ftInteger, "ftInteger"},     {TFieldType::ftLargeint, "ftLargeint"},
    {TFieldType::ftFloat, "ftFloat"},         {TFieldType::ftBCD, "ftBCD"},
    {TFieldType::ftString, "ftString"},       {TFieldType::ftFixedChar, "ftFixedChar"},
    {TFieldType::ftMemo, "ftMemo"},           {TFieldType::ftBlob, "ftBlob"},
    {TFieldType::ftDate, "ftDate"},           {TFieldType::ftTime, "ftTime"},
    {TFieldType::ftDateTime, "ftDateTime"},   {TFieldType::ftBoolean, "ftBoolean"},
    {TFieldType::ftSmallint, "ftShortint"},   {TFieldType::ftSmallint, "ftByte"},
    {TFieldType::ftInteger, "ftWord"},        {TFieldType::ftInteger, "ftAutoInc"},
    {TFieldType::ftLargeint, "ftLongWord"},   {TFieldType::ftFloat, "ftCurrency"},
    {TFieldType::ftFloat, "ftExtended"},      {TFieldType::ftFloat, "ftSingle"},
    {TFieldType::ftBCD, "ftFMTBcd"},          {TFieldType::ftDateTime, "ftTimeStamp"},
    {TFieldType::ftDateTime, "ftOraTimeStamp"}, {TFieldType::ftString, "ftWideString"},
    {TFieldType::ftString, "ftGuid"},         {TFieldType::ftFixedChar, "ftFixedWideChar"},
    {TFieldType::ftMemo, "ftWideMemo"},       {TFieldType::ftMemo, "ftFmtMemo"},
    {TFieldType::ftMemo, "ftOraClob"},        {TFieldType::ftBlob, "ftGraphic"},
    {TFieldType::ftBlob, "ftBytes"},          {TFieldType::ftBlob, "ftVarBytes"},
    {TFieldType::ftBlob, "ftOraBlob"},        {TFieldType::ftBlob, "ftStream"},
};

// Takes the first entry for the type, so a name that is only read does not come back out: "ftWord"
// is read as ftInteger and written as "ftInteger". Adding an alias above the main entry of its
// type would change the JSON that is written.
std::string FieldTypeName(TFieldType t) {
    for (const auto& e : kTypeNames)
        if (e.type == t) return e.name;
    return "ftUnknown";
}

// An exact match is tried over the whole table before letter case is ignored, so "FTSTRING" is
// still recognised. Unknown or empty names end as ftString, which takes any JSON value as text.
TFieldType FieldTypeFromName(const std::string& name) {
    for (const auto& e : kTypeNames)
        if (name == e.name) return e.type;
    for (const auto& e : kTypeNames)
        if (SameText(name, e.name)) return e.type;
    return TFieldType::ftString;
}

// How a field's value is written in the dataset JSON.
enum class TJsonKind { Integer, Float, Date, Time, Text };

// Decides the JSON form from the type alone, so a column keeps one form in each row. Booleans,
// memos and blobs reach the default and are written as text; largeIntAsText moves only ftLargeint.
TJsonKind JsonKindOf(TFieldType t, bool largeIntAsText) {
    switch (t) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger: return TJsonKind::Integer;
        case TFieldType::ftLargeint: return largeIntAsText ? TJsonKind::Text : TJsonKind::Integer;
        case TFieldType::ftFloat:
        case TFieldType::ftBCD: return TJsonKind::Float;
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: return TJsonKind::Date;
        case TFieldType::ftTime: return TJsonKind::Time;
        default: return TJsonKind::Text;
    }
}

// The "size" of a field description: characters of texts, decimals of exact numbers, 0 otherwise.
int DescribedSize(const TFieldDef& def) {
    switch (def.DataType) {
        case TFieldType::ftString:
        case TFieldType::ftFixedChar: return def.Size;
        // The decimals travel in "size" for exact numbers, and JsonToDataSetDataType puts them
        // back into Scale for the same type. The two must change together.
        case TFieldType::ftBCD: return def.Scale;
        default: return 0;
    }
}

// Walks the text one sequence at a time: the lead byte gives the length, then the bytes that
// follow are checked. Empty text is valid.
bool IsValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so two
        // bytes. A continuation byte such as 0x80 cannot lead and gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Length 0 must stop here, or i would not advance. The other tests refuse a sequence cut
        // off by the end of the text, which also keeps the inner loop within bounds, and the leads
        // 0xC0 and 0xC1, which could only encode ASCII in two bytes.
        if (len == 0 || i + len > n || (len == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// JSON strings must be UTF-8: bytes that are not (binary blobs) are taken as ISO-8859-1 characters.
std::string JsonText(const std::string& s) {
    return IsValidUtf8(s) ? s : TTextCodec::CodePointsToUtf8(TTextCodec::Utf8ToCodePoints(s));
}

// Builds the object of the current row without moving the cursor. With emptyRecord the field
// values are not read, so it can be called when the cursor stands on no row. exportFields affects
// only how dates are written.
json RowObject(const TMemDataSet& ds, bool exportFields, bool largeIntAsText, bool emptyRecord) {
    json row = json::object();
    try {
        for (int k = 0; k < ds.FieldCount(); ++k) {
            const TFieldDef& def = ds.FieldDefs()[static_cast<size_t>(k)];
            const std::string key = Lower(def.Name);
            const TJsonKind kind = JsonKindOf(def.DataType, largeIntAsText);
            const std::string text = emptyRecord ? std::string() : ds.Fields(k).AsString();
            // A null and an empty value look alike from here on: text kinds give "", and numbers,
            // dates and times give 0. A null ftDateTime is thus written as 0, which JsonToValue
            // turns back into null; a null ftInteger comes back as the number 0.
            if (text.empty()) {
                row[key] = kind == TJsonKind::Text ? json("") : json(0);
                continue;
            }
            const TField f = ds.Fields(k);
            switch (kind) {
                case TJsonKind::Integer: row[key] = f.AsLargeInt(); break;
                case TJsonKind::Float: row[key] = f.AsFloat(); break;
                case TJsonKind::Date: {
                    TDateTime v = f.AsDateTime();
                    // With field types the reader knows the column is a date, so both date types
                    // use ISO 8601. Without them the display format is used, and ftDate leaves out
                    // the time part.
                    if (exportFields) row[key] = TBrFormat::DateToISO8601(v, true);
                    else row[key] = def.DataType == TFieldType::ftDate ? TBrFormat::DateToStr(v) : TBrFormat::DateTimeToStr(v);
                    break;
                }
                case TJsonKind::Time: row[key] = TBrFormat::TimeToStr(f.AsDateTime()); break;
                case TJsonKind::Text: row[key] = JsonText(text); break;
            }
        }
    } catch (const std::exception& e) {
        // The exception stops here: fields already set stay in the object, later ones are absent,
        // and the caller goes on with the next row.
        row["Erro"] = nullptr;
        TLibFunctions::PrintLogs(Tlogs{"[TLibFunctions.RegistroClientToJSon]", e.what()}, TServerSettings::ShowLogs);
    }
    return row;
}

// The descriptions of the dataset's fields, for the field types' element.
json FieldTypes(const TMemDataSet& ds) {
    json types = json::array();
    for (const auto& def : ds.FieldDefs()) {
        json d = json::object();
        d["field"] = JsonText(def.Name);
        d["type"] = FieldTypeName(def.DataType);
        d["size"] = DescribedSize(def);
        d["requerid"] = 0;  // no field of our datasets carries a required flag
        types.push_back(std::move(d));
    }
    return types;
}

// One element as the envelope writes it.
void AppendElement(std::string& out, json& element, bool ensureAscii, bool& first) {
    // Works on the element in place, which is why it is taken by non-const reference, and must
    // come before the dump to show in the text.
    TReturnDefault::ReplaceNoValue(element);
    if (!first) out += ',';
    first = false;
    // The indent of -1 gives compact text on one line. With the replace handler, bytes that are
    // not UTF-8 become a replacement character instead of an exception that would leave a
    // half-written array.
    out += element.dump(-1, ' ', ensureAscii, json::error_handler_t::replace);
}

// Shared by the DataSetToJson and ClientDataSetToJson forms, which differ in largeIntAsText. It
// starts at the current row, not the first, and leaves the cursor at the end, so a caller that
// needs all rows or its old position must move the cursor itself.
json DataSetJson(TMemDataSet* ds, bool exportFields, bool largeIntAsText) {
    json result = json::array();
    try {
        // Thrown inside the try so that a missing dataset is logged and raised like any other
        // failure.
        if (!ds) throw std::runtime_error("Dataset não informado");
        json types = exportFields ? FieldTypes(*ds) : json::array();
        // Tests the position, not just the count: a dataset with rows whose cursor is past the
        // last one also counts as empty and gives the marker row.
        const bool empty = ds->RecNo() >= ds->RecordCount();
        // The first row is built outside the loop because an empty dataset must still give one
        // object.
        json row = RowObject(*ds, exportFields, largeIntAsText, empty);
        if (empty) {
            row["isempty"] = "True";
            // The marker key gets its own description, which has to be added before types is moved
            // into the result below.
            if (exportFields) types.push_back(json{{"field", "isempty"}, {"type", "ftBoolean"}, {"size", 0}, {"requerid", 0}});
        }
        if (exportFields) result.push_back(json{{"fieldTypes", std::move(types)}});
        result.push_back(std::move(row));
        ds->Next();
        while (!ds->Eof()) {
            result.push_back(RowObject(*ds, exportFields, largeIntAsText, false));
            ds->Next();
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TLibFunctions.DataSetToJson]", e.what()}, TServerSettings::ShowLogs);
        RaiseAsRuntimeError(e);
    }
    return result;
}

int DaysInMonth(int y, int m) {
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table directly. February gains a day in 2024
    // and 2000 but not in 1900, which divides by 100 and not by 400.
    return mdays[m - 1] + ((m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
}

// It does not return, and JsonToValue relies on that: its integer and Boolean cases end in this
// call with no break, and would otherwise run into the next case.
[[noreturn]] void BadValue(const TFieldDef& def, const json& v) {
    throw std::runtime_error("Valor inválido para o campo " + def.Name + ": " +
                             v.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string NumberText(const json& v) {
    // Unsigned numbers are read as such so that values above the signed 64-bit maximum keep their
    // digits.
    if (v.is_number_integer()) return v.is_number_unsigned() ? std::to_string(v.get<uint64_t>()) : std::to_string(v.get<int64_t>());
    return TBrFormat::FloatToStr(v.get<double>());
}

bool ReadDateText(const std::string& s, TDateTime& out) {
    bool zone = false;
    // ISO 8601 is tried first, as it is the form written along with field types; the display
    // format covers the rest. Whether the text named a time zone is not passed on.
    return TBrFormat::TryISO8601ToDate(s, out, zone) || TBrFormat::TryStrToDateTime(s, out);
}

// A JSON value as the value of a field of the given definition.
TValue JsonToValue(const json& v, const TFieldDef& def) {
    if (v.is_null()) return TValue::Null();
    switch (def.DataType) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            if (v.is_number_integer()) return TValue::Int(v.get<int64_t>());
            // A fraction is rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
            // Numeric text with a fraction is treated the same way below.
            if (v.is_number_float()) return TValue::Int(std::llround(v.get<double>()));
            if (v.is_boolean()) return TValue::Int(v.get<bool>() ? 1 : 0);
            if (v.is_string()) {
                const std::string& s = v.get_ref<const std::string&>();
                int64_t i = 0;
                double d = 0;
                if (s.empty()) return TValue::Null();
                // Whole numbers are tried before floating point so that long ones keep all their
                // digits; a double is exact only up to about 16 digits.
                if (TBrFormat::TryStrToInt64(s, i)) return TValue::Int(i);
                if (TBrFormat::TryStrToFloat(s, d)) return TValue::Int(std::llround(d));
            }
            BadValue(def, v);
        }
        case TFieldType::ftFloat:
        case TFieldType::ftBCD: {
            double d = 0;
            if (v.is_number()) d = v.get<double>();
            else if (v.is_boolean()) d = v.get<bool>() ? 1 : 0;
            else if (v.is_string()) {
                if (v.get_ref<const std::string&>().empty()) return TValue::Null();
                if (!TBrFormat::TryStrToFloat(v.get_ref<const std::string&>(), d)) BadValue(def, v);
            } else {
                BadValue(def, v);
            }
            // An exact number is kept as an integer and a power of ten: 12.34 with Scale 2 becomes
            // 1234 with exponent -2. The limit keeps the scaled integer within 64 bits, for Scale
            // 2 below 9.2e16. Larger values, and fields with no decimals, are stored as floating
            // point instead.
            if (def.DataType == TFieldType::ftBCD && def.Scale > 0 && def.Scale <= 18 && std::fabs(d) < 9.2e18 / std::pow(10.0, def.Scale))
                return TValue::Decimal(std::llround(d * std::pow(10.0, def.Scale)), -def.Scale);
            return TValue::Float(d);
        }
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
        case TFieldType::ftTime: {
            TDateTime t = 0;
            if (v.is_number()) {
                // A number is taken directly as a TDateTime, without any conversion.
                t = v.get<double>();
                if (t == 0) return TValue::Null();  // the dataset JSON writes a missing date as 0
            } else if (v.is_string()) {
                const std::string& s = v.get_ref<const std::string&>();
                if (s.empty()) return TValue::Null();
                if (def.DataType == TFieldType::ftTime) {
                    if (!TBrFormat::TryStrToTime(s, t)) {
                        if (!ReadDateText(s, t)) BadValue(def, v);
                        // A full date and time given for a time field keeps only its time:
                        // 45000.75 becomes 0.75.
                        t -= std::floor(t);
                    }
                } else if (!ReadDateText(s, t)) {
                    BadValue(def, v);
                }
            } else {
                BadValue(def, v);
            }
            if (def.DataType == TFieldType::ftDate) return TValue::Date(t);
            if (def.DataType == TFieldType::ftTime) return TValue::Time(t);
            return TValue::DateTime(t);
        }
        case TFieldType::ftBoolean: {
            if (v.is_boolean()) return TValue::Bool(v.get<bool>());
            if (v.is_number()) return TValue::Bool(v.get<double>() != 0);
            if (v.is_string()) {
                // Letter case is ignored, but surrounding spaces are not removed, and any text
                // outside the two lists is an error, not false.
                std::string s = Lower(v.get<std::string>());
                if (s.empty()) return TValue::Null();
                if (s == "true" || s == "t" || s == "s" || s == "y" || s == "1") return TValue::Bool(true);
                if (s == "false" || s == "f" || s == "n" || s == "0") return TValue::Bool(false);
            }
            BadValue(def, v);
        }
        case TFieldType::ftBlob:
            // Values that are not strings are stored as their JSON text, so this case does not
            // fail on an object, array or number.
            return TValue::Bytes(v.is_string() ? v.get<std::string>() : v.dump());
        default:
            if (v.is_string()) return TValue::Text(v.get<std::string>());
            if (v.is_number()) return TValue::Text(NumberText(v));
            if (v.is_boolean()) return TValue::Text(v.get<bool>() ? "True" : "False");
            // Objects and arrays land here and are kept as JSON text; this is how the ftMemo
            // fields of the adapter import get their content.
            return TValue::Text(v.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

// The row's value for a field: the key as the field is spelled, in lower case, or in any case.
const json* FindKey(const json& row, const std::string& name) {
    // The exact and lower-case lookups come first so that they win when a row holds keys differing
    // only in case. The returned pointer refers into the row and is valid only while the row lives
    // unchanged; null means the key is absent.
    auto it = row.find(name);
    if (it != row.end()) return &*it;
    it = row.find(Lower(name));
    if (it != row.end()) return &*it;
    for (auto i = row.begin(); i != row.end(); ++i)
        if (SameText(i.key(), name)) return &*i;
    return nullptr;
}

// Loads rows[from..] into the fields of ds; nothing is appended when any row fails.
void LoadRows(const json& rows, size_t from, TMemDataSet& ds, bool skipEmptyMarkers) {
    // All rows are converted here before the first is appended, which is what makes a failure
    // leave no partial load. The fields of ds must already exist, since they set the width of each
    // row and the conversion of each value.
    std::vector<std::vector<TValue>> loaded;
    for (size_t r = from; r < rows.size(); ++r) {
        const json& el = rows[r];
        if (!el.is_object()) throw std::runtime_error("Os registros do JSON devem ser objetos");
        if (skipEmptyMarkers && el.contains("isempty")) continue;
        std::vector<TValue> row(static_cast<size_t>(ds.FieldCount()));
        for (int k = 0; k < ds.FieldCount(); ++k) {
            const TFieldDef& def = ds.FieldDefs()[static_cast<size_t>(k)];
            // A key the row lacks leaves the element as the vector created it, without an error.
            // Keys that match no field are ignored.
            if (const json* v = FindKey(el, def.Name)) row[static_cast<size_t>(k)] = JsonToValue(*v, def);
        }
        loaded.push_back(std::move(row));
    }
    for (auto& row : loaded) ds.AppendRow(std::move(row));
    ds.First();
}

// The kind of the values that one key holds across the rows (adapter import).
enum class TAdapterKind { None, Integer, Float, Boolean, Text, Json, Mixed };

TAdapterKind KindOfValue(const json& v) {
    if (v.is_null()) return TAdapterKind::None;
    // The integer test must come before the general one, because an integer also counts as a
    // number and would be taken for Float.
    if (v.is_number_integer()) return TAdapterKind::Integer;
    if (v.is_number()) return TAdapterKind::Float;
    if (v.is_boolean()) return TAdapterKind::Boolean;
    if (v.is_string()) return TAdapterKind::Text;
    return TAdapterKind::Json;
}

TAdapterKind Merge(TAdapterKind a, TAdapterKind b) {
    if (a == TAdapterKind::None) return b;
    if (b == TAdapterKind::None || a == b) return a;
    if ((a == TAdapterKind::Integer && b == TAdapterKind::Float) || (a == TAdapterKind::Float && b == TAdapterKind::Integer))
        return TAdapterKind::Float;
    return TAdapterKind::Mixed;
}

// The names are used only in the text of the cast error; date, time and date-time share one.
const char* KindName(TValue::TKind k) {
    switch (k) {
        case TValue::TKind::Null: return "Null";
        case TValue::TKind::Int: return "Int64";
        case TValue::TKind::Float: return "Double";
        case TValue::TKind::Decimal: return "FMTBcd";
        case TValue::TKind::Text: return "UnicodeString";
        case TValue::TKind::Bytes: return "Array Byte";
        case TValue::TKind::Date:
        case TValue::TKind::Time:
        case TValue::TKind::DateTime: return "Date";
        case TValue::TKind::Bool: return "Boolean";
    }
    return "Unknown";
}

// ConvertLike depends on this not returning: its integer and Boolean cases end in this call with
// no break.
[[noreturn]] void CastError(const TValue& from, const TValue& to) {
    throw EVariantTypeCastError(std::string("Could not convert variant of type (") + KindName(from.Kind()) +
                                ") into type (" + KindName(to.Kind()) + ")");
}

bool IsTextKind(const TValue& v) { return v.Kind() == TValue::TKind::Text || v.Kind() == TValue::TKind::Bytes; }

// AValue (not null) in the kind of ALike.
TValue ConvertLike(const TValue& v, const TValue& like) {
    // Decimals are not passed through even when the kinds agree, because their scales may differ;
    // they go on to be rescaled to that of the model value.
    if (v.Kind() == like.Kind() && v.Kind() != TValue::TKind::Decimal) return v;
    const std::string text = v.AsText();
    double d = 0;
    switch (like.Kind()) {
        // A null default gives no kind to convert to, so the value is returned in its own kind.
        case TValue::TKind::Null: return v;
        case TValue::TKind::Text: return TValue::Text(text);
        case TValue::TKind::Bytes: return TValue::Bytes(text);
        case TValue::TKind::Int: {
            int64_t i = 0;
            // Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5
            // gives 4. This differs from JsonToValue, where 2.5 gives 3.
            if (!IsTextKind(v)) return TValue::Int(static_cast<int64_t>(std::nearbyint(v.ToDouble())));
            if (TBrFormat::TryStrToInt64(text, i)) return TValue::Int(i);
            // Text with a fraction is accepted for a whole number, within a limit that keeps the
            // cast inside 64 bits; beyond it the conversion fails.
            if (TBrFormat::TryStrToFloat(text, d) && std::fabs(d) < 9.2e18) return TValue::Int(static_cast<int64_t>(std::nearbyint(d)));
            CastError(v, like);
        }
        case TValue::TKind::Float:
        case TValue::TKind::Decimal: {
            if (!IsTextKind(v)) d = v.ToDouble();
            else if (!TBrFormat::TryStrToFloat(text, d)) CastError(v, like);
            if (like.Kind() == TValue::TKind::Float) return TValue::Float(d);
            // The scale is a negative exponent: -2 means two decimals, so 12.34 is stored as 1234.
            const int dec = -like.Scale();
            return TValue::Decimal(std::llround(d * std::pow(10.0, dec)), like.Scale());
        }
        case TValue::TKind::Date:
        case TValue::TKind::Time:
        case TValue::TKind::DateTime: {
            TDateTime t = 0;
            if (!IsTextKind(v)) t = v.ToDouble();
            else if (!(TBrFormat::TryStrToDateTime(text, t) || TBrFormat::TryStrToTime(text, t) || ReadDateText(text, t)))
                CastError(v, like);
            if (like.Kind() == TValue::TKind::Date) return TValue::Date(t);
            if (like.Kind() == TValue::TKind::Time) return TValue::Time(t);
            return TValue::DateTime(t);
        }
        case TValue::TKind::Bool: {
            if (!IsTextKind(v)) return TValue::Bool(v.ToDouble() != 0);
            // Only the two words and numeric text are accepted here, a narrower set than
            // JsonToValue takes: "s" or "y" raises the cast error.
            const std::string s = Lower(Trim(text));
            if (s == "true") return TValue::Bool(true);
            if (s == "false") return TValue::Bool(false);
            if (TBrFormat::TryStrToFloat(s, d)) return TValue::Bool(d != 0);
            CastError(v, like);
        }
    }
    return v;
}

// Steps shared by both Coalesce forms: an empty text form becomes empty text, blank text becomes null.
TValue Normalized(const TValue& v) {
    // Both tests return null, so Coalesce has one check to make. The blank test is limited to
    // text: bytes made only of spaces count as a value.
    if (v.AsText().empty()) return TValue::Null();
    if (v.Kind() == TValue::TKind::Text && IsBlank(v.RawText())) return TValue::Null();
    return v;
}

}  // namespace

json TLibFunctions::DataSetToJson(const std::shared_ptr<IDataSet>& ADataSet, bool AExportFields) {
    // A missing pointer is handed on as null, so that DataSetJson reports it and nothing is read
    // through it.
    return DataSetJson(ADataSet ? &ADataSet->DataSet() : nullptr, AExportFields, false);
}

json TLibFunctions::DataSetToJson(TMemDataSet& ADataSet, bool AExportFields) { return DataSetJson(&ADataSet, AExportFields, false); }

// Writes one element from the field definitions alone and does not move the cursor. To match
// DataSetToJson it has to be called before the rows, with the same `first`.
void TLibFunctions::AppendDataSetFieldTypes(std::string& out, TMemDataSet& ADataSet, bool AEnsureAscii, bool& first) {
    json element = json{{"fieldTypes", FieldTypes(ADataSet)}};
    AppendElement(out, element, AEnsureAscii, first);
}

void TLibFunctions::AppendDataSetRows(std::string& out, TMemDataSet& ADataSet, bool AExportFields, bool AEnsureAscii,
                                      bool& first, size_t AStopAt) {
    // The size is tested before each row, so a row is written whole and the text may pass AStopAt
    // by up to one row: at 990 bytes with a limit of 1000, a 50-byte row is still added. If out is
    // already at the limit nothing is written and the cursor stays, so the caller must empty out
    // before calling again.
    while (!ADataSet.Eof() && out.size() < AStopAt) {
        json row = RowObject(ADataSet, AExportFields, false, false);
        AppendElement(out, row, AEnsureAscii, first);
        ADataSet.Next();
    }
}

json TLibFunctions::ClientDataSetToJson(const std::shared_ptr<IDataSet>& ADataSet, bool AExportFields) {
    // With large integers as text, a null one is written as "" where DataSetToJson writes 0.
    return DataSetJson(ADataSet ? &ADataSet->DataSet() : nullptr, AExportFields, true);
}

json TLibFunctions::ClientDataSetToJson(TMemDataSet& ADataSet, bool AExportFields) {
    return DataSetJson(&ADataSet, AExportFields, true);
}

void TLibFunctions::JsonToDataSet(const json& AJson, TMemDataSet& ADataSet, bool AFiedTypes) {
    // The two readers expect different shapes: the typed one an object holding "data", the other
    // the rows themselves or a single row.
    if (AFiedTypes) JsonToDataSetDataType(AJson, ADataSet);
    else JsonToDataSetAdapeter(AJson, ADataSet);
}

void TLibFunctions::JsonToDataSetDataType(const json& AJson, TMemDataSet& ADataSet) {
    try {
        // The checks up to the clearing of the dataset touch only local values, so a wrong shape
        // or a bad type list leaves ADataSet as it was.
        if (!AJson.is_object()) throw std::runtime_error("O JSON informado não é um objeto");
        auto dataIt = AJson.find("data");
        if (dataIt == AJson.end() || !dataIt->is_array()) throw std::runtime_error("O JSON informado não contém a lista \"data\"");
        const json& data = *dataIt;
        size_t firstRow = 0;
        std::vector<TFieldDef> defs;
        if (!data.empty()) {
            const json& first = data.front();
            if (!first.is_object()) throw std::runtime_error("Os registros do JSON devem ser objetos");
            auto typesIt = first.find("fieldTypes");
            // With no type list the first element is itself a row: firstRow stays 0 and it is
            // loaded too. Only its own values are looked at, so a null there makes a
            // floating-point field, and later rows must then hold numbers or numeric text under
            // that key.
            if (typesIt == first.end()) {
                for (auto it = first.begin(); it != first.end(); ++it) {
                    TFieldDef def;
                    def.Name = it.key();
                    def.DataType = it->is_string() ? TFieldType::ftMemo : TFieldType::ftFloat;
                    defs.push_back(std::move(def));
                }
            } else {
                if (!typesIt->is_array()) throw std::runtime_error("A lista \"fieldTypes\" é inválida");
                for (const json& d : *typesIt) {
                    if (!d.is_object()) throw std::runtime_error("A lista \"fieldTypes\" é inválida");
                    TFieldDef def;
                    auto name = d.find("field");
                    def.Name = name != d.end() && name->is_string() ? name->get<std::string>() : std::string();
                    auto type = d.find("type");
                    def.DataType = FieldTypeFromName(type != d.end() && type->is_string() ? type->get<std::string>() : std::string());
                    auto size = d.find("size");
                    int n = size != d.end() && size->is_number() ? size->get<int>() : 0;
                    // "size" means decimals for this type, as DescribedSize writes it. A precision
                    // of 18 digits fits a signed 64-bit integer.
                    if (def.DataType == TFieldType::ftBCD) {
                        def.Scale = n;
                        def.Precision = 18;
                    } else {
                        def.Size = n;
                    }
                    defs.push_back(std::move(def));
                }
                // The element with the descriptions is not a row, so loading starts after it.
                firstRow = 1;
            }
        }
        // From here the old content is gone. If a row then fails to convert, the dataset is left
        // with the new fields and no rows.
        ADataSet.Clear();
        for (auto& def : defs) ADataSet.AddField(std::move(def));
        if (firstRow < data.size() && data[firstRow].is_object()) {
            auto marker = data[firstRow].find("isempty");
            // A marker with a text value, as DataSetJson writes it, ends the import at once, and
            // anything after it is ignored. A marker of another kind only has its own row skipped
            // by LoadRows.
            if (marker != data[firstRow].end() && marker->is_string()) {
                ADataSet.First();
                return;
            }
        }
        // A row carrying "isempty" is the marker of an empty dataset, never data.
        LoadRows(data, firstRow, ADataSet, true);
    } catch (const std::exception& e) {
        RaiseAsRuntimeError(e);
    }
}

void TLibFunctions::JsonToDataSetAdapeter(const json& AJson, TMemDataSet& ADataSet) {
    json wrapped;
    const json* rows = &AJson;
    if (AJson.is_object()) {
        // A single object becomes a list of one, so the rest handles both shapes through the rows
        // pointer. wrapped must outlive that pointer, hence its declaration at the top.
        wrapped = json::array({AJson});
        rows = &wrapped;
    } else if (!AJson.is_array()) {
        throw std::runtime_error("O JSON informado não é uma lista de objetos");
    }
    // Every element is checked before the dataset is cleared, so a wrong shape leaves the old
    // content in place.
    for (const json& el : *rows)
        if (!el.is_object()) throw std::runtime_error("O JSON informado não é uma lista de objetos");
    ADataSet.Clear();
    if (!rows->empty()) {
        const json& first = rows->front();
        for (auto it = first.begin(); it != first.end(); ++it) {
            TAdapterKind kind = TAdapterKind::None;
            size_t longest = 0;
            // The whole column is scanned before its field is made, so a key holding 1 in one row
            // and 2.5 in another becomes ftFloat, not ftLargeint. Keys that appear only after the
            // first row make no field and are not loaded.
            for (const json& el : *rows) {
                const json* v = FindKey(el, it.key());
                if (!v) continue;
                kind = Merge(kind, KindOfValue(*v));
                if (v->is_string()) longest = std::max(longest, TTextCodec::Length(v->get_ref<const std::string&>()));
            }
            TFieldDef def;
            def.Name = it.key();
            switch (kind) {
                case TAdapterKind::Integer: def.DataType = TFieldType::ftLargeint; break;
                case TAdapterKind::Float: def.DataType = TFieldType::ftFloat; break;
                case TAdapterKind::Boolean: def.DataType = TFieldType::ftBoolean; break;
                case TAdapterKind::Json: def.DataType = TFieldType::ftMemo; break;
                // Texts, mixed kinds and columns holding only nulls come here. Size is taken from
                // the string values alone, so it is 0 when there are none.
                default:
                    def.DataType = TFieldType::ftString;
                    def.Size = static_cast<int>(longest);
                    break;
            }
            ADataSet.AddField(std::move(def));
        }
    }
    // Markers are not skipped here: "isempty" is an ordinary key in this form and its row is
    // loaded.
    LoadRows(*rows, 0, ADataSet, false);
}

void TLibFunctions::get(TRecSendRequest& AParams, TMemDataSet& ADataSet) {
    try {
        TRecResponse res = sendRequest(AParams, true);
        if (res.StatusCode != 200 && res.StatusCode != 201) throw std::runtime_error(res.Content);
        // Tested before parsing, because the parser raises an error on empty text.
        if (res.Content.empty()) return;
        json answer = json::parse(res.Content);
        if (!answer.is_object()) throw std::runtime_error("A resposta não é um objeto JSON");
        // The reader is chosen by looking for the name anywhere in the answer, in any letter case,
        // before the structure of "data" is known.
        const bool typed = Lower(res.Content).find("fieldtypes") != std::string::npos;
        auto dataIt = answer.find("data");
        // An answer without "data" is not an error and leaves the dataset unchanged, as does one
        // whose "data" is neither an object nor a list.
        if (dataIt == answer.end()) return;
        if (dataIt->is_object()) {
            json rows;
            // When the first member of the object is a list, that list is the rows:
            // {"data":{"x":[{"a":1}]}} loads one row with field a. Otherwise the object itself is
            // the single row.
            if (!dataIt->empty() && dataIt->begin()->is_array()) rows = *dataIt->begin();
            else rows = json::array({*dataIt});
            // The typed import reads an object holding "data".
            if (typed) JsonToDataSetDataType(json{{"data", std::move(rows)}}, ADataSet);
            else JsonToDataSetAdapeter(rows, ADataSet);
        } else if (dataIt->is_array()) {
            if (typed) JsonToDataSetDataType(answer, ADataSet);
            else JsonToDataSetAdapeter(*dataIt, ADataSet);
        }
    } catch (const std::exception& e) {
        RaiseAsRuntimeError(e);
    }
}

TDateTime TLibFunctions::JSONDate_To_Datetime(const std::string& JSONDate) {
    // Positions are counted in characters, not bytes.
    const std::u32string t = TTextCodec::Utf8ToCodePoints(JSONDate);
    auto read = [&](size_t pos, size_t len, int& out) {
        // Text too short for the field fails here, so the reads below cannot pass its end.
        if (t.size() < pos + len) return false;
        out = 0;
        for (size_t k = pos; k < pos + len; ++k) {
            if (t[k] < U'0' || t[k] > U'9') return false;
            out = out * 10 + static_cast<int>(t[k] - U'0');
        }
        return true;
    };
    int y, m, d, h, n, s;
    // The conditions run left to right and stop at the first failure, so each number is set before
    // it is compared and DaysInMonth gets a month from 1 to 12. "2024-02-29T10:20:30" passes,
    // while 2023-02-29 fails on the day and gives the current time. The separators are not
    // compared, and anything after position 18, such as a fraction or zone, is ignored.
    if (read(0, 4, y) && read(5, 2, m) && read(8, 2, d) && read(11, 2, h) && read(14, 2, n) && read(17, 2, s) && y >= 1 &&
        m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m) && h <= 23 && n <= 59 && s <= 59)
        return TBrFormat::EncodeDateTime(y, m, d, h, n, s, 0);
    return TBrFormat::Now();
}

std::string TLibFunctions::LoadFileToObject(const std::string& AFileName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string base = fs::absolute(GetExePath(), ec).lexically_normal().string();
    // The closing slash makes the comparison below stop at a folder boundary: without it, the base
    // "/srv/app" would also match "/srv/app2/x.ath".
    if (base.empty() || base.back() != '/') base += '/';
    const std::string full =
        fs::absolute(GetExePath() + "/" + TServerPlaces::ToLocalPath(AFileName + ".ath"), ec).lexically_normal().string();
    if (full.compare(0, base.size(), base) != 0) return "";  // names outside the folder are refused
    if (!fs::is_regular_file(full, ec)) return "";
    std::ifstream in(full, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // A UTF-8 byte order mark is dropped, so the text begins with its first real character.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return JsonText(text);
}

// Text "12" with an integer default of 0 gives the integer 12, and text of spaces gives 0. The
// default is returned as it is, without conversion.
TValue TLibFunctions::Coalesce(const TValue& AValue, const TValue& ADefault) {
    TValue v = Normalized(AValue);
    if (v.IsNull()) return ADefault;
    return ConvertLike(v, ADefault);
}

// Values keep their own kinds, since there is no default to convert to. An empty list gives null.
TValue TLibFunctions::Coalesce(const std::vector<TValue>& AValues) {
    for (const auto& v : AValues) {
        TValue n = Normalized(v);
        if (!n.IsNull()) return n;
    }
    return TValue::Null();
}
