#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

nlohmann::ordered_json TAtosPessoalModel::WithoutEmpty(nlohmann::ordered_json AValue) {
    if (AValue.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // Room for every member at once: a member is copied, not moved, when the object grows.
        out.get_ref<nlohmann::ordered_json::object_t&>().reserve(AValue.size());
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            auto& v = it.value();
            if ((v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_array() && v.empty())) continue;
            out[it.key()] = WithoutEmpty(std::move(v));  // moved: values may be whole files
        }
        return out;
    }
    if (AValue.is_array()) {
        for (auto& item : AValue) item = WithoutEmpty(std::move(item));
    }
    return AValue;
}
