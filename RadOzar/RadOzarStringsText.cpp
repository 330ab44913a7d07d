// TRadOzarStrings: splitting, padding, characters and Brazilian data.
#include "RadOzar/RadOzarStrings.h"

#include "Zedirivez/lib/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace {

// Methods that cut, pad or test single characters go through code points, so an accented letter
// counts as one character and its UTF-8 bytes are not split.
std::u32string Chars(const std::string& text) { return TTextCodec::Utf8ToCodePoints(text); }
std::string Text(const std::u32string& chars) { return TTextCodec::CodePointsToUtf8(chars); }

// ASCII only: accented letters fail this test, which decides what the cleaning methods below drop
// or blank.
bool IsAlnum(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

struct TUf {
    const char* uf;
    int ddd;
};
constexpr TUf kUfs[] = {{"AC", 68}, {"AL", 82}, {"AM", 92}, {"AP", 96}, {"BA", 73}, {"CE", 85}, {"DF", 61},
                        {"ES", 27}, {"GO", 62}, {"MA", 98}, {"MG", 31}, {"MS", 67}, {"MT", 66}, {"PA", 91},
                        {"PB", 83}, {"PE", 81}, {"PI", 86}, {"PR", 41}, {"RJ", 21}, {"RN", 84}, {"RO", 69},
                        {"RR", 95}, {"RS", 51}, {"SC", 47}, {"SE", 79}, {"SP", 11}, {"TO", 63}};

}  // namespace

