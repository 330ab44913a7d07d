/*
 * Converts text between UTF-8, code points and ISO-8859-1, and bytes to and from Base64, keeping
 * no state beyond constant tables. The ISO-8859-1 conversions and the character count go through
 * the code-point functions, so how broken UTF-8 is read is decided in one place. Base64 has one
 * encoder and one decoder, told by argument which alphabet to use. AppendBase64 is a separate,
 * quicker route onto the end of an existing string and has to yield the same characters as
 * EncodeBase64.
 */
#include "Zedirivez/lib/TextCodec.h"

#include <array>
#include <cstring>

#include <stdexcept>

std::u32string TTextCodec::Utf8ToCodePoints(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte (0x80 to 0xBF) or one from 0xF8 up gives 0 and cannot start a
        // sequence.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Checked before any s[i + k] is read: a sequence cut off by the end of the text is
        // treated as broken.
        bool ok = len > 0 && i + len <= s.size();
        char32_t cp = 0;
        if (ok) {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (size_t k = 1; k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc >> 6) != 2) {
                    ok = false;
                    break;
                }
                // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29
                // = 0xE9.
                cp = (cp << 6) | (cc & 0x3F);
            }
            // Refuses values written in more bytes than they need, such as C0 80 for 0, and those
            // above 0x10FFFF.
            if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
                ok = false;
        }
        if (!ok) {
            // Only one byte is consumed, so the bytes after it are examined afresh: E9 41 yields
            // 0xE9 and then "A", though E9 announces three bytes.
            out.push_back(c);
            ++i;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

// Expects values up to 0x10FFFF, the highest the decoder yields. A stray byte does not come back
// as it was: E9 decodes to 0xE9, which is written here as C3 A9.
std::string TTextCodec::CodePointsToUtf8(const std::u32string& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string TTextCodec::Latin1ToUtf8(const std::string& text) {
    std::u32string cps;
    cps.reserve(text.size());
    // The loop variable must be unsigned: where char is signed, 0xE9 would be negative and turn
    // into a huge code point.
    for (unsigned char c : text) cps.push_back(c);
    return CodePointsToUtf8(cps);
}

std::string TTextCodec::Utf8ToLatin1(const std::string& text) {
    std::string out;
    // A stray byte keeps its value on this way, so E9 41 comes out unchanged, while the euro sign
    // (0x20AC) becomes "?".
    for (char32_t cp : Utf8ToCodePoints(text)) out += cp < 256 ? static_cast<char>(cp) : '?';
    return out;
}

size_t TTextCodec::Length(const std::string& text) {
    // Counted as Utf8ToCodePoints reads the text, so that a stray byte counts as the character it stands for.
    return Utf8ToCodePoints(text).size();
}

namespace {

// The position of a character is its 6-bit value. Decode computes the same order by arithmetic, so
// the two must agree.
const char* kStd = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char* kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(const std::string& in, const char* alpha, bool pad) {
    const size_t whole = in.size() / 3, rest = in.size() % 3;
    // The string starts full of "=", and padding is simply what is never overwritten. Four bytes
    // give 4 + 4 = 8 characters with padding and 4 + 2 = 6 without.
    std::string out(whole * 4 + (rest == 0 ? 0 : pad ? 4 : rest + 1), '=');
    const auto* src = reinterpret_cast<const unsigned char*>(in.data());
    char* dst = out.data();
    // Written in place: files of megabytes go through here.
    for (size_t n = 0; n < whole; ++n, src += 3, dst += 4) {
        // Three bytes make 24 bits, cut into four groups of six: "Man" gives 19, 22, 5, 46, that
        // is "TWFu".
        const unsigned v = (static_cast<unsigned>(src[0]) << 16) | (static_cast<unsigned>(src[1]) << 8) | src[2];
        dst[0] = alpha[(v >> 18) & 63];
        dst[1] = alpha[(v >> 12) & 63];
        dst[2] = alpha[(v >> 6) & 63];
        dst[3] = alpha[v & 63];
    }
    if (rest) {
        // The missing bytes count as zero bits: "M" alone gives 19 and 16, so "TQ" and then any
        // padding.
        unsigned v = static_cast<unsigned>(src[0]) << 16;
        if (rest == 2) v |= static_cast<unsigned>(src[1]) << 8;
        dst[0] = alpha[(v >> 18) & 63];
        dst[1] = alpha[(v >> 12) & 63];
        if (rest == 2) dst[2] = alpha[(v >> 6) & 63];
    }
    return out;
}

std::string Decode(const std::string& in, bool url) {
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    // The first "=" ends the loop, so what follows it is neither decoded nor checked.
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == (url ? '-' : '+')) v = 62;
        else if (c == (url ? '_' : '/')) v = 63;
        else if (c == '=') break;
        else if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
        else throw std::runtime_error("Texto Base64 inválido");
        // At most 12 bits are pending at a time; older ones are shifted out at the top and masked
        // off below.
        buf = (buf << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buf >> bits) & 0xFF);
        }
    }
    // Fewer than eight bits left over are dropped: "TQ" carries 12 bits, gives one byte and leaves
    // four.
    return out;
}

}  // namespace

std::string TTextCodec::EncodeBase64(const std::string& bytes) { return Encode(bytes, kStd, true); }

void TTextCodec::AppendBase64(const char* bytes, size_t size, std::string& out) {
    // Two characters per 12 bits from one table: half the look-ups of one character per 6 bits.
    static const auto pairs = [] {
        std::array<char, 8192> t{};
        // Entry i holds the two characters of a 12-bit value at 2i and 2i + 1, hence 8192
        // characters for 4096 values.
        for (unsigned i = 0; i < 4096; ++i) {
            t[2 * i] = kStd[i >> 6];
            t[2 * i + 1] = kStd[i & 63];
        }
        return t;
    }();
    const size_t whole = size / 3, rest = size % 3;
    // The old length is taken before the resize and dst after it, since growing may move the
    // buffer. For the same reason bytes must not point into out.
    const size_t at = out.size();
    out.resize(at + whole * 4 + (rest ? 4 : 0), '=');
    const auto* src = reinterpret_cast<const unsigned char*>(bytes);
    char* dst = out.data() + at;
    for (size_t n = 0; n < whole; ++n, src += 3, dst += 4) {
        const unsigned v = (static_cast<unsigned>(src[0]) << 16) | (static_cast<unsigned>(src[1]) << 8) | src[2];
        // The upper 12 bits give the first two characters, the lower 12 the last two.
        std::memcpy(dst, &pairs[2 * (v >> 12)], 2);
        std::memcpy(dst + 2, &pairs[2 * (v & 4095)], 2);
    }
    if (rest) {
        unsigned v = static_cast<unsigned>(src[0]) << 16;
        if (rest == 2) v |= static_cast<unsigned>(src[1]) << 8;
        dst[0] = kStd[(v >> 18) & 63];
        dst[1] = kStd[(v >> 12) & 63];
        if (rest == 2) dst[2] = kStd[(v >> 6) & 63];
    }
}
std::string TTextCodec::DecodeBase64(const std::string& text) { return Decode(text, false); }
std::string TTextCodec::DecodeBase64Url(const std::string& text) { return Decode(text, true); }
std::string TTextCodec::EncodeBase64Url(const std::string& bytes) { return Encode(bytes, kUrl, false); }
