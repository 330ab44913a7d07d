#include "RadOzar/LogRedaction.h"

#include "platform/text/TextUtil.h"

namespace radozar {
namespace {

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsTokenChar(char c) { return IsWordChar(c) || c == '.' || c == '+' || c == '/' || c == '=' || c == '~'; }

bool IsSecretName(const std::string& word) {
    const std::string u = platform::text::Upper(word);
    for (const char* marker : {"SENHA", "PASSWORD", "PASSWD", "PSSWD", "PWD", "SECRET", "SEGREDO", "TOKEN", "APIKEY",
                               "API_KEY", "AUTHORIZATION"})
        if (u.find(marker) != std::string::npos) return true;
    return false;
}

bool IsScheme(const std::string& word) {
    return platform::text::SameText(word, "Bearer") || platform::text::SameText(word, "Basic") ||
           platform::text::SameText(word, "Digest");
}

size_t SkipBlanks(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

size_t TokenEnd(const std::string& s, size_t i) {
    while (i < s.size() && IsTokenChar(s[i])) ++i;
    return i;
}

// A JWT-like token at i ("eyJ" + base64url, a dot, base64url, a dot, optional base64url): its end, or i.
size_t JwtEnd(const std::string& s, size_t i) {
    if (s.compare(i, 3, "eyJ") != 0) return i;
    size_t j = i;
    for (int segment = 0; segment < 3; ++segment) {
        const size_t start = j;
        while (j < s.size() && IsWordChar(s[j])) ++j;
        if (segment < 2) {
            if (j == start || j >= s.size() || s[j] != '.') return i;
            ++j;
        }
    }
    return j;
}

// After a secret-like name ending at i: the separator and the value. Appends what it consumed (the value as
// "***") to out and returns the position after it, or returns i with out unchanged when no value follows.
size_t RedactValue(const std::string& s, size_t i, std::string& out) {
    size_t j = i;
    if (j < s.size() && (s[j] == '"' || s[j] == '\'')) ++j;  // the quote that closes a JSON name
    j = SkipBlanks(s, j);
    if (j >= s.size() || (s[j] != '=' && s[j] != ':')) return i;
    ++j;
    j = SkipBlanks(s, j);
    if (j >= s.size()) return i;
    if (s[j] == '"' || s[j] == '\'') {
        const char quote = s[j];
        size_t k = j + 1;
        while (k < s.size() && s[k] != quote) k += (s[k] == '\\' && k + 1 < s.size()) ? 2 : 1;
        out += s.substr(i, j + 1 - i) + "***";
        return k;  // the closing quote (if any) is copied by the caller
    }
    size_t k = TokenEnd(s, j);
    if (k == j) return i;
    if (IsScheme(s.substr(j, k - j))) {
        const size_t next = SkipBlanks(s, k);
        const size_t end = TokenEnd(s, next);
        if (end > next) k = end;
    }
    out += s.substr(i, j - i) + "***";
    return k;
}

}  // namespace

std::string RedactSecrets(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (!IsWordChar(s[i]) || (i > 0 && IsWordChar(s[i - 1]))) {
            out += s[i++];
            continue;
        }
        if (size_t end = JwtEnd(s, i); end > i) {
            out += "***";
            i = end;
            continue;
        }
        size_t e = i;
        while (e < s.size() && IsWordChar(s[e])) ++e;
        const std::string word = s.substr(i, e - i);
        out += word;
        if (IsScheme(word) && e < s.size() && s[e] == ' ') {
            const size_t next = SkipBlanks(s, e);
            const size_t end = TokenEnd(s, next);
            if (end > next) {
                out += s.substr(e, next - e) + "***";
                i = end;
                continue;
            }
        }
        i = IsSecretName(word) ? RedactValue(s, e, out) : e;
    }
    return out;
}

}  // namespace radozar
