// Lexing help for SQL text: where a quoted literal, a quoted name or a comment ends, so that code that
// rewrites statements leaves their contents alone.
#pragma once

#include <algorithm>
#include <string>

namespace platform::db {

// The end (one past) of the literal ('...'), quoted name ("..."), line comment (-- ...) or block comment
// (/* ... */) that starts at `i`; std::string::npos when none starts there. A doubled quote stays inside
// its literal; an unterminated one runs to the end of the text.
inline size_t SqlNonCodeEnd(const std::string& sql, size_t i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
        size_t j = i + 1;
        while (j < sql.size()) {
            if (sql[j] == c) {
                if (j + 1 < sql.size() && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        return std::min(j + 1, sql.size());
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
        size_t end = sql.find('\n', i);
        return end == std::string::npos ? sql.size() : end;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
        size_t end = sql.find("*/", i + 2);
        return end == std::string::npos ? sql.size() : end + 2;
    }
    return std::string::npos;
}

}  // namespace platform::db
