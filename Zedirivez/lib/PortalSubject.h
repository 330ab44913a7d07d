// The employee portal's tokens. The portal login signs a subject that names no database user: the success
// envelope of the employees found, {"status": true, "data": {"modelArray": [employee, ...]}, ...}, with
// "accessRouterUser" added. Such a token is the portal's, and its employee is the first one listed.
// Tokens of the regular login name their database user ("user") and carry the same access kind, so the
// absence of "user" is what tells the two apart.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

struct TPortalSubject {
    // The access kind that the portal's subjects carry.
    static constexpr const char* AccessKind = "orvanePYX";

    // Whether a verified token's parsed subject is the portal's (it names no database user).
    static bool IsPortal(const nlohmann::ordered_json& subject) {
        return !subject.is_object() || !subject.contains("user");
    }

    // The code of the portal subject's employee ("funCodigo" of the first employee under "data" and
    // "modelArray"); nothing when the subject lists none or the code is no integer.
    static std::optional<int32_t> EmployeeCode(const nlohmann::ordered_json& subject) {
        if (!subject.is_object()) return std::nullopt;
        auto data = subject.find("data");
        if (data == subject.end() || !data->is_object()) return std::nullopt;
        auto list = data->find("modelArray");
        if (list == data->end() || !list->is_array() || list->empty() || !(*list)[0].is_object()) return std::nullopt;
        auto code = (*list)[0].find("funCodigo");
        if (code == (*list)[0].end() || !code->is_number_integer()) return std::nullopt;
        return code->get<int32_t>();
    }
};
