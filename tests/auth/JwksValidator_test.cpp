/*
 * Checks external tokens signed with RS256 whose public key comes from the key set named in the
 * token's own "jku" member. The tests sign tokens with RSA keys generated at run time, serve key
 * sets from a local fake HTTP peer, and compare the result, the identifier and the exact error
 * text. Validation goes from the token's form and claims to the trusted host, then to the cached
 * or fetched key set, the choice of a key and the signature. The trusted hosts, the cache time and
 * the cache are static state of TJwksValidator, so the fixture resets them around each test. The
 * later tests call the host, DER, PEM and Base64 helpers directly.
 */
#include "Zedirivez/Horse/service/JwksValidator.h"

#include "Zedirivez/lib/TextCodec.h"
#include "tests/fakes/FakeHttpPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

using json = nlohmann::json;
using testing_support::TFakeHttpPeer;

namespace {

// Whole seconds since 1970, the unit of the "exp" member. The fraction is cut off, which matters
// to the test where the expiry equals the current second.
long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string B64u(const std::string& bytes) { return TTextCodec::EncodeBase64Url(bytes); }

// An RSA key pair made for the test, its JWK members and RS256 signatures with it.
struct TRsaKey {
    // The deleter frees the key together with the object. The pointer also makes the struct
    // impossible to copy, which is why KeyA and KeyB return references.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_RSA_gen(2048), EVP_PKEY_free};

    // Gives the number as big-endian bytes without leading zeros, the form a JWK needs before
    // Base64url. A 2048-bit modulus gives 256 bytes, and the exponent 65537 gives 01 00 01.
    std::string Param(const char* name) const {
        // Must start as null: OpenSSL then allocates the number, and the BN_free below has to
        // release it.
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key.get(), name, &bn);
        std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(bn);
        return bytes;
    }
    std::string N() const { return B64u(Param(OSSL_PKEY_PARAM_RSA_N)); }
    std::string E() const { return B64u(Param(OSSL_PKEY_PARAM_RSA_E)); }
    // An empty kid leaves the member out altogether, which is not the same as an empty "kid" and
    // is what the cases about sets without ids need.
    json Jwk(const std::string& kid) const {
        json k = {{"kty", "RSA"}, {"n", N()}, {"e", E()}};
        if (!kid.empty()) k["kid"] = kid;
        return k;
    }

    std::string SignBytes(const std::string& input) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get());
        // The first EVP_DigestSign call has no output buffer and only reports the largest size;
        // the second writes the signature and sets the real length, to which the text is then cut.
        // For a 2048-bit key that is 256 bytes.
        size_t len = 0;
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        std::string sig(len, '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        sig.resize(len);
        return sig;
    }
    // The signature covers the encoded text "header.payload", not the JSON. It is made with RS256
    // whatever the header claims, so a case can state "HS256" or "none" and still carry a real
    // signature.
    std::string Token(const json& payload, const json& header = {{"alg", "RS256"}, {"kid", "k1"}}) const {
        const std::string input = B64u(header.dump()) + "." + B64u(payload.dump());
        return input + "." + B64u(SignBytes(input));
    }
};

// Key generation is slow; the suite shares two pairs.
const TRsaKey& KeyA() {
    // Made on first use. C++ guarantees a single initialization even if several threads arrive
    // together.
    static TRsaKey k;
    return k;
}
const TRsaKey& KeyB() {
    static TRsaKey k;
    return k;
}

// Keeps the order of the keys, which decides the result for a token without a kid.
std::string KeySet(std::initializer_list<json> keys) {
    json set = {{"keys", json::array()}};
    for (const json& k : keys) set["keys"].push_back(k);
    return set.dump();
}

struct TOutcome {
    bool ok;
    std::string sub;
    std::string error;
};

// The outcome starts with false and two empty texts, so an empty error after a success means that
// the validator wrote nothing there.
TOutcome Validate(const std::string& token) {
    TOutcome o{};
    o.ok = TJwksValidator::ValidateExternalToken(token, o.sub, o.error);
    return o;
}

