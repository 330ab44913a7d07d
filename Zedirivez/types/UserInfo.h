// TUserInfo: the subject of a bearer token: "index", "user", "key", "accessRouterUser", "internalSystem".
// "user" and "key" travel in the product's base-31 text encoding.
#pragma once

#include <cstdint>
#include <string>

struct TUserInfo {
    int32_t Fid = 0;
    std::string FUser;
    std::string FPassWord;  // a credential: never logged
    int32_t FAccessRouterUser = 0;
    int32_t FInternalSystem = 0;

    // Reads the subject's JSON text; throws when it is not a JSON object.
    static TUserInfo FromJson(const std::string& subject);
};
