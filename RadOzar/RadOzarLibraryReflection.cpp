/*
 * Reads, sets, resets and calls members of meta objects by name, checks values against a chosen
 * rule, and reduces texts to plain letters. Lookups go through the object's metadata, mostly by
 * way of TRTTIUtils, and a missing member is usually passed over quietly rather than raised.
 * ValidProperty turns its variants into text, numbers or dates with the helpers at the top before
 * it compares them. TPropertyExec follows a dotted name from object to object and sets the
 * property it reaches. The compiled e-mail pattern is built on first use and kept for later calls.
 */
#include "RadOzar/RadOzarLibraryReflection.h"

#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/RttiClass.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

// Must come before the include: the header uses it to map the pcre2_ names to the 8-bit functions,
// which fit std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

using platform::db::TValue;
using platform::text::Trim;

namespace {

// ---- e-mail pattern ----

const char kEmailPattern[] =
    R"x(^((?>[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+\x20*|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*"\x20*)*(?<angle><))?((?!\.)(?>\.?[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+)+|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*")@(((?!-)[a-zA-Z\d\-]+(?<!-)\.)+[a-zA-Z]{2,}|\[(((?(?<!\[)\.)(25[0-5]|2[0-4]\d|[01]?\d?\d)){4}|[a-zA-Z\d\-]*[a-zA-Z\d]:((?=[\x01-\x7f])[^\\\[\]]|\\[\x01-\x7f])+)\])(?(angle)>)$)x";

// Longer texts are no address: together with the match limits, no input keeps the matcher busy.
constexpr size_t kEmailMaxLength = 512;
// Caps the matcher's total backtracking work, and the next constant caps how deeply it nests.
// Passing either one makes pcre2_match return a negative code.
constexpr uint32_t kEmailMatchLimit = 200000;
constexpr uint32_t kEmailDepthLimit = 2000;

// The pattern, compiled once, with its match limits.
struct TEmailRegex {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;

    // Compiled without options, so the text is matched byte by byte; the pattern admits ASCII
    // only, and an address with an accented letter fails. A pattern that doesn't compile is a
    // programming error and raises.
    TEmailRegex() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
        if (!code) throw std::logic_error("The e-mail pattern does not compile at " + std::to_string(offset));
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kEmailMatchLimit);
        pcre2_set_depth_limit(context, kEmailDepthLimit);
    }
};

bool MatchesEmail(const std::string& text) {
    // Built on the first call, and C++ makes that initialisation thread-safe. Afterwards the
    // pattern and context are only read, so threads can share them.
    static const TEmailRegex regex;
    if (text.size() > kEmailMaxLength) return false;
    // Holds the results of one match, so each call needs its own; it is freed before the return
    // because only the return code is used.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(regex.code, nullptr);
    const int rc = pcre2_match(regex.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data,
                               regex.context);
    pcre2_match_data_free(data);
    // A failure of the matcher (a limit reached) counts as no match.
    return rc > 0;
}

// ---- values ----

std::string TextOf(const TValue& v) { return v.Kind() == TValue::TKind::Text ? v.RawText() : v.AsText(); }
std::string TextOf(const TVariant& v) { return TextOf(v.ToValue()); }

// The text as a number: the separators normalised as the text toolbox does ("1.234,5" and "1,234.5" both
// 1234,5; a lone "." is the decimal point), then read; 0 when it is no number.
double NumberOf(const TVariant& var) {
    const TValue v = var.ToValue();
    // Numbers and dates already typed skip the text parsing, whose separator rules would only get
    // in the way. A null goes on as text.
    if (v.Kind() != TValue::TKind::Text && !v.IsNull()) return v.ToDouble();
    std::string t = Trim(TextOf(v));
    const size_t comma = t.find(','), point = t.find('.');
    if (comma != std::string::npos && point != std::string::npos) {
        // With both separators present, the later one is the decimal sign and the earlier one
        // groups thousands, so the earlier is removed.
        if (comma < point) {
            t.erase(std::remove(t.begin(), t.end(), ','), t.end());
            std::replace(t.begin(), t.end(), '.', ',');
        } else {
            t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
        }
    } else if (point != std::string::npos) {
        // A lone point is never taken as a thousands separator: "1.234" is a little over one, not
        // one thousand.
        std::replace(t.begin(), t.end(), '.', ',');
    }
    double d = 0;
    return TBrFormat::TryStrToFloat(t, d) ? d : 0;
}

// Text that is no integer gives 0, so callers can't tell it from a real zero. Values of other
// kinds are converted by ToInt64.
int64_t IntegerOf(const TVariant& var) {
    const TValue v = var.ToValue();
    if (v.Kind() != TValue::TKind::Text && !v.IsNull()) return v.ToInt64();
    int64_t n = 0;
    return TBrFormat::TryStrToInt64(Trim(TextOf(v)), n) ? n : 0;
}