// Every test has its own peer, so the request counts start at zero. The member is built before
// SetUp, which already needs it to register the default answer.
class JwksValidatorTest : public ::testing::Test {
protected:
    TFakeHttpPeer peer;

    void SetUp() override {
        TJwksValidator::TrustedHosts = {"127.0.0.1"};
        TJwksValidator::CacheSeconds = 300;
        // Cached sets are kept by URL and outlive a test. A later peer could be given the same
        // port and be answered for by an old entry.
        TJwksValidator::ClearCache();
        peer.Answer("/jwks", 200, KeySet({KeyA().Jwk("k1")}));
    }
    void TearDown() override {
        // Goes back to no trusted host, so a test without this fixture has to name the hosts it
        // relies on.
        TJwksValidator::TrustedHosts.clear();
        TJwksValidator::CacheSeconds = 300;
        TJwksValidator::ClearCache();
    }

    std::string Jku(const std::string& path = "/jwks") const { return peer.BaseUrl() + path; }
    // A payload that passes as it stands and expires in five minutes. The cases change one member
    // at a time, so a refusal can be traced to that member.
    json Payload(const std::string& path = "/jwks") const {
        return {{"jku", Jku(path)}, {"sub_legacy", "42"}, {"exp", Now() + 300}};
    }
    size_t Fetches(const std::string& path = "/jwks") {
        size_t n = 0;
        for (auto& r : peer.Requests()) n += r.path == path;
        return n;
    }
};

}  // namespace

// Covers the accepted variants. "sub_legacy" wins over "sub", a number is returned as text, so 42
// gives "42", and the case of "alg" and blanks around the token do not matter.
TEST_F(JwksValidatorTest, AcceptsAGenuineTokenAndReturnsItsIdentifier) {
    json onlySub = Payload();
    onlySub.erase("sub_legacy");
    onlySub["sub"] = "77";
    json both = Payload();
    both["sub"] = "77";
    json numeric = Payload();
    numeric["sub_legacy"] = 42;
    json userAndPort = Payload();
    userAndPort["jku"] = "http://someone@127.0.0.1:" + std::to_string(peer.Port()) + "/jwks";
    struct Case {
        const char* name;
        std::string token;
        std::string sub;
    } cases[] = {
        {"sub_legacy", KeyA().Token(Payload()), "42"},
        {"sub when sub_legacy is absent", KeyA().Token(onlySub), "77"},
        {"sub_legacy before sub", KeyA().Token(both), "42"},
        {"numeric sub_legacy as text", KeyA().Token(numeric), "42"},
        {"alg in lower case", KeyA().Token(Payload(), {{"alg", "rs256"}, {"kid", "k1"}}), "42"},
        {"user part and port in the jku", KeyA().Token(userAndPort), "42"},
        {"blanks around the token", "  " + KeyA().Token(Payload()) + "\r\n", "42"},
    };
    for (auto& c : cases) {
        auto o = Validate(c.token);
        EXPECT_TRUE(o.ok) << c.name << ": " << o.error;
        EXPECT_EQ(o.sub, c.sub) << c.name;
        EXPECT_EQ(o.error, "") << c.name;
    }
    auto requests = peer.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/jwks");
    auto accept = requests[0].headers.find("Accept");
    ASSERT_NE(accept, requests[0].headers.end());
    EXPECT_EQ(accept->second, "application/json");
}

// In each case the token is well formed and its kid "k1" finds a key, so the refusal comes from
// the signature. The token signed with KeyB also says "k1" and is therefore checked against KeyA.
TEST_F(JwksValidatorTest, RefusesTamperedTokensAndOtherKeys) {
    const std::string good = KeyA().Token(Payload());
    const size_t dot1 = good.find('.'), dot2 = good.rfind('.');
    json other = Payload();
    other["sub_legacy"] = "1";
    // Keeps the header with its dot and the signature with its dot and swaps only the middle part,
    // so the old signature stands over a changed payload.
    const std::string otherPayload = good.substr(0, dot1 + 1) + B64u(other.dump()) + good.substr(dot2);
    std::string badSignature = good;
    // Changes a character well inside the signature to a different one. The last character would
    // be a poor choice: 256 bytes need 342 characters without padding, and the final one carries
    // only two useful bits, so changing it might not alter the bytes.
    badSignature[dot2 + 10] = badSignature[dot2 + 10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string token;
    } cases[] = {
        {"payload replaced", otherPayload},
        {"signature changed", badSignature},
        {"signature cut short", good.substr(0, good.size() - 8)},
        {"signed with another key", KeyB().Token(Payload())},
    };
    for (auto& c : cases) {
        auto o = Validate(c.token);
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_EQ(o.error, "Assinatura do token inválida") << c.name;
    }
}