// Each character of ADelimiter separates on its own: "a;b,c" with ";," gives three items. An empty
// ADelimiter gives the whole value as one item.
std::vector<std::string> TRadOzarStrings::Split(const std::string& AValue, const std::string& ADelimiter) {
    std::vector<std::string> items;
    if (AValue.empty()) return items;
    const std::u32string delimiters = Chars(ADelimiter);
    std::u32string item;
    for (char32_t c : Chars(AValue)) {
        if (delimiters.find(c) != std::u32string::npos) {
            items.push_back(Text(item));
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item is added even when empty, so "a;" gives "a" and an empty item; only an empty
    // value gives no items.
    items.push_back(Text(item));
    return items;
}

int TRadOzarStrings::CountStr(const std::string& ASubText, const std::string& Text) {
    // An empty ASubText would match at each position without advancing, and the loop below would
    // not end.
    if (ASubText.empty() || Text.empty()) return 0;
    int n = 0;
    // The search resumes after the whole match, so matches do not overlap: "aa" is found once in
    // "aaa".
    for (size_t at = Text.find(ASubText); at != std::string::npos; at = Text.find(ASubText, at + ASubText.size())) ++n;
    return n;
}

bool TRadOzarStrings::StringInSet(const std::string& AText, const std::vector<std::string>& AStringSet) {
    return std::find(AStringSet.begin(), AStringSet.end(), AText) != AStringSet.end();
}

std::string TRadOzarStrings::EmptyLeadingZeros(const std::string& AValue) {
    const size_t first = AValue.find_first_not_of('0');
    // A text of zeros only becomes empty, so "0" does not survive as a digit.
    return first == std::string::npos ? std::string() : AValue.substr(first);
}

// Keeps the digits and the characters listed in ACharSet, in their order: "1.234,5" with "," gives
// "1234,5". Listed characters above 0xFF are still dropped.
std::string TRadOzarStrings::OnlyNumber(const std::string& AValue, const std::string& ACharSet) {
    const std::u32string set = Chars(ACharSet);
    std::u32string out;
    for (char32_t c : Chars(AValue))
        if ((c >= U'0' && c <= U'9') || (c <= 0xFF && set.find(c) != std::u32string::npos)) out += c;
    return Text(out);
}

std::string TRadOzarStrings::PadC(const std::string& AValue, int ALength, const std::string& APad, bool AFront) {
    if (ALength <= 0) return std::string();
    const std::u32string value = Chars(AValue);
    const std::u32string pad = Chars(APad);
    // Only the first character of APad is used, and a blank when it is empty.
    const char32_t p = pad.empty() ? U' ' : pad[0];
    const size_t n = static_cast<size_t>(ALength);
    // The sizes are unsigned, so the comparison must come before the subtraction; a longer value
    // would wrap to a huge fill.
    const std::u32string fill(value.size() < n ? n - value.size() : 0, p);
    // Filling at the front keeps the first n characters of a longer value: length 4 turns "123456"
    // into "1234", while "12" padded with "0" gives "0012".
    if (AFront) return Text((fill + value).substr(0, n));
    const std::u32string all = value + fill;
    // Filling at the end keeps the last n characters instead: "123456" gives "3456". The fill
    // makes the text at least n long, so the subtraction cannot wrap.
    return Text(all.substr(all.size() - n));
}

// Accented letters are removed, not replaced by their base letter, and so are blanks.
std::string TRadOzarStrings::CleanText(const std::string& AString) {
    std::u32string out;
    for (char32_t c : Chars(AString))
        if (IsAlnum(c)) out += c;
    return Text(out);
}

std::string TRadOzarStrings::SpaceCleanChar(const std::string& AText) {
    // Characters outside this list turn into one blank each, so the number of characters stays the
    // same. "#" and the apostrophe are not in it.
    static const std::u32string kKept = U"!\"$%&()*+,-./:;<=>?@[\\]_{|}";
    std::u32string chars = Chars(AText);
    for (auto& c : chars)
        if (!IsAlnum(c) && kKept.find(c) == std::u32string::npos) c = U' ';
    return Text(chars);
}

std::string TRadOzarStrings::ChangeAccents(const std::string& AText) {
    static const struct {
        const char32_t* from;
        char32_t to;
    } kMap[] = {{U"ÀÁÂÃÄ", U'A'}, {U"àáâãä", U'a'}, {U"ÈÉÊË", U'E'}, {U"èéêë", U'e'}, {U"ÌÍÎÏ", U'I'},
                {U"ìíîï", U'i'},  {U"ÒÓÔÕÖ", U'O'}, {U"òóôõö", U'o'}, {U"ÙÚÛÜ", U'U'}, {U"ùúûü", U'u'},
                {U"Ç", U'C'},     {U"ç", U'c'}};
    std::u32string out;
    for (char32_t c : Chars(AText)) {
        if (c == U' ' || IsAlnum(c)) {
            out += c;
            continue;
        }
        // A character found in no row is dropped, punctuation included: "São-Luís" becomes
        // "SaoLuis".
        for (auto& m : kMap)
            if (std::u32string_view(m.from).find(c) != std::u32string_view::npos) {
                out += m.to;
                break;
            }
    }
    return Text(out);
}

std::string TRadOzarStrings::SpecialUpperCase(const std::string& AText) {
    // The two texts are paired by index, so a letter added to one needs its partner at the same
    // place in the other.
    static const std::u32string kLower = U"çáàãâäéèêëíìîïóòôõöúùûüñýÿ";
    static const std::u32string kUpper = U"ÇÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÑÝY";
    std::u32string chars = Chars(AText);
    for (auto& c : chars) {
        if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
        else if (size_t at = kLower.find(c); at != std::u32string::npos) c = kUpper[at];
    }
    return Text(chars);
}

std::string TRadOzarStrings::StrToHex(const std::string& AValue) {
    std::string out;
    char buf[16];
    for (char32_t c : Chars(AValue)) {
        // Two digits are the minimum, not a fixed width: "A" gives 41, but "€" is one code point
        // and gives 20AC.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

int TRadOzarStrings::GetDDDByUF(const std::string& AUF) {
    // The comparison is exact, so a lower-case uf finds nothing and gives 0.
    for (auto& u : kUfs)
        if (AUF == u.uf) return u.ddd;
    return 0;
}

std::unique_ptr<TExDict> TRadOzarStrings::GetListUF() {
    auto list = std::make_unique<TExDict>();
    // Key and text are the same uf; the caller owns the list.
    for (auto& u : kUfs) list->Info()[u.uf] = u.uf;
    return list;
}

std::unique_ptr<TExDict> TRadOzarStrings::GetListSimNao() {
    auto list = std::make_unique<TExDict>();
    list->Info()["S"] = "S - Sim";
    list->Info()["N"] = "N - Não";
    return list;
}
