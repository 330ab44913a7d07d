// TRadOzarStrings: numbers written as texts, and fields of fixed-width record lines.
#include "RadOzar/RadOzarStrings.h"

#include "RadOzar/MathematicClass.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <stdexcept>

namespace {

// Works byte by byte, which suits UTF-8 because the marks replaced are ASCII and never occur
// inside a multi-byte character.
std::string Replace(std::string text, char from, char to) {
    for (auto& c : text)
        if (c == from) c = to;
    return text;
}

std::string Remove(std::string text, char what) {
    std::erase(text, what);
    return text;
}

// A number written with "." or "," as the decimal mark and the other one (if any) as thousands: the
// mark that comes last is the decimal one; a lone "." is a decimal mark too.
std::string NormaliseSeparators(const std::string& text) {
    // Both "1,234.56" and "1.234,56" become "1234,56". With a point alone, "1.234" becomes
    // "1,234", so it is read as a little over one, not as a thousand.
    const size_t comma = text.find(','), point = text.find('.');
    if (comma != std::string::npos && point != std::string::npos) {
        if (comma < point) return Replace(Remove(text, ','), '.', ',');
        return Remove(text, '.');
    }
    if (point != std::string::npos) return Replace(text, '.', ',');
    return text;
}

// For input where unreadable text counts as zero; ReadFloat is the strict counterpart that throws.
double FloatOr0(const std::string& text) {
    double f = 0;
    return TBrFormat::TryStrToFloat(text, f) ? f : 0;
}

double ReadFloat(const std::string& text) {
    double f = 0;
    if (!TBrFormat::TryStrToFloat(text, f)) throw std::runtime_error("'" + text + "' is not a valid floating point value");
    return f;
}

// The digits, the rightmost decimal comma and the rightmost sign, each in its place.
std::string KeepNumberCharacters(const std::string& text) {
    // Walking from the right makes the first comma met the decimal one: "1,234,50" becomes
    // "1234,50".
    std::string out;
    bool comma = false, sign = false;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c >= '0' && c <= '9') out.insert(out.begin(), c);
        else if (c == ',' && !comma) comma = true, out.insert(out.begin(), c);
        else if ((c == '+' || c == '-') && !sign) sign = true, out.insert(out.begin(), c);
    }
    return out;
}

}  // namespace

// The text is read as a number, written out with a fixed count of decimals, cut or rounded, then
// formatted again. For "1.234,567" with two decimals, cutting gives 1234,56 and rounding 1234,57.
// Unreadable text is treated as 0 and raises no error.
std::string TRadOzarStrings::OnlyDouble(const std::string& AValue, bool AFormat, bool ARound, int ANumberDec, bool AFormatMil) {
    if (ANumberDec < 0) ANumberDec = 0;
    // The number with 6 decimals at most, written with 10.
    const double read = TRadOzarMath::ExRound(FloatOr0(NormaliseSeparators(AValue)), 15, 6);
    try {
        // Thrown inside the try on purpose of the shared handler: this error and those of
        // ReadFloat leave with the same prefix.
        if (std::fabs(read) >= 1e18) throw std::runtime_error("'" + TBrFormat::FloatToStr(read) + "' is not a valid floating point value");
        std::string text = TBrFormat::FormatFloat("0.0000000000", read);
        int decimals = ANumberDec;
        const size_t comma = text.find(',');
        if (!ARound && comma != std::string::npos) {
            const int written = static_cast<int>(text.size() - comma - 1);
            if (!AFormat && ANumberDec == 2 && written >= 1 && written <= 4) decimals = written;
            // Drops digits without rounding, so 2,999 with two decimals becomes 2,99. When more
            // decimals are asked for than were written, the whole text stays.
            text = text.substr(0, comma + 1 + static_cast<size_t>(decimals));
        }
        if (text.empty()) text = "0,00";
        text = KeepNumberCharacters(text);
        if (text.empty()) text = "0";
        // With zero decimals the cut leaves a bare comma at the end, as in "2,", which must go
        // before the text is read again.
        if (text.back() == ',') text.pop_back();
        // In the pattern the point marks the decimals and the comma the thousands, the reverse of
        // the text that comes out.
        const std::string pattern = std::string(AFormatMil ? "###,###,###,###,##0." : "##0.") + std::string(static_cast<size_t>(decimals), '0');
        double value = ReadFloat(text);
        if (ARound) value = TRadOzarMath::ExRound(value, 15, decimals);
        return TBrFormat::FormatFloat(pattern, value);
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(std::string("*** TLibStrings.OnlyCurrency: EXCEÇÃO GERADA ***\r\n") + e.what());
    }
}

std::string TRadOzarStrings::ToFloatStr(const std::string& AValue) {
    return TBrFormat::FloatToStr(FloatOr0(NormaliseSeparators(AValue)));
}