// Everything refused from the token alone: the key set is never asked for.
TEST_F(JwksValidatorTest, RefusesBeforeFetchingTheKeySet) {
    const std::string jku = Jku();
    const std::string port = std::to_string(peer.Port());
    // Replaces one payload member, or removes it when the value is null, and signs the result. The
    // signature is therefore genuine and cannot be the cause of the refusal.
    auto with = [&](const char* member, const json& value) {
        json p = Payload();
        if (value.is_null()) p.erase(member);
        else p[member] = value;
        return KeyA().Token(p);
    };
    const std::string good = KeyA().Token(Payload());
    const std::string localhost = "http://localhost:" + port + "/jwks";
    const std::string plainHttp = "http://login.example.org/jwks";
    const std::string ftp = "ftp://127.0.0.1:" + port + "/jwks";
    const std::string file = "file:///etc/passwd";
    json noSubs = Payload();
    noSubs.erase("sub_legacy");
    struct Case {
        const char* name;
        std::string token;
        std::string error;
    } cases[] = {
        {"two parts", good.substr(0, good.rfind('.')), "Token malformado"},
        {"four parts", good + ".x", "Token malformado"},
        {"empty", "", "Token malformado"},
        {"header not JSON", B64u("not json") + good.substr(good.find('.')), "Token inválido"},
        {"payload an array", B64u(R"({"alg":"RS256"})") + "." + B64u("[1]") + ".x", "Token inválido"},
        {"bad Base64", "a*b." + good.substr(good.find('.') + 1), "Texto Base64 inválido"},
        {"alg HS256", KeyA().Token(Payload(), {{"alg", "HS256"}}), "Algoritmo não suportado: HS256"},
        {"alg none", KeyA().Token(Payload(), {{"alg", "none"}}), "Algoritmo não suportado: none"},
        {"no alg", KeyA().Token(Payload(), json::object()), "Algoritmo não suportado: "},
        {"no jku", with("jku", nullptr), "Token sem a URL do JWKS (jku)"},
        {"jku not text", with("jku", 5), "Token sem a URL do JWKS (jku)"},
        {"host not trusted", with("jku", localhost), "Domínio do JWKS não autorizado: " + localhost},
        {"http to a non-loopback host", with("jku", plainHttp), "Domínio do JWKS não autorizado: " + plainHttp},
        {"ftp", with("jku", ftp), "Domínio do JWKS não autorizado: " + ftp},
        {"file", with("jku", file), "Domínio do JWKS não autorizado: " + file},
        {"no identifier", KeyA().Token(noSubs), "Token sem identificador do usuário (sub_legacy)"},
        {"blank identifier", with("sub_legacy", "  "), "Token sem identificador do usuário (sub_legacy)"},
        {"expired", with("exp", Now() - 10), "Token expirado"},
        {"exp before 1970", with("exp", -1), "Token expirado"},
        {"no exp", with("exp", nullptr), "Token sem data de expiração (exp)"},
        {"exp as text", with("exp", std::to_string(Now() + 300)), "Token sem data de expiração (exp)"},
        {"exp with a fraction", with("exp", static_cast<double>(Now()) + 300.5), "Token sem data de expiração (exp)"},
    };
    // login.example.org is trusted here, so its plain http case fails because of the scheme and
    // not because of the host. Plain http is accepted for loopback hosts only.
    TJwksValidator::TrustedHosts = {"127.0.0.1", "login.example.org"};
    for (auto& c : cases) {
        auto o = Validate(c.token);
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_EQ(o.error, c.error) << c.name;
    }
    // Proves the order of the checks: none of the refusals above caused a request to the peer.
    EXPECT_EQ(peer.Requests().size(), 0u);
}

