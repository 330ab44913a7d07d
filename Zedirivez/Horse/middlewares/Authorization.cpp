#include "Zedirivez/Horse/middlewares/Authorization.h"

#include "Zedirivez/Horse/middlewares/LoginThrottle.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsText.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/types/UserInfo.h"
#include "platform/db/DataSet.h"

#include <algorithm>
#include <memory>

using platform::text::Lower;
using platform::text::RemoveFirstText;
using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

using horse::EHorseCallbackInterrupted;
using horse::THorseRequest;
using horse::THorseResponse;
using json = nlohmann::ordered_json;

namespace {

std::string NormalizePath(std::string p) {
    p = Lower(p);
    for (size_t i; (i = p.find("//")) != std::string::npos;) p.replace(i, 2, "/");
    if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
    if (p.back() != '/') p += '/';
    return p;
}

std::string NormalizeEntry(std::string e) {
    e = Lower(e);
    if (e.empty() || e.front() != '/') e.insert(e.begin(), '/');
    if (e.back() != '/') e += '/';
    return e;
}

void Refuse(THorseResponse& Res, const json& body) {
    Res.Send(body).Status(401);
    throw EHorseCallbackInterrupted();
}

void RefuseEnvelope(THorseResponse& Res, const std::string& message) {
    Refuse(Res, TReturnDefault::getReturn(false, message, ""));
}

// Answers 401 and stops the request unless the check passed.
void RefuseFailedCheck(THorseResponse& Res, const TTokenCheck& check) {
    if (check.ok) return;
    if (check.expired) Refuse(Res, json{{"status", false}, {"message", "Token expirado"}, {"expired", true}});
    RefuseEnvelope(Res, check.message);
}

const json kBadCredentials = {{"message", "Usuário ou senha inválidos"}, {"error", "Usuário ou senha inválidos"}};

}  // namespace

std::string TServerHorseAuthorization::TooManyLogins(int ASeconds) {
    return "Muitas tentativas de login sem sucesso: tente de novo em " + std::to_string(ASeconds) + " segundo" +
           (ASeconds == 1 ? "" : "s") + ".";
}

namespace {

}  // namespace

// ---- paths ------------------------------------------------------------------------------------

const std::vector<std::string>& TServerHorseAuthorization::PublicPaths() {
    static const std::vector<std::string> paths = {
        "api/v1/nimbrel/auth",
        "api/v1/nimbrel/logoff",
        "checkStatus",
        "api/v1/nimbrel/getFile",
        "api/v1/nimbrel/info",
        "api/v1/nimbrel/refresh-token-with-token",
        "swagger/doc/html",
        "/swagger/doc/json",
        "/api/v1/nimbrel/wsReceive",
        "/api/v1/nimbrel/wsMessage",
        "/diag/memory",
        "/api/v2/nimbrel/pyx/tbl_funcionario/auth",
    };
    return paths;
}

namespace {

// The routes of the employee portal: the password change, the lists that keep a portal token to its
// own employee's rows (payslip lines, contracts), its own employee's change requests, and the payroll
// reports (every route below the reports' path; each refuses another employee's report itself).
struct TPortalRoute {
    const char* path;
    horse::TMethodType method;
    bool below = false;  // the routes below the path, not the path itself
};
const TPortalRoute kPortalRoutes[] = {
    {"/api/v2/nimbrel/pyx/tbl_funcionario/updatesenha", horse::TMethodType::mtPost},
    {"/api/v2/nimbrel/pyx/funcionariofolha", horse::TMethodType::mtGet},
    {"/api/v2/nimbrel/pyx/tbl_contratofuncionario", horse::TMethodType::mtGet},
    {"/api/v2/nimbrel/pyx/solicitacoes_alteracao_web", horse::TMethodType::mtGet},
    {"/api/v2/nimbrel/pyx/solicitacoes_alteracao_web", horse::TMethodType::mtPost},
    {"/api/v2/nimbrel/pyx/solicitacoes_alteracao_web", horse::TMethodType::mtDelete},
    {"/api/v1/nimbrel/PYX/rel", horse::TMethodType::mtGet, true},
    {"/api/v1/nimbrel/PYX/rel/holerith/EmployeData", horse::TMethodType::mtPost},
};

// Whether a normalised path lies below a normalised entry, by plain segments only (letters, digits, "_" and
// "-"), so that no dot segment or escape can lead it elsewhere.
bool Below(const std::string& path, const std::string& entry) {
    if (path.size() <= entry.size() || path.compare(0, entry.size(), entry) != 0) return false;
    for (size_t i = entry.size(); i < path.size(); ++i) {
        const char c = path[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/')) return false;
    }
    return true;
}

bool IsPortalRoute(const THorseRequest& Req) {
    const std::string path = NormalizePath(Req.PathInfo());
    for (auto& route : kPortalRoutes) {
        if (route.method != Req.MethodType()) continue;
        const std::string entry = NormalizeEntry(route.path);
        if (route.below ? Below(path, entry) : path == entry) return true;
    }
    return false;
}

}  // namespace

const std::vector<std::string>& TServerHorseAuthorization::PortalPaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (auto& route : kPortalRoutes)
            if (!route.below) out.push_back(route.path);
        return out;
    }();
    return paths;
}

