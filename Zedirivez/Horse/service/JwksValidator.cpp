/*
 * Validates an RS256 token of an outside issuer against the key set (JWKS) that the token itself
 * points to. The token is split and decoded, then its algorithm, key set URL, user identifier and
 * expiry are checked; only after that is the key set taken from the cache or fetched, the key
 * found, rebuilt as PEM and the signature verified with OpenSSL. The key sets are cached by URL in
 * one map for the whole process, guarded by a mutex. Helpers report trouble by throwing or by an
 * empty result, and ValidateExternalToken turns both into false with an error text.
 */
#include "Zedirivez/Horse/service/JwksValidator.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/http/HttpClient.h"

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

using platform::text::Lower;
using platform::text::Trim;

namespace {

using TKeyJson = nlohmann::json;
using TClock = std::chrono::steady_clock;

// At most this many key sets are kept; the URL's path and query come from the token, so a trusted host
// that answers any path must not be able to grow the cache without bound.
constexpr size_t kMaxCachedSets = 64;

// A key set's body as it was fetched, parsed again on each lookup. Expiry uses the steady clock,
// so changing the system time neither prolongs nor shortens an entry's life.
struct TCachedSet {
    std::string body;
    TClock::time_point expires;
};

// Guards gCache; it is held only for map work, not during a fetch.
std::mutex gCacheMutex;
std::map<std::string, TCachedSet> gCache;

// True for empty text as well, so HostOf checks for an empty host separately and accepts an empty
// port.
bool AllOf(const std::string& s, bool (*ok)(char)) { return std::all_of(s.begin(), s.end(), ok); }
bool IsHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || platform::text::IsAsciiDigit(c) || c == '.' || c == '-' || c == '_';
}
bool IsIpv6Char(char c) {
    return platform::text::IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Expects a host as HostOf returns it, lower-cased and without brackets; it compares text and
// resolves no name.
bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

// A configured trusted host in the form HostOf gives: trimmed, lower-cased, without IPv6 brackets.
std::string NormalizeTrusted(const std::string& entry) {
    std::string h = Lower(Trim(entry));
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h;
}

// A member read as text: strings as they are, integers written out; anything else counts as absent.
bool TextMember(const TKeyJson& obj, const char* name, std::string& out) {
    auto it = obj.find(name);
    if (it == obj.end()) return false;
    if (it->is_string()) {
        out = it->get<std::string>();
        return true;
    }
    if (it->is_number_integer()) {
        out = it->dump();
        return true;
    }
    return false;
}

std::string StringMember(const TKeyJson& obj, const char* name) {
    auto it = obj.find(name);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Wall clock time, because "exp" counts seconds since the Unix epoch; the steady clock of the
// cache has no such origin.
long long NowUnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Returns true only when every check has passed. ASubLegacy is filled before the expiry and the
// signature are checked, so it may hold text after a failure and means something only with a true
// result. No exception leaves the method: its text becomes AError.
bool TJwksValidator::ValidateExternalToken(const std::string& AToken, std::string& ASubLegacy, std::string& AError) {
    ASubLegacy.clear();
    AError.clear();
    try {
        const std::string token = Trim(AToken);
        std::vector<std::string> parts;
        // Empty parts are kept, so "a..b" gives three parts with an empty middle one, and a text
        // without dots gives one part.
        for (size_t start = 0;;) {
            size_t dot = token.find('.', start);
            parts.push_back(token.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        if (parts.size() != 3) {
            AError = "Token malformado";
            return false;
        }

        // Parsing does not throw here: bad JSON gives a discarded value, which is not an object
        // and is refused below. Bad Base64 may still throw and ends in the catch.
        const TKeyJson header = TKeyJson::parse(DecodeBase64UrlText(parts[0]), nullptr, false);
        const TKeyJson payload = TKeyJson::parse(DecodeBase64UrlText(parts[1]), nullptr, false);
        if (!header.is_object() || !payload.is_object()) {
            AError = "Token inválido";
            return false;
        }

        const std::string alg = StringMember(header, "alg");
        if (Lower(alg) != "rs256") {
            AError = "Algoritmo não suportado: " + alg;
            return false;
        }
        const std::string kid = StringMember(header, "kid");

        // The URL is read from the payload, not from the header.
        auto jkuIt = payload.find("jku");
        if (jkuIt == payload.end() || !jkuIt->is_string()) {
            AError = "Token sem a URL do JWKS (jku)";
            return false;
        }
        const std::string jku = jkuIt->get<std::string>();
        // Must come before GetJwks: the signature is still unverified at this point, so the URL is
        // whatever the token's sender wrote, and this check decides whether it is contacted at
        // all.
        if (!IsTrustedHost(jku)) {
            AError = "Domínio do JWKS não autorizado: " + jku;
            return false;
        }

        // "sub" is used only when "sub_legacy" is missing or neither text nor an integer. A
        // "sub_legacy" that is present but blank does not fall back and is refused below.
        if (!TextMember(payload, "sub_legacy", ASubLegacy)) TextMember(payload, "sub", ASubLegacy);
        if (Trim(ASubLegacy).empty()) {
            AError = "Token sem identificador do usuário (sub_legacy)";
            return false;
        }

        // A token without an expiry would stay valid for ever.
        auto expIt = payload.find("exp");
        if (expIt == payload.end() || !expIt->is_number_integer()) {
            AError = "Token sem data de expiração (exp)";
            return false;
        }
        // Non-negative integers arrive unsigned and may exceed the signed range.
        const long long now = NowUnixSeconds();
        // A token is still accepted in the very second of its expiry, since only exp < now counts
        // as expired. Comparing unsigned values as unsigned keeps an exp above the signed range
        // from turning negative; a negative exp takes the signed branch and is expired.
        const bool expired = expIt->is_number_unsigned()
                                 ? expIt->get<std::uint64_t>() < static_cast<std::uint64_t>(std::max(0LL, now))
                                 : expIt->get<long long>() < now;
        if (expired) {
            AError = "Token expirado";
            return false;
        }

        bool fromCache = false;
        std::string jwks = GetJwks(jku, false, fromCache);
        std::string n, e;
        bool found = !Trim(jwks).empty() && FindKey(jwks, kid, n, e);
        // Only a cached set is worth a second try; one that was just fetched would give the same
        // answer again. At most two lookups are thus made for a token.
        if (!found && fromCache) {
            // The issuer may have rotated its keys since the set was cached.
            jwks = GetJwks(jku, true, fromCache);
            found = !Trim(jwks).empty() && FindKey(jwks, kid, n, e);
        }
        // Tested after the retry, so a failed refetch is reported as a fetch failure and not as a
        // missing key.
        if (Trim(jwks).empty()) {
            AError = "Falha ao obter o JWKS em " + jku;
            return false;
        }
        if (!found) {
            AError = "Chave pública não encontrada no JWKS";
            return false;
        }

        const std::string pem = BuildPublicKeyPem(n, e);
        // The signature covers the two encoded parts and the dot exactly as received; encoding the
        // parsed JSON again could give other bytes.
        if (!VerifyRs256(pem, parts[0] + "." + parts[1], DecodeBase64Url(parts[2]))) {
            AError = "Assinatura do token inválida";
            return false;
        }
        return true;
    } catch (const std::exception& ex) {
        AError = ex.what();
        return false;
    } catch (...) {
        AError = "Falha ao validar o token";
        return false;
    }
}

// A fetch already under way is not stopped and may store its set after the clearing.
void TJwksValidator::ClearCache() {
    std::lock_guard lock(gCacheMutex);
    gCache.clear();
}

// Maps the URL alphabet to the standard one and restores the padding that tokens leave out: 6
// characters get "==", 7 get "=". A remainder of 1 cannot come from whole bytes, so it throws.
std::string TJwksValidator::DecodeBase64Url(const std::string& AText) {
    std::string text = AText;
    for (char& c : text) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    switch (text.size() % 4) {
        case 1: throw std::runtime_error("Texto Base64 inválido");
        case 2: text += "=="; break;
        case 3: text += "="; break;
        default: break;
    }
    return TTextCodec::DecodeBase64(text);
}

std::string TJwksValidator::DecodeBase64UrlText(const std::string& AText) { return DecodeBase64Url(AText); }

// Returns the lower-cased host of an http or https URL, or empty text when the URL does not have
// the strict form expected here. The authority "user@Host:8443" gives "host". AScheme is set as
// soon as the scheme is accepted, so it can be filled even when the result is empty.
std::string TJwksValidator::HostOf(const std::string& AUrl, std::string* AScheme) {
    const std::string url = Trim(AUrl);
    // Only printable ASCII: a NUL, a blank or a backslash could make the fetcher read a host other than
    // the one checked here.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '\\') return {};
    const size_t sep = url.find("://");
    if (sep == std::string::npos) return {};
    const std::string scheme = Lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return {};
    if (AScheme) *AScheme = scheme;

    std::string authority = url.substr(sep + 3);
    // The path, query and fragment are cut off first, so an "@" or ":" in them cannot be taken for
    // part of the authority.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Drops the user information up to the first "@"; a second one makes the host ambiguous and
    // the URL is refused.
    if (size_t at = authority.find('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (authority.find('@') != std::string::npos) return {};

    std::string host, port;
    // An IPv6 host contains colons itself, so it must stand in brackets, and only ":" and a port
    // may follow them.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return {};
        host = authority.substr(1, close - 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return {};
        port = rest.empty() ? std::string() : rest.substr(1);
        if (host.find(':') == std::string::npos || !AllOf(host, IsIpv6Char)) return {};
    } else {
        size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        port = colon == std::string::npos ? std::string() : authority.substr(colon + 1);
        if (!AllOf(host, IsHostNameChar)) return {};
    }
    if (host.empty() || !AllOf(port, platform::text::IsAsciiDigit)) return {};
    return Lower(host);
}

// The host must equal a configured entry in full; subdomains do not match, and the port is not
// compared. With no entries configured every URL is refused.
bool TJwksValidator::IsTrustedHost(const std::string& AUrl) {
    std::string scheme;
    const std::string host = HostOf(AUrl, &scheme);
    if (host.empty()) return false;
    // Plain http only where nobody sits between us and the peer.
    if (scheme != "https" && !IsLoopback(host)) return false;
    return std::any_of(TrustedHosts.begin(), TrustedHosts.end(),
                       [&](const std::string& entry) { return NormalizeTrusted(entry) == host; });
}

// Two kinds of failure leave here: a transport error is logged and rethrown, while a status other
// than 200 is logged and gives empty text, which GetJwks does not cache.
std::string TJwksValidator::FetchJwks(const std::string& AUrl) {
    platform::THttpRequest request;
    request.method = "GET";
    request.url = AUrl;
    request.headers = {{"Accept", "application/json"}};
    request.timeoutMs = FetchTimeoutMs;
    request.verifyPeer = true;
    platform::THttpResponse response;
    try {
        response = platform::THttpClient::Send(request);
    } catch (const std::exception& ex) {
        TLibFunctions::PrintLogs(Tlogs{"[TJwksValidator.FetchJwks]", std::string(ex.what())}, true);
        throw;
    }
    if (response.status != 200) {
        TLibFunctions::PrintLogs(
            Tlogs{"[TJwksValidator.FetchJwks]", "HTTP " + std::to_string(response.status) + " de " + AUrl}, true);
        return {};
    }
    return response.body;
}

// AFresh skips reading the cache, but the new set is still stored and replaces the old one. With
// CacheSeconds at zero or below, each call fetches.
std::string TJwksValidator::GetJwks(const std::string& AUrl, bool AFresh, bool& AFromCache) {
    AFromCache = false;
    if (!AFresh && CacheSeconds > 0) {
        std::lock_guard lock(gCacheMutex);
        auto it = gCache.find(AUrl);
        if (it != gCache.end() && TClock::now() < it->second.expires) {
            AFromCache = true;
            return it->second.body;
        }
    }
    // The fetch runs outside the lock so that one slow issuer does not hold up the others.
    std::string body = FetchJwks(AUrl);
    // A blank answer is not stored, so a passing failure is not repeated from the cache.
    if (!Trim(body).empty() && CacheSeconds > 0) {
        const auto now = TClock::now();
        std::lock_guard lock(gCacheMutex);
        // Expired sets go first; only if 64 live ones remain and the URL is new is the one closest
        // to expiry dropped. Replacing a URL already present adds no entry and needs no room.
        std::erase_if(gCache, [&](const auto& item) { return item.second.expires <= now; });
        if (gCache.size() >= kMaxCachedSets && gCache.find(AUrl) == gCache.end()) {
            auto oldest = std::min_element(gCache.begin(), gCache.end(), [](const auto& a, const auto& b) {
                return a.second.expires < b.second.expires;
            });
            gCache.erase(oldest);
        }
        gCache[AUrl] = TCachedSet{body, now + std::chrono::seconds(CacheSeconds)};
    }
    return body;
}

// Gives the first key with the wanted kid that has both "n" and "e" as text; with an empty kid,
// the first such key of any kid. Unusable entries are passed over, and AN and AE change only on
// success.
bool TJwksValidator::FindKey(const std::string& AJwks, const std::string& AKid, std::string& AN, std::string& AE) {
    const TKeyJson set = TKeyJson::parse(AJwks, nullptr, false);
    if (!set.is_object()) return false;
    auto keys = set.find("keys");
    if (keys == set.end() || !keys->is_array()) return false;
    for (const TKeyJson& key : *keys) {
        if (!key.is_object()) continue;
        if (!AKid.empty() && StringMember(key, "kid") != AKid) continue;
        auto n = key.find("n");
        auto e = key.find("e");
        if (n == key.end() || e == key.end() || !n->is_string() || !e->is_string()) continue;
        AN = n->get<std::string>();
        AE = e->get<std::string>();
        return true;
    }
    return false;
}

// Wraps the modulus and exponent in the DER structure of a public key, from the inside out since
// each length depends on the finished content, then writes it as PEM in lines of 64 characters.
std::string TJwksValidator::BuildPublicKeyPem(const std::string& AN, const std::string& AE) {
    // AlgorithmIdentifier: rsaEncryption (1.2.840.113549.1.1.1) with NULL parameters.
    static const std::string kRsaAlgorithm("\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01\x05\x00", 15);
    const std::string rsaPublicKey =
        DerSequence(ConcatBytes({DerInteger(DecodeBase64Url(AN)), DerInteger(DecodeBase64Url(AE))}));
    // A bit string's content starts with a byte counting its unused bits, here 0, hence the length
    // of one more than the key.
    const std::string bitString =
        ConcatBytes({std::string("\x03", 1), DerLength(rsaPublicKey.size() + 1), std::string(1, '\0'), rsaPublicKey});
    const std::string der = DerSequence(ConcatBytes({kRsaAlgorithm, bitString}));

    const std::string base64 = TTextCodec::EncodeBase64(der);
    std::string pem = "-----BEGIN PUBLIC KEY-----\r\n";
    for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\r\n";
    pem += "-----END PUBLIC KEY-----\r\n";
    return pem;
}

// Lengths below 128 take a single byte; larger ones take a byte of 0x80 plus the count of length
// bytes, then those bytes, highest first. So 127 gives 7F and 270 gives 82 01 0E. More than three
// length bytes, that is 16777216 or above, throws.
std::string TJwksValidator::DerLength(size_t ALength) {
    if (ALength < 0x80) return std::string(1, static_cast<char>(ALength));
    std::string bytes;
    for (size_t rest = ALength; rest > 0; rest >>= 8) bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
    if (bytes.size() > 3) throw std::length_error("Estrutura DER grande demais");
    return static_cast<char>(0x80 | bytes.size()) + bytes;
}

// DER integers are signed, so a first byte of 0x80 or more gets a zero byte before it; otherwise
// the modulus would read as negative. The bytes 01 00 01 need none and give 02 03 01 00 01.
std::string TJwksValidator::DerInteger(const std::string& ABytes) {
    const bool pad = !ABytes.empty() && (static_cast<unsigned char>(ABytes[0]) & 0x80);
    const std::string content = pad ? std::string(1, '\0') + ABytes : ABytes;
    return ConcatBytes({std::string("\x02", 1), DerLength(content.size()), content});
}

std::string TJwksValidator::DerSequence(const std::string& AContent) {
    return ConcatBytes({std::string("\x30", 1), DerLength(AContent.size()), AContent});
}

std::string TJwksValidator::ConcatBytes(std::initializer_list<std::string> AParts) {
    std::string out;
    size_t total = 0;
    for (const auto& p : AParts) total += p.size();
    out.reserve(total);
    for (const auto& p : AParts) out += p;
    return out;
}

// Returns false for a signature that does not match, but throws when the PEM cannot be read as an
// RSA key, so that the caller reports a bad key apart from a bad signature.
bool TJwksValidator::VerifyRs256(const std::string& APem, const std::string& ASignedInput,
                                 const std::string& ASignature) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(APem.data(), static_cast<int>(APem.size())),
                                                  BIO_free);
    if (!bio) throw std::runtime_error("Falha ao importar a chave pública do JWKS");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) {
        ERR_clear_error();
        throw std::runtime_error("Falha ao importar a chave pública do JWKS");
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // RSA keys verify with RSASSA-PKCS1-v1_5 unless told otherwise.
    const bool ok =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(ASignature.data()), ASignature.size(),
                         reinterpret_cast<const unsigned char*>(ASignedInput.data()), ASignedInput.size()) == 1;
    // OpenSSL keeps its errors in a queue per thread; a failed verification left there could be
    // mistaken for an error of a later call on this thread.
    ERR_clear_error();
    return ok;
}
