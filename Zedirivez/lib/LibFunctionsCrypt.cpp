// The program's own reversible scramblers: a keyed stream cipher written as reversed hexadecimal
// (RC4Hash), a one-byte complement in the Windows-1252 code page (EndCrypt) and a fixed position
// permutation of 35 characters (troca / destroca). They hide text from casual reading; they are no
// protection for secrets. MD5 and Base64 of texts take them as 7-bit ASCII, other characters "?".
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using platform::text::IsBlank;
using platform::text::Trim;

namespace fs = std::filesystem;

namespace {

std::string Ascii(const std::string& text) {
    std::string out;
    for (char32_t cp : TTextCodec::Utf8ToCodePoints(text)) out += cp < 128 ? static_cast<char>(cp) : '?';
    return out;
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    std::string out;
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        out += hex;
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("Não foi possível abrir o arquivo " + path);
    // Read at once into a text of the file's size; a file whose size is not known is read as a stream.
    if (const std::streamoff size = in.tellg(); size > 0) {
        std::string out(static_cast<size_t>(size), '\0');
        in.seekg(0);
        in.read(out.data(), size);
        out.resize(static_cast<size_t>(in.gcount()));
        return out;
    }
    in.clear();
    in.seekg(0);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Windows-1252 characters 0x80..0x9F; the five codes the code page leaves undefined map to the C1
// control of the same number, as Windows converts them.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252ToCodePoint(unsigned char b) { return b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b; }

// The character's code in Windows-1252, or the low byte of its code point when the code page lacks it.
unsigned char CodePointToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (size_t k = 0; k < kCp1252High.size(); ++k)
        if (kCp1252High[k] == c) return static_cast<unsigned char>(0x80 + k);
    return static_cast<unsigned char>(c & 0xFF);
}

// The position table of troca and destroca: result character i (1-based) comes from this position of
// the right-justified text.
constexpr std::array<int, 35> kTrocaPositions = {17, 3, 29, 11, 35, 22, 8, 26, 1, 14, 31, 19, 5, 33, 24, 10, 28, 2,
                                                 16, 34, 7, 21, 13, 30, 4, 25, 18, 9, 32, 12, 23, 6, 27, 15, 20};

constexpr bool IsPermutationOf1To35(const std::array<int, 35>& t) {
    std::array<bool, 36> seen{};
    for (int p : t) {
        if (p < 1 || p > 35 || seen[static_cast<size_t>(p)]) return false;
        seen[static_cast<size_t>(p)] = true;
    }
    return true;
}
static_assert(IsPermutationOf1To35(kTrocaPositions), "the position table must be a permutation of 1..35");

}  // namespace

