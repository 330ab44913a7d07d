/*
 * Builds the caller's context from request headers and the bearer token's payload, for a live
 * request or a snapshot of one. GetDadosCompetencia looks in the request-local store, otherwise
 * lets the builder for that kind of request run, and stores the result. Both builders share
 * ReadBearer, and values that cannot be read fall back to defaults without an error.
 * XvAuthorizationMiddleware has to run before the first GetDadosCompetencia of a request, because
 * a stored context is not rebuilt when the headers change.
 */
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "platform/text/TextUtil.h"

#include "platform/text/BrFormat.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/web/AsyncLocalStorage.h"

#include <nlohmann/json.hpp>

using platform::text::Lower;
using platform::text::Trim;

namespace {

constexpr const char* kStoreKey = "xv-dados-competencia";

// An absent header and one that is not an integer both give def, so callers cannot tell them
// apart.
int ToInt(const std::string& text, int def) {
    int v = 0;
    return TBrFormat::TryStrToInt(text, v) ? v : def;
}

// Drops separators before converting: "05/2024" becomes "052024" and so 52024. A minus sign is
// dropped as well.
int OnlyDigitsToInt(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return ToInt(digits, 0);
}

// Leaves ctx untouched unless the text contains "bearer" in some letter case. Ftoken keeps the
// whole header value, prefix included.
void ReadBearer(const std::string& A, TXvDadosCompetencia& ctx) {
    std::string lower = Lower(A);
    if (lower.find("bearer") == std::string::npos) return;
    ctx.Ftoken = A;
    std::string rest = A;
    // The payload is the part between the first two dots: "Bearer aaa.bbb.ccc" loses its prefix,
    // then "aaa.", and leaves "bbb". With fewer than two dots the payload is empty.
    if (size_t p = lower.find("bearer "); p != std::string::npos) rest.erase(p, 7);
    size_t dot = rest.find('.');
    rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    size_t dot2 = rest.find('.');
    std::string payload = dot2 == std::string::npos ? std::string() : rest.substr(0, dot2);
    try {
        // Parsed twice, because "sub" is itself a string holding JSON. A parse failure gives a
        // discarded value, which is not an object, so the function returns.
        auto claims = nlohmann::json::parse(TTextCodec::DecodeBase64Url(payload), nullptr, false);
        if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string()) return;
        auto sub = nlohmann::json::parse(claims["sub"].get<std::string>(), nullptr, false);
        if (!sub.is_object()) return;
        // An id already read from the header is kept when positive; the token's index only fills
        // in for a missing one, and may be a number or a numeric string.
        if (ctx.Fidusuario <= 0 && sub.contains("index")) {
            const auto& idx = sub["index"];
            if (idx.is_number_integer()) ctx.Fidusuario = idx.get<int>();
            else if (idx.is_string()) ctx.Fidusuario = ToInt(idx.get<std::string>(), 0);
            else ctx.Fidusuario = 0;
        }
        // Strings are taken bare, as dump() would add quotes; other values are taken as their JSON
        // text, so 12 becomes "12".
        auto text = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
        if (sub.contains("user")) ctx.Fuser = TLibSystemSecurity::DecodeBase31(text(sub["user"]));
        if (sub.contains("key")) ctx.Fkey = TLibSystemSecurity::DecodeBase31(text(sub["key"]));
    } catch (...) {
        // An unreadable payload leaves the token-derived fields empty.
    }
}

}  // namespace

TXvDadosCompetencia TMakeDadosCompetencia::xvDadosCompetencia(THorseRequest& Req) {
    TXvDadosCompetencia ctx;
    // The root path gets the plain defaults, so FidSistemaOrigem is 0 there and not the 1 used
    // below, and AfterStart is not called.
    if (Req.PathInfo() == "/") return ctx;
    const auto& h = Req.Headers();
    ctx.Fidusuario = ToInt(h.Get("idusuario"), 0);
    // Header names compare without regard to case, so the three spellings are one header here.
    ReadBearer(h.Get("authorization"), ctx);
    // Follows ReadBearer so that later readers of the header find the id settled here, including
    // one that came from the token.
    Req.Headers().AddOrSetValue("idusuario", std::to_string(ctx.Fidusuario));
    ctx.Fcompetencia = ToInt(h.Get("competencia"), 0);
    ctx.Fexercicio = ToInt(h.Get("exercicio"), 0);
    ctx.Fentidade = ToInt(h.Get("entidade"), 0);
    ctx.FidSistemaOrigem = ToInt(h.Get("idsistemaorigem"), 1);
    std::string access = Trim(h.Get("AccessConnection"));
    ctx.FAccessConnection = Lower(access) == "acintranet" ? TAccessConnection::acIntranet : TAccessConnection::acWeb;
    TServerProduct::Get().AfterStart();
    return ctx;
}

// Differs from the live builder: the root path is no exception, the period and entity fields
// accept text with separators, and the origin system and access connection keep their defaults of
// 0 and acWeb.
TXvDadosCompetencia TMakeDadosCompetencia::XvDadosCompetenciaRequest(const TRequestContent& Req) {
    TXvDadosCompetencia ctx;
    std::string v;
    ctx.Fidusuario = Req.header.TryGetValue("idusuario", v) ? ToInt(v, 0) : 0;
    ReadBearer(Req.header.TryGetValue("authorization", v) ? v : std::string(), ctx);
    ctx.Fcompetencia = OnlyDigitsToInt(Req.header.TryGetValue("competencia", v) ? v : std::string());
    ctx.Fexercicio = OnlyDigitsToInt(Req.header.TryGetValue("exercicio", v) ? v : std::string());
    ctx.Fentidade = OnlyDigitsToInt(Req.header.TryGetValue("entidade", v) ? v : std::string());
    TServerProduct::Get().AfterStart();
    return ctx;
}

TXvDadosCompetencia GetDadosCompetencia(TRequestRef ARequest) {
    using horse::TAsyncLocalStorage;
    TXvDadosCompetencia cached;
    if (TAsyncLocalStorage::TryGet(kStoreKey, cached)) return cached;
    TXvDadosCompetencia result;
    if (ARequest.IsLive()) result = TMakeDadosCompetencia::xvDadosCompetencia(*ARequest.live);
    else if (ARequest.IsSnapshot()) result = TMakeDadosCompetencia::XvDadosCompetenciaRequest(*ARequest.snapshot);
    // Callers get their own copy, so changing the returned context does not alter the stored one.
    if (TAsyncLocalStorage::HasStore()) TAsyncLocalStorage::Set(kStoreKey, result);
    return result;
}

void XvAuthorizationMiddleware(horse::THorseRequest& Req, horse::THorseResponse&, const horse::TNextProc& Next) {
    std::string v;
    if (Req.Headers().TryGetValue("Xvauthorization", v)) {
        Req.Headers().AddOrSetValue("AUTHORIZATION", v);
        TVerifiedToken::Forget(Req);  // the request carries another token now, which no guard has checked
    }
    Next();
}
