/*
 * Decides, first from a statement's text and later from the facts gathered once it is prepared,
 * whether it touches a withheld value, and answers with the column to name or an empty text. The
 * text checks all work on the tokens of SqlTokens. WithheldReadRefusal joins them with the plan's
 * relations, the answer's origins and the catalogue's findings, and returns at the first rule that
 * matches. The only state is one pointer per thread to the innermost scope's values, read through
 * Active().
 */
#include "platform/db/WithheldColumns.h"

#include "platform/db/SqlScan.h"

#include <map>

namespace platform::db {

namespace {
thread_local const TWithheldValues* gWithheld = nullptr;

// Raises ASCII letters only; the bytes of accented UTF-8 letters pass unchanged, so "ação" becomes
// "AçãO".
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A name of the code without the characters the lexer may or may not take as letters ("{", "}"), split there.
void AddParts(const std::string& AName, std::vector<std::string>& AOut) {
    std::string part;
    // The "{" added at the end closes the last part, so nothing is left to flush after the loop:
    // "A{B" is read as "A{B{" and gives A and B. Empty parts are dropped.
    for (char c : AName + "{") {
        if (c != '{' && c != '}') {
            part += c;
        } else if (!part.empty()) {
            AOut.push_back(part);
            part.clear();
        }
    }
}

// A quoted name as the catalogue keeps it: without the trailing blanks.
std::string TrimmedName(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The names one token gives, for a comparison with upper-case catalogue names.
std::vector<std::string> UpperNamesOf(const TSqlToken& token) {
    std::vector<std::string> out;
    // Only quoted names are raised here; words are taken as the lexer gives them, and IsWord
    // compares them with upper-case literals on the same footing.
    if (token.kind == TSqlToken::Word) AddParts(token.text, out);
    else if (token.kind == TSqlToken::Name) out.push_back(Upper(TrimmedName(token.text)));
    return out;
}

bool IsPunct(const TSqlToken& token, char c) {
    return token.kind == TSqlToken::Other && token.text.size() == 1 && token.text[0] == c;
}
bool IsWord(const TSqlToken& token, const char* word) { return token.kind == TSqlToken::Word && token.text == word; }

// The quoted name that starts at `i` (a doubled quote is one), and where it ends.
std::string QuotedAt(const std::string& text, size_t i, size_t& end) {
    std::string name;
    // `i` must be the position of the opening quote, which is skipped. For "A""B" the doubled
    // quote is added once and the name is A"B.
    size_t j = i + 1;
    for (; j < text.size(); ++j) {
        if (text[j] == '"') {
            if (j + 1 < text.size() && text[j + 1] == '"') {
                name += '"';
                ++j;
                continue;
            }
            break;
        }
        name += text[j];
    }
    // One past the closing quote; when the text ends without one, this is text.size() + 1, so
    // check it before using it as an index.
    end = j + 1;
    return name;
}
}  // namespace

// The values are kept by address, and the outer scope's pointer is saved before it is replaced.
// Scopes must therefore end in reverse order, on the thread that opened them.
TWithheldColumnsScope::TWithheldColumnsScope(const TWithheldValues& AValues) : previous_(gWithheld) { gWithheld = &AValues; }
TWithheldColumnsScope::~TWithheldColumnsScope() { gWithheld = previous_; }
const TWithheldValues* TWithheldColumnsScope::Active() { return gWithheld; }

std::string SqlNamedWithheldColumn(const std::string& ASql, const std::vector<TWithheldColumn>& AColumns) {
    std::vector<std::string> names;
    for (const TSqlToken& token : SqlTokens(ASql))
        for (std::string& name : UpperNamesOf(token)) names.push_back(std::move(name));
    // The statement's order decides, not that of AColumns: with two withheld columns in the code,
    // the one written first is answered. Fields must be in upper case to match.
    for (const std::string& name : names)
        for (const TWithheldColumn& column : AColumns)
            if (name == column.Field) return column.Field;
    return std::string();
}

std::string WithheldColumnMessage(const std::string& AColumn) {
    return "Consulta recusada: a coluna " + AColumn +
           " guarda uma senha ou um segredo e só é lida com o token de um administrador ou técnico.";
}

TPlanReads PlanReads(const std::string& APlan) {
    TPlanReads out;
    auto collect = [&](const std::string& marker, std::vector<std::string>& into) {
        // Each marker ends with the opening quote, so QuotedAt starts at the marker's last
        // character: "Table \"" has 7 characters and the quote is at p + 6. A relation read twice
        // is listed twice.
        for (size_t p = APlan.find(marker); p != std::string::npos; p = APlan.find(marker, p + 1)) {
            size_t end = 0;
            into.push_back(QuotedAt(APlan, p + marker.size() - 1, end));
        }
    };
    collect("Table \"", out.Relations);
    collect("Procedure \"", out.Procedures);
    return out;
}

std::vector<std::string> SqlCodeNames(const std::string& ASql) {
    std::vector<std::string> out;
    for (const TSqlToken& token : SqlTokens(ASql)) {
        // Quoted names keep their letter case, unlike in UpperNamesOf, because the result is
        // compared with relation names as the plan spells them: "users" in quotes does not account
        // for USERS.
        if (token.kind == TSqlToken::Word) AddParts(token.text, out);
        else if (token.kind == TSqlToken::Name) out.push_back(TrimmedName(token.text));
    }
    return out;
}

bool SqlIsExecuteBlock(const std::string& ASql) {
    const std::vector<TSqlToken> tokens = SqlTokens(ASql);
    return tokens.size() >= 2 && IsWord(tokens[0], "EXECUTE") && IsWord(tokens[1], "BLOCK");
}

std::string SqlUnnamedColumnsBeside(const std::string& ASql, const std::set<std::string>& ARelations) {
    const std::vector<TSqlToken> tokens = SqlTokens(ASql);
    struct TLevel {
        std::string names;  // a relation of ARelations that the level's own code names
        bool unnamed = false;
    };
    // Levels stay in the list after their parenthesis closes and are judged only at the end, since
    // a star usually comes before the FROM that names its relation.
    std::vector<TLevel> levels(1);
    std::vector<size_t> open{0};  // the query level of each open parenthesis, the statement's own first
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken& token = tokens[i];
        const bool next = i + 1 < tokens.size();
        if (IsPunct(token, '(')) {
            if (next && (IsWord(tokens[i + 1], "SELECT") || IsWord(tokens[i + 1], "WITH"))) {
                levels.emplace_back();
                open.push_back(levels.size() - 1);
            } else {
                open.push_back(open.back());
            }
            continue;
        }
        if (IsPunct(token, ')')) {
            // The statement's own level is never popped, so a surplus ")" still leaves a level for
            // the tokens after it.
            if (open.size() > 1) open.pop_back();
            continue;
        }
        // Taken only after the parenthesis branches, because emplace_back may move the levels and
        // leave an earlier reference dangling.
        TLevel& level = levels[open.back()];
        if (token.kind == TSqlToken::Ambiguous) {
            level.unnamed = true;  // what follows cannot be read here
            continue;
        }
        for (const std::string& name : UpperNamesOf(token))
            if (level.names.empty() && ARelations.count(name)) level.names = name;
        // The word after it must belong to a join, so a NATURAL used otherwise does not mark the
        // level.
        if (IsWord(token, "NATURAL") && next &&
            (IsWord(tokens[i + 1], "JOIN") || IsWord(tokens[i + 1], "INNER") || IsWord(tokens[i + 1], "LEFT") ||
             IsWord(tokens[i + 1], "RIGHT") || IsWord(tokens[i + 1], "FULL")))
            level.unnamed = true;
        if (IsPunct(token, '*')) {
            // Only the exact tokens COUNT ( * ) are excused. A star is not told apart from a
            // multiplication, so A * 2 marks its level too.
            const bool count = i >= 2 && next && IsPunct(tokens[i - 1], '(') && IsWord(tokens[i - 2], "COUNT") &&
                               IsPunct(tokens[i + 1], ')');
            if (!count) level.unnamed = true;
        }
    }
    // Both marks must fall on the same level. In SELECT * FROM (SELECT ID FROM USERS) the star
    // marks level 0 and USERS is named in level 1, so the answer is empty.
    for (const TLevel& level : levels)
        if (level.unnamed && !level.names.empty()) return level.names;
    return std::string();
}

std::string WithheldReadRefusal(const TWithheldValues& AValues, const TReadFacts& AFacts) {
    std::vector<TWithheldColumn> columns = AValues.Columns;
    // Tainted computed columns join the withheld ones here, so rules 1 and 2 and the map below
    // treat both alike.
    columns.insert(columns.end(), AFacts.TaintedComputed.begin(), AFacts.TaintedComputed.end());
    // 1. A name of the code.
    if (std::string column = SqlNamedWithheldColumn(AFacts.Sql, columns); !column.empty()) return column;
    // 2. The origins of the answer's columns.
    for (const auto& [relation, field] : AFacts.Outputs) {
        // The relation is not compared: a field with a withheld name is refused whatever relation
        // it comes from.
        for (const TWithheldColumn& column : columns)
            if (field == column.Field) return column.Field;
        for (const TWithheldColumn& whole : AValues.Relations)
            if (relation == whole.Relation) return whole.Field;
    }
    // 3. A body of the catalogue.
    if (!AFacts.TaintedObjects.empty()) return AFacts.TaintedObjects.front().second;
    // The relations that hold a withheld value, with the column a refusal names.
    std::map<std::string, std::string> held;
    // emplace keeps the first entry of a relation, so a withheld column is named in preference to
    // the field of a relation withheld whole.
    for (const TWithheldColumn& column : columns) held.emplace(column.Relation, column.Field);
    for (const TWithheldColumn& whole : AValues.Relations) held.emplace(whole.Relation, whole.Field);
    // 4. A relation withheld whole.
    for (const std::string& relation : AFacts.Plan.Relations)
        for (const TWithheldColumn& whole : AValues.Relations)
            if (relation == whole.Relation) return whole.Field;
    // 5. A block's variables.
    if (SqlIsExecuteBlock(AFacts.Sql))
        for (const std::string& relation : AFacts.Plan.Relations)
            if (auto it = held.find(relation); it != held.end()) return it->second;
    // 6. A read that neither the code nor the catalogue accounts for.
    std::set<std::string> named;
    for (const std::string& name : SqlCodeNames(AFacts.Sql)) named.insert(name);
    for (const std::string& relation : AFacts.Plan.Relations)
        if (auto it = held.find(relation);
            it != held.end() && !named.count(relation) && !AFacts.ReachedRelations.count(relation))
            return it->second;
    // 7. Columns taken without their names.
    std::set<std::string> relations;
    for (const auto& [relation, column] : held) relations.insert(relation);
    // `relations` was filled from the keys of `held`, so this lookup finds an entry and does not
    // add one.
    if (std::string relation = SqlUnnamedColumnsBeside(AFacts.Sql, relations); !relation.empty()) return held[relation];
    return std::string();
}

}  // namespace platform::db
