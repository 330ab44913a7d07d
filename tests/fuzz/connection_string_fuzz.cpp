// The connection string ("host/port:path", hosts with colons, drive letters) split into its parts.
#include "Zedirivez/connections/FunctionsDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string host = TLibFunctionsDatabase::ExtractCommandLineDatabase(text, TCommandLineOptionsType::cloHost);
    std::string port = TLibFunctionsDatabase::ExtractCommandLineDatabase(text, TCommandLineOptionsType::cloPort);
    std::string path = TLibFunctionsDatabase::ExtractCommandLineDatabase(text, TCommandLineOptionsType::cloPath);
    // Every part comes from the text: none is longer than it, except the defaults of a text without colons.
    if (text.find(':') != std::string::npos && (host.size() > text.size() || path.size() > text.size()))
        __builtin_trap();
    return 0;
}
