/*
 * Turns a token subject's JSON text into a TUserInfo, member by member, accepting integers sent as
 * text; a missing member keeps its default.
 */
#include "Zedirivez/types/UserInfo.h"

#include "platform/text/BrFormat.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// A JSON 7 gives 7, while 7.5, true or null give 0 and raise no error.
int32_t IntOf(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int32_t>();
    if (v.is_string()) {
        int out = 0;
        if (TBrFormat::TryStrToInt(v.get<std::string>(), out)) return out;
    }
    return 0;
}

std::string TextOf(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.is_null() ? "" : v.dump(); }

}  // namespace

TUserInfo TUserInfo::FromJson(const std::string& subject) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // next check refuses it too.
    auto j = nlohmann::json::parse(subject, nullptr, false);
    if (!j.is_object()) throw std::runtime_error("O assunto do token não é um objeto JSON");
    TUserInfo u;
    if (j.contains("index")) u.Fid = IntOf(j["index"]);
    if (j.contains("user")) u.FUser = TextOf(j["user"]);
    if (j.contains("key")) u.FPassWord = TextOf(j["key"]);
    if (j.contains("accessRouterUser")) u.FAccessRouterUser = IntOf(j["accessRouterUser"]);
    if (j.contains("internalSystem")) u.FInternalSystem = IntOf(j["internalSystem"]);
    return u;
}