// The value as a date and time; raises the variant conversion error for a text that is no date.
TDateTime DateOf(const TVariant& var) {
    const TValue v = var.ToValue();
    // Null becomes 0, the empty date, while unreadable text raises below. Other kinds are taken as
    // a day number with the time as its fraction.
    if (v.IsNull()) return 0;
    if (v.Kind() != TValue::TKind::Text) return v.ToDouble();
    TDateTime d = 0;
    if (TBrFormat::TryStrToDateTime(Trim(v.RawText()), d)) return d;
    throw std::runtime_error("Could not convert variant of type (String) into type (Date)");
}

// The date moved by whole years, the day kept or, past the month's end, its last day.
TDateTime IncYear(TDateTime date, int64_t years) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    TBrFormat::DecodeDateTime(date, y, m, d, h, n, s, z);
    const int year = static_cast<int>(y + years);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Only 29 February can be cut: one year after 29 February 2024 is 28 February 2025, four years
    // after is 29 February 2028. The time of day is kept.
    const int last = m == 2 && leap ? 29 : kDays[m - 1];
    return TBrFormat::EncodeDateTime(year, m, std::min(d, last), h, n, s, z);
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "ação" has 6
// bytes but 4 characters. The length rules of ValidProperty depend on this.
size_t Characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The accented letters and ordinal indicators that AlphaText turns into plain letters.
const std::pair<const char*, char> kPlainLetters[] = {
    {"Ç", 'C'}, {"ç", 'c'}, {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ã", 'a'}, {"á", 'a'}, {"å", 'a'}, {"è", 'e'},
    {"ê", 'e'}, {"ë", 'e'}, {"é", 'e'}, {"í", 'i'}, {"ì", 'i'}, {"î", 'i'}, {"ï", 'i'}, {"õ", 'o'}, {"ò", 'o'},
    {"ó", 'o'}, {"ö", 'o'}, {"ô", 'o'}, {"ú", 'u'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'}, {"ñ", 'n'}, {"ý", 'y'},
    {"ÿ", 'y'}, {"š", 's'}, {"ž", 'z'}, {"À", 'A'}, {"Â", 'A'}, {"Ä", 'A'}, {"Ã", 'A'}, {"Á", 'A'}, {"Å", 'A'},
    {"É", 'E'}, {"È", 'E'}, {"Ë", 'E'}, {"Ê", 'E'}, {"Í", 'I'}, {"Ì", 'I'}, {"Î", 'I'}, {"Ï", 'I'}, {"Õ", 'O'},
    {"Ò", 'O'}, {"Ö", 'O'}, {"Ó", 'O'}, {"Ô", 'O'}, {"Ú", 'U'}, {"Ù", 'U'}, {"Û", 'U'}, {"Ü", 'U'}, {"Ñ", 'N'},
    {"Ý", 'Y'}, {"Ÿ", 'Y'}, {"Š", 'S'}, {"Ž", 'Z'}, {"ª", 'a'}, {"º", 'o'},
};

}  // namespace

// A null object, an unknown name and an unreadable property all give the same empty value, so the
// caller can't tell them apart.
TMetaValue TRadOzarLibraryReflection::GetProperty(const TMetaObject* Sender, const std::string& APropertyName) {
    if (!Sender) return TMetaValue();
    TRttiProperty p = TRTTIUtils::FindProperty(Sender->GetMeta(), Trim(APropertyName));
    if (!p || !p.IsReadable()) return TMetaValue();
    return p.GetValue(*Sender);
}

const TMethodMeta* TRadOzarLibraryReflection::GetMethod(const TMetaObject* ASender, const std::string& AMethod) {
    return ASender ? TRTTIUtils::GetMethod(*ASender, AMethod) : nullptr;
}

// Runs the first method of that name that takes one parameter, and passes the object itself, in
// the manner of an event handler that receives its sender. Constructors are skipped, a result is
// dropped, and nothing happens when no method fits.
void TRadOzarLibraryReflection::CallMethod(TMetaObject* AOwner, const std::string& AName) {
    if (!AOwner) return;
    for (auto& m : AOwner->GetMeta().Methods)
        if (!m.IsConstructor && m.ParamCount == 1 && platform::text::SameText(m.Name, AName)) {
            m.Invoke(AOwner, {TMetaValue::Ref(AOwner)});
            return;
        }
}

void TRadOzarLibraryReflection::SetValuesDefaultToFields(TMetaObject& Sender) {
    for (auto& f : Sender.GetMeta().AllFields) {
        // The reference count is not data: zeroing it while others hold the object would upset the
        // object's lifetime.
        if (platform::text::SameText(f.Name, "FRefCount")) continue;
        // The first pointer that is set tells the field's type and how to clear it. Fields of
        // other types go through their own Reset, and a field without one keeps its value.
        const TMemberRef& m = f.Member;
        if (m.Int32) Sender.*m.Int32 = 0;
        else if (m.Int64) Sender.*m.Int64 = 0;
        else if (m.Float) Sender.*m.Float = 0;
        else if (m.Text) Sender.*m.Text = std::string();
        else if (m.Bool) Sender.*m.Bool = false;
        else if (const TMemberOps* ops = f.Ops()) ops->Reset(Sender);
    }
}

// Applies a single rule, the one with the lowest ordinal in AValidTypes; further types in the set
// are ignored. An empty set, or a type without a case here, gives false.
bool TRadOzarLibraryReflection::ValidProperty(const TVariant& AValue, const TValidTypes& AValidTypes,
                                              const TArrayVariant& AValidValues) {
    int lowest = -1;
    for (int i = 0; i < 94 && lowest < 0; ++i)
        if (AValidTypes.Contains(static_cast<TValidType>(i))) lowest = i;
    if (lowest < 0) return false;
    // The e-mail and name rules test V1, so they check the first valid value when one is passed
    // and AValue only when there is none.
    const TVariant& V1 = AValidValues.empty() ? AValue : AValidValues[0];
    const TVariant& V2 = AValidValues.size() < 2 ? V1 : AValidValues[1];
    const bool one = !AValidValues.empty(), two = AValidValues.size() >= 2;

    switch (static_cast<TValidType>(lowest)) {
        case TValidType::vtEmail: {
            const std::string text = Trim(TextOf(V1));
            // The cheap tests come first, so that obviously wrong texts never reach the pattern.
            return text.size() >= 4 && text.find('@') != std::string::npos && text.find('.') != std::string::npos &&
                   MatchesEmail(text);
        }
        case TValidType::vtName: {
            // Letters are filtered before blanks are merged, since a dropped character can leave
            // two blanks side by side: "Ana & Bia" becomes "Ana  Bia", then "Ana Bia". The result
            // is plain ASCII, so its size is its number of characters.
            const std::string text = RemoveDoubleSpace(AlphaText(Trim(TextOf(V1))));
            return text.size() >= 5 && text.find(' ') != std::string::npos;
        }
        case TValidType::vtUnixDateIncYears: {
            // AValue holds Unix milliseconds and is moved back four hours before the comparison.
            const TDateTime date = TRadOzarLibrary::UnixToDateTimeMilliseconds(IntegerOf(AValue), -4);
            const int64_t years = IntegerOf(V1);
            const TDateTime reference = two ? DateOf(V2) : date;
            const TDateTime moved = IncYear(reference, years);
            // The years may be negative, so the two ends are put in order first. With -18 and a
            // reference of 10 May 2024, dates from 10 May 2006 to 10 May 2024 pass, both ends
            // included.
            return std::min(reference, moved) <= date && date <= std::max(reference, moved);
        }
        case TValidType::vtDate:
        case TValidType::vtRangeDate: {
            const TDateTime D = DateOf(AValue);
            // A missing bound takes the value before it, here and in the two rules below. Without
            // bounds the value is compared with itself and passes; with one, the range rule
            // becomes a test for equality. Times of day count in the comparison.
            const TDateTime E = one ? DateOf(V1) : D;
            const TDateTime F = two ? DateOf(V2) : E;
            if (static_cast<TValidType>(lowest) == TValidType::vtDate) return D == E || D == F;
            return E <= D && D <= F;
        }
        case TValidType::vtValue:
        case TValidType::vtRangeValue: {
            // Compared as doubles without a tolerance, so a computed value has to equal the bound
            // exactly under vtValue.
            const double B = NumberOf(AValue);
            const double E = one ? NumberOf(V1) : B;
            const double F = two ? NumberOf(V2) : E;
            if (static_cast<TValidType>(lowest) == TValidType::vtValue) return B == E || B == F;
            return E <= B && B <= F;
        }
        case TValidType::vtLength:
        case TValidType::vtRangeLength: {
            // The length is that of the trimmed text in characters, not bytes, so accented letters
            // count once.
            const int64_t L = static_cast<int64_t>(Characters(Trim(TextOf(AValue))));
            const int64_t E = one ? IntegerOf(V1) : L;
            const int64_t F = two ? IntegerOf(V2) : E;
            if (static_cast<TValidType>(lowest) == TValidType::vtLength) return L == E || L == F;
            return E <= L && L <= F;
        }
        default: return false;
    }
}

// Keeps blanks and unaccented letters, swaps the listed accented ones for their plain form and
// drops the rest, digits and punctuation included: "São João, 2" becomes "Sao Joao ", with the
// blank at the end kept.
std::string TRadOzarLibraryReflection::AlphaText(const std::string& AText) {
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size();) {
        const unsigned char c = static_cast<unsigned char>(AText[i]);
        // The first byte tells how long the UTF-8 character is. A stray byte counts as one and is
        // dropped; the next line shortens a sequence cut off by the end of the text.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        n = std::min(n, AText.size() - i);
        if (n == 1) {
            if (c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += static_cast<char>(c);
        } else {
            const std::string ch = AText.substr(i, n);
            for (auto& [from, to] : kPlainLetters)
                if (ch == from) {
                    out += to;
                    break;
                }
        }
        i += n;
    }
    return out;
}

// Looks at the last character written, not the last one read, so a run of any length shrinks to
// one blank. Tabs stay, and so does a single blank at either end.
std::string TRadOzarLibraryReflection::RemoveDoubleSpace(const std::string& AString) {
    std::string out;
    out.reserve(AString.size());
    for (char c : AString)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

// Gives an empty text when the object is null, has no readable LabelCaption, or holds something
// other than a plain value there.
std::string TRadOzarLibraryReflection::GetLabelCaption(const TMetaObject* Sender) {
    TMetaValue v = GetProperty(Sender, "LabelCaption");
    return v.Kind() == TMetaValue::TKind::Value ? TextOf(v.Value()) : std::string();
}

// Tests only whether the class has a DataSource property, not whether one is assigned.
bool TRadOzarLibraryReflection::IsComponentDataAware(const TMetaObject* AComponent) {
    return AComponent && static_cast<bool>(TRTTIUtils::FindProperty(AComponent->GetMeta(), "DataSource"));
}

// ---- TPropertyExec ----------------------------------------------------------------------------

void TPropertyExec::Apply(TMetaObject* AContainer, const std::string& AProperptyName, const TMetaValue& AProperptyValue,
                          const TAcceptFunction& AAcceptFunction) {
    // A null container is harmless, as the list form skips null entries.
    Apply(std::vector<TMetaObject*>{AContainer}, AProperptyName, AProperptyValue, AAcceptFunction);
}

// Sets one property on several objects. The name may be a path: for "Font.Color" the object held
// in Font is fetched and Color is set on that. Null objects, those refused by AAcceptFunction and
// those without the property are passed over silently.
void TPropertyExec::Apply(const std::vector<TMetaObject*>& AArrayOfObjects, const std::string& AProperptyName,
                          const TMetaValue& AProperptyValue, const TAcceptFunction& AAcceptFunction) {
    std::vector<std::string> segments;
    // Splits the name once for all objects. Even an empty name yields one segment, so segments[0]
    // exists.
    for (size_t start = 0;;) {
        const size_t dot = AProperptyName.find('.', start);
        segments.push_back(AProperptyName.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    for (TMetaObject* object : AArrayOfObjects) {
        if (!object || (AAcceptFunction && !AAcceptFunction(object))) continue;
        TMetaObject* instance = object;
        TRttiProperty property;
        try {
            property = TRTTIUtils::FindProperty(instance->GetMeta(), segments[0]);
            if (!property) continue;
            bool found = true;
            for (size_t i = 1; i < segments.size(); ++i) {
                // If the property reached can't be read, or holds no object, the walk stops but
                // found stays true: the value is then set on that property and the remaining
                // segments are ignored.
                if (!property.IsReadable()) break;
                const TMetaValue held = property.GetValue(*instance);
                if (!held.IsObject()) break;
                // A property of object type that is currently empty leaves nothing to set the rest
                // of the path on, so this object is skipped.
                if (!held.Object()) {
                    found = false;
                    break;
                }
                // The instance and the property move together, because a property found in one
                // class must be applied to an object of that class.
                instance = held.Object();
                property = TRTTIUtils::FindProperty(instance->GetMeta(), segments[i]);
                if (!property) {
                    found = false;
                    break;
                }
            }
            if (found && property.IsWritable()) property.SetValue(*instance, AProperptyValue);
        } catch (const std::exception&) {
            // The first failure ends the whole call: objects handled earlier keep the new value
            // and later ones are not reached. The message names the property and the class where
            // the walk stood, not the original cause.
            throw std::runtime_error("Erro ao setar a property \"" + (property ? property.Name() : segments[0]) +
                                     "\" para o componente " + instance->GetMeta().ClassName + "()");
        }
    }
}