// The limit is inclusive: a token with exp 1000 passes while the clock reads 1000 and is expired
// at 1001, with no extra tolerance.
TEST_F(JwksValidatorTest, AnExpiryEqualToTheCurrentSecondPasses) {
    // Retried when the second turns during the call, which would make the case an expired one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        json p = Payload();
        const long long now = Now();
        p["exp"] = now;
        auto o = Validate(KeyA().Token(p));
        // If the second has changed, the validator may have seen either value and the result
        // proves nothing, so the attempt is dropped before it is asserted.
        if (Now() != now) continue;
        EXPECT_TRUE(o.ok) << o.error;
        return;
    }
    FAIL() << "the clock turned on every attempt";
}

TEST_F(JwksValidatorTest, PicksTheKeyByItsId) {
    // For kid "k1" the search has to pass a text entry, a key with another id and an entry without
    // "kty" before it reaches KeyA. The KeyB entry with the same id comes last, so choosing it
    // would show up as a refused signature.
    peer.Answer("/jwks", 200,
                json{{"keys", json::array({"not a key", KeyB().Jwk("k1-old"), {{"kid", "k1"}, {"n", KeyA().N()}},
                                           KeyA().Jwk("k1"), KeyB().Jwk("k1")})}}
                    .dump());
    peer.Answer("/nokid", 200, KeySet({KeyA().Jwk("")}));
    // KeyB stands first and the token is signed with KeyA. The refused signature proves that a
    // token without a kid is tried with the first key alone, and not with each in turn.
    peer.Answer("/firstwins", 200, KeySet({KeyB().Jwk("x"), KeyA().Jwk("k1")}));
    struct Case {
        const char* name;
        std::string token;
        std::string error;
    } cases[] = {
        {"kid matched past unusable keys", KeyA().Token(Payload()), ""},
        {"kid that no key carries", KeyA().Token(Payload(), {{"alg", "RS256"}, {"kid", "k9"}}),
         "Chave pública não encontrada no JWKS"},
        {"set without kid serves a token without kid", KeyA().Token(Payload("/nokid"), {{"alg", "RS256"}}), ""},
        {"token with kid and a set without kid", KeyA().Token(Payload("/nokid")),
         "Chave pública não encontrada no JWKS"},
        {"token without kid takes the first key", KeyA().Token(Payload("/firstwins"), {{"alg", "RS256"}}),
         "Assinatura do token inválida"},
    };
    for (auto& c : cases) {
        // Without this the cases would share cached sets, and the result of one could depend on
        // the requests of another.
        TJwksValidator::ClearCache();
        auto o = Validate(c.token);
        EXPECT_EQ(o.ok, c.error.empty()) << c.name << ": " << o.error;
        EXPECT_EQ(o.error, c.error) << c.name;
    }
}

// Follows the total number of requests: 1 after two tokens for one URL, 2 after the URL with a
// query, 3 after the rotation, 4 after the unknown kid, and still 4 after a refused signature. The
// steps build on each other, so their order must stay.
TEST_F(JwksValidatorTest, CachesTheKeySetAndRefetchesOnceForAnUnknownKey) {
    ASSERT_TRUE(Validate(KeyA().Token(Payload())).ok);
    ASSERT_TRUE(Validate(KeyA().Token(Payload())).ok);
    EXPECT_EQ(peer.Requests().size(), 1u) << "the second token is checked against the cached set";

    // Each URL, query included, has its own entry.
    ASSERT_TRUE(Validate(KeyA().Token(Payload("/jwks?v=2"))).ok);
    ASSERT_TRUE(Validate(KeyA().Token(Payload("/jwks?v=2"))).ok);
    EXPECT_EQ(peer.Requests().size(), 2u);

    // The issuer rotates to a new key: the cached set lacks it, so it is fetched once more.
    peer.Answer("/jwks", 200, KeySet({KeyA().Jwk("k1"), KeyB().Jwk("k2")}));
    auto rotated = Validate(KeyB().Token(Payload(), {{"alg", "RS256"}, {"kid", "k2"}}));
    EXPECT_TRUE(rotated.ok) << rotated.error;
    EXPECT_EQ(peer.Requests().size(), 3u);

    auto unknown = Validate(KeyA().Token(Payload(), {{"alg", "RS256"}, {"kid", "k9"}}));
    EXPECT_EQ(unknown.error, "Chave pública não encontrada no JWKS");
    EXPECT_EQ(peer.Requests().size(), 4u) << "exactly one refetch for the unknown key";

    // A refused signature is no reason to fetch again.
    EXPECT_EQ(Validate(KeyB().Token(Payload())).error, "Assinatura do token inválida");
    EXPECT_EQ(peer.Requests().size(), 4u);
}

