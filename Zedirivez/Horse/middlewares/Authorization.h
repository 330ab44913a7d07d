// TServerHorseAuthorization: the guard of every route. Public paths pass; every other path needs a bearer
// token signed (HS256) with the access key, or with the refresh key on the refresh and logoff paths themselves,
// unexpired and of an entity of this server's group. Refusals answer 401 and stop the chain.
//
// Access is decided by the verified token alone. A token whose subject names no database user (the
// employee portal's) is accepted only on the portal's own routes (path and method). An access token that passes is kept in
// the request (TVerifiedToken), where the connection layer finds the user the request works as. The
// application users (the Basic login, the rows tokens are built from) are the product's
// (TServerProduct).
//
// Some routes change the server's state for everyone or run with the administrator's connection: they ask
// IsAdministrator of the verified token (AdministratorOnly answers 403 for any other token).
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/AccessToken.h"
#include "platform/web/HorseTypes.h"

#include <string>
#include <vector>

class TServerHorseAuthorization {
public:
    static void Authorization(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    static void CheckBearerToken(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next,
                                 const std::string& AKey);
    static bool IsPublicPath(const std::string& APath, const std::vector<std::string>& AList);
    // Whether a path is the token renewal's or the logoff's own (normalised as the public paths are): the
    // refresh key checks the tokens of these two and of no other path.
    static bool IsRefreshPath(const std::string& APath);
    static const std::vector<std::string>& PublicPaths();
    // Paths of the routes that tokens of the employee portal may use (each with its one method).
    static const std::vector<std::string>& PortalPaths();

    // Checks one token (without "Bearer "); answers 401 and stops the request when it refuses.
    static bool AutenticateToken(horse::THorseRequest& Req, horse::THorseResponse& Res, const std::string& Atoken,
                                 const std::string& AsecretKey);
    // The same check without answering (an empty key means the access key): TAccessToken::Verify.
    static TTokenCheck VerifyToken(const std::string& Atoken, const std::string& AsecretKey);
    // Whether a presented Authorization value ("Bearer ...") passes the access-token check.
    static bool AutenticateToken(const std::string& AAuthorization);

    // Whether the access token the guard verified for the request is an administrator's: the database
    // administrator's account with the configured administrator password as its key, a technician's login
    // (TLibSystemSecurity::IsTechnicianDatabaseUser), or an enabled application user with the administrator
    // flag whose code ("index") and database login are the token's (TServerProduct). A request without a
    // verified token, and a portal token, are no administrator's. A database failure is raised.
    static bool IsAdministrator(const horse::THorseRequest& Req);
    // Route middleware: an administrator's token passes; any other is answered 403 (the envelope, status
    // false) and the request stopped.
    static void AdministratorOnly(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    static constexpr const char* kAdministratorsOnly = "Acesso restrito a administradores e técnicos.";

    // The Basic guard of the login route: credentials that do not pass, and failures of the login other than
    // the database's, answer 401 {"message", "error": "Usuário ou senha inválidos"}; a database that cannot
    // be reached or does not answer (in the check or in the login) answers 400 with the envelope's database
    // failure ("Falha ao requisitar o Banco" and the database's message). A login or address closed after
    // repeated failures (TLoginThrottle) is answered 429 {"message", "error"} with Retry-After, unchecked.
    static void BasicAuthorization(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    // The text of a 429 to a login closed for ASeconds after repeated failures (TLoginThrottle).
    static std::string TooManyLogins(int ASeconds);
    // Whether the user and password (in the base-31 form) are an application user's; a failure to reach the
    // database raises platform::db::EDatabaseError, a technicians' file that cannot be read refuses.
    static bool CheckBasicCredentials(const std::string& AUser, const std::string& APassword);

    static IDataSetPtr DataUser(const std::string& AUser, std::string& Akey, IConnection& AConnection);
    static std::string AuthWithId(const std::string& AId, IConnection& AConnection);
    static bool oncreateUser(const TUserParams& AUserParams);
};
