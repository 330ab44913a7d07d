#include "Zedirivez/lib/AccessToken.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/XvServer.h"

#include <jwt.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>

using platform::text::Trim;

using json = nlohmann::ordered_json;

namespace {

std::string RandomKey() {
    unsigned char bytes[32];
    RAND_bytes(bytes, sizeof bytes);
    return TTextCodec::EncodeBase64Url(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// Whether the claims' entity code (when present) belongs to this server's group.
bool EntityAllowed(const json& claims, std::string& message) {
    const json* code = nullptr;
    json subject = TAccessToken::Subject(claims);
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

TTokenCheck TAccessToken::Verify(const std::string& Atoken, const std::string& AsecretKey) {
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

bool TAccessToken::Check(const std::string& AAuthorization) {
    std::string token = platform::text::RemoveFirstText(Trim(AAuthorization), "bearer ");
    return Verify(token, TAuthSettings::AccessKey).ok;
}

json TAccessToken::Subject(const json& claims) {
    if (!claims.contains("sub") || !claims["sub"].is_string()) return json();
    return json::parse(claims["sub"].get<std::string>(), nullptr, false);
}

void TVerifiedToken::Keep(horse::THorseRequest& Req, TVerifiedToken AToken) { Req.Session() = std::move(AToken); }

const TVerifiedToken* TVerifiedToken::Of(const horse::THorseRequest& Req) {
    return std::any_cast<TVerifiedToken>(&Req.Session());
}

void TVerifiedToken::Forget(horse::THorseRequest& Req) {
    if (Of(Req)) Req.Session().reset();
}
