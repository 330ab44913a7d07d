#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/XvServer.h"
#include "src/Auth/AuthController.h"

#include <jwt.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>

using platform::text::Lower;
using platform::text::Trim;
using platform::text::Upper;

using horse::EHorseCallbackInterrupted;
using horse::THorseRequest;
using horse::THorseResponse;
using json = nlohmann::ordered_json;

namespace {

// Removes the first occurrence of `word` (any letter case).
std::string RemoveFirst(const std::string& text, const std::string& word) {
    size_t p = Lower(text).find(Lower(word));
    if (p == std::string::npos) return text;
    return text.substr(0, p) + text.substr(p + word.size());
}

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

std::string RandomKey() {
    unsigned char bytes[32];
    RAND_bytes(bytes, sizeof bytes);
    return TTextCodec::EncodeBase64Url(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// The claims' "sub", a JSON text, parsed; discarded or null when it is none.
json SubjectOf(const json& claims) {
    if (!claims.contains("sub") || !claims["sub"].is_string()) return json();
    return json::parse(claims["sub"].get<std::string>(), nullptr, false);
}

// Whether the claims' entity code (when present) belongs to this server's group.
bool EntityAllowed(const json& claims, std::string& message) {
    const json* code = nullptr;
    json subject = SubjectOf(claims);
    if (subject.is_object()) {
        if (subject.contains("entCodigo")) code = &subject["entCodigo"];
    } else if (claims.contains("subject") && claims["subject"].is_object() && claims["subject"].contains("entCodigo")) {
        code = &claims["subject"]["entCodigo"];
    }
    if (!code || !code->is_number()) return true;
    if (TXvServer::IsGroupEntities(static_cast<int>(code->get<double>()))) return true;
    message = "Token inválido para a entidade";
    return false;
}

}  // namespace

// ---- keys -------------------------------------------------------------------------------------

void TAuthSettings::EnsureKeys() {
    if (!AccessKey.empty() && !RefreshKey.empty()) return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string file = TLibFunctions::GetExePath() + "auth.keys";
    std::string access, refresh;
    {
        std::ifstream in(file);
        std::getline(in, access);
        std::getline(in, refresh);
    }
    bool changed = false;
    if (Trim(access).empty()) {
        access = RandomKey();
        changed = true;
    }
    if (Trim(refresh).empty()) {
        refresh = RandomKey();
        changed = true;
    }
    if (changed) {
        std::ofstream out(file, std::ios::trunc);
        out << access << "\n" << refresh << "\n";
        out.close();
        chmod(file.c_str(), 0600);
    }
    if (AccessKey.empty()) AccessKey = Trim(access);
    if (RefreshKey.empty()) RefreshKey = Trim(refresh);
}

// ---- paths ------------------------------------------------------------------------------------

const std::vector<std::string>& TServerHorseAuthorization::PublicPaths() {
    static const std::vector<std::string> paths = {
        "api/v1/nimbrel/auth",
        "api/v1/nimbrel/logoff",
        "checkStatus",
        "notifyUpdate",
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

const std::vector<std::string>& TServerHorseAuthorization::PortalPaths() {
    static const std::vector<std::string> paths = {"/api/v2/nimbrel/pyx/tbl_funcionario/updatesenha"};
    return paths;
}

bool TServerHorseAuthorization::IsPublicPath(const std::string& APath, const std::vector<std::string>& AList) {
    const std::string path = NormalizePath(APath);
    for (auto& entry : AList)
        if (path == NormalizeEntry(entry)) return true;
    return false;
}

// ---- token check ------------------------------------------------------------------------------

TTokenCheck TServerHorseAuthorization::VerifyToken(const std::string& Atoken, const std::string& AsecretKey) {
    TAuthSettings::EnsureKeys();
    TTokenCheck check;
    const std::string key = AsecretKey.empty() ? TAuthSettings::AccessKey : AsecretKey;
    const std::string token = Trim(Atoken);

    // Structure first: three segments whose first two are Base64url JSON objects.
    size_t d1 = token.find('.'), d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
    if (d1 == std::string::npos || d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) {
        check.message = "Token Inválido.";
        return check;
    }
    json header, claims;
    try {
        header = json::parse(TTextCodec::DecodeBase64Url(token.substr(0, d1)), nullptr, false);
        claims = json::parse(TTextCodec::DecodeBase64Url(token.substr(d1 + 1, d2 - d1 - 1)), nullptr, false);
    } catch (...) {
    }
    if (!header.is_object() || !claims.is_object()) {
        check.message = "Token Inválido.";
        return check;
    }
    check.parsed = true;
    check.claims = claims;

    // The signature: HS256 only, under the key.
    jwt_t* raw = nullptr;
    int rc = jwt_decode(&raw, token.c_str(), reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
    std::unique_ptr<jwt_t, decltype(&jwt_free)> jwt(raw, jwt_free);
    if (rc != 0 || !jwt || jwt_get_alg(jwt.get()) != JWT_ALG_HS256) {
        check.message = "Assinatura do token inválida";
        return check;
    }
    if (!claims.contains("exp") || !claims["exp"].is_number()) {
        check.message = "Token sem data de expiração (exp)";
        return check;
    }
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    if (claims["exp"].get<double>() <= static_cast<double>(now)) {
        check.expired = true;
        check.message = "Token expirado";
        return check;
    }
    if (!EntityAllowed(claims, check.message)) {
        check.otherEntity = true;
        return check;
    }
    check.ok = true;
    return check;
}

bool TServerHorseAuthorization::AutenticateToken(THorseRequest&, THorseResponse& Res, const std::string& Atoken,
                                                 const std::string& AsecretKey) {
    RefuseFailedCheck(Res, VerifyToken(Atoken, AsecretKey));
    return true;
}

bool TServerHorseAuthorization::AutenticateToken(const std::string& AAuthorization) {
    std::string token = RemoveFirst(Trim(AAuthorization), "bearer ");
    return VerifyToken(token, TAuthSettings::AccessKey).ok;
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
    if (Lower(token).find("bearer") == std::string::npos) Refuse(Res, kBadCredentials);
    std::string bare = RemoveFirst(RemoveFirst(token, "bearer "), "bearer%20");
    // One verification gives both the verdict and the claims.
    const TTokenCheck check = VerifyToken(bare, AKey);
    RefuseFailedCheck(Res, check);
    // The request works as the token that was verified, wherever it came from: the connection layer reads
    // the request's Authorization header, so the verified token is what it finds there.
    Req.Headers().AddOrSetValue("authorization", "Bearer " + Trim(bare));

    // A token without a database user belongs to the employee portal: its own paths only.
    const json subject = SubjectOf(check.claims);
    bool portal = !subject.is_object() || !subject.contains("user");
    if (portal && !IsPublicPath(Req.PathInfo(), PortalPaths()))
        RefuseEnvelope(Res, "Token do portal do servidor não tem acesso a esta rota.");
    Next();
}

void TServerHorseAuthorization::Authorization(THorseRequest& Req, THorseResponse& Res, const horse::TNextProc& Next) {
    TAuthSettings::EnsureKeys();
    const std::string& path = Req.PathInfo();
    const std::string& key = path.find("authrefresh") != std::string::npos || path.find("logoff") != std::string::npos
                                 ? TAuthSettings::RefreshKey
                                 : TAuthSettings::AccessKey;
    if (IsPublicPath(path, PublicPaths())) {
        Next();
        return;
    }
    CheckBearerToken(Req, Res, Next, key);
}

// ---- Basic login ------------------------------------------------------------------------------

bool TServerHorseAuthorization::CheckBasicCredentials(const std::string& AUser, const std::string& APassword) {
    const std::string user = Trim(AUser);
    auto db = std::make_shared<TDatabase>(TLibFunctionsDatabase::LoadFileIni(""));
    db->Connection().Open();
    const std::string password = TLibSystemSecurity::DecodeBase31(Trim(APassword));
    if (TAuthController::ValidateUser(user, password, *db)) return true;
    if (TLibSystemSecurity::isUserOrvane(user, password)) return TAuthController::ValidateUser(user, password, *db);
    return TAuthController::ValidateUser(user, TLibSystemSecurity::EncodeBase31(password), *db);
}

void TServerHorseAuthorization::BasicAuthorization(THorseRequest& Req, THorseResponse& Res, const horse::TNextProc& Next) {
    try {
        std::string header = Trim(Req.Headers().Get("Authorization"));
        if (Lower(header).rfind("basic ", 0) != 0) Refuse(Res, kBadCredentials);
        std::string decoded = TTextCodec::DecodeBase64(Trim(header.substr(6)));
        size_t colon = decoded.find(':');
        if (colon == std::string::npos) Refuse(Res, kBadCredentials);
        if (!CheckBasicCredentials(decoded.substr(0, colon), decoded.substr(colon + 1))) Refuse(Res, kBadCredentials);
        Next();
    } catch (const EHorseCallbackInterrupted&) {
        throw;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TServerHorseAuthorization.BasicAuthorization]", e.what()}, TServerSettings::ShowLogs);
        Res.SetContent(std::nullopt);
        Refuse(Res, kBadCredentials);
    }
}

// ---- application users ------------------------------------------------------------------------

IDataSetPtr TServerHorseAuthorization::DataUser(const std::string& AUser, std::string& Akey, IConnection& AConnection) {
    IDataSetPtr ds = TAuthController::ValidateDataUser(AUser, Akey, AConnection);
    if (ds && !ds->DataSet().IsEmpty() && ds->DataSet().FindField("PASSKEY") >= 0)
        Akey = ds->DataSet().FieldByName("PASSKEY").AsString();
    return ds;
}

std::string TServerHorseAuthorization::AuthWithId(const std::string& AId, IConnection& AConnection) {
    return TAuthController::AuthWithId(AId, AConnection);
}

bool TServerHorseAuthorization::oncreateUser(const TUserParams& AUserParams) {
    TUserParams copy = AUserParams;
    return TAuthController::oncreateUser(copy);
}
