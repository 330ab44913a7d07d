// Other spellings of a text, as a peer that echoes what it received may write it: every byte percent-encoded,
// every byte escaped as \uXXXX.
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

inline std::string EveryBytePercent(const std::string& AText, bool AUpper = true) {
    const char* digits = AUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (unsigned char c : AText) {
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Each byte of ASCII text as \u00XX (upper or lower case hex digits).
inline std::string EveryByteEscaped(const std::string& AText, bool AUpper = false) {
    std::string out;
    char buf[8];
    for (unsigned char c : AText) {
        std::snprintf(buf, sizeof buf, AUpper ? "\\u%04X" : "\\u%04x", c);
        out += buf;
    }
    return out;
}

}  // namespace testing_support
