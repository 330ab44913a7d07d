/*
 * Rewrites and reads SQL text without taking quoted text or comments for code. Walk cuts a
 * statement into pieces in their order; ReplaceNoValue, ParamNames and the first pass of Redact
 * decide by those pieces, so a marker inside a literal or a comment is left alone. Redact then
 * joins its pieces again and makes a second pass over the whole text, matching a column list with
 * the values list after it.
 */
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/Constants/NoValue.h"
#include "platform/db/SqlScan.h"
#include "platform/text/TextUtil.h"

#include <cctype>

using platform::text::Upper;

namespace {

// The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Calls out(piece, isCode) for each run of code and each quoted literal, quoted name or comment.
template <typename Fn>
void Walk(const std::string& sql, Fn&& out) {
    // start is where the pending code run begins, i the byte being looked at. For "a = 'x'" the
    // calls are ("a = ", true) and ("'x'", false); the pieces joined in order give the statement
    // back.
    size_t i = 0, start = 0;
    auto flush = [&](size_t end) {
        if (end > start) out(sql.substr(start, end - start), true);
    };
    while (i < sql.size()) {
        const size_t end = platform::db::SqlNonCodeEnd(sql, i);
        if (end != std::string::npos) {
            flush(i);
            out(sql.substr(i, end - i), false);
            // Both move past the piece, so the next code run begins right after it and the quoted
            // text is never scanned as code.
            i = start = end;
        } else {
            ++i;
        }
    }
    // Hands out the code after the last quoted piece; flush drops it when it is empty.
    flush(sql.size());
}

}  // namespace

std::string TSqlText::ReplaceNoValue(const std::string& sql) {
    static const std::string marker = kNoValueText;
    std::string out;
    out.reserve(sql.size());
    Walk(sql, [&](const std::string& piece, bool code) {
        if (!code) {
            out += piece;
            return;
        }
        size_t i = 0;
        while (i < piece.size()) {
            size_t p = piece.find(marker, i);
            if (p == std::string::npos) {
                out.append(piece, i, std::string::npos);
                break;
            }
            size_t end = p + marker.size();
            // A marker glued to a word or a dot is part of something longer: in "5-987654321" the
            // minus is a subtraction, so the text stays.
            bool before = p > 0 && (IsWordChar(piece[p - 1]) || piece[p - 1] == '.');
            // Decimals written after the marker belong to it: -987654321.00 is the marker too.
            size_t e = end;
            if (e < piece.size() && piece[e] == '.') {
                size_t k = e + 1;
                while (k < piece.size() && piece[k] == '0') ++k;
                // Only zeros after the dot are taken in. With ".00" e moves past them and the
                // whole number becomes null; with ".5" e stays on the dot, and with ".05" it stops
                // on the 5, so the test below keeps both as real numbers.
                if (k > e + 1) e = k;
            }
            bool after = e < piece.size() && (IsWordChar(piece[e]) || piece[e] == '.');
            out.append(piece, i, p - i);
            if (before || after) {
                // Copies the marker alone and goes on right behind it; whatever follows is copied
                // by the next round.
                out.append(piece, p, end - p);
                i = end;
            } else {
                out += "null";
                i = e;
            }
        }
    });
    return out;
}

std::vector<std::string> TSqlText::ParamNames(const std::string& sql) {
    std::vector<std::string> names;
    Walk(sql, [&](const std::string& piece, bool code) {
        if (!code) return;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != ':' || i + 1 >= piece.size()) continue;
            // A name starts with a letter or "_", so the 30 in "12:30" is no parameter.
            if (!(std::isalpha(static_cast<unsigned char>(piece[i + 1])) || piece[i + 1] == '_')) continue;
            // Skips the second colon of "::" and a colon glued to a word, as in "a:b".
            if (i > 0 && (IsWordChar(piece[i - 1]) || piece[i - 1] == ':')) continue;
            size_t j = i + 1;
            while (j < piece.size() && IsWordChar(piece[j])) ++j;
            // Names are compared in upper case, so ":id" and ":ID" give one entry, at the place of
            // the first.
            std::string name = Upper(piece.substr(i + 1, j - i - 1));
            bool seen = false;
            for (auto& n : names) seen = seen || n == name;
            if (!seen) names.push_back(name);
            // The loop's ++i then lands on the first character after the name.
            i = j - 1;
        }
    });
    return names;
}

// Matches the words anywhere in the name and in any case, so "usr_senha_old" counts as secret.
bool TSqlText::IsSecretColumn(const std::string& name) {
    std::string u = Upper(name);
    for (const char* word : {"SENHA", "PASSWORD", "PASSWD", "PSSWD", "SECRET", "SEGREDO", "TOKEN"})
        if (u.find(word) != std::string::npos) return true;
    return false;
}

std::string TSqlText::Redact(const std::string& sql) { return Redact(sql, {}); }