// With a cache time of 0 a stored set is not reused, so two tokens cost two fetches. SetUp puts
// the value back to 300 for the next test.
TEST_F(JwksValidatorTest, WithoutCachingEveryTokenFetches) {
    TJwksValidator::CacheSeconds = 0;
    ASSERT_TRUE(Validate(KeyA().Token(Payload())).ok);
    ASSERT_TRUE(Validate(KeyA().Token(Payload())).ok);
    EXPECT_EQ(Fetches(), 2u);
}

TEST_F(JwksValidatorTest, ManyThreadsShareTheCache) {
    // Signed once before the threads start, so they share only the validator and not the OpenSSL
    // signing code.
    const std::string token = KeyA().Token(Payload());
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) good += Validate(token).ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 40);
    // Eight threads with five validations each make 40 successes. All of them may find the cache
    // empty at the start and fetch once, but no thread should need a second fetch, hence at most
    // 8.
    EXPECT_LE(Fetches(), 8u);
}

TEST_F(JwksValidatorTest, ReportsAPeerThatFails) {
    // The body is a well-formed key set, so only the status 500 can be the reason for the refusal.
    peer.Answer("/broken", 500, R"({"keys":[]})");
    peer.Handle("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(Jku("/jwks"));
    });
    auto broken = Validate(KeyA().Token(Payload("/broken")));
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.error, "Falha ao obter o JWKS em " + Jku("/broken"));

    // A failed fetch is not cached: once the peer recovers the token passes.
    peer.Answer("/broken", 200, KeySet({KeyA().Jwk("k1")}));
    EXPECT_TRUE(Validate(KeyA().Token(Payload("/broken"))).ok);
    EXPECT_EQ(Fetches("/broken"), 2u);

    // Redirects are not followed: they could lead to a host nobody trusted.
    auto moved = Validate(KeyA().Token(Payload("/moved")));
    EXPECT_EQ(moved.error, "Falha ao obter o JWKS em " + Jku("/moved"));
    // The redirect points to a path that would have served the right key. No request there shows
    // that the validator stopped at the redirect itself.
    EXPECT_EQ(Fetches("/jwks"), 0u);

    // A peer that is down: the transport failure is the message.
    std::string downUrl;
    {
        // This peer lives only long enough to be given a port. After the block nothing listens
        // there, so the connection fails.
        TFakeHttpPeer gone;
        downUrl = gone.BaseUrl() + "/jwks";
    }
    json down = Payload();
    down["jku"] = downUrl;
    auto unreachable = Validate(KeyA().Token(down));
    EXPECT_FALSE(unreachable.ok);
    // Only the URL is looked for, because the rest of the message comes from the transport and can
    // differ between systems.
    EXPECT_NE(unreachable.error.find(downUrl), std::string::npos) << unreachable.error;
}