bool TServerHorseAuthorization::IsPublicPath(const std::string& APath, const std::vector<std::string>& AList) {
    // The server's own lists are normalised once.
    auto normalized = [](const std::vector<std::string>& list) {
        std::vector<std::string> out;
        for (auto& entry : list) out.push_back(NormalizeEntry(entry));
        return out;
    };
    static const std::vector<std::string> publicPaths = normalized(PublicPaths());
    static const std::vector<std::string> portalPaths = normalized(PortalPaths());
    const std::string path = NormalizePath(APath);
    const std::vector<std::string>* entries = &AList == &PublicPaths() ? &publicPaths
                                              : &AList == &PortalPaths() ? &portalPaths
                                                                         : nullptr;
    if (entries) return std::find(entries->begin(), entries->end(), path) != entries->end();
    for (auto& entry : AList)
        if (path == NormalizeEntry(entry)) return true;
    return false;
}

bool TServerHorseAuthorization::IsRefreshPath(const std::string& APath) {
    static const std::string refresh = NormalizeEntry("api/v1/nimbrel/authrefresh");
    static const std::string logoff = NormalizeEntry("api/v1/nimbrel/logoff");
    const std::string path = NormalizePath(APath);
    return path == refresh || path == logoff;
}

// ---- token check ------------------------------------------------------------------------------

TTokenCheck TServerHorseAuthorization::VerifyToken(const std::string& Atoken, const std::string& AsecretKey) {
    return TAccessToken::Verify(Atoken, AsecretKey);
}

bool TServerHorseAuthorization::AutenticateToken(THorseRequest&, THorseResponse& Res, const std::string& Atoken,
                                                 const std::string& AsecretKey) {
    RefuseFailedCheck(Res, VerifyToken(Atoken, AsecretKey));
    return true;
}

bool TServerHorseAuthorization::AutenticateToken(const std::string& AAuthorization) {
    return TAccessToken::Check(AAuthorization);
}

void TServerHorseAuthorization::CheckBearerToken(THorseRequest& Req, THorseResponse& Res, const horse::TNextProc& Next,
                                                 const std::string& AKey) {
    std::string token = Req.Headers().Get("authorization");
    std::string queryToken;
    if (Trim(token).empty() && Req.Query().TryGetValue("token", queryToken)) {
        if (Upper(queryToken).find("BEARER") == std::string::npos) {
            token = "Bearer " + Trim(queryToken);
            Req.Headers().AddOrSetValue("authorization", token);
        } else {
            token = queryToken;
        }
    }
    if (Trim(token).empty()) {
        if (!Req.Query().TryGetValue("authorization", token) && !Req.Query().TryGetValue("Authorization", token)) {
            Res.Send("Token not found").Status(401);
            throw EHorseCallbackInterrupted();
        }
    }
    if (platform::text::FindText(token, "bearer") == std::string::npos) Refuse(Res, kBadCredentials);
    std::string bare = RemoveFirstText(RemoveFirstText(token, "bearer "), "bearer%20");
    // One verification gives both the verdict and the claims.
    const TTokenCheck check = VerifyToken(bare, AKey);
    RefuseFailedCheck(Res, check);
    // The request works as the token that was verified, wherever it came from: an access token is kept in
    // the request for the connection layer, and the Authorization header carries it for the code that
    // reads the header.
    bare = Trim(bare);
    Req.Headers().AddOrSetValue("authorization", "Bearer " + bare);
    if (AKey == TAuthSettings::AccessKey) TVerifiedToken::Keep(Req, {std::move(bare), check.claims});

    // A token without a database user belongs to the employee portal: its own routes only.
    if (TPortalSubject::IsPortal(check.subject) && !IsPortalRoute(Req))
        RefuseEnvelope(Res, "Token do portal do servidor não tem acesso a esta rota.");
    Next();
}

