// The query filter language and the sort order. The input is query keys, one "key=value" a line; a first
// byte picks the Firebird generation whose rules the builders follow. Refusals (exceptions) are expected;
// crashes, hangs and sanitizer reports are not.
#include "tests/fuzz/FuzzModel.h"
#include "Zedirivez/connections/FunctionsDatabase.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const int kGenerations[] = {2, 3, 5};
    TLibFunctionsDatabase::TGenerationScope generation(kGenerations[data[0] % 3]);
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::map<std::string, std::string> query;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq == std::string::npos) query[line] = "";
        else query[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    const TModelMeta& meta = TNbtFuzzModel::Meta();
    try {
        TLibFunctionsDatabase::getFilter(meta, &query, true);
    } catch (const std::exception&) {
    }
    try {
        TLibFunctionsDatabase::MakeOrder(meta, text, (data[0] & 4) != 0);
    } catch (const std::exception&) {
    }
    try {
        TLibFunctionsDatabase::MakeFilter("NOME", text, (data[0] & 4) != 0, (data[0] & 8) != 0, true);
    } catch (const std::exception&) {
    }
    return 0;
}
