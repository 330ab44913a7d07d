// Secrets out of the texts that come back from outgoing calls (their URL, their error, the peer's body) before
// they reach an answer, a log line or a record: what would let a reader act as the server or a user becomes
// "***".
//
// A name (header, query key, JSON member) is secret when it contains, in any letter case, AUTHORIZATION, TOKEN,
// SENHA, PASSWORD, PASSWD, PSSWD, PWD, SECRET, SEGREDO, APIKEY, API_KEY, API-KEY or CODIGOACESSO, or is "key".
// Values are masked wherever they stand, also percent-encoded or escaped as in a JSON string; a value shorter
// than kMinSecretLength is not looked for (it cannot be told from ordinary text). The configured secrets
// (passwords and keys of the settings) are masked in every such text; a call's own secrets (the values of its
// secret headers and query entries) in the texts of that call. Every function is linear in the text's length
// (times the number of values).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::text {

inline constexpr const char* kSecretMask = "***";
inline constexpr size_t kMinSecretLength = 4;

bool IsSecretName(const std::string& AName);

// The URL with the value of each query entry of a secret name, and the password of its user part, "***".
std::string MaskUrl(const std::string& AUrl);

// The values a call carries as secrets: those of its secret headers (an Authorization value whole and without
// its scheme word) and of the secret query entries of its URL (as sent and decoded), and its URL's password.
std::vector<std::string> CallSecrets(const std::string& AUrl,
                                     const std::vector<std::pair<std::string, std::string>>& AHeaders);

// The forms to look for of a call's secret values and of the configured secrets, built once for all the texts
// of one call (its failure, its body, each of its headers).
class TSecretMask {
public:
    explicit TSecretMask(const std::vector<std::string>& AValues);
    // The text with every occurrence of each form replaced by "***".
    std::string Apply(std::string AText) const;

private:
    std::vector<std::string> forms_;  // longest first
};

// The text with every occurrence of each value (and of the configured secrets) replaced by "***".
std::string MaskValues(std::string AText, const std::vector<std::string>& AValues);

// The configured secrets, replaced as a whole (read once with the settings); empty values are left out.
void SetConfiguredSecrets(std::vector<std::string> AValues);
std::vector<std::string> ConfiguredSecrets();

}  // namespace platform::text