void TServerHorseAuthorization::Authorization(THorseRequest& Req, THorseResponse& Res, const horse::TNextProc& Next) {
    TAuthSettings::EnsureKeys();
    const std::string& path = Req.PathInfo();
    const std::string& key = IsRefreshPath(path) ? TAuthSettings::RefreshKey : TAuthSettings::AccessKey;
    if (IsPublicPath(path, PublicPaths())) {
        Next();
        return;
    }
    CheckBearerToken(Req, Res, Next, key);
}

// ---- administrators ---------------------------------------------------------------------------

bool TServerHorseAuthorization::IsAdministrator(const THorseRequest& Req) {
    const TVerifiedToken* verified = TVerifiedToken::Of(Req);
    if (!verified) return false;
    const json subject = TAccessToken::Subject(verified->claims);
    if (TPortalSubject::IsPortal(subject)) return false;
    TUserInfo user;
    try {
        user = TUserInfo::FromJson(subject.dump());
    } catch (const std::exception&) {
        return false;  // a subject that cannot be read names nobody
    }
    // The database login and key as the connection layer takes them from the token.
    const std::string login = TLibFunctions::RemoveCaracterNome(TLibSystemSecurity::DecodeBase31(user.FUser));
    if (platform::text::IsBlank(login)) return false;
    if (SameText(login, "SYSDBA")) {
        const std::string password =
            TLibFunctionsDatabase::GetPassWordDatabase(TSystemIdentity::SystemId, TDatabaseSettings::FirebirdVersion > 2);
        return !password.empty() && TLibSystemSecurity::DecodeBase31(user.FPassWord) == password;
    }
    {
        auto db = TLibFunctionsDatabase::newConnection();
        if (TServerProduct::Get().IsAdministrator(user.Fid, login, *db)) return true;
    }
    try {
        return TLibSystemSecurity::IsTechnicianDatabaseUser(login);
    } catch (const std::exception& e) {
        // A damaged technicians' file makes nobody a technician; the refusal follows.
        TLibFunctions::PrintLogs(Tlogs{"[TServerHorseAuthorization.IsAdministrator]", e.what()}, true);
        return false;
    }
}

void TServerHorseAuthorization::AdministratorOnly(THorseRequest& Req, THorseResponse& Res, const horse::TNextProc& Next) {
    if (!IsAdministrator(Req)) {
        Res.Send(TReturnDefault::getReturn(false, kAdministratorsOnly, "")).Status(403);
        throw EHorseCallbackInterrupted();
    }
    Next();
}

// ---- Basic login ------------------------------------------------------------------------------

namespace {

// Runs a step of the Basic login that needs the database: whatever stops it (a database that does not
// exist, does not answer or is not configured) is the database's failure, not the caller's credentials.
template <class F>
auto DatabaseStep(F step) -> decltype(step()) {
    try {
        return step();
    } catch (const platform::db::EDatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        throw platform::db::EDatabaseError(e.what());
    }
}

// Whether a text is valid UTF-8 whose characters ISO-8859-1, the database's character set, holds.
bool Latin1Text(const std::string& AText) {
    const std::u32string chars = TTextCodec::Utf8ToCodePoints(AText);
    if (TTextCodec::CodePointsToUtf8(chars) != AText) return false;
    return std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c < 256; });
}

}  // namespace

