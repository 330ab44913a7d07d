// The query filter language, the sort order and the paging clause of TLibFunctionsDatabase.
//
// Request values reach the statement text only as literals this language accepts: an operator whose
// operand is a literal (or a list of literals) is refused unless the operand is exactly that, and every
// other value is quoted here or by the literal builders. Column names come only from the model's metadata
// or, in custom-column mode, from keys that are plain identifiers naming no secret column.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Horse/middlewares/xvPaginate.h"
#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using platform::text::IsBlank;
using platform::text::Lower;
using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

namespace {

const char* const kInvalid = "Parâmetros inválidos";

[[noreturn]] void Invalid() { throw std::runtime_error(kInvalid); }

// Upper case of a text, accented Latin letters included (what UPPER gives on the database).
std::string UpperText(const std::string& s) {
    std::u32string cps = TTextCodec::Utf8ToCodePoints(s);
    for (auto& c : cps) {
        if (c >= U'a' && c <= U'z') c -= 0x20;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
    }
    return TTextCodec::CodePointsToUtf8(cps);
}

// The operator words are searched in the ASCII upper case, which keeps byte positions.
size_t FindCI(const std::string& s, const std::string& word, size_t from = 0) {
    return Upper(s).find(Upper(word), from);
}

bool StartsWithCI(const std::string& s, const std::string& word) {
    return s.size() >= word.size() && SameText(s.substr(0, word.size()), word);
}

// Every occurrence of `word`, without regard to case, replaced by `with`.
std::string ReplaceCI(const std::string& s, const std::string& word, const std::string& with) {
    if (word.empty()) return s;
    const std::string us = Upper(s), uw = Upper(word);
    std::string out;
    size_t from = 0;
    for (size_t p; (p = us.find(uw, from)) != std::string::npos; from = p + word.size()) {
        out.append(s, from, p - from);
        out += with;
    }
    out.append(s, from, std::string::npos);
    return out;
}

std::string Remove(const std::string& s, const std::string& word) { return ReplaceCI(s, word, ""); }

// A character of a word: a letter (ISO-8859-1's, the database's character set), a digit or "_".
bool IsWordCodePoint(char32_t c) {
    if (c < 0x80) return platform::text::IsAsciiDigit(static_cast<char>(c)) || c == U'_' ||
                         (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}

// Whether `word` (ASCII upper case) stands whole in the text, without regard to case: no character of a
// word directly before or after it. "Walter" holds no ALTER, "x;drop" holds DROP.
bool HoldsWholeWord(const std::u32string& text, const std::string& word) {
    const std::u32string w(word.begin(), word.end());
    for (size_t at = text.find(w); at != std::u32string::npos; at = text.find(w, at + 1)) {
        const bool before = at > 0 && IsWordCodePoint(text[at - 1]);
        const bool after = at + w.size() < text.size() && IsWordCodePoint(text[at + w.size()]);
        if (!before && !after) return true;
    }
    return false;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the number literal at `i` (an optional "-", digits, optionally "." and digits), 0 if none. A
// number of more than 18 digits from its first that is not 0 is none either: the database reads no such
// literal.
size_t NumberAt(const std::string& s, size_t i) {
    size_t j = i;
    if (j < s.size() && s[j] == '-') ++j;
    size_t d = j;
    while (j < s.size() && platform::text::IsAsciiDigit(s[j])) ++j;
    if (j == d) return 0;
    if (j < s.size() && s[j] == '.') {
        size_t f = j + 1;
        size_t k = f;
        while (k < s.size() && platform::text::IsAsciiDigit(s[k])) ++k;
        if (k == f) return 0;
        j = k;
    }
    size_t significant = 0;
    for (size_t k = d; k < j; ++k)
        if ((s[k] >= '1' && s[k] <= '9') || (s[k] == '0' && significant > 0)) ++significant;
    return significant > 18 ? 0 : j - i;
}

// Length of the quoted text literal at `i` (inner quotes doubled), 0 if none.
size_t TextAt(const std::string& s, size_t i) {
    if (i >= s.size() || s[i] != '\'') return 0;
    for (size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != '\'') continue;
        if (j + 1 < s.size() && s[j + 1] == '\'') {
            ++j;
            continue;
        }
        return j + 1 - i;
    }
    return 0;
}

size_t LiteralAt(const std::string& s, size_t i) {
    size_t n = TextAt(s, i);
    return n ? n : NumberAt(s, i);
}

// Exactly one literal, blanks around it allowed; the documented forms wrap it in one pair of parentheses,
// as in LESS(5) or CONTAINING('ana'), which the statement keeps.
bool IsLiteral(const std::string& text) {
    std::string t = Trim(text);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = Trim(t.substr(1, t.size() - 2));
    return !t.empty() && LiteralAt(t, 0) == t.size();
}

// "(" literal { "," literal } ")", blanks around the literals and commas allowed.
bool IsLiteralList(const std::string& text) {
    std::string t = Trim(text);
    if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
    const std::string in = t.substr(1, t.size() - 2);
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < in.size() && static_cast<unsigned char>(in[i]) <= ' ') ++i;
    };
    for (;;) {
        skipBlanks();
        size_t n = LiteralAt(in, i);
        if (n == 0) return false;
        i += n;
        skipBlanks();
        if (i == in.size()) return true;
        if (in[i] != ',') return false;
        ++i;
    }
}

