/*
 * Converts text to alphabet symbols and back through a string of '0' and '1' characters used as a
 * bit queue. Both directions append fixed-width groups at the end and take groups of the other
 * width from the front, so the widths 8 and 5 must agree between them. No state is kept between
 * calls.
 */
#include "Zedirivez/lib/LibSystemSecurity.h"

#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"

#include <cstring>

std::string TLibSystemSecurity::IntToBin(int Numero) {
    // Zero gives 32 digits, which Zeros cuts to the width asked for.
    if (Numero == 0) return std::string(32, '0');
    bool negative = Numero < 0;
    // Widened before negating, so the lowest int does not overflow.
    unsigned long long v = negative ? static_cast<unsigned long long>(-static_cast<long long>(Numero))
                                    : static_cast<unsigned long long>(Numero);
    std::string out;
    while (v) {
        out.insert(out.begin(), static_cast<char>('0' + (v & 1)));
        v >>= 1;
    }
    return negative ? "-" + out : out;
}

int TLibSystemSecurity::BinToInt(const std::string& Binario) {
    int result = 0;
    int n = static_cast<int>(Binario.size());
    for (int i = 0; i < n; ++i)
        if (Binario[static_cast<size_t>(i)] == '1') result += Expo(2, n - 1 - i);
    return result;
}

int TLibSystemSecurity::Expo(int num, int Elevado) {
    int r = 1;
    for (int i = 0; i < Elevado; ++i) r *= num;
    return r;
}

std::string TLibSystemSecurity::Zeros(const std::string& N, int Qtos, bool Antes) {
    std::string t = platform::text::Trim(N);
    // Cutting keeps the leftmost digits and stops the subtraction below from wrapping round.
    if (static_cast<int>(t.size()) > Qtos) t = t.substr(0, static_cast<size_t>(Qtos));
    std::string pad(static_cast<size_t>(Qtos) - t.size(), '0');
    return Antes ? pad + t : t + pad;
}

std::string TLibSystemSecurity::EncodeBase31(const std::string& value) {
    std::string bits, result;
    for (char32_t cp : TTextCodec::Utf8ToCodePoints(value)) {
        bits += Zeros(IntToBin(static_cast<int>(cp)), 8, true);
        while (bits.size() > 4) {
            result += Alphabet[BinToInt(bits.substr(0, 5))];
            bits.erase(0, 5);
        }
    }
    // Padding goes on the right: "A" is 01000001, giving 01000 (8), then 001 padded to 00100 (4),
    // so "84".
    if (!bits.empty()) result += Alphabet[BinToInt(Zeros(bits, 5, false))];
    return result;
}

std::string TLibSystemSecurity::DecodeBase31(const std::string& Base31) {
    std::string bits;
    std::u32string chars;
    for (char c : Base31) {
        // strchr would match the terminator for a zero character, hence the test.
        const char* p = c ? std::strchr(Alphabet, c) : nullptr;
        if (!p) continue;
        bits += Zeros(IntToBin(static_cast<int>(p - Alphabet)), 5, true);
        while (bits.size() > 7) {
            chars.push_back(static_cast<char32_t>(BinToInt(bits.substr(0, 8))));
            bits.erase(0, 8);
        }
    }
    // Fewer than eight leftover bits are dropped as padding: "84" leaves 00.
    return TTextCodec::CodePointsToUtf8(chars);
}
