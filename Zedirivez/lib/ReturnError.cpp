/*
 * Keeps the errors as JSON array text in Ferror, which the three methods here parse again on each
 * use. Text that is not a JSON array counts as an empty list: addPath starts a new one, while
 * error and errorCount reset Ferror to "[]".
 */
#include "Zedirivez/lib/ReturnError.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

void TReturnError::addPath(const std::string& APath, const std::string& AMessage) {
    json item = json::object();
    item["path"] = APath;
    // With exceptions off, text that is not JSON comes back as discarded and is stored as a
    // string, while a message of 12 is stored as the number 12.
    json parsed = json::parse(AMessage, nullptr, false);
    if (!parsed.is_discarded()) item["message"] = std::move(parsed);
    else item["message"] = AMessage;
    if (Ferror.empty()) Ferror = "[]";
    json list = json::parse(Ferror, nullptr, false);
    if (list.is_discarded() || !list.is_array()) list = json::array();
    list.push_back(std::move(item));
    Ferror = list.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string TReturnError::error(TCastJson ACastJson) {
    if (Ferror.empty()) return "[]";
    json list = json::parse(Ferror, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        Ferror = "[]";
        return "[]";
    }
    return list.dump(-1, ' ', ACastJson == TCastJson::tcJson, json::error_handler_t::replace);
}

int TReturnError::errorCount() {
    if (Ferror.empty()) return 0;
    json list = json::parse(Ferror, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        Ferror = "[]";
        return 0;
    }
    return static_cast<int>(list.size());
}
