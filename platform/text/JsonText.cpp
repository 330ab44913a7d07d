#include "platform/text/JsonText.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace platform::text {

namespace {

// Whether a byte asks for more than a copy: a character to escape, or the start of one outside ASCII.
template <TJsonStringForm Form>
bool NeedsEscape(unsigned char c) {
    bool special = (c < 0x20) | (c >= 0x80) | (c == '"') | (c == '\\');
    if constexpr (Form == TJsonStringForm::Ascii) special |= (c == '/') | (c == 0x7F);
    return special;
}

// How many leading bytes go as they are.
template <TJsonStringForm Form>
size_t PlainPrefix(const unsigned char* p, size_t size) {
    size_t at = 0;
    // A block at a time, without a branch per byte: a file's Base64 text is megabytes of plain bytes.
    constexpr size_t kBlock = 256;
    for (; at + kBlock <= size; at += kBlock) {
        bool special = false;
        for (size_t i = at; i < at + kBlock; ++i) special |= NeedsEscape<Form>(p[i]);
        if (special) break;
    }
    while (at < size && !NeedsEscape<Form>(p[at])) ++at;
    return at;
}

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool WellFormedUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if (c == 0xE0) n = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) n = 2;
        else if (c == 0xED) n = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) n = 2;
        else if (c == 0xF0) n = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) n = 3;
        else if (c == 0xF4) n = 3, hi = 0x8F;
        else return false;
        if (end - p <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += n + 1;
    }
    return true;
}

// The next code point of UTF-8 text; U+FFFD for a byte that starts no valid sequence (that byte alone is
// passed over).
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, min = 0x10000;
    else {
        ++i;
        return 0xFFFD;
    }
    if (i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n + 1;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// The escape of a character that has a short one (\" \\ \b \f \n \r \t), or null.
const char* ShortEscape(uint32_t c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\f': return "\\f";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return nullptr;
    }
}

void AppendUnicodeEscape(std::string& out, uint32_t unit, const char* hex) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 15];
}

// The rest of the text from `at`, in the library's form; the text is UTF-8.
void AppendLibraryRest(std::string& out, std::string_view s, size_t at) {
    size_t run = at;  // start of the characters not yet copied
    for (size_t i = at; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s, run, i - run);
        run = i + 1;
        if (const char* escape = ShortEscape(c)) out += escape;
        else AppendUnicodeEscape(out, c, "0123456789abcdef");
    }
    out.append(s, run, std::string_view::npos);
}

// The rest of the text from `at`, in the ASCII form.
void AppendAsciiRest(std::string& out, std::string_view s, size_t at) {
    static const char* const kHex = "0123456789ABCDEF";
    for (size_t i = at; i < s.size();) {
        const uint32_t cp = NextCodePoint(s, i);
        if (const char* escape = ShortEscape(cp)) {
            out += escape;
        } else if (cp == '/') {
            out += "\\/";
        } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0xFFFF)) {
            AppendUnicodeEscape(out, cp, kHex);
        } else if (cp > 0xFFFF) {
            const uint32_t v = cp - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10), kHex);
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF), kHex);
        } else {
            out += static_cast<char>(cp);
        }
    }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text, TJsonStringForm form) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t plain = form == TJsonStringForm::Ascii ? PlainPrefix<TJsonStringForm::Ascii>(p, text.size())
                                                        : PlainPrefix<TJsonStringForm::Library>(p, text.size());
    if (form == TJsonStringForm::Library && plain < text.size() && !WellFormedUtf8(p + plain, p + text.size())) {
        using TJson = nlohmann::ordered_json;
        out += TJson(text).dump(-1, ' ', false, TJson::error_handler_t::replace);
        return;
    }
    out += '"';
    out.append(text, 0, plain);
    if (plain < text.size()) {
        if (form == TJsonStringForm::Ascii) AppendAsciiRest(out, text, plain);
        else AppendLibraryRest(out, text, plain);
    }
    out += '"';
}

}  // namespace platform::text
