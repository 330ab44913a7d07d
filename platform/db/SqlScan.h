// Lexing help for SQL text: where a quoted literal, a quoted name or a comment ends, so that code that
// rewrites statements leaves their contents alone; and the statement's words as Firebird's lexer splits the
// text, for the checks that must see the code the server will run.
//
// Firebird's lexer (dialect 3) reads, at the start of each token: blanks (tab, line feed, carriage return,
// space), "--" comments (to the next carriage return or line feed: either ends one) and "/* */" comments, '...' literals and "..." names (a doubled quote stays inside), the
// alternative literal q'<c>...<c>' (( [ { < are closed by ) ] } >; it ends at the first <c> that a quote
// follows), numbers (also 0x hexadecimal ones), words (a letter, "{" or "}", then those, digits, "$" and
// "_"), character-set introducers ("_" and word characters) and punctuation; bytes above 127 are
// punctuation. A word may follow a number directly: "ROWS 1WITH LOCK" reads WITH LOCK.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace platform::db {

inline bool SqlIsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '{' || c == '}';
}
inline bool SqlIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool SqlIsWordChar(unsigned char c) { return SqlIsLetter(c) || SqlIsDigit(c) || c == '$' || c == '_'; }
inline bool SqlIsHexDigit(unsigned char c) {
    return SqlIsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The end (one past) of the alternative literal q'<c>...<c>' that starts at `i`, when a token starting
// there is one; npos otherwise (then "q" is a word and the quote starts an ordinary literal).
inline size_t SqlAltLiteralEnd(const std::string& sql, size_t i) {
    const size_t n = sql.size();
    if ((sql[i] != 'q' && sql[i] != 'Q') || i + 4 >= n || sql[i + 1] != '\'') return std::string::npos;
    char close = sql[i + 2];
    switch (close) {
        case '{': close = '}'; break;
        case '(': close = ')'; break;
        case '[': close = ']'; break;
        case '<': close = '>'; break;
        default: break;
    }
    for (size_t p = i + 3; p + 1 < n; ++p)
        if (sql[p] == close && sql[p + 1] == '\'') return p + 2;
    return std::string::npos;
}

// The end (one past) of the quoted literal or name that starts at `i`; an unterminated one runs to the end.
inline size_t SqlQuotedEnd(const std::string& sql, size_t i) {
    const char c = sql[i];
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

// The end (one past) of the literal ('...', q'{...}'), quoted name ("..."), line comment (-- ...) or block
// comment (/* ... */) that starts at `i`; std::string::npos when none starts there. A doubled quote stays
// inside its literal; an unterminated one runs to the end of the text. An alternative literal is taken
// where its "q" does not continue a word.
inline size_t SqlNonCodeEnd(const std::string& sql, size_t i) {
    const char c = sql[i];
    if ((c == 'q' || c == 'Q') && (i == 0 || !SqlIsWordChar(static_cast<unsigned char>(sql[i - 1]))))
        if (size_t end = SqlAltLiteralEnd(sql, i); end != std::string::npos) return end;
    if (c == '\'' || c == '"') return SqlQuotedEnd(sql, i);
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
        // The server ends a line comment at a carriage return as at a line feed.
        size_t end = sql.find_first_of("\r\n", i);
        return end == std::string::npos ? sql.size() : end;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
        size_t end = sql.find("*/", i + 2);
        return end == std::string::npos ? sql.size() : end + 2;
    }
    return std::string::npos;
}

// One token of a statement's code: a word (upper-cased), a literal, a quoted name, other code (a punctuation
// character keeps its text: "*", "(", ...), or text that Firebird's versions may read differently (an alternative literal right after a number, or one whose
// delimiter is no ASCII character: the statement's bytes on the wire decide).
struct TSqlToken {
    enum TKind { Word, Literal, Name, Other, Ambiguous } kind = Other;
    std::string text;  // the word, upper-cased; the quoted name as it is, without its quotes; the punctuation
                       // character; empty otherwise
};

namespace sqlscan_detail {

// The end of the number that starts at `i` (a digit, or "." and a digit), or npos where the lexer refuses
// it (and then takes its first character alone). A number too large for its type splits into shorter
// ones that end at the same place.
inline size_t NumberEnd(const std::string& sql, size_t i) {
    const size_t n = sql.size();
    if (sql[i] == '0' && i + 2 < n && (sql[i + 1] == 'x' || sql[i + 1] == 'X') &&
        SqlIsHexDigit(static_cast<unsigned char>(sql[i + 2]))) {
        // Firebird 3 reads up to 16 hexadecimal digits, later versions 32; the longer reading is taken, so
        // that no word the server may see after the number is missed.
        size_t j = i + 2;
        while (j < n && SqlIsHexDigit(static_cast<unsigned char>(sql[j]))) ++j;
        if (j - i - 2 <= 32) return j;
    }
    bool digit = false, decimal = false, exp = false, expSign = false, expDigit = false;
    size_t j = i;
    for (; j < n; ++j) {
        const unsigned char c = static_cast<unsigned char>(sql[j]);
        if (expDigit && !SqlIsDigit(c)) break;
        if (expSign && !SqlIsDigit(c)) return std::string::npos;
        if (exp) {
            if (c == '-' || c == '+') expSign = true;
            else if (SqlIsDigit(c)) expDigit = expSign = true;
            else return std::string::npos;
        } else if (c == '.') {
            if (decimal) return std::string::npos;
            decimal = true;
        } else if (SqlIsDigit(c)) {
            digit = true;
        } else if ((c == 'E' || c == 'e') && digit) {
            exp = true;
        } else {
            break;
        }
    }
    return j;
}

}  // namespace sqlscan_detail

// The statement's tokens, in order, as Firebird's lexer reads them. An unterminated literal or comment
// ends the text (Firebird refuses such a statement).
inline std::vector<TSqlToken> SqlTokens(const std::string& sql) {
    std::vector<TSqlToken> out;
    const size_t n = sql.size();
    size_t i = 0;
    bool afterNumber = false;  // the previous token is a number that ends right here
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        const bool glued = afterNumber;
        afterNumber = false;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if ((c == '-' && i + 1 < n && sql[i + 1] == '-') || (c == '/' && i + 1 < n && sql[i + 1] == '*')) {
            i = SqlNonCodeEnd(sql, i);
            continue;
        }
        if (c == '_') {  // a character-set introducer: "_" and the set's name
            size_t j = i + 1;
            while (j < n && SqlIsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
            out.push_back({TSqlToken::Other, {}});
            i = j;
            continue;
        }
        if (c == '\'') {
            out.push_back({TSqlToken::Literal, {}});
            i = SqlQuotedEnd(sql, i);
            continue;
        }
        if (c == '"') {
            const size_t end = SqlQuotedEnd(sql, i);
            std::string name;
            for (size_t k = i + 1; k < end; ++k) {
                if (sql[k] == '"' && (k + 1 >= end || sql[k + 1] != '"')) break;  // the closing quote
                name += sql[k];
                if (sql[k] == '"') ++k;  // a doubled quote is one
            }
            out.push_back({TSqlToken::Name, std::move(name)});
            i = end;
            continue;
        }
        if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'') {
            // A delimiter that is no ASCII character is one byte on the wire and more here: where the
            // server ends the literal cannot be told from this text.
            if (static_cast<unsigned char>(sql[i + 2]) >= 0x80) {
                out.push_back({TSqlToken::Ambiguous, {}});
                return out;
            }
            if (size_t end = SqlAltLiteralEnd(sql, i); end != std::string::npos) {
                out.push_back({glued ? TSqlToken::Ambiguous : TSqlToken::Literal, {}});
                i = end;
                continue;
            }
        }
        if (SqlIsDigit(c) || (c == '.' && i + 1 < n && SqlIsDigit(static_cast<unsigned char>(sql[i + 1])))) {
            const size_t end = sqlscan_detail::NumberEnd(sql, i);
            out.push_back({TSqlToken::Other, {}});
            i = end == std::string::npos ? i + 1 : end;
            afterNumber = end != std::string::npos;
            continue;
        }
        if (SqlIsLetter(c)) {
            size_t j = i + 1;
            while (j < n && SqlIsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
            std::string w = sql.substr(i, j - i);
            for (char& ch : w)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            out.push_back({TSqlToken::Word, std::move(w)});
            i = j;
            continue;
        }
        out.push_back({TSqlToken::Other, std::string(1, static_cast<char>(c))});
        ++i;
    }
    return out;
}

// What a read-only transaction still lets a query change, in its code (not in its literals or comments):
// a generator step (GEN_ID, NEXT VALUE FOR), a row lock (WITH LOCK) or a statement built while it runs
// (EXECUTE STATEMENT, which can hold either); also text whose reading depends on the server's version.
// Empty when there is none, else what was found.
inline std::string SqlReadOnlyHazard(const std::string& sql) {
    // Words are compared also without "{" and "}", which not every version takes as letters.
    std::vector<std::string> words;
    std::vector<TSqlToken> tokens = SqlTokens(sql);
    std::vector<size_t> at;  // the token of each word part
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind == TSqlToken::Ambiguous) return "literal alternativo ambíguo";
        if (tokens[t].kind != TSqlToken::Word) continue;
        std::string part;
        for (char ch : tokens[t].text + "{") {
            if (ch != '{' && ch != '}') {
                part += ch;
            } else if (!part.empty()) {
                words.push_back(part);
                at.push_back(t);
                part.clear();
            }
        }
    }
    // Two words that follow each other in the code, nothing between them.
    auto pair = [&](size_t k, const char* a, const char* b) {
        return k + 1 < words.size() && words[k] == a && words[k + 1] == b && at[k + 1] <= at[k] + 1;
    };
    for (size_t k = 0; k < words.size(); ++k) {
        if (words[k] == "GEN_ID") return "GEN_ID";
        if (pair(k, "NEXT", "VALUE") && pair(k + 1, "VALUE", "FOR")) return "NEXT VALUE FOR";
        if (pair(k, "WITH", "LOCK")) return "WITH LOCK";
        if (pair(k, "EXECUTE", "STATEMENT")) return "EXECUTE STATEMENT";
    }
    return std::string();
}

}  // namespace platform::db
