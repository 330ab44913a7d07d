// The server's bearer tokens: their signing keys (TAuthSettings), the check of one token
// (TAccessToken::Verify: HS256 under the key, unexpired, of an entity of this server's group) and the
// token a guard accepted for a request (TVerifiedToken), kept in the request's session.
//
// The Authorization middleware answers by this check and keeps every access token it accepts in the
// request; the connection layer works as the user of that token, and checks by itself only a token that
// no guard has verified (a request on a public path, or one made by the server's own code).
#pragma once

#include "Zedirivez/types/report.h"
#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <string>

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

class TAccessToken {
public:
    // Checks one token (without "Bearer "); an empty key means the access key.
    static TTokenCheck Verify(const std::string& Atoken, const std::string& AsecretKey);
    // Whether a presented Authorization value ("Bearer ...") passes the access-token check.
    static bool Check(const std::string& AAuthorization);
    // The claims' "sub", a JSON text, parsed; discarded or null when it is none.
    static nlohmann::ordered_json Subject(const nlohmann::ordered_json& claims);
    // The subject of the token a request works as: the token a guard verified for it (for a copy, the one
    // verified for the request it copies), else for a copy its Authorization header's, checked anew; null when
    // there is none or it does not pass.
    static nlohmann::ordered_json SubjectOf(TRequestRef ARequest);
    // That subject's entity ("entCodigo", a number or its decimal text); 0 when there is none.
    static int32_t EntityOf(TRequestRef ARequest);
    // A whole-number member of a subject ("index", "entCodigo"): a number or its decimal text; 0 when there is
    // none or it is neither.
    static int32_t SubjectInt(const nlohmann::ordered_json& ASubject, const char* AName);
    // How many tokens Verify has checked since the start (tests: what a run checks again).
    static uint64_t Verifications();
};

// An access token that a guard verified for a request (the text without "Bearer ", and its claims).
struct TVerifiedToken {
    std::string token;
    nlohmann::ordered_json claims;

    // Keeps the token in the request's session.
    static void Keep(horse::THorseRequest& Req, TVerifiedToken AToken);
    // The token kept in the request, or nullptr when no guard verified one.
    static const TVerifiedToken* Of(const horse::THorseRequest& Req);
    // The token kept in a copy of a request: the one verified for the request it copies.
    static const TVerifiedToken* Of(const TRequestContent& ACopy);
    // Forgets it: the request now carries a token that no guard has verified.
    static void Forget(horse::THorseRequest& Req);
};
