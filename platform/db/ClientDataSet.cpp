/*
 * Turns an in-memory dataset into one XML string and keeps the named parameters that travel with
 * it. SaveToXML makes a single pass: field definitions first, then the parameters, then the rows.
 * The helpers above the class methods are pure functions that supply the text of each type and
 * value, so the only state used here is the dataset itself and its parameter list. Rows and
 * parameters share the same value conversion, so a change to a value's form affects both.
 */
#include "platform/db/ClientDataSet.h"

#include "platform/text/BrFormat.h"
#include "platform/text/Markup.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace platform::db {

namespace {

// The length test comes first because the loop indexes both strings by the size of the first. The
// casts matter: toupper is undefined for a negative char, which bytes above 127 can be.
bool SameParamName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Two uppercase digits per byte, high half first: byte 0x1F becomes "1F".
std::string PacketHex(const std::string& ABytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(ABytes.size() * 2);
    for (unsigned char c : ABytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// to_chars gives the shortest text that reads back as the same double and ignores the locale, so
// the decimal separator stays a point.
std::string PacketNumber(double AValue) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string PacketDecimal(int64_t AUnscaled, int AScale) {
    // AScale <= 0: the value is AUnscaled * 10^AScale.
    const bool negative = AUnscaled < 0;
    // Negating the lowest int64 would overflow, so one is added before the negation and again
    // after it, in unsigned arithmetic: -5 gives 4, then 5.
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-(AUnscaled + 1)) + 1 : static_cast<uint64_t>(AUnscaled);
    std::string digits = std::to_string(magnitude);
    if (AScale > 0) digits.append(static_cast<size_t>(AScale), '0');
    const size_t decimals = AScale < 0 ? static_cast<size_t>(-AScale) : 0;
    if (decimals > 0 && digits != "0") {
        // Pads so that at least one digit stands before the point. With AUnscaled 5 and AScale -2,
        // two zeros make "005" and the point goes in at position 1: "0.05". A zero value skips
        // this and stays "0".
        if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
        digits.insert(digits.size() - decimals, ".");
    }
    return (negative ? "-" : "") + digits;
}

// A value in the packet's form.
std::string PacketValue(const TValue& AValue) {
    using K = TValue::TKind;
    switch (AValue.Kind()) {
        case K::Null: return "";
        case K::Int: return std::to_string(AValue.RawInt());
        case K::Float: return PacketNumber(AValue.RawFloat());
        case K::Decimal: return PacketDecimal(AValue.RawInt(), AValue.Scale());
        case K::Text: return text::MarkupEscaped(AValue.RawText());
        case K::Bytes: return PacketHex(AValue.RawText());
        case K::Date: return TBrFormat::FormatDateTime("yyyymmdd", AValue.RawFloat());
        case K::Time: return TBrFormat::FormatDateTime("hh:nn:sszzz", AValue.RawFloat());
        case K::DateTime: return TBrFormat::FormatDateTime("yyyymmdd'T'hh:nn:sszzz", AValue.RawFloat());
        case K::Bool: return AValue.RawInt() ? "TRUE" : "FALSE";
    }
    return "";
}

// Returns complete attributes, quotes included, that SaveToXML pastes in unescaped.
std::string PacketFieldType(const TFieldDef& AField) {
    switch (AField.DataType) {
        case TFieldType::ftSmallint: return "fieldtype=\"i2\"";
        case TFieldType::ftInteger: return "fieldtype=\"i4\"";
        case TFieldType::ftLargeint: return "fieldtype=\"i8\"";
        case TFieldType::ftFloat: return "fieldtype=\"r8\"";
        case TFieldType::ftBCD:
            return "fieldtype=\"fixed\" DECIMALS=\"" + std::to_string(AField.Scale) + "\" WIDTH=\"" +
                   std::to_string(AField.Precision) + "\"";
        case TFieldType::ftString:
        case TFieldType::ftFixedChar: return "fieldtype=\"string\" WIDTH=\"" + std::to_string(AField.Size) + "\"";
        case TFieldType::ftMemo: return "fieldtype=\"bin.hex\" SUBTYPE=\"Text\"";
        case TFieldType::ftBlob: return "fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"";
        case TFieldType::ftDate: return "fieldtype=\"date\"";
        case TFieldType::ftTime: return "fieldtype=\"time\"";
        case TFieldType::ftDateTime: return "fieldtype=\"datetime\"";
        case TFieldType::ftBoolean: return "fieldtype=\"boolean\"";
        case TFieldType::ftUnknown: break;
    }
    // Unknown types are declared as strings without a WIDTH.
    return "fieldtype=\"string\"";
}

}  // namespace

void TClientDataSet::SetOptionalParam(const std::string& AName, const TValue& AValue) {
    for (auto& [name, value] : params_)
        if (SameParamName(name, AName)) {
            // The stored name keeps the spelling of the first call; only the value changes.
            value = AValue;
            return;
        }
    params_.emplace_back(AName, AValue);
}

TValue TClientDataSet::GetOptionalParam(const std::string& AName) const {
    for (const auto& [name, value] : params_)
        if (SameParamName(name, AName)) return value;
    return TValue::Null();
}

std::string TClientDataSet::SaveToXML() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    xml += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const TFieldDef& f : FieldDefs()) xml += "<FIELD attrname=\"" + text::MarkupEscaped(f.Name) + "\" " + PacketFieldType(f) + "/>";
    xml += "</FIELDS>";
    if (!params_.empty()) {
        xml += "<PARAMS";
        // Unlike in rows, a Null parameter is still written, as an empty attribute.
        for (const auto& [name, value] : params_) xml += " " + text::MarkupEscaped(name) + "=\"" + PacketValue(value) + "\"";
        xml += "/>";
    }
    xml += "</METADATA><ROWDATA>";
    for (int r = 0; r < RecordCount(); ++r) {
        xml += "<ROW";
        const std::vector<TValue>& row = Row(r);
        // Also bounded by the row's own size, so a row shorter than the field list is not read
        // past its end.
        for (int c = 0; c < FieldCount() && c < static_cast<int>(row.size()); ++c) {
            // Leaving the attribute out keeps NULL distinct from an empty text, which is written
            // as "".
            if (row[static_cast<size_t>(c)].IsNull()) continue;
            xml += " " + text::MarkupEscaped(FieldDefs()[static_cast<size_t>(c)].Name) + "=\"" + PacketValue(row[static_cast<size_t>(c)]) + "\"";
        }
        xml += "/>";
    }
    xml += "</ROWDATA></DATAPACKET>";
    return xml;
}

}  // namespace platform::db
