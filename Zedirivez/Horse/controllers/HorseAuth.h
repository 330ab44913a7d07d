// THorseAuth: the token routes. A user logs in with HTTP Basic credentials and gets an access token (and a
// refresh token on request); the refresh token buys new access tokens until it is logged off; a
// short-lived token can be cut from a valid one; an external token checked against its issuer's key set
// is exchanged for an access token.
//
// The refresh list "dataRefresh.xvh" keeps the SHA-256 digest of each listed refresh token, never the
// token itself; changes to it happen one at a time.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/interfaces/connection.h"
#include "platform/DateTime.h"
#include "platform/web/HorseTypes.h"

#include <optional>
#include <string>

// The answer of the token routes.
class TAuthModel : public TModelBase {
    NB_MODEL(TAuthModel, NoTable())
    NB_FIELD(std::string, Emitente, NoProps)
    NB_FIELD(std::string, Requerente, NoProps)
    NB_FIELD(std::string, Token, NoProps)
    NB_FIELD(std::string, TokenRefresh, NoProps)
};

class THorseAuth {
public:
    static void Registry();
    // The login route's entry of the API document: Basic credentials, the token answer.
    static void RegisterSwagger();

    // A compact HS256 JWT: "iss" (when not empty), "sub", "exp"; signed with the refresh key when
    // `refresh`, else with the access key. The expiry is a local date-time.
    static std::string MakeToken(TDateTime expiry, bool refresh, const std::string& issuer, const std::string& subject);
    // An access token for the user row of a dataset.
    static std::string makeAuthTokenFromDataset(IDataSet& objDataset);
    // The token subject of a user row; internalSystem is added when given.
    static nlohmann::ordered_json SubjectFromRow(const TMemDataSet& row, const std::string& encodedKey,
                                                 const std::string* internalSystem);

    // The token a request presents (header "authorization", else the query key "token"), without "bearer ".
    static std::string GetRequestToken(const horse::THorseRequest& req);
    // The presented token's subject as a JSON object, when it is one.
    static std::optional<nlohmann::ordered_json> GetTokenSubject(const horse::THorseRequest& req);

    static bool IsRefreshTokenListed(const std::string& token);
    static void AddRefreshToken(const std::string& token);
    static void RemoveRefreshToken(const std::string& token);
    static std::string RefreshListFileName();

    static void Auth(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void AuthRefresh(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void LogOff(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void authTemp(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void refreshTokenWithToken(horse::THorseRequest& Req, horse::THorseResponse& Res);

    // The service routes: GET /checkStatus (public): the server's version, platform, environment and
    // entity; POST /notifyUpdate {"updateTime": "hh:nn:ss"}: later envelopes carry "updateVersion"; POST
    // /api/v1/nimbrel/checkVersion {"name", "version", "idSistema"}: whether the installer kept under
    // "Files/S<id>/Install<name>.exe" is newer (a refresh from the repository starts in the background);
    // GET /testProtocol: a protocol record that a background loop updates every ProtocolTestPeriodMs, at
    // most ProtocolTestMaxRounds times, until GET /endTestProtocol stops every loop running. All but
    // /checkStatus need an access token; the update notice and the protocol tests, which reach every
    // caller, an administrator's or technician's (others are answered 403).
    static void RegistryStatus();
    static void checkStatus(horse::THorseRequest& Req, horse::THorseResponse& Res);
    // Whether the local log service's unit (kLogServiceUnit) is active, as systemd told it at most
    // TServerSettings::ServiceStateCacheSeconds ago: one caller asks when the state is older, the others take
    // the state read before (the first state is awaited). "logAtivo" of /checkStatus.
    static bool LogServiceActive();
    static constexpr const char* kLogServiceUnit = "kaldrec-socket";
    static void notifyUpdate(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void checkVersion(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void testProtocol(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void endTestProtocol(horse::THorseRequest& Req, horse::THorseResponse& Res);
    // Ends every protocol test loop (the server stops).
    static void StopProtocolTests();
    static inline int ProtocolTestPeriodMs = 5000;
    static inline int ProtocolTestMaxRounds = 720;
    static constexpr const char* kProtocolTestPool = "testProtocol";
    static constexpr const char* kCheckVersionPool = "checkVersion";

    // Lifetime of access and refresh tokens.
    static constexpr long long kTokenLifetimeMs = 12000000;
};
