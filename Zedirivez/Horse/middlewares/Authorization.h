// TServerHorseAuthorization: the guard of every route. Public paths pass; every other path needs a bearer
// token signed (HS256) with the access key, or with the refresh key on the refresh and logoff paths,
// unexpired and of an entity of this server's group. Refusals answer 401 and stop the chain.
//
// Access is decided by the verified token alone. A token whose subject names no database user (the
// employee portal's) is accepted only on the portal's own paths.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/interfaces/connection.h"
#include "platform/web/HorseTypes.h"

#include <string>
#include <vector>

// The signing keys of the tokens; each is a text whose UTF-8 bytes are the HMAC key. When a key is not
// configured, one is made at random on first start and kept in "auth.keys" (readable by the owner only)
// in the config folder, so that tokens survive restarts.
struct TAuthSettings {
    static inline std::string AccessKey;
    static inline std::string RefreshKey;
    // Fills missing keys from "auth.keys", making and saving new random ones when needed.
    static void EnsureKeys();
};

// The outcome of checking one token, without answering.
struct TTokenCheck {
    bool ok = false;
    bool parsed = false;
    bool expired = false;
    bool otherEntity = false;
    std::string message;
    nlohmann::ordered_json claims;
    // The claims' "sub" (itself JSON) parsed, or null when it is none.
    nlohmann::ordered_json subject;
};

class TServerHorseAuthorization {
public:
    static void Authorization(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    static void CheckBearerToken(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next,
                                 const std::string& AKey);
    static bool IsPublicPath(const std::string& APath, const std::vector<std::string>& AList);
    static const std::vector<std::string>& PublicPaths();
    // Paths that tokens of the employee portal may use.
    static const std::vector<std::string>& PortalPaths();

    // Checks one token (without "Bearer "); answers 401 and stops the request when it refuses.
    static bool AutenticateToken(horse::THorseRequest& Req, horse::THorseResponse& Res, const std::string& Atoken,
                                 const std::string& AsecretKey);
    // The same check without answering (an empty key means the access key).
    static TTokenCheck VerifyToken(const std::string& Atoken, const std::string& AsecretKey);
    // Whether a presented Authorization value ("Bearer ...") passes the access-token check.
    static bool AutenticateToken(const std::string& AAuthorization);

    static void BasicAuthorization(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    static bool CheckBasicCredentials(const std::string& AUser, const std::string& APassword);

    static IDataSetPtr DataUser(const std::string& AUser, std::string& Akey, IConnection& AConnection);
    static std::string AuthWithId(const std::string& AId, IConnection& AConnection);
    static bool oncreateUser(const TUserParams& AUserParams);
};
