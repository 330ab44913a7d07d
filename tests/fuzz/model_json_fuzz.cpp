// The fill of a model from a JSON body, and the model's JSON written back from what was filled.
#include "tests/fuzz/FuzzModel.h"
#include "Zedirivez/lib/LibRtti.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    try {
        auto model = TLibRtti::JsonToObject(TNbtFuzzModel::Meta(), body);
        model->ToJsonstring();
        TLibRtti::ValidateRequired(*model);
    } catch (const std::exception&) {
    }
    return 0;
}