std::string TLibFunctions::RC4Hash(const std::string& PlainText, const std::string& Password) {
    const std::u32string pass = TTextCodec::Utf8ToCodePoints(Password);
    if (pass.empty()) throw std::invalid_argument("A senha do RC4Hash não pode ser vazia");
    const size_t L = pass.size();
    // S followed by K: the keystream may read past S into the key bytes (indexes up to 510).
    std::array<unsigned char, 512> table{};
    unsigned char* S = table.data();
    unsigned char* K = table.data() + 256;
    for (size_t n = 0; n < 256; ++n) {
        K[n] = static_cast<unsigned char>(pass[n % L] & 0xFF);
        S[n] = static_cast<unsigned char>(n);
    }
    unsigned j = static_cast<unsigned>(255 % L) + 1;
    for (size_t n = 0; n < 256; ++n) {
        j = (j + S[n] + K[n]) % 255;
        std::swap(S[n], S[j]);
    }
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    unsigned i = 0;
    j = 0;
    for (char32_t c : TTextCodec::Utf8ToCodePoints(PlainText)) {
        i = (i + 1) % 255;
        j = (j + S[i]) % 255;
        std::swap(S[i], S[j]);
        unsigned t = static_cast<unsigned>(S[i]) + S[j];
        unsigned char key = static_cast<unsigned char>(table[t] % 255);
        unsigned char b = static_cast<unsigned char>(key ^ (c & 0xFF));
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return std::string(out.rbegin(), out.rend());
}

std::string TLibFunctions::EndCrypt(const std::string& mStr, uint16_t mChave) {
    const unsigned key = mChave & 0xFF;
    std::u32string out;
    for (char32_t c : TTextCodec::Utf8ToCodePoints(mStr))
        out += Cp1252ToCodePoint(static_cast<unsigned char>((key - CodePointToCp1252(c) - 1) & 0xFF));
    return TTextCodec::CodePointsToUtf8(out);
}

std::string TLibFunctions::troca(const std::string& origem) {
    std::u32string text = TTextCodec::Utf8ToCodePoints(origem).substr(0, 35);
    if (text.size() < 30) text.insert(0, 30 - text.size(), U' ');
    std::u32string out(35, U' ');
    for (size_t i = 0; i < 35; ++i) {
        size_t from = static_cast<size_t>(kTrocaPositions[i]) - 1;
        if (from < text.size()) out[i] = text[from];
    }
    return TTextCodec::CodePointsToUtf8(out);
}

std::string TLibFunctions::destroca(const std::string& origem) {
    std::u32string text;
    for (char32_t c : TTextCodec::Utf8ToCodePoints(origem))
        if (c != U'.') text += c;
    std::u32string out(35, U' ');
    for (size_t i = 0; i < 35; ++i)
        out[static_cast<size_t>(kTrocaPositions[i]) - 1] = i < text.size() ? text[i] : U' ';
    return TTextCodec::CodePointsToUtf8(out);
}

std::string TLibFunctions::GetMD5(const std::string& AValue) { return Md5Hex(Ascii(AValue)); }

std::string TLibFunctions::GetMd5File(const std::string& AFileName) { return Md5Hex(ReadFile(AFileName)); }

std::string TLibFunctions::EncodeBase64(const std::string& ABase64) { return TTextCodec::EncodeBase64(Ascii(ABase64)); }

std::string TLibFunctions::DecodeBase64(const std::string& ABase64) {
    std::string bytes = TTextCodec::DecodeBase64(ABase64);
    for (auto& c : bytes)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    return bytes;
}

std::string TLibFunctions::EncodeBase64Arquivo(const std::string& Apath) {
    std::error_code ec;
    if (IsBlank(Apath) || !fs::is_regular_file(Apath, ec)) throw std::runtime_error("O Arquivo informado não é válido");
    return TTextCodec::EncodeBase64(ReadFile(Apath));
}

std::string TLibFunctions::HashSenha(const std::string& User, TDateTime Data) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(Data, y, m, d, h, n, s, z);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", y, m, d, h, n, s, z);
    std::string text = TLegacySettings::HashPrefix + Trim(User) + stamp + TLegacySettings::HashSalt;
    std::string hash = GetMD5(text);
    auto hex = [](int v, int width) {
        char b[16];
        std::snprintf(b, sizeof b, "%0*X", width, v);
        return std::string(b);
    };
    const std::string pieces[] = {hex(m, 2), hex(y % 100, 2) + hex(n, 2), hex(d, 2), hex(s, 2), hex(h, 2), hex(z, 3)};
    for (size_t i = 0; i < 6; ++i) {
        size_t pos = i < TLegacySettings::HashPositions.size() ? static_cast<size_t>(TLegacySettings::HashPositions[i]) : hash.size();
        if (pos > hash.size()) pos = hash.size();
        hash.insert(pos, pieces[i]);
    }
    return hash;
}

bool TLibFunctions::isBase64(const std::string& Atext) {
    try {
        return TTextCodec::EncodeBase64(TTextCodec::DecodeBase64(Atext)) == Atext;
    } catch (...) {
        return false;
    }
}
