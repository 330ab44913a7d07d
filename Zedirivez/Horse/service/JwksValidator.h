// TJwksValidator: checks a token issued by another identity provider of the product family. The token
// (compact JWS, RS256) names the URL of its issuer's key set in the payload member "jku"; the key set is
// fetched only from a configured trusted host (https, or http to a loopback host), the RSA public key is
// built from the matching key's "n" and "e", and the signature is verified. The token must carry an
// integral "exp" that has not passed.
//
// ValidateExternalToken never throws: a refusal is a false result with the reason in AError. On success
// ASubLegacy holds the user identifier exactly as the token gives it ("sub_legacy", else "sub").
//
// Key sets are cached per URL for CacheSeconds; a key id missing from a cached set causes one fresh fetch
// (the issuer may have rotated its keys). The cache is safe to use from many threads at once. The settings
// are written before the server listens and only read afterwards.
//
// Byte strings (decoded Base64, DER structures) are held in std::string.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class TJwksValidator {
public:
    // Host names (or IP addresses) whose key sets are trusted, compared exactly and without regard to
    // case. Empty: no external token is accepted.
    static inline std::vector<std::string> TrustedHosts;
    // How long a fetched key set is kept; 0 or less fetches it for every token.
    static inline int CacheSeconds = 300;
    // Time-out of one key-set request.
    static constexpr long FetchTimeoutMs = 5000;

    static bool ValidateExternalToken(const std::string& AToken, std::string& ASubLegacy, std::string& AError);

    // Forgets every cached key set.
    static void ClearCache();

    // Base64url without padding to bytes; throws std::runtime_error on characters outside the alphabet.
    static std::string DecodeBase64Url(const std::string& AText);
    static std::string DecodeBase64UrlText(const std::string& AText);

    // The lower-cased host of an http(s) URL (user part and port removed, brackets of an IPv6 literal
    // removed), or an empty text when the URL is not one this class would fetch from: another scheme,
    // characters outside printable ASCII, a backslash, or a malformed authority.
    static std::string HostOf(const std::string& AUrl, std::string* AScheme = nullptr);
    // True for an https URL, or an http URL to 127.0.0.1, ::1 or localhost, whose host is one of
    // TrustedHosts.
    static bool IsTrustedHost(const std::string& AUrl);

    // GET of the URL with Accept "application/json"; the body when the status is 200, else an empty text.
    // Transport failures raise platform::EHttpTransport.
    static std::string FetchJwks(const std::string& AUrl);

    // The first usable key ("n" and "e" texts) of the key set whose "kid" equals AKid; with an empty AKid
    // the first usable key whatever its "kid". False when there is none or the text is no key set.
    static bool FindKey(const std::string& AJwks, const std::string& AKid, std::string& AN, std::string& AE);

    // The PEM "PUBLIC KEY" (SubjectPublicKeyInfo, rsaEncryption) of the Base64url modulus and exponent,
    // lines ended by CR LF.
    static std::string BuildPublicKeyPem(const std::string& AN, const std::string& AE);

    // DER (ITU-T X.690) building blocks: a definite length (short form below 128, else 0x81..0x83 and up
    // to three bytes), an INTEGER of unsigned big-endian bytes (0x00 put in front when the top bit is set),
    // a SEQUENCE around its content, and the concatenation of byte strings.
    static std::string DerLength(size_t ALength);
    static std::string DerInteger(const std::string& ABytes);
    static std::string DerSequence(const std::string& AContent);
    static std::string ConcatBytes(std::initializer_list<std::string> AParts);

private:
    // The key set of the URL from the cache, or fetched (and cached) when absent, expired or AFresh.
    // AFromCache tells which.
    static std::string GetJwks(const std::string& AUrl, bool AFresh, bool& AFromCache);
    static bool VerifyRs256(const std::string& APem, const std::string& ASignedInput, const std::string& ASignature);
};