// The text as a quoted literal: one enclosing pair of quotes is taken off (inner doubled quotes undone),
// then every quote is doubled and the text put between quotes.
std::string Quote(const std::string& x) { return TLibFunctions::QuotedStr(TLibFunctions::DequotedStr(x)); }

// The Firebird date literal of a text (quoted, or the word null when it is no date).
std::string DateLiteral(const std::string& x, bool raise) { return TLibFunctions::DateToFBDate(x, false, raise); }

// The generation of a TGenerationScope of this thread; 0: the server's.
thread_local int tGeneration = 0;

bool Firebird2() { return TLibFunctionsDatabase::FilterGeneration() <= 2; }

// The operand that follows `word` in V, which must hold nothing before the word but blanks.
void RequireLiteralAfter(const std::string& V, const std::string& word) {
    size_t p = FindCI(V, word);
    if (p == std::string::npos || !IsBlank(V.substr(0, p)) || !IsLiteral(V.substr(p + word.size()))) Invalid();
}

// V starts with `word` and X, what is left of V once the word is taken out, is a literal (or a list).
void RequireOperand(const std::string& V, const std::string& word, const std::string& X, bool list = false) {
    if (!StartsWithCI(Trim(V), word)) Invalid();
    if (list ? !IsLiteralList(X) : !IsLiteral(X)) Invalid();
}

// The operand of the equality operators: X without one enclosing pair of parentheses.
std::string StripParens(std::string X) {
    if (!Trim(X).empty() && Trim(X).front() == '(') X.erase(0, 1);
    if (!Trim(X).empty() && Trim(X).back() == ')') X.pop_back();
    return X;
}

// The list syntax: values, ranges and their negations ("1;2;5-10;*3;*20-30").
std::string ListCondition(const std::string& F, std::string V) {
    if (!V.empty() && (V.back() == '*' || V.back() == '-')) V.pop_back();
    if (V.empty() || V.back() != ';') V += ';';

    std::vector<std::string> values, ranges, notValues, notRanges;
    size_t from = 0;
    for (size_t p; (p = V.find(';', from)) != std::string::npos; from = p + 1) {
        std::string item = V.substr(from, p - from);
        bool negated = item.find('*') != std::string::npos;
        if (negated) item = Remove(item, "*");
        size_t dash = item.find('-');
        if (dash != std::string::npos && dash >= 1) {
            std::string low = Trim(item.substr(0, dash)), high = Trim(item.substr(dash + 1));
            if (!IsLiteral(low) || !IsLiteral(high)) Invalid();
            int lo = 0, hi = 0;
            if (TBrFormat::TryStrToInt(low, lo) && TBrFormat::TryStrToInt(high, hi) && lo != -1 && hi != -1 &&
                hi < lo)
                std::swap(low, high);
            std::string range = " " + F + (negated ? " NOT" : "") + " BETWEEN " + low + " AND " + high;
            (negated ? notRanges : ranges).push_back(range);
        } else {
            (negated ? notValues : values).push_back(Quote(item));
        }
    }

    auto join = [](const std::vector<std::string>& items, const std::string& sep) {
        std::string out;
        for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
        return out;
    };
    std::string result;
    if (!values.empty()) result = " " + F + " IN (" + join(values, ",") + ")";
    if (!ranges.empty()) result += (result.empty() ? "" : " OR ") + join(ranges, " OR ");
    if (!result.empty()) result = "(" + result + ")";
    if (!notValues.empty())
        result += (result.empty() ? "" : " AND ") + std::string(" NOT ") + F + " IN (" + join(notValues, ",") + ")";
    if (!notRanges.empty()) result += (result.empty() ? "" : " AND ") + join(notRanges, " AND ");
    return result;
}

