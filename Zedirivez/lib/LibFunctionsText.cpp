// Text utilities of TLibFunctions used by the connection layer and the request context.
#include "Zedirivez/lib/LibFunctionsText.h"

#include "Zedirivez/lib/TextCodec.h"

#include <string_view>

// Works on code points, because in UTF-8 an accented letter takes two bytes and a byte-wise
// replacement would break it.
std::string TLibFunctions::RemoveAcentos(const std::string& AValue) {
    // The two tables pair by position: a letter added to one needs its plain letter at the same
    // index of the other.
    static const std::u32string from = U"çáàãâäéèêëíìîïóòôõöúùûüñýÿÇÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÑÝ";
    static const std::u32string to = U"caaaaaeeeeiiiiooooouuuunyyCAAAAAEEEEIIIIOOOOOUUUUNY";
    std::u32string cps = TTextCodec::Utf8ToCodePoints(AValue);
    for (auto& c : cps) {
        size_t p = from.find(c);
        if (p != std::u32string::npos) c = to[p];
    }
    return TTextCodec::CodePointsToUtf8(cps);
}

std::string TLibFunctions::RemoveCaracterNome(const std::string& AValue) {
    static constexpr std::string_view forbidden = "\"*/:<>?\\|";
    std::string out;
    // The forbidden characters are all ASCII, so dropping single bytes never splits an accented
    // letter.
    for (char c : AValue)
        if (forbidden.find(c) == std::string_view::npos) out += c;
    return RemoveAcentos(out);
}

std::string TLibFunctions::SomenteNumero(const std::string& AValue) {
    std::string out;
    // Works on bytes, since only ASCII digits pass: "(11) 98-7" gives "11987".
    for (char c : AValue)
        if (c >= '0' && c <= '9') out += c;
    return out;
}