std::string TSqlText::Redact(const std::string& sql, const std::vector<std::string>& secretColumns) {
    // The caller's columns must match the whole name, ignoring case, unlike the built-in words,
    // which match inside it.
    auto secretColumn = [&secretColumns](const std::string& name) {
        if (IsSecretColumn(name)) return true;
        std::string u = Upper(name);
        for (auto& c : secretColumns)
            if (Upper(c) == u) return true;
        return false;
    };
    // Pieces: code runs and literals, in order.
    struct TPiece {
        std::string text;
        bool code;
    };
    std::vector<TPiece> pieces;
    Walk(sql, [&](const std::string& piece, bool code) { pieces.push_back({piece, code}); });

    // The identifier that ends a code run (before "=" or "PASSWORD"), upper-cased.
    auto lastWord = [](const std::string& code, std::string& word) {
        size_t e = code.size();
        while (e > 0 && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
        size_t b = e;
        while (b > 0 && IsWordChar(code[b - 1])) --b;
        word = Upper(code.substr(b, e - b));
        return code.substr(0, b);
    };
    // Starts at 1 because a literal is judged by the code piece before it: the word or "=" that
    // ends that piece.
    for (size_t k = 1; k < pieces.size(); ++k) {
        if (pieces[k].code || pieces[k].text.empty() || pieces[k].text[0] != '\'') continue;
        const std::string& before = pieces[k - 1].text;
        if (!pieces[k - 1].code) continue;
        std::string word;
        std::string rest = lastWord(before, word);
        bool secret = false;
        if (word == "PASSWORD") {
            secret = true;  // CREATE/ALTER USER ... PASSWORD '...'
        } else {
            // "column = 'value'"
            std::string trimmed = before;
            while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
            // For "set SENHA = 'abc'" the code before the literal ends in "="; without it,
            // lastWord finds SENHA and the literal is masked.
            if (!trimmed.empty() && trimmed.back() == '=') {
                trimmed.pop_back();
                std::string col;
                lastWord(trimmed, col);
                secret = secretColumn(col);
            }
        }
        // The mask keeps its quotes, so the second pass still steps over it as one literal.
        if (secret) pieces[k].text = "'***'";
    }

    // "(col, ..., col) VALUES (value, ..., value)": values of secret columns.
    std::string joined;
    for (auto& p : pieces) joined += p.text;
    // Positions found in upper are used on joined, so both must have the same length.
    std::string upper = Upper(joined);
    size_t v = upper.find("VALUES");
    if (v != std::string::npos) {
        // The column list is the last pair of parentheses before VALUES. Without one, or without a
        // "(" after VALUES, the text returns with the first pass's changes only.
        size_t colsEnd = upper.rfind(')', v);
        size_t colsBegin = colsEnd == std::string::npos ? std::string::npos : upper.rfind('(', colsEnd);
        size_t valsBegin = upper.find('(', v);
        if (colsBegin != std::string::npos && valsBegin != std::string::npos) {
            std::vector<std::string> cols;
            std::string cur;
            for (size_t i = colsBegin + 1; i < colsEnd; ++i) {
                if (joined[i] == ',') {
                    // Blanks are dropped while a name is gathered, so " SENHA" compares as
                    // "SENHA".
                    cols.push_back(Upper(cur));
                    cur.clear();
                } else if (!std::isspace(static_cast<unsigned char>(joined[i]))) {
                    cur += joined[i];
                }
            }
            cols.push_back(Upper(cur));
            // Walk the values list at depth 1, outside literals.
            std::string out = joined.substr(0, valsBegin + 1);
            // idx counts the values in step with cols. In "(ID, SENHA) values (7, 'x')" value 0 is
            // "7" and stays, value 1 is " 'x'" and becomes " '***'".
            size_t idx = 0, i = valsBegin + 1;
            int depth = 1;
            std::string value;
            auto emit = [&] {
                bool secret = idx < cols.size() && secretColumn(cols[idx]);
                std::string t = value;
                size_t b = t.find_first_not_of(" \t\r\n");
                // A secret value that opens with a quote is replaced whole, after its leading
                // blanks; a parameter marker or null passes as written.
                out += secret && b != std::string::npos && t[b] == '\'' ? t.substr(0, b) + "'***'" : value;
                value.clear();
                ++idx;
            };
            while (i < joined.size() && depth > 0) {
                char c = joined[i];
                if (c == '\'') {
                    size_t j = i + 1;
                    while (j < joined.size()) {
                        if (joined[j] == '\'') {
                            // A doubled quote is a quote inside the literal: 'it''s' is taken as
                            // one literal of seven characters.
                            if (j + 1 < joined.size() && joined[j + 1] == '\'') {
                                j += 2;
                                continue;
                            }
                            break;
                        }
                        ++j;
                    }
                    value.append(joined, i, j + 1 - i);
                    i = j + 1;
                    continue;
                }
                if (c == '(') ++depth;
                // depth drops only at a ")"; the one that brings it to 0 closes the list and emits
                // the last value.
                if (c == ')' && --depth == 0) {
                    emit();
                    out += ')';
                    ++i;
                    break;
                }
                // Commas of a nested call stay in its value: "COALESCE(1, 2)" counts once, which
                // keeps idx in step with the columns.
                if (c == ',' && depth == 1) {
                    emit();
                    out += ',';
                    ++i;
                    continue;
                }
                value += c;
                ++i;
            }
            // An unclosed literal can leave i one past the end, where substr would throw; min
            // prevents that.
            out += joined.substr(std::min(i, joined.size()));
            return out;
        }
    }
    return joined;
}
