/*
 * Turns the configured connection string and a request's token into connection parameters, and
 * opens databases with them. A newConnection call gets its parameters from AdminParams or
 * ConnectionParams; both go through LoadFileIni, which splits the connection string and asks
 * GetUserInfo for the login, and Open then connects. GetUserInfo only decodes a token, so the
 * token has to be verified before it reaches LoadFileIni, which is what ConnectionParams sees to.
 * The settings are read again on each call, and nothing is kept here between calls.
 */
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsText.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using platform::text::IsBlank;
using platform::text::Lower;
using platform::text::SameText;
using platform::text::Upper;

namespace {

// Whether the header "sistema" names this system; a text that is not a number counts as `notNumber`.
bool SistemaIsThis(const std::string* value, bool notNumber) {
    // A missing or blank header is never this system, whatever `notNumber` says; that flag only
    // decides for text such as "abc".
    if (!value || IsBlank(*value)) return false;
    int n = 0;
    if (!TBrFormat::TryStrToInt(*value, n)) return notNumber;
    return n == TSystemIdentity::SystemId;
}

}  // namespace

// The system id is ignored; the flag alone picks the password. GetUserInfo sets it for every
// generation above 2, so 5 shares the password of 3.
std::string TLibFunctionsDatabase::GetPassWordDatabase(int, bool AFirebird3) {
    return AFirebird3 ? TDatabaseSettings::AdminPasswordFB3 : TDatabaseSettings::AdminPasswordFB2;
}

// Splits "host/port:path" and returns the part asked for. "srv/3051:C:\data\x.fdb" has two colons
// and is cut at the first, giving host "srv", port "3051" and path "C:\data\x.fdb".
std::string TLibFunctionsDatabase::ExtractCommandLineDatabase(const std::string& ACommandLine,
                                                              TCommandLineOptionsType AType) {
    // Without a colon these defaults stand and the whole text is the path.
    std::string host = "127.0.0.1", port = "3050", path = ACommandLine;
    size_t colons = 0;
    for (char c : ACommandLine) colons += c == ':';
    if (colons > 0) {
        size_t sep = ACommandLine.find(':');
        if (colons >= 3) {
            // The second-to-last colon: a host that holds colons, then a path with a drive letter.
            size_t last = ACommandLine.rfind(':');
            // "fe80::1:C:\x" has four colons; the cut falls before "C", leaving host "fe80::1" and
            // path "C:\x".
            sep = ACommandLine.rfind(':', last - 1);
        }
        host = ACommandLine.substr(0, sep);
        path = ACommandLine.substr(sep + 1);
        // A doubled separator, as in "srv::path", leaves one colon at the front of the path,
        // dropped here.
        if (!path.empty() && path[0] == ':') path.erase(0, 1);
        // The slash is looked for in the host part only, so slashes in the path never count as a
        // port separator.
        size_t slash = host.find('/');
        if (slash != std::string::npos) {
            port = host.substr(slash + 1);
            host = host.substr(0, slash);
        }
    }
    switch (AType) {
        case TCommandLineOptionsType::cloHost: return host;
        case TCommandLineOptionsType::cloPort: return port;
        case TCommandLineOptionsType::cloPath: return path;
    }
    return path;
}

