/*
 * Checks signed three-part tokens and reads the user data they carry. Verify loads the keys, lets
 * CheckSigned test structure and signature, then tests expiry and entity itself, since those can
 * change while a token stays the same. Signature states and checked tokens are kept per thread,
 * one set for the refresh key and one for other keys, so they need no lock. A verified token can
 * be kept in the request's Session, where SubjectOf looks first.
 */
#include "Zedirivez/lib/AccessToken.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/XvServer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>

using platform::text::Trim;

using json = nlohmann::ordered_json;

namespace {

// 32 random bytes as Base64url text, which has no line breaks and so fits on one line of the key
// file.
std::string RandomKey() {
    unsigned char bytes[32];
    RAND_bytes(bytes, sizeof bytes);
    return TTextCodec::EncodeBase64Url(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// Whether the claims' entity code (when present) belongs to this server's group.
bool EntityAllowed(const json& claims, const json& subject, std::string& message) {
    // When the parsed subject is an object it decides alone; the claims' own "subject" object is
    // read only when it is not.
    const json* code = nullptr;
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

// HMAC-SHA256 under one key, with the key's inner and outer blocks hashed once per thread and key, so
// that checking a token costs two short hashes.
class THmacSha256 {
public:
    explicit THmacSha256(const std::string& key) : key_(key) {
        // HMAC works on a 64-byte key block: a shorter key is filled up with zeros, a longer one
        // is replaced by its 32-byte SHA-256 digest, also followed by zeros.
        unsigned char block[64] = {0};
        if (key.size() > sizeof block) {
            unsigned int n = 0;
            EVP_Digest(key.data(), key.size(), block, &n, EVP_sha256(), nullptr);
        } else {
            std::memcpy(block, key.data(), key.size());
        }
        unsigned char pad[64];
        for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x36;
        // Both contexts are left unfinished on purpose: Mac goes on from copies of them, so the
        // key is not hashed again for each token.
        EVP_DigestInit_ex(inner_.get(), EVP_sha256(), nullptr);
        EVP_DigestUpdate(inner_.get(), pad, sizeof pad);
        for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x5c;
        EVP_DigestInit_ex(outer_.get(), EVP_sha256(), nullptr);
        EVP_DigestUpdate(outer_.get(), pad, sizeof pad);
    }
    const std::string& Key() const { return key_; }
    // The 32-byte MAC of `data`.
    std::string Mac(const char* data, size_t size) const {
        Ctx ctx;
        unsigned char inner[EVP_MAX_MD_SIZE], mac[EVP_MAX_MD_SIZE];
        unsigned int n = 0, m = 0;
        // Works on a copy; finishing inner_ itself would spoil it for the next call. The inner
        // digest is then hashed on from outer_'s state to give the MAC.
        EVP_MD_CTX_copy_ex(ctx.get(), inner_.get());
        EVP_DigestUpdate(ctx.get(), data, size);
        EVP_DigestFinal_ex(ctx.get(), inner, &n);
        EVP_MD_CTX_copy_ex(ctx.get(), outer_.get());
        EVP_DigestUpdate(ctx.get(), inner, n);
        EVP_DigestFinal_ex(ctx.get(), mac, &m);
        return std::string(reinterpret_cast<char*>(mac), m);
    }
    // The one of this thread for `key`.
    static const THmacSha256& For(const std::string& key) {
        // The reference returned lasts until this thread asks for a different key of the same
        // slot, which replaces the object.
        thread_local std::unique_ptr<THmacSha256> access, refresh;
        for (auto* slot : {&access, &refresh})
            if (*slot && (*slot)->Key() == key) return **slot;
        // A key that is neither of the two configured ones also uses the access slot, so
        // alternating such keys rebuilds it each time.
        auto& slot = key == TAuthSettings::RefreshKey ? refresh : access;
        slot = std::make_unique<THmacSha256>(key);
        return *slot;
    }

private:
    // Owns its context and frees it, so it must not be copied: two copies would free the same
    // pointer. For keeps the objects behind unique_ptr and returns references.
    struct Ctx {
        EVP_MD_CTX* p = EVP_MD_CTX_new();
        ~Ctx() { EVP_MD_CTX_free(p); }
        EVP_MD_CTX* get() const { return p; }
    };
    std::string key_;
    Ctx inner_, outer_;
};

}  // namespace

// Fills the keys that are still empty from auth.keys beside the program, creating those the file
// lacks. Keeping them in a file lets tokens signed before a restart still verify.
void TAuthSettings::EnsureKeys() {
    if (!AccessKey.empty() && !RefreshKey.empty()) return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string file = TLibFunctions::GetExePath() + "auth.keys";
    // A missing file leaves both empty, so both keys are created; a blank line counts as missing
    // too.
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
        // The file is rewritten whole, with the key that was already there unchanged.
        std::ofstream out(file, std::ios::trunc);
        out << access << "\n" << refresh << "\n";
        out.close();
        chmod(file.c_str(), 0600);
    }
    // A key already set in memory wins over the one in the file.
    if (AccessKey.empty()) AccessKey = Trim(access);
    if (RefreshKey.empty()) RefreshKey = Trim(refresh);
}

namespace {

// A token whose structure and signature were checked under one key, with its claims and subject parsed.
struct TSignedToken {
    json claims;
    json subject;
};

// The tokens this thread has checked lately, by key and token text: a client sends the same token with
// every request, and its signature and JSON need checking only once. Expiry and entity are checked on
// every use.
class TSignedTokenCache {
public:
    // At the limit the whole cache is dropped, not one entry: with 256 tokens held, the next Add
    // clears them and starts again with one.
    static constexpr size_t kLimit = 256;

    // The tokens held were all checked under key_, so another key finds nothing, even for the same
    // token text.
    const TSignedToken* Find(const std::string& key, const std::string& token) const {
        if (key != key_) return nullptr;
        auto it = tokens_.find(token);
        return it == tokens_.end() ? nullptr : &it->second;
    }
    const TSignedToken& Add(const std::string& key, const std::string& token, TSignedToken value) {
        if (key != key_ || tokens_.size() >= kLimit) {
            tokens_.clear();
            key_ = key;
        }
        // The reference stays good while further tokens are added, as unordered_map does not move
        // its elements, but ends when a later Add clears the map.
        return tokens_.insert_or_assign(token, std::move(value)).first->second;
    }
    // Two caches, because a change of key clears one: access and refresh checks taking turns would
    // otherwise empty it each time.
    static TSignedTokenCache& ForThread(bool refresh) {
        thread_local TSignedTokenCache access, refreshing;
        return refresh ? refreshing : access;
    }

private:
    std::string key_;
    std::unordered_map<std::string, TSignedToken> tokens_;
};

// Checks a token's structure and signature; nullptr with the refusal's message when it fails.
const TSignedToken* CheckSigned(const std::string& token, const std::string& key, TTokenCheck& check) {
    TSignedTokenCache& cache = TSignedTokenCache::ForThread(key == TAuthSettings::RefreshKey);
    if (const TSignedToken* known = cache.Find(key, token)) {
        check.parsed = true;
        return known;
    }
    // Structure first: three segments whose first two are Base64url JSON objects.
    size_t d1 = token.find('.'), d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
    if (d1 == std::string::npos || d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) {
        check.message = "Token Inválido.";
        return nullptr;
    }
    json header, claims;
    try {
        // With false as its last argument, parse gives a discarded value instead of throwing,
        // which fails the is_object test; the catch is for the decoder.
        header = json::parse(TTextCodec::DecodeBase64Url(token.substr(0, d1)), nullptr, false);
        claims = json::parse(TTextCodec::DecodeBase64Url(token.substr(d1 + 1, d2 - d1 - 1)), nullptr, false);
    } catch (...) {
    }
    if (!header.is_object() || !claims.is_object()) {
        check.message = "Token Inválido.";
        return nullptr;
    }
    check.parsed = true;
    // Filled before the signature is tested, so the claims of a refused token may be unproven;
    // only check.ok vouches for them.
    check.claims = claims;

    // The signature: HS256 only, under the key, compared in constant time.
    std::string signature;
    try {
        // If decoding throws, signature stays empty and fails the size test below.
        signature = TTextCodec::DecodeBase64Url(token.substr(d2 + 1));
    } catch (...) {
    }
    // The MAC covers the text as sent, up to the second dot ("aaa.bbb" above), not the decoded
    // JSON.
    const std::string expected = THmacSha256::For(key).Mac(token.data(), d2);
    const json& alg = header.contains("alg") ? header["alg"] : json();
    // The sizes must be compared first, since CRYPTO_memcmp reads expected.size() bytes from both.
    // A header without "alg" gives a null here and is refused.
    if (!alg.is_string() || alg.get<std::string>() != "HS256" || signature.size() != expected.size() ||
        CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
        check.message = "Assinatura do token inválida";
        return nullptr;
    }
    TSignedToken signedToken;
    // Must come before the move below, which empties claims.
    signedToken.subject = TAccessToken::Subject(claims);
    signedToken.claims = std::move(claims);
    return &cache.Add(key, token, std::move(signedToken));
}

}  // namespace

namespace accesstoken {
// Counts every call of Verify, also those answered from the cache.
std::atomic<uint64_t> gVerifications{0};
}  // namespace accesstoken

uint64_t TAccessToken::Verifications() { return accesstoken::gVerifications.load(); }

// Each refusal returns at once with its own message or flag, and ok is set only at the end. The
// result holds copies, so it outlives the cache entry.
TTokenCheck TAccessToken::Verify(const std::string& Atoken, const std::string& AsecretKey) {
    ++accesstoken::gVerifications;
    TAuthSettings::EnsureKeys();
    TTokenCheck check;
    // An empty key means the access key, so EnsureKeys has to run first.
    const std::string& key = AsecretKey.empty() ? TAuthSettings::AccessKey : AsecretKey;
    const TSignedToken* signedToken = CheckSigned(Trim(Atoken), key, check);
    if (!signedToken) return check;
    const json& claims = signedToken->claims;
    check.claims = claims;
    auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number()) {
        check.message = "Token sem data de expiração (exp)";
        return check;
    }
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // The second named by exp is already too late: exp 1000 passes at 999 and is expired at 1000.
    // Reading it as a double also accepts a fraction.
    if (exp->get<double>() <= static_cast<double>(now)) {
        check.expired = true;
        check.message = "Token expirado";
        return check;
    }
    // Set only after the expiry test, so an expired token gives its claims but no subject.
    check.subject = signedToken->subject;
    if (!EntityAllowed(claims, check.subject, check.message)) {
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

// "sub" is a string that itself holds JSON, so it is parsed a second time: "{\"entCodigo\":5}"
// gives an object with entCodigo 5. Text that is not JSON gives a discarded value, so callers test
// is_object.
json TAccessToken::Subject(const json& claims) {
    if (!claims.contains("sub") || !claims["sub"].is_string()) return json();
    return json::parse(claims["sub"].get<std::string>(), nullptr, false);
}

// A live request answers only from its kept token. A snapshot without one has its authorization
// header verified here under the access key; null when that fails too.
json TAccessToken::SubjectOf(TRequestRef ARequest) {
    if (ARequest.IsLive()) {
        if (const TVerifiedToken* verified = TVerifiedToken::Of(*ARequest.live)) return Subject(verified->claims);
        return nullptr;
    }
    if (!ARequest.IsSnapshot()) return nullptr;
    if (const TVerifiedToken* verified = TVerifiedToken::Of(*ARequest.snapshot)) return Subject(verified->claims);
    std::string authorization;
    if (!ARequest.snapshot->header.TryGetValue("authorization", authorization)) return nullptr;
    if (authorization.size() > 7 && platform::text::SameText(authorization.substr(0, 7), "bearer "))
        authorization = authorization.substr(7);
    TTokenCheck check = Verify(authorization, "");
    if (!check.ok) return nullptr;
    return Subject(check.claims);
}

int32_t TAccessToken::EntityOf(TRequestRef ARequest) { return SubjectInt(SubjectOf(ARequest), "entCodigo"); }

int32_t TAccessToken::SubjectInt(const nlohmann::ordered_json& ASubject, const char* AName) {
    if (!ASubject.is_object()) return 0;
    auto member = ASubject.find(AName);
    if (member == ASubject.end()) return 0;
    if (member->is_number_integer()) return member->get<int32_t>();
    int value = 0;
    return member->is_string() && TBrFormat::TryStrToInt(member->get_ref<const std::string&>(), value) ? value : 0;
}

void TVerifiedToken::Keep(horse::THorseRequest& Req, TVerifiedToken AToken) { Req.Session() = std::move(AToken); }

// The pointer form of any_cast gives nullptr instead of throwing when Session is empty or holds
// another type. The pointer is good until Session is replaced or reset.
const TVerifiedToken* TVerifiedToken::Of(const horse::THorseRequest& Req) {
    return std::any_cast<TVerifiedToken>(&Req.Session());
}

const TVerifiedToken* TVerifiedToken::Of(const TRequestContent& ACopy) {
    return std::any_cast<TVerifiedToken>(&ACopy.Session);
}

void TVerifiedToken::Forget(horse::THorseRequest& Req) {
    // Session is cleared only when it holds a token; a value of another type stays.
    if (Of(Req)) Req.Session().reset();
}
