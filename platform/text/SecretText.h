// Secrets out of the texts that leave the process (the caller's answer, log lines on the console and to the log
// service, audit records, stored records of failures): what would let a reader act as the server or a user
// becomes "***". The bytes the server parses, stores as data or sends on are never masked.
//
// A name (header, query key, JSON member) is secret when it contains, in any letter case, AUTHORIZATION, TOKEN,
// SENHA, PASSWORD, PASSWD, PSSWD, PWD, SECRET, SEGREDO, APIKEY, API_KEY, API-KEY or CODIGOACESSO, or is "key".
// A value is found where its bytes stand and also in the text's reading: percent-encoded bytes (either case,
// any of them), JSON escapes (\uXXXX for any character, a UTF-16 pair, \/ \" \\ ...), line breaks and tabs inside
// it, which are read past, and ASCII letters in either case (a value echoed upper-cased). Base64 and HTML entities
// are not read, nor other letters in another case. A value shorter than kMinSecretLength is not
// looked for (it cannot be told from ordinary text). Masks are linear in the text's length.
//
// The configured secrets (passwords and keys of the settings) are masked in every text that leaves; the
// secrets of the outgoing calls that a piece of work made (the values of their secret headers and query
// entries, noted by the HTTP transport while a TCallSecretsScope lives on the thread) in what leaves from it.
#pragma once

#include <cstddef>
#include <memory>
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

class TMatcher;

// The values to look for, with the configured secrets, built once for many texts.
class TSecretMask {
public:
    explicit TSecretMask(const std::vector<std::string>& AValues);
    // The text with every place that holds a value, as it stands or in its reading, replaced by "***".
    std::string Apply(std::string AText) const;

private:
    std::shared_ptr<const TMatcher> matcher_;
};

// The text with every occurrence of each value (and of the configured secrets) replaced by "***".
std::string MaskValues(std::string AText, const std::vector<std::string>& AValues);

// The configured secrets, replaced as a whole (read once with the settings); empty values are left out.
void SetConfiguredSecrets(std::vector<std::string> AValues);
std::vector<std::string> ConfiguredSecrets();

// One piece of work (a request, a background job): while a scope lives on a thread, the secrets of the outgoing
// calls made on the thread are kept for the work, and what leaves from the thread is masked with them
// (MaskForExit). A scope opened inside another starts a piece of work with what the outer one holds; a thread
// that works for another's piece of work (a lane of a send) joins it with the work that Share gave, so that its
// calls' secrets mask what the work lets leave, and the other way round.
class TCallSecretsScope {
public:
    struct TWork;

    TCallSecretsScope();
    explicit TCallSecretsScope(std::shared_ptr<TWork> AWork);
    ~TCallSecretsScope();
    TCallSecretsScope(const TCallSecretsScope&) = delete;
    TCallSecretsScope& operator=(const TCallSecretsScope&) = delete;

    // The calling thread's current piece of work (null outside every scope), for a thread that joins it.
    static std::shared_ptr<TWork> Share();
    // The transport's note of a call's secret values (CallSecrets); outside every scope nothing is kept.
    static void Note(const std::vector<std::string>& AValues);
    // Whether the thread's current piece of work has made an outgoing call.
    static bool CalledOut();

private:
    std::shared_ptr<TWork> previous_;
};

// The text as it may leave the process: the configured secrets and those of the calls of the thread's current
// piece of work written "***".
std::string MaskForExit(std::string AText);

}  // namespace platform::text