TUserInfo TLibFunctionsDatabase::GetUserInfo(const std::string& AToken, bool AdecriptUser) {
    std::string lower = Lower(AToken);
    if (!AToken.empty() && lower.find("bearer") != std::string::npos) {
        // Remove every "Bearer " (any case), then take the payload segment.
        std::string rest;
        for (size_t i = 0; i < AToken.size();) {
            // Near the end of the text substr returns fewer than 7 characters, which cannot match,
            // so the tail is copied as it is.
            if (SameText(AToken.substr(i, 7), "bearer ")) {
                i += 7;
                continue;
            }
            rest += AToken[i++];
        }
        size_t d1 = rest.find('.');
        if (d1 == std::string::npos) throw std::runtime_error("Token inválido: sem o segmento de dados");
        size_t d2 = rest.find('.', d1 + 1);
        // With no second dot the payload runs to the end of the text.
        std::string payload = rest.substr(d1 + 1, d2 == std::string::npos ? std::string::npos : d2 - d1 - 1);
        std::string decoded;
        try {
            decoded = TTextCodec::DecodeBase64Url(payload);
        } catch (const std::exception&) {
            throw std::runtime_error("Token inválido: o segmento de dados não está em Base64url");
        }
        // With exceptions turned off, malformed JSON gives a discarded value, which is not an
        // object and so ends in the "não é um objeto JSON" error below.
        auto claims = nlohmann::json::parse(decoded, nullptr, false);
        if (claims.is_object() && claims.contains("sub") && claims["sub"].is_string()) {
            TUserInfo u;
            try {
                // The subject is a string that itself holds JSON, hence this second parse.
                u = TUserInfo::FromJson(claims["sub"].get<std::string>());
            } catch (const std::exception&) {
                throw std::runtime_error("Token inválido: o assunto não pode ser lido");
            }
            // The user name is decoded only on request, the password in every case.
            if (AdecriptUser) u.FUser = TLibSystemSecurity::DecodeBase31(u.FUser);
            u.FPassWord = TLibSystemSecurity::DecodeBase31(u.FPassWord);
            return u;
        }
        if (!claims.is_object()) throw std::runtime_error("Token inválido: o segmento de dados não é um objeto JSON");
        // A subject that is there but is not a text cannot be read; only a token without one is the administrator.
        if (claims.contains("sub")) throw std::runtime_error("Token inválido: o assunto não pode ser lido");
    }
    // Reached by text without "bearer" and by a token whose claims have no "sub".
    TUserInfo admin;
    admin.FUser = "SYSDBA";
    admin.FPassWord = GetPassWordDatabase(TSystemIdentity::SystemId, TDatabaseSettings::FirebirdVersion > 2);
    return admin;
}

TConnectionParams TLibFunctionsDatabase::LoadFileIni(const std::string& AToken) {
    TConnectionParams p;
    p.usePool = TServerSettings::usePool;
    p.DriverConnection = TDriverConnection::dcFireDAC;
    p.ManagerDataBase = TManagerDataBase::mdbFirbird;
    p.Protocol = TProtocolConnection::pcTcpIp;
    const std::string& cs = TDatabaseSettings::ConnectionString;
    p.Database = ExtractCommandLineDatabase(cs, TCommandLineOptionsType::cloPath);
    p.Host = ExtractCommandLineDatabase(cs, TCommandLineOptionsType::cloHost);
    std::string port = ExtractCommandLineDatabase(cs, TCommandLineOptionsType::cloPort);
    if (!TBrFormat::TryStrToInt(port, p.Port)) throw std::runtime_error("Porta inválida na conexão com o banco: '" + port + "'");
    TUserInfo user = GetUserInfo(AToken, true);
    p.UserId = user.Fid;
    p.UserName = TLibFunctions::RemoveCaracterNome(user.FUser);
    p.Password = user.FPassWord;
    // A provisional value: AdminParams and both ConnectionParams set this field again after the
    // call.
    p.UserAtivo = AToken.empty();
    p.charSet.clear();
    p.Role.clear();
    switch (TDatabaseSettings::FirebirdVersion) {
        case 2:
            p.PathVendorLib = TDatabaseSettings::ClientLibraryFB2;
            // Replaces the login taken from the token; on this generation only UserId still comes
            // from it.
            p.UserName = "SYSDBA";
            p.Password = TDatabaseSettings::AdminPasswordFB2;
            break;
        case 3:
        case 5:
            p.PathVendorLib = TDatabaseSettings::FirebirdVersion == 3 ? TDatabaseSettings::ClientLibraryFB3
                                                                      : TDatabaseSettings::ClientLibraryFB5;
            p.charSet = "ISO8859_1";
            // The name is compared without regard to case, and the administrator connects with no
            // role.
            if (Upper(p.UserName) != "SYSDBA") p.Role = "SUBADMIN";
            break;
        // For another generation the login stays as read above, with character set and role empty
        // and no client library chosen here.
        default:
            break;
    }
    return p;
}

