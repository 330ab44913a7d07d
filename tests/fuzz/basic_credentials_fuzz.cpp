// The Basic credentials of the login (Base64 "user:password", the password in the product's base-31 text),
// and the base-31 codec: decoding any text, and decoding what was encoded gives the text back.
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::string decoded = TTextCodec::DecodeBase64(text);
        size_t colon = decoded.find(':');
        if (colon != std::string::npos) TLibSystemSecurity::DecodeBase31(decoded.substr(colon + 1));
    } catch (const std::exception&) {
    }
    TLibSystemSecurity::DecodeBase31(text);
    // Each byte as one character (codes 0 to 255): the base-31 text decodes to the same characters.
    std::u32string chars;
    for (size_t i = 0; i < size; ++i) chars.push_back(static_cast<char32_t>(data[i]));
    std::string latin = TTextCodec::CodePointsToUtf8(chars);
    if (TLibSystemSecurity::DecodeBase31(TLibSystemSecurity::EncodeBase31(latin)) != latin) __builtin_trap();
    return 0;
}