// The condition of one operator value V on the column expression F.
std::string Condition(const std::string& F, const std::string& V, bool isDate) {
    const std::string U = Upper(V);
    auto has = [&](const char* word) { return U.find(word) != std::string::npos; };
    // X of the date comparisons: V without "WORD(" and ")", as a date literal for a date field.
    auto dateOperand = [&](const char* word) {
        std::string X = Remove(Remove(V, std::string(word) + "("), ")");
        return isDate ? DateLiteral(X, false) : X;
    };

    if (has("IS_NOT_EMPTY")) return "(" + F + " IS NOT NULL)";
    if (has("NUMBER_CONTAINING")) {
        RequireLiteralAfter(V, "NUMBER_CONTAINING");
        return F + " " + ReplaceCI(V, "NUMBER_CONTAINING", "CONTAINING");
    }
    if (has("CONTAINING")) {
        RequireLiteralAfter(V, "CONTAINING");
        if (isDate)
            return " LPAD(EXTRACT(DAY FROM " + F + "),2,'0')||'/'||LPAD(EXTRACT(MONTH FROM " + F +
                   "),2,'0')||'/'||EXTRACT(YEAR FROM " + F + ") " + V;
        if (Firebird2()) return " UPPER(" + F + " ) " + UpperText(V);
        return F + " COLLATE PT_BR " + V;
    }
    if (has("LESS_EQUALS_DATE_NULL")) {
        std::string X = Remove(Remove(V, "LESS_EQUALS_DATE_NULL("), ")");
        if (!isDate) RequireOperand(V, "LESS_EQUALS_DATE_NULL", X);
        return "((" + F + " IS NULL) OR (" + F + " <= " + (isDate ? DateLiteral(X, false) : X) + "))";
    }
    if (has("LESS_EQUALS_DATE")) return F + " <= " + Quote(dateOperand("LESS_EQUALS_DATE"));
    if (has("LESS_DATE")) return F + " < " + Quote(dateOperand("LESS_DATE"));
    if (has("GREATER_DATE_NULL"))
        return "((" + F + " IS NULL) OR (" + F + " > " + Quote(dateOperand("GREATER_DATE_NULL")) + "))";
    if (has("GREATER_DATE_EQUALS")) return F + " >= " + Quote(dateOperand("GREATER_DATE_EQUALS"));
    if (has("GREATER_DATE")) return F + " > " + Quote(dateOperand("GREATER_DATE"));
    if (has("DATE_NULL")) return F + " IS NULL ";
    if (has("NUMBER_NULL")) {
        std::string X = Remove(Remove(V, "NUMBER_NULL("), ")");
        RequireOperand(V, "NUMBER_NULL", X);
        return "((" + F + " IS NULL) OR (COALESCE(" + F + ", 0) = " + X + "))";
    }
    if (has("DATE_TIME")) {
        std::string X = Remove(Remove(Remove(V, "DATE_TIME"), "("), ")");
        return F + " =" + Quote(DateLiteral(X, true));
    }
    if (has("DATE")) {
        std::string X = Remove(Remove(V, "DATE("), ")");
        for (auto& c : X)
            if (c == '.') c = '/';
        return F + " =" + Quote(DateLiteral(X, true));
    }
    if (has("STARTING_WITH")) {
        if (has("NUMBER_STARTING_WITH")) {
            RequireLiteralAfter(V, "NUMBER_STARTING_WITH");
            return F + ReplaceCI(V, "NUMBER_STARTING_WITH", " STARTING WITH ");
        }
        if (has("NOT_STARTING_WITH")) {
            RequireLiteralAfter(V, "NOT_STARTING_WITH");
            return F + ReplaceCI(V, "NOT_STARTING_WITH", " NOT STARTING WITH ");
        }
        RequireLiteralAfter(V, "STARTING_WITH");
        std::string t = ReplaceCI(V, "STARTING_WITH", "STARTING WITH ");
        if (Firebird2()) return " UPPER(" + F + " ) " + UpperText(t);
        return F + " COLLATE PT_BR " + t;
    }
    // The comparisons of a column with one literal.
    struct TCompare {
        const char* word;
        const char* op;
    };
    for (const TCompare& c : {TCompare{"LESS_EQUALS", " <= "}, TCompare{"LESS", " < "},
                              TCompare{"GREATER_EQUALS", " >= "}, TCompare{"GREATER", " > "},
                              TCompare{"NUMBER_EQUALS", " = "}}) {
        if (!has(c.word)) continue;
        std::string X = Remove(V, c.word);
        RequireOperand(V, c.word, X);
        return F + c.op + X;
    }
    if (has("NOT_EQUALS")) {
        std::string X = StripParens(Remove(V, "NOT_EQUALS"));
        if (Firebird2()) return "UPPER(" + F + ") <> " + UpperText(Quote(X));
        return F + " COLLATE PT_BR <>" + Quote(X);
    }
    if (has("EQUALS")) {
        std::string X = StripParens(Remove(V, "EQUALS"));
        if (Firebird2()) return "UPPER(" + F + ") = " + UpperText(Quote(X));
        return F + " COLLATE PT_BR =" + Quote(X);
    }
    if (has("IS_EMPTY")) return " COALESCE(" + F + ", '')=''";
    if (has("NUMBER_IN")) {
        std::string X = Remove(V, "NUMBER_IN");
        RequireOperand(V, "NUMBER_IN", X, true);
        return F + " IN " + X;
    }
    if (isDate && V.find('-') == std::string::npos) return F + "=" + DateLiteral(V, true);
    return ListCondition(F, V);
}

