// Small text helpers shared by the whole program. Case changes and comparisons touch ASCII letters only;
// blanks are every character up to " " (spaces and control characters).
#pragma once

#include <string>

namespace platform::text {

inline std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Every occurrence of `from` replaced by `to`, left to right, replacements not searched again.
inline std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) s.replace(pos, from.size(), to);
    return s;
}

// An ASCII digit, whatever the locale.
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

inline std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline std::string Upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Where `word` first occurs in `s` (npos if nowhere), letters compared without regard to case.
inline size_t FindText(const std::string& s, const std::string& word) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (word.size() > s.size()) return std::string::npos;
    for (size_t p = 0; p + word.size() <= s.size(); ++p) {
        size_t i = 0;
        while (i < word.size() && fold(s[p + i]) == fold(word[i])) ++i;
        if (i == word.size()) return p;
    }
    return std::string::npos;
}

// Without the first occurrence of `word`, letters compared without regard to case.
inline std::string RemoveFirstText(const std::string& s, const std::string& word) {
    const size_t p = FindText(s, word);
    if (p == std::string::npos) return s;
    return std::string(s, 0, p).append(s, p + word.size());
}

inline bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The one percent-encoding of the program (for query values and path segments of URLs): every byte but
// the unreserved ASCII letters, digits and "-", "_", ".", "~" becomes "%" and two upper-case hex digits.
inline std::string PercentEncode(const std::string& s) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace platform::text