// Pads whole numbers with zeros: 7 at length 3 is "007". Text that is not an integer counts as 0,
// and a null gives an empty text even when ANotEmpty is set.
std::string TRadOzarStrings::StrZero(const TVariant& AValue, int ALength, bool ANotEmpty) {
    if (AValue.IsNull()) return std::string();
    std::string text = AValue.AsText();
    if (text.empty()) text = "0";
    int64_t n = 0;
    if (!TBrFormat::TryStrToInt64(text, n)) n = 0;
    // The width is never less than the digit count, so 12345 at length 3 keeps its five digits. A
    // negative number is returned as it was written, without padding.
    std::string out = n < 0 ? text : LPad(std::to_string(n), std::max(ALength, static_cast<int>(std::to_string(n).size())), "0");
    // Unless ANotEmpty is set, a zero result is blanked, with "000" as the exception: 0 at length
    // 5 gives an empty text, at length 3 it gives "000".
    if (!ANotEmpty && out != "000") {
        int64_t m = 0;
        if (!TBrFormat::TryStrToInt64(out, m) || m == 0) out.clear();
    }
    return out;
}

// The decimal mark is settled after formatting by swapping characters; a separator other than
// comma or point leaves the formatted text alone.
std::string TRadOzarStrings::CurrencyToString(double AValue, const std::string& AFormat, const std::string& ADecimalSeparator) {
    // A currency amount has 4 decimals.
    std::string text = TBrFormat::FormatFloat(AFormat, TRadOzarMath::ExRound(AValue, 15, 4));
    if (ADecimalSeparator == ",") return Replace(text, '.', ',');
    if (ADecimalSeparator == ".") return Replace(text, ',', '.');
    return text;
}

// Writes one value into columns APositionStart to APositionEnd of the line, counted from 1 with
// both ends included. The amount 12.34 as tfsLMoeda in columns 5 to 10 becomes 1234 and then
// "001234". ALine is assigned last, so an exception leaves it as it was.
void TRadOzarStrings::StrFormatFill(int APositionStart, int APositionEnd, TTypeFillStyle AStyle, const TVariant& AContext,
                                    std::string& ALine) {
    using F = TTypeFillStyle;
    if (APositionStart < 1) throw std::invalid_argument("StrFormatFill: the first position is 1");
    if (APositionEnd < APositionStart) return;
    const int width = APositionEnd - APositionStart + 1;
    // Null is handled as empty text: an alpha field turns blank and a money field becomes zeros.
    const TVariant value = AContext.IsNull() ? TVariant(std::string()) : AContext;

    std::string pad = " ";
    switch (AStyle) {
        case F::tfsLZero: case F::tfsLMoeda: case F::tfsLDate:
        case F::tfsRZero: case F::tfsRMoeda: case F::tfsRDate: pad = "0"; break;
        case F::tfsLNine: case F::tfsRNine: pad = "9"; break;
        default: break;
    }

    std::string field = value.IsText() ? platform::text::Trim(value.AsText()) : value.AsText();
    if (!value.IsText() && field.empty()) field = "0";
    switch (AStyle) {
        case F::tfsLAlpha:
        // Takes the value before trimming, so leading spaces in alpha fields survive.
        case F::tfsRAlpha: field = ChangeAccents(value.AsText()); break;
        case F::tfsLMoeda:
        case F::tfsRMoeda: {
            // Whole cents; the product is read on its 15 significant digits, so 0,29 is 29 cents.
            const double amount = value.IsText() ? (field.empty() ? 0 : ReadFloat(field)) : value.AsFloat();
            field = std::to_string(static_cast<int64_t>(TRadOzarMath::ExRound(amount * 100, 15, 0, true)));
            break;
        }
        case F::tfsLDate:
        case F::tfsRDate:
            if (value.IsNumeric()) {
                // A zero date is emptied here and the padding then fills the field with zeros.
                if (value.AsFloat() == 0) {
                    field.clear();
                } else if (value.AsFloat() > 0) {
                    // A number loses its leading zero, so 1022024 is brought back to "01022024"
                    // before it is read as a date. The width never drops below the present length,
                    // so a longer number is not cut to fit but fails the eight-digit test below.
                    const std::string digits = LPad(field, std::max(8, static_cast<int>(TTextCodec::Utf8ToCodePoints(field).size())), "0");
                    const TDateTime date = TRadOzarLibrary::DateFromStr(digits);
                    if (date == 0 || digits.size() != 8) throw std::runtime_error("'" + digits + "' is not a valid date");
                    field = TBrFormat::FormatDateTime(AStyle == F::tfsLDate ? "ddmmyyyy" : "yyyymmdd", date);
                }
            }
            break;
        default: break;
    }
    // Depends on the order of the enum: the styles padded on the left must come no later than
    // tfsLDate. A style added in the wrong place would be padded on the other side.
    const bool left = AStyle <= F::tfsLDate;
    const std::u32string text = TTextCodec::Utf8ToCodePoints(left ? LPad(field, width, pad) : RPad(field, width, pad));

    std::u32string line = TTextCodec::Utf8ToCodePoints(ALine);
    // A short line is extended with blanks first, since replace needs the start column to exist: a
    // field at 5 to 8 on a three-character line leaves column 4 blank.
    if (static_cast<int>(line.size()) < APositionEnd) line.resize(static_cast<size_t>(APositionEnd), U' ');
    // Later columns keep their place only if the padded text has exactly width code points.
    line.replace(static_cast<size_t>(APositionStart - 1), static_cast<size_t>(width), text);
    ALine = TTextCodec::CodePointsToUtf8(line);
}