// A key of custom-column mode: a plain identifier, optionally after an alias and ".".
bool IsPlainIdentifier(const std::string& name) {
    auto part = [](const std::string& p) {
        if (p.empty() || !IsLetter(p[0])) return false;
        for (char c : p)
            if (!IsLetter(c) && !platform::text::IsAsciiDigit(c) && c != '_') return false;
        return true;
    };
    size_t dot = name.find('.');
    if (dot == std::string::npos) return part(name);
    return part(name.substr(0, dot)) && part(name.substr(dot + 1));
}

// Text comparison without a collation: always on Firebird 2, and for numeric, Boolean and date-time
// members (whose kind is floating-point) on later generations.
bool WithoutCollate(const TFieldMeta* f) {
    if (Firebird2()) return true;
    if (!f) return false;
    switch (f->TypeKind()) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64:
        case TTypeKind::tkFloat:
        case TTypeKind::tkEnumeration: return true;
        default: return false;
    }
}

bool IsControlKey(const std::string& name) {
    return name == "AllowCustomField" || name == "allowcustomfield" || name == "orderBy" || name == "orderby";
}

// The column-selection keys of the answer projection ("[r0]", "[R1]", ...) never name a filter column.
bool IsProjectionKey(const std::string& key) {
    return key.size() >= 2 && key[0] == '[' && (key[1] == 'R' || key[1] == 'r');
}

// Whether answers show the field: a secret (write-only) field, or one left out of JSON, is never shown,
// and so is never a filter or a sort key (a condition or an order on it would tell about its values).
bool IsShown(const TFieldMeta& f) { return f.Marshalled && !f.WriteOnly; }

// A field that answers never show whose column is `column`, if any.
bool IsHiddenColumn(const TModelMeta& meta, const std::string& column) {
    for (auto& f : meta.Fields)
        if (!IsShown(f) && SameText(f.Column(), column)) return true;
    return false;
}

// Records n rows into the request's headers: the number of pages of `offset` rows (1 when 0) and n.
void RecordCount(TRequestRef req, TXvpaginate p, int n) {
    const int d = p.Foffset == 0 ? 1 : p.Foffset;
    p.Ftotal = n / d + (n % d != 0 ? 1 : 0);
    p.FtotalReg = n;
    TmakePaginate::SetTotalPage(req, p);
}

}  // namespace

TLibFunctionsDatabase::TGenerationScope::TGenerationScope(int AVersion) : FPrevious(tGeneration) {
    tGeneration = AVersion;
}
TLibFunctionsDatabase::TGenerationScope::~TGenerationScope() { tGeneration = FPrevious; }