std::shared_ptr<TDatabase> TLibFunctionsDatabase::Open(const TConnectionParams& params) {
    if (IsBlank(params.Database))
        throw std::runtime_error("A conexão com o banco de dados não está configurada (chave \"" +
                                 std::to_string(TSystemIdentity::SystemId) + "\" das configurações do cliente)");
    auto db = std::make_shared<TDatabase>(params);
    // Opened before it is handed out, so a caller gets a connected database or an exception.
    db->Connection().Open();
    return db;
}

TConnectionParams TLibFunctionsDatabase::AdminParams() {
    // The empty token makes GetUserInfo return the administrator.
    TConnectionParams p = LoadFileIni("");
    p.UserAtivo = true;
    p.UserOrvane = false;
    return p;
}

std::shared_ptr<TDatabase> TLibFunctionsDatabase::newConnection() { return Open(AdminParams()); }

std::shared_ptr<TDatabase> TLibFunctionsDatabase::newConnection(THorseRequest& Req) {
    return Open(ConnectionParams(Req));
}

TConnectionParams TLibFunctionsDatabase::ConnectionParams(const THorseRequest& Req) {
    // A guarded request works as the access token the Authorization middleware accepted; a token that no
    // guard checked (a public path, a request made by the server's own code) is checked here.
    std::string token;
    if (const TVerifiedToken* verified = TVerifiedToken::Of(Req)) {
        // The employee portal's tokens name no database user; the guard lets them reach the portal's own
        // routes only, which work on their employee's rows alone, as the administrator.
        if (TPortalSubject::IsPortal(TAccessToken::Subject(verified->claims))) return AdminParams();
        // The prefix is required: GetUserInfo treats text without "bearer" as the administrator
        // instead of decoding it.
        token = "Bearer " + verified->token;
    } else {
        token = Req.Headers().Get("AUTHORIZATION");
        // This is the same "bearer" test GetUserInfo uses, so whatever it would decode has been
        // checked first. Keep the two conditions alike.
        if (!token.empty() && Lower(token).find("bearer") != std::string::npos && !TAccessToken::Check(token))
            throw std::runtime_error("Token inválido ou expirado");
    }
    TConnectionParams p = LoadFileIni(token);
    // A "sistema" that is not a number counts as this system here, while the TRequestContent
    // overload counts it as another.
    p.UserAtivo = SistemaIsThis(Req.Headers().Find("sistema"), true);
    p.UserOrvane = false;
    return p;
}

std::shared_ptr<TDatabase> TLibFunctionsDatabase::newConnection(TRequestContent& Req) {
    return Open(ConnectionParams(Req));
}

TConnectionParams TLibFunctionsDatabase::ConnectionParams(const TRequestContent& Req) {
    // A copy of a guarded request works as the token verified for the request it copies, unchecked again.
    std::string token;
    if (const TVerifiedToken* verified = TVerifiedToken::Of(Req)) {
        if (TPortalSubject::IsPortal(TAccessToken::Subject(verified->claims))) return AdminParams();
        token = "Bearer " + verified->token;
    } else {
        // The spellings are tried in this order, and the first one found ends the search.
        for (const char* name : {"AUTHORIZATION", "authorization", "Authorization"})
            if (token.empty() && Req.header.TryGetValue(name, token)) break;
        // The placeholder holds no "bearer", so it skips the check and leads to the administrator
        // login, as an empty token would.
        if (token.empty()) token = "token not found";
        if (Lower(token).find("bearer") != std::string::npos && !TAccessToken::Check(token))
            throw std::runtime_error("Token inválido ou expirado");
    }
    TConnectionParams p = LoadFileIni(token);
    std::string sistema;
    // The null pointer stands for an absent header, which gives false.
    p.UserAtivo = SistemaIsThis(Req.header.TryGetValue("sistema", sistema) ? &sistema : nullptr, false);
    p.UserOrvane = false;
    return p;
}
