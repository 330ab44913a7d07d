// The decoding of a bearer token into the request's database user (its payload's subject, base-31 user and
// password), as the connection layer reads a token that no guard verified.
#include "Zedirivez/connections/FunctionsDatabase.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& token : {"Bearer " + text, text}) {
        try {
            TLibFunctionsDatabase::GetUserInfo(token, true);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