int TLibFunctionsDatabase::FilterGeneration() {
    return tGeneration ? tGeneration : TDatabaseSettings::FirebirdVersion;
}

std::string TLibFunctionsDatabase::MakeFilter(const std::string& AField, const std::string& AContent,
                                              bool AWithOutCollate, bool AFieldIsdate, bool AAddAnd) {
    std::string V = AContent;
    if (SameText(Trim(V), "UNDEFINED")) V = "-1";

    std::string result;
    if (!IsBlank(V)) {
        for (const char* joiner : {")OR(", " OR ", ")AND(", " AND "}) V = Remove(V, joiner);
        V = ReplaceCI(V, "%3a", ":");
        // The statement words, refused where they stand whole: a name that holds one (Walter, Alterosa) is
        // a name.
        std::u32string upper = TTextCodec::Utf8ToCodePoints(V);
        for (auto& c : upper)
            if (c >= U'a' && c <= U'z') c -= 0x20;
        for (const char* word : {"INSERT", "DELETE", "UPDATE", "EXECUTE", "DROP", "ALTER", "CREATE"})
            if (HoldsWholeWord(upper, word)) Invalid();
        result = Condition(AField, V, AFieldIsdate);
    }

    if (AWithOutCollate) result = Remove(result, "COLLATE PT_BR");
    if (AAddAnd) {
        std::string t = Lower(Trim(result));
        if (!t.empty() && t.rfind("and", 0) != 0) result = " AND " + result;
    }
    return result;
}

std::string TLibFunctionsDatabase::MakeFilterFromField(const std::map<std::string, std::string>& Aquery,
                                                       const std::string& AField, const std::string& AAlias,
                                                       bool AWithOutCollate, bool AFieldIsdate) {
    auto it = Aquery.find(AField);
    if (it == Aquery.end()) return "";
    return MakeFilter(AAlias, it->second, AWithOutCollate, AFieldIsdate, false);
}

std::string TLibFunctionsDatabase::getFilter(const TModelMeta& Aclass, const std::map<std::string, std::string>* Aquery,
                                             bool AsetOrder) {
    if (!Aquery) return "";
    const bool custom = Aquery->count("AllowCustomField") || Aquery->count("allowcustomfield");

    std::string text;
    for (const auto& [key, value] : *Aquery) {
        const std::string name = key.substr(0, key.find('-'));
        if (IsControlKey(key) || IsControlKey(name)) continue;
        // An empty value adds no condition, whatever its key.
        if (IsBlank(value)) continue;

        std::string column;
        const TFieldMeta* field = nullptr;
        if (custom) {
            if (IsProjectionKey(key)) continue;
            if (!IsPlainIdentifier(name)) Invalid();
            const std::string bare = name.substr(name.find('.') + 1);
            if (TSqlText::IsSecretColumn(bare) || IsHiddenColumn(Aclass, bare)) Invalid();
            column = name;
            field = Aclass.ByProperty(bare);
        } else {
            field = Aclass.ByJsonName(name);
            if (!field) continue;
            if (!IsShown(*field)) Invalid();
            column = TLibRtti::GetFieldNameFromAttribute(Aclass, name);
        }
        const bool isDate = field && TLibRtti::GetFieldIsDate(Aclass, field->Name);
        std::string condition = MakeFilter(column, value, WithoutCollate(field), isDate, false);
        if (condition.empty()) continue;
        if (!text.empty()) text += " and ";
        text += condition;
    }

    if (AsetOrder) {
        // One sort key is used; "orderBy" wins when both spellings are present.
        auto order = Aquery->find("orderBy");
        if (order == Aquery->end()) order = Aquery->find("orderby");
        if (order != Aquery->end()) {
            if (text.empty()) text = "1=1";
            text += MakeOrder(Aclass, order->second, false) + " ";
        }
    }
    return text;
}

