// The envelope's translation of database engine texts into messages for users, and the failure envelope.
#include "Zedirivez/lib/ReturnDefault.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TReturnDefault::TranslateDatabaseMessage(text);
        TReturnDefault::getReturn(false, "", text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const std::exception&) {
    }
    return 0;
}