TEST(JwksValidatorHost, AcceptsOnlyConfiguredHostsOverSafeSchemes) {
    static const char kNulInHostText[] = "https://evil.com\0@login.example.org/";
    const std::string kNulInHost(kNulInHostText, sizeof kNulInHostText - 1);
    // The entries carry blanks, capitals and brackets on purpose: the configured names are tidied
    // before the comparison, just like the host from the URL.
    TJwksValidator::TrustedHosts = {"127.0.0.1", " Login.Example.org ", "[::1]"};
    struct Case {
        std::string url;
        bool trusted;
    } cases[] = {
        {"https://login.example.org/jwks", true},
        {"HTTPS://LOGIN.EXAMPLE.ORG:8443/.well-known/jwks.json", true},
        {"https://user:pw@login.example.org:443/jwks", true},
        {"  https://login.example.org/jwks  ", true},
        {"https://login.example.org?x=1", true},
        {"http://127.0.0.1:8080/jwks", true},
        {"http://[::1]:8080/jwks", true},
        {"https://[::1]/jwks", true},
        {"http://login.example.org/jwks", false},
        {"http://localhost/jwks", false},
        {"https://evil.login.example.org/jwks", false},
        {"https://login.example.org.evil.com/jwks", false},
        {"https://xlogin.example.org/jwks", false},
        {"https://evil.com/login.example.org", false},
        {"https://evil.com?@login.example.org/", false},
        {"https://evil.com#@login.example.org/", false},
        {"https://evil.com\\@login.example.org/", false},
        {kNulInHost, false},
        {"https://a@evil.com@login.example.org/", false},
        {"https://login.example.org@evil.com/", false},
        {"https://login.example.org:x/", false},
        {"https://[::1/jwks", false},
        {"https://[::1%25eth0]/jwks", false},
        {"ftp://127.0.0.1/jwks", false},
        {"file:///etc/passwd", false},
        {"//login.example.org/jwks", false},
        {"login.example.org/jwks", false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(TJwksValidator::IsTrustedHost(c.url), c.trusted) << c.url;

    // The result has no user part, port or brackets and is in lower case, the form in which hosts
    // are compared.
    EXPECT_EQ(TJwksValidator::HostOf("https://u@[::1]:9/x"), "::1");
    EXPECT_EQ(TJwksValidator::HostOf("https://Host.Example:1/"), "host.example");

    TJwksValidator::TrustedHosts.clear();
    EXPECT_FALSE(TJwksValidator::IsTrustedHost("https://login.example.org/jwks")) << "nothing trusted by default";
}

// A DER length below 128 is a single byte. From 128 on, the first byte is 0x80 plus the number of
// length bytes that follow, most significant first: 256 becomes 82 01 00. Expected values that
// contain a zero byte are given an explicit size, as the literal would otherwise end there.
TEST(JwksValidatorDer, EncodesLengthsAndIntegers) {
    struct LengthCase {
        size_t length;
        std::string der;
    } lengths[] = {
        {0, std::string(1, '\0')},
        {127, "\x7F"},
        {128, "\x81\x80"},
        {255, "\x81\xFF"},
        {256, std::string("\x82\x01\x00", 3)},
        {65535, "\x82\xFF\xFF"},
        {65536, std::string("\x83\x01\x00\x00", 4)},
    };
    for (auto& c : lengths) EXPECT_EQ(TJwksValidator::DerLength(c.length), c.der) << c.length;
    // 0x1000000 is the first length that needs four length bytes; the encoder stops at three and
    // throws.
    EXPECT_THROW(TJwksValidator::DerLength(0x1000000), std::length_error);

    EXPECT_EQ(TJwksValidator::DerInteger("\x7F"), "\x02\x01\x7F");
    // DER integers are signed, so a value whose top bit is set gets a leading 00 to stay positive:
    // 80 becomes 02 02 00 80, while 7F needs no extra byte.
    EXPECT_EQ(TJwksValidator::DerInteger("\x80"), std::string("\x02\x02\x00\x80", 4));
    EXPECT_EQ(TJwksValidator::DerInteger(std::string("\x01\x00\x01", 3)), std::string("\x02\x03\x01\x00\x01", 5));
    const std::string long200(200, 'x');
    // 200 is C8 in hexadecimal and lies above 127, so the length takes the long form 81 C8 after
    // the sequence tag 30.
    EXPECT_EQ(TJwksValidator::DerSequence(long200), "\x30\x81\xC8" + long200);
    EXPECT_EQ(TJwksValidator::ConcatBytes({"ab", "", std::string(1, '\0'), "c"}), std::string("ab\0c", 4));
}

TEST(JwksValidatorDer, BuildsThePublicKeyOfA2048BitModulus) {
    const TRsaKey& rsa = KeyA();
    const std::string pem = TJwksValidator::BuildPublicKeyPem(rsa.N(), rsa.E());

    // PEM lines of at most 64 characters, each ended by CR LF.
    ASSERT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----\r\n", 0), 0u);
    ASSERT_TRUE(pem.ends_with("\r\n-----END PUBLIC KEY-----\r\n"));
    std::string body;
    // Walks the lines after the BEGIN line and joins all but the END line into one Base64 text.
    // The assertion on "end" also protects the step to the next line, since adding 2 to npos would
    // wrap round to the start.
    for (size_t at = pem.find("\r\n") + 2; at < pem.size();) {
        size_t end = pem.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = pem.substr(at, end - at);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        if (line.rfind("-----END", 0) != 0) {
            EXPECT_LE(line.size(), 64u);
            body += line;
        }
        at = end + 2;
    }
    const std::string der = TTextCodec::DecodeBase64(body);
    // SEQUENCE (0x82 length) { AlgorithmIdentifier, BIT STRING (0x82 length, no unused bits) {
    //   SEQUENCE { INTEGER n with a leading 0x00 (the top bit of a 2048-bit modulus is set), INTEGER e } } }
    ASSERT_EQ(der.size(), 294u);
    EXPECT_EQ(der.substr(0, 4), "\x30\x82\x01\x22");
    EXPECT_EQ(der.substr(4, 15), std::string("\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01\x05\x00", 15));
    EXPECT_EQ(der.substr(19, 5), std::string("\x03\x82\x01\x0F\x00", 5));
    EXPECT_EQ(der.substr(24, 4), "\x30\x82\x01\x0A");
    EXPECT_EQ(der.substr(28, 5), std::string("\x02\x82\x01\x01\x00", 5));
    // The modulus starts at 33, after headers of 4, 15, 5, 4 and 5 bytes, the last of which
    // includes the leading 00. It must be compared without that zero, because Param returns the
    // bare number.
    EXPECT_EQ(der.substr(33, 256), rsa.Param(OSSL_PKEY_PARAM_RSA_N));

    // OpenSSL reads it back as the same public key.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> read(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                             EVP_PKEY_free);
    ASSERT_TRUE(read);
    // EVP_PKEY_eq returns 1 only for equal keys; 0 and negative values mean different or not
    // comparable. Testing for "not zero" would let the negative ones pass.
    EXPECT_EQ(EVP_PKEY_eq(read.get(), rsa.key.get()), 1);
}

// The URL alphabet uses "-" and "_" for the values 62 and 63. "-_8" gives the bits 111110 111111
// 111100, which are the bytes FB FF with two spare bits dropped. Padding is optional, so "QQ" and
// "QQ==" both give "A".
TEST(JwksValidatorBase64, DecodesTheUrlAlphabetWithoutPadding) {
    struct Case {
        std::string text, bytes;
    } cases[] = {
        {"", ""}, {"QQ", "A"}, {"QUI", "AB"}, {"QUJD", "ABC"}, {"QQ==", "A"}, {"-_8", "\xFB\xFF"},
    };
    for (auto& c : cases) EXPECT_EQ(TJwksValidator::DecodeBase64Url(c.text), c.bytes) << c.text;
    EXPECT_EQ(TJwksValidator::DecodeBase64UrlText("w6fDow"), "çã");
    EXPECT_THROW(TJwksValidator::DecodeBase64Url("a*bc"), std::runtime_error);
    // Five characters leave one over after a group of four. It carries only six bits, too few for
    // a byte, so the text is refused rather than shortened.
    EXPECT_THROW(TJwksValidator::DecodeBase64Url("QUJDR"), std::runtime_error);
}