std::string TLibFunctionsDatabase::MakeOrder(const TModelMeta& Aclass, const std::string& AContent, bool) {
    std::string text;
    size_t from = 0;
    // The list may stand inside one pair of parentheses, as the API document's example writes it:
    // "(field1,field2)".
    std::string list = Trim(AContent);
    if (list.size() >= 2 && list.front() == '(' && list.back() == ')') list = list.substr(1, list.size() - 2);
    const std::string content = list + ",";
    for (size_t p; (p = content.find(',', from)) != std::string::npos; from = p + 1) {
        const std::string item = Trim(content.substr(from, p - from));
        const char sep = item.find('+') != std::string::npos ? '+' : ' ';
        std::vector<std::string> parts;
        size_t b = 0;
        for (size_t q; b <= item.size(); b = q + 1) {
            q = item.find(sep, b);
            if (q == std::string::npos) q = item.size();
            std::string part = Trim(item.substr(b, q - b));
            if (!part.empty()) parts.push_back(part);
        }
        if (parts.empty()) continue;

        const TFieldMeta* field = Aclass.ByJsonName(parts[0]);
        if (!field) continue;
        if (!IsShown(*field)) Invalid();
        const std::string column = Trim(TLibRtti::GetFieldNameFromAttribute(Aclass, parts[0]));
        if (column.empty()) continue;
        std::string direction;
        if (parts.size() > 1) {
            direction = parts[1];
            if (!SameText(direction, "ASC") && !SameText(direction, "DESC")) Invalid();
        }

        text = Trim(text + (IsBlank(text) ? "" : ",") + column);
        if (!WithoutCollate(field) && !TLibRtti::GetFieldIsDate(Aclass, field->Name)) text += " COLLATE PT_BR ";
        if (!direction.empty()) text += " " + direction;
    }
    return IsBlank(text) ? std::string() : " ORDER BY " + text;
}

// ---- paging ----------------------------------------------------------------------------------------

std::string TLibFunctionsDatabase::getpaginateHeader(TRequestRef ARequisaoHashCode, bool ACountRegisters,
                                                     bool AuseDistinct) {
    const TXvpaginate p = ReadPaginate(ARequisaoHashCode);
    if (!p.Fpaginate) return "";
    if (!p.Ferror.empty()) throw std::invalid_argument(p.Ferror);
    std::string result;
    if (p.Foffset > 0) {
        // FIRST and SKIP take 32-bit integers: a page that starts beyond them is refused, never wrapped.
        const int64_t skip = (static_cast<int64_t>(p.Fpage) - 1) * p.Foffset;
        if (skip > INT32_MAX)
            throw std::invalid_argument("Cabeçalho de paginação inválido: a página " + std::to_string(p.Fpage) + " de " +
                                        std::to_string(p.Foffset) + " registros começa além do registro 2147483647");
        result = " first " + std::to_string(p.Foffset) + " skip " + std::to_string(skip);
        if (AuseDistinct) result += " DISTINCT ";
    }
    if (ACountRegisters && FilterGeneration() > 2) result += " COUNT(*) OVER() QTD_REGISTROS, ";
    return result;
}

void TLibFunctionsDatabase::getpaginateCount(TRequestRef ARequisaoHashCode, IConnection& Aconnection,
                                             const std::string& ACampo, const std::string& ATabela,
                                             const std::string& AWhere) {
    const TXvpaginate p = ReadPaginate(ARequisaoHashCode);
    if (!p.Fpaginate) return;
    std::string table = ATabela;
    const std::string head = Upper(Trim(ATabela));
    if (head.rfind("SELECT", 0) == 0 || head.rfind("WITH", 0) == 0) table = "( " + ATabela + " )";
    std::string sql = "SELECT COUNT(" + ACampo + ") QTD FROM " + table;
    if (!AWhere.empty()) sql += " WHERE " + AWhere;
    auto ds = Aconnection.GetDataSet(sql, true);
    RecordCount(ARequisaoHashCode, p, ds->DataSet().FieldByName("QTD").AsInteger());
}

void TLibFunctionsDatabase::getpaginateCount(TRequestRef ARequisaoHashCode, int ACountRegistros) {
    RecordCount(ARequisaoHashCode, ReadPaginate(ARequisaoHashCode), ACountRegistros);
}

void TLibFunctionsDatabase::getpaginateCountSql(TRequestRef ARequisaoHashCode, IConnection& Aconnection,
                                                const std::string& asql) {
    const TXvpaginate p = ReadPaginate(ARequisaoHashCode);
    if (!p.Fpaginate) return;
    auto ds = Aconnection.GetDataSet(asql, true);
    RecordCount(ARequisaoHashCode, p, ds->DataSet().RecordCount());
}
