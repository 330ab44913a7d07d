/*
 * Turns the typed values of an in-memory dataset into the text, numbers, dates and Booleans that
 * callers read, and finds fields by name. A TField holds just a dataset pointer and a field index,
 * so a read goes through TMemDataSet::Value, which checks the cursor and the index, and then
 * through a conversion of TValue. The same TField therefore follows the cursor from row to row.
 * Text is parsed in TField, since TValue's own numeric conversions give 0 for it.
 */
#include "platform/db/DataSet.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>

using platform::text::Upper;

namespace platform::db {

namespace {

// 10^n for the scales of exact decimals (n <= 18).
int64_t Pow10(int n) {
    // An n of zero or less skips the loop and gives 1, so a decimal of scale 0 is divided by 1.
    int64_t r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

std::string DecimalText(int64_t unscaled, int scale) {
    // "1234,5": the exact digits with "," before the decimals and no trailing zeros.
    bool neg = unscaled < 0;
    // The lowest int64_t has no positive counterpart, so 1 is added before negating and again once
    // unsigned: -5 gives 4, then 5.
    uint64_t u = neg ? static_cast<uint64_t>(-(unscaled + 1)) + 1 : static_cast<uint64_t>(unscaled);
    std::string digits = std::to_string(u);
    int dec = -scale;
    if (dec > 0) {
        // Leading zeros leave at least one digit before the separator: 5 with scale -2 becomes
        // "005", split into "0" and "05", and reads "0,05".
        if (static_cast<int>(digits.size()) <= dec) digits.insert(0, static_cast<size_t>(dec) - digits.size() + 1, '0');
        std::string ip = digits.substr(0, digits.size() - static_cast<size_t>(dec));
        std::string fp = digits.substr(digits.size() - static_cast<size_t>(dec));
        while (!fp.empty() && fp.back() == '0') fp.pop_back();
        // 1250 with scale -2 reads "12,5"; 1200 loses both decimals and reads "12", without a
        // separator.
        digits = fp.empty() ? ip : ip + TBrFormat::DecimalSeparator + fp;
    }
    return neg ? "-" + digits : digits;
}

}  // namespace

double TValue::ToDouble() const {
    switch (kind_) {
        case TKind::Int:
        case TKind::Bool: return static_cast<double>(i_);
        case TKind::Decimal: return static_cast<double>(i_) / static_cast<double>(Pow10(-scale_));
        case TKind::Float:
        case TKind::Date:
        case TKind::Time:
        case TKind::DateTime: return f_;
        default: return 0;
    }
}

int64_t TValue::ToInt64() const {
    switch (kind_) {
        case TKind::Int:
        case TKind::Bool: return i_;
        // Integer division drops the decimals: 199 with scale -2 gives 1, where TField::AsLargeInt
        // rounds the same value to 2.
        case TKind::Decimal: return i_ / Pow10(-scale_);
        case TKind::Float:
        case TKind::Date:
        case TKind::Time:
        case TKind::DateTime: return static_cast<int64_t>(std::trunc(f_));
        default: return 0;
    }
}

int TMemDataSet::FindField(const std::string& name) const {
    auto it = index_.find(Upper(name));
    return it == index_.end() ? -1 : it->second;
}

int TMemDataSet::AddField(TFieldDef def) {
    std::string base = def.Name;
    // The suffix goes on the original name, not on the last try: a third "NOME" becomes "NOME_2",
    // not "NOME_1_2".
    for (int n = 1; FindField(def.Name) >= 0; ++n) def.Name = base + "_" + std::to_string(n);
    int idx = static_cast<int>(fields_.size());
    index_[Upper(def.Name)] = idx;
    fields_.push_back(std::move(def));
    return idx;
}

const TValue& TMemDataSet::Value(int field) const {
    if (Eof()) throw EDatabaseError("Não há registro corrente no dataset");
    const auto& row = rows_[static_cast<size_t>(recNo_)];
    // The bound is the row's own length, which can be shorter than the field list because
    // AppendRow does not compare the two.
    if (field < 0 || field >= static_cast<int>(row.size())) throw EDatabaseError("Campo inexistente no dataset");
    return row[static_cast<size_t>(field)];
}

int TMemDataSet::RequireField(const std::string& name) const {
    int f = FindField(name);
    if (f < 0) throw EDatabaseError("Field '" + name + "' not found");
    return f;
}

const TValue& TMemDataSet::Value(const std::string& fieldName) const { return Value(RequireField(fieldName)); }

// The name is looked up once, here. The result points to this dataset, so it must not outlive it.
TField TMemDataSet::FieldByName(const std::string& name) const { return TField(this, RequireField(name)); }

const std::string& TField::FieldName() const { return ds_->FieldDefs().at(static_cast<size_t>(index_)).Name; }
TFieldType TField::DataType() const { return ds_->FieldDefs().at(static_cast<size_t>(index_)).DataType; }
const TValue& TField::Value() const { return ds_->Value(index_); }

std::string TValue::AsText() const {
    const TValue& v = *this;
    switch (v.Kind()) {
        case TValue::TKind::Null: return "";
        case TValue::TKind::Int: return std::to_string(v.RawInt());
        case TValue::TKind::Float: return TBrFormat::FloatToStr(v.RawFloat());
        case TValue::TKind::Decimal: return DecimalText(v.RawInt(), v.Scale());
        case TValue::TKind::Text:
        case TValue::TKind::Bytes: return v.RawText();
        case TValue::TKind::Date: return TBrFormat::DateToStr(v.RawFloat());
        case TValue::TKind::Time: return TBrFormat::TimeToStr(v.RawFloat());
        case TValue::TKind::DateTime: return TBrFormat::DateTimeToStr(v.RawFloat());
        case TValue::TKind::Bool: return v.RawInt() ? "True" : "False";
    }
    return "";
}

std::string TField::AsString() const { return Value().AsText(); }

int64_t TField::AsLargeInt() const {
    const TValue& v = Value();
    if (v.Kind() == TValue::TKind::Text) {
        int64_t out = 0;
        if (v.RawText().empty()) return 0;
        if (!TBrFormat::TryStrToInt64(v.RawText(), out))
            throw EDatabaseError("'" + v.RawText() + "' is not a valid integer value");
        return out;
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Decimals pass through a double
    // on the way.
    if (v.Kind() == TValue::TKind::Float || v.Kind() == TValue::TKind::Decimal)
        return static_cast<int64_t>(std::llround(v.ToDouble()));
    return v.ToInt64();
}

int32_t TField::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

double TField::AsFloat() const {
    const TValue& v = Value();
    if (v.Kind() == TValue::TKind::Text) {
        double out = 0;
        if (v.RawText().empty()) return 0;
        if (!TBrFormat::TryStrToFloat(v.RawText(), out))
            throw EDatabaseError("'" + v.RawText() + "' is not a valid floating point value");
        return out;
    }
    return v.ToDouble();
}

TDateTime TField::AsDateTime() const {
    const TValue& v = Value();
    if (v.Kind() == TValue::TKind::Text) {
        TDateTime out = 0;
        if (v.RawText().empty()) return 0;
        bool zone = false;
        // The Brazilian form is tried first and ISO 8601 after it; the zone flag of the second is
        // not used.
        if (TBrFormat::TryStrToDateTime(v.RawText(), out) || TBrFormat::TryISO8601ToDate(v.RawText(), out, zone))
            return out;
        throw EDatabaseError("'" + v.RawText() + "' is not a valid date and time");
    }
    return v.ToDouble();
}

bool TField::AsBoolean() const {
    const TValue& v = Value();
    if (v.Kind() == TValue::TKind::Text) {
        std::string t = Upper(v.RawText());
        return t == "TRUE" || t == "T" || t == "S" || t == "Y" || t == "1";
    }
    // Truncation comes first, so 0.5 reads as false; null reads as false too.
    return v.ToInt64() != 0;
}

}  // namespace platform::db