bool TServerHorseAuthorization::CheckBasicCredentials(const std::string& AUser, const std::string& APassword) {
    const std::string user = Trim(AUser);
    const std::string password = TLibSystemSecurity::DecodeBase31(Trim(APassword));
    // A name or password that the database cannot hold matches no user: refused before any statement.
    if (!Latin1Text(user) || !Latin1Text(password)) return false;
    IServerProduct& product = TServerProduct::Get();
    std::shared_ptr<TDatabase> db =
        DatabaseStep([] { return TLibFunctionsDatabase::Open(TLibFunctionsDatabase::LoadFileIni("")); });
    if (DatabaseStep([&] { return product.ValidateUser(user, password, *db); })) return true;
    bool technician = false;
    try {
        technician = TLibSystemSecurity::isUserOrvane(user, password);
    } catch (const std::exception& e) {
        // A technicians' file that cannot be read ends the test: the login is refused.
        TLibFunctions::PrintLogs(Tlogs{"[TServerHorseAuthorization.CheckBasicCredentials]", e.what()}, true);
        return false;
    }
    if (technician) return DatabaseStep([&] { return product.ValidateUser(user, password, *db); });
    return DatabaseStep([&] { return product.ValidateUser(user, TLibSystemSecurity::EncodeBase31(password), *db); });
}

void TServerHorseAuthorization::BasicAuthorization(THorseRequest& Req, THorseResponse& Res, const horse::TNextProc& Next) {
    try {
        std::string header = Trim(Req.Headers().Get("Authorization"));
        if (Lower(header).rfind("basic ", 0) != 0) Refuse(Res, kBadCredentials);
        std::string decoded = TTextCodec::DecodeBase64(Trim(header.substr(6)));
        size_t colon = decoded.find(':');
        if (colon == std::string::npos) Refuse(Res, kBadCredentials);
        const std::string login = decoded.substr(0, colon);
        // Repeated failures close the login and the address for a while; the password is then not checked.
        if (const int wait = TLoginThrottle::RetryAfter("basic", login, Req.RemoteAddr()); wait > 0) {
            const std::string text = TooManyLogins(wait);
            Res.Send(json{{"message", text}, {"error", text}}).Status(429).AddHeader("Retry-After", std::to_string(wait));
            throw EHorseCallbackInterrupted();
        }
        if (!CheckBasicCredentials(login, decoded.substr(colon + 1))) {
            TLoginThrottle::Failed("basic", login, Req.RemoteAddr());
            Refuse(Res, kBadCredentials);
        }
        TLoginThrottle::Succeeded("basic", login);
        Next();
    } catch (const EHorseCallbackInterrupted&) {
        throw;
    } catch (const platform::db::EDatabaseError& e) {
        // The database could not be reached or did not answer (in the test or in the login itself): the
        // envelope's database failure, never a wrong password.
        TLibFunctions::PrintLogs(Tlogs{"[TServerHorseAuthorization.BasicAuthorization]", e.what()}, true);
        Res.SetContent(std::nullopt);
        Res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", e.what())).Status(400);
        throw EHorseCallbackInterrupted();
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TServerHorseAuthorization.BasicAuthorization]", e.what()}, TServerSettings::ShowLogs);
        Res.SetContent(std::nullopt);
        Refuse(Res, kBadCredentials);
    }
}

// ---- application users ------------------------------------------------------------------------

IDataSetPtr TServerHorseAuthorization::DataUser(const std::string& AUser, std::string& Akey, IConnection& AConnection) {
    IDataSetPtr ds = TServerProduct::Get().ValidateDataUser(AUser, Akey, AConnection);
    if (ds && !ds->DataSet().IsEmpty() && ds->DataSet().FindField("PASSKEY") >= 0)
        Akey = ds->DataSet().FieldByName("PASSKEY").AsString();
    return ds;
}

std::string TServerHorseAuthorization::AuthWithId(const std::string& AId, IConnection& AConnection) {
    return TServerProduct::Get().AuthWithId(AId, AConnection);
}

bool TServerHorseAuthorization::oncreateUser(const TUserParams& AUserParams) {
    return TServerProduct::Get().oncreateUser(AUserParams);
}
