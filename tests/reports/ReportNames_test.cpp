// The report DAOs' statements (src/DAO/Pyx*DAO.cpp, as each DAO lists them: TReportStatement) held against
// the test database's catalogue with the reader the families use (tests/fakes/CatalogColumns): every table
// and procedure a statement names exists, a procedure given no more arguments than it has inputs (those it
// is not given have defaults); every column it names is a column of the table, or an output of the
// procedure, that its alias (or its query) names; every column of its rows fills a field of the model it
// fills, of a kind the field takes, or is a column the DAO reads by name; every field of a model is filled
// by one of the statements that fill it, but those they declare they leave empty. A column renamed on either
// side fails here, not in a payslip.
//
// The names are read from the statement's text by the words of the SQL these statements are written in
// (ReportNames below, tested on its own first): FROM and JOIN name a source (a table, a procedure with its
// arguments in parentheses, or a derived table), with its alias after it; ALIAS.COLUMN names a column of the
// source of that alias; a name alone is a column of a source of its query or of a query around it (these
// statements order by no name they give a column), or the name a column is given (after AS, or right after
// the expression it names).
#include "src/DAO/PyxCedulaCDAO.h"
#include "src/DAO/PyxCountTimeDAO.h"
#include "src/DAO/PyxHolerithDAO.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/text/TextUtil.h"
#include "tests/fakes/CatalogColumns.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace report_names {

using testing_support::TColumnKind;

// ---- the names of a statement ------------------------------------------------------------------------

struct TToken {
    enum class TKind { Name, Qualified, Literal, Marker, Punct };
    TKind Kind;
    std::string Text;   // upper case (a marker as written); a qualified name's column
    std::string Alias;  // a qualified name's alias
};

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool WordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// The statement's words, literals, markers and punctuation; false when a literal is not closed.
bool Tokens(const std::string& ASql, std::vector<TToken>& AOut) {
    using K = TToken::TKind;
    auto end = [&](size_t from) {
        while (from < ASql.size() && WordChar(ASql[from])) ++from;
        return from;
    };
    for (size_t i = 0; i < ASql.size();) {
        const char c = ASql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'') {  // a text, '' inside it
            size_t j = i + 1;
            for (;; j += 2) {
                j = ASql.find('\'', j);
                if (j == std::string::npos) return false;
                if (j + 1 >= ASql.size() || ASql[j + 1] != '\'') break;
            }
            AOut.push_back({K::Literal, ASql.substr(i, j + 1 - i), ""});
            i = j + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < ASql.size() && (std::isdigit(static_cast<unsigned char>(ASql[j])) || ASql[j] == '.')) ++j;
            AOut.push_back({K::Literal, ASql.substr(i, j - i), ""});
            i = j;
        } else if (c == ':' && i + 1 < ASql.size() && WordStart(ASql[i + 1])) {
            const size_t j = end(i + 1);
            AOut.push_back({K::Marker, ASql.substr(i + 1, j - i - 1), ""});
            i = j;
        } else if (WordStart(c)) {
            const size_t j = end(i);
            const std::string word = platform::text::Upper(ASql.substr(i, j - i));
            if (j + 1 < ASql.size() && ASql[j] == '.' && WordStart(ASql[j + 1])) {
                const size_t k = end(j + 1);
                AOut.push_back({K::Qualified, platform::text::Upper(ASql.substr(j + 1, k - j - 1)), word});
                i = k;
            } else {
                AOut.push_back({K::Name, word, ""});
                i = j;
            }
        } else {
            const std::string two = ASql.substr(i, 2);
            const bool pair = two == "||" || two == "<>" || two == "<=" || two == ">=" || two == "!=";
            AOut.push_back({K::Punct, pair ? two : std::string(1, c), ""});
            i += pair ? 2 : 1;
        }
    }
    return true;
}

// The words of the language in these statements: no name of the database.
const std::set<std::string> kKeywords = {
    "SELECT", "FIRST", "SKIP", "DISTINCT", "FROM", "AS", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "ON",
    "WHERE", "AND", "OR", "NOT", "IN", "IS", "NULL", "LIKE", "BETWEEN", "EXISTS", "CASE", "WHEN", "THEN", "ELSE",
    "END", "CAST", "EXTRACT", "SUBSTRING", "FOR", "DAY", "MONTH", "YEAR", "VARCHAR", "CHAR", "NUMERIC", "DECIMAL",
    "INTEGER", "DATE", "CURRENT_DATE", "GROUP", "BY", "ORDER", "ASC", "DESC", "UNION", "ALL"};
// The words after which a parenthesis groups (a condition, a subquery) rather than holds a function's arguments.
const std::set<std::string> kGrouping = {"ON", "IN", "WHERE", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE", "SELECT",
                                         "BY", "EXISTS"};

// A table, a procedure or a derived table a query reads, under its alias.
struct TSource {
    std::string Name;  // empty: a derived table
    std::string Alias;
    int Scope = -1;
    int Args = -1;  // the arguments in parentheses after a procedure's name; -1: none
    int FirstScope = 0, EndScope = 0;  // a derived table's queries
};
// ALIAS.COLUMN, or COLUMN alone (empty alias), in a query.
struct TRef {
    std::string Alias;
    std::string Column;
    int Scope = -1;
};
struct TNames {
    std::vector<int> Parent;  // each query's (each SELECT's) query around it, -1 for none
    std::vector<TSource> Sources;
    std::vector<TRef> Refs;
    std::vector<std::pair<int, std::string>> Given;  // the names columns are given, by query
    std::vector<std::string> Markers;
    std::string Error;  // what could not be read
};

TNames ReportNames(const std::string& ASql) {
    using K = TToken::TKind;
    TNames n;
    std::vector<TToken> t;
    if (!Tokens(ASql, t)) {
        n.Error = "a text is not closed";
        return n;
    }
    struct TParen {
        enum class TKind { Function, Group, Arguments, Derived } Kind = TKind::Group;
        int Scope = -1;  // the query it is opened in
        size_t Source = 0;
        int Commas = 0;
        bool Empty = true;
    };
    std::vector<TParen> parens;
    int scope = -1;
    bool operand = false;       // the last token ended an expression: a name right after it is the name it is given
    long aliasOf = -1;          // the source whose alias may come next
    size_t named = std::string::npos;  // the token that named the last source
    auto is = [&](size_t i, K kind, const char* text) {
        return i < t.size() && t[i].Kind == kind && t[i].Text == text;
    };
    auto plainName = [&](size_t i) { return i < t.size() && t[i].Kind == K::Name && !kKeywords.count(t[i].Text); };
    for (size_t i = 0; i < t.size(); ++i) {
        const TToken& k = t[i];
        if (aliasOf >= 0) {
            const size_t source = static_cast<size_t>(aliasOf);
            aliasOf = -1;
            if (is(i, K::Name, "AS") && plainName(i + 1)) {
                n.Sources[source].Alias = t[++i].Text;
                operand = false;
                continue;
            }
            if (plainName(i)) {
                n.Sources[source].Alias = k.Text;
                operand = false;
                continue;
            }
        }
        if (k.Kind == K::Punct && k.Text == "(") {
            if (!parens.empty()) parens.back().Empty = false;
            TParen p;
            p.Scope = scope;
            if (i > 0 && (is(i - 1, K::Name, "FROM") || is(i - 1, K::Name, "JOIN"))) {
                p.Kind = TParen::TKind::Derived;
                n.Sources.push_back({"", "", scope});
                n.Sources.back().FirstScope = static_cast<int>(n.Parent.size());
                p.Source = n.Sources.size() - 1;
            } else if (i > 0 && named == i - 1) {
                p.Kind = TParen::TKind::Arguments;
                p.Source = n.Sources.size() - 1;
            } else if (i > 0 && t[i - 1].Kind == K::Name && !kGrouping.count(t[i - 1].Text)) {
                p.Kind = TParen::TKind::Function;
            }
            parens.push_back(p);
            operand = false;
            continue;
        }
        if (k.Kind == K::Punct && k.Text == ")") {
            if (parens.empty()) {
                n.Error = "a parenthesis closes that was not opened";
                return n;
            }
            const TParen p = parens.back();
            parens.pop_back();
            scope = p.Scope;
            if (p.Kind == TParen::TKind::Arguments) {
                n.Sources[p.Source].Args = p.Empty ? 0 : p.Commas + 1;
                aliasOf = static_cast<long>(p.Source);
            } else if (p.Kind == TParen::TKind::Derived) {
                n.Sources[p.Source].EndScope = static_cast<int>(n.Parent.size());
                aliasOf = static_cast<long>(p.Source);
            }
            if (!parens.empty()) parens.back().Empty = false;
            operand = true;
            continue;
        }
        if (!parens.empty()) parens.back().Empty = false;
        switch (k.Kind) {
            case K::Punct:
                if (k.Text == "," && !parens.empty() && parens.back().Kind == TParen::TKind::Arguments)
                    ++parens.back().Commas;
                operand = false;
                continue;
            case K::Literal:  // FIRST 1 is no expression
                operand = !(i > 0 && (is(i - 1, K::Name, "FIRST") || is(i - 1, K::Name, "SKIP")));
                continue;
            case K::Marker:
                n.Markers.push_back(k.Text);
                operand = true;
                continue;
            case K::Qualified:
                n.Refs.push_back({k.Alias, k.Text, scope});
                operand = true;
                continue;
            case K::Name: break;
        }
        if (k.Text == "SELECT") {
            n.Parent.push_back(parens.empty() ? -1 : parens.back().Scope);
            scope = static_cast<int>(n.Parent.size()) - 1;
            operand = false;
        } else if (k.Text == "FROM" && !parens.empty() && parens.back().Kind == TParen::TKind::Function) {
            operand = false;  // EXTRACT(DAY FROM ...), SUBSTRING(... FROM 1 FOR 2)
        } else if (k.Text == "FROM" || k.Text == "JOIN") {
            if (plainName(i + 1)) {
                n.Sources.push_back({t[i + 1].Text, "", scope});
                named = ++i;
                if (!is(i + 1, K::Punct, "(")) aliasOf = static_cast<long>(n.Sources.size()) - 1;
            }
            operand = false;
        } else if (k.Text == "AS") {
            if (plainName(i + 1)) n.Given.push_back({scope, t[++i].Text});
            operand = false;
        } else if (kKeywords.count(k.Text)) {
            operand = k.Text == "END" || k.Text == "NULL" || k.Text == "CURRENT_DATE";
        } else if (is(i + 1, K::Punct, "(")) {
            operand = false;  // a function
        } else if (operand) {
            n.Given.push_back({scope, k.Text});
            operand = false;
        } else {
            n.Refs.push_back({"", k.Text, scope});
            operand = true;
        }
    }
    if (!parens.empty()) n.Error = "a parenthesis is not closed";
    return n;
}

// The queries a name of the query can see: its own and those around it.
std::vector<int> Around(const TNames& AN, int AScope) {
    std::vector<int> out;
    for (; AScope >= 0; AScope = AN.Parent[static_cast<size_t>(AScope)]) out.push_back(AScope);
    return out;
}

// ---- the catalogue -------------------------------------------------------------------------------------

// A table's columns or a procedure's outputs, as the catalogue has them.
struct TCatalogued {
    enum class TKind { None, Table, Procedure } Kind = TKind::None;
    std::map<std::string, TColumnKind> Columns;
    testing_support::TProcedureParameters Parameters;
};

class TCatalogue {
public:
    explicit TCatalogue(IConnection& ADb) : FDb(ADb) {}
    const TCatalogued& Of(const std::string& AName) {
        auto it = FKnown.find(AName);
        if (it != FKnown.end()) return it->second;
        TCatalogued c;
        for (const auto& [name, column] : testing_support::CatalogColumns(FDb, AName)) c.Columns[name] = column.Kind;
        if (!c.Columns.empty()) {
            c.Kind = TCatalogued::TKind::Table;
        } else {
            c.Parameters = testing_support::ProcedureParameters(FDb, AName);
            if (c.Parameters.Exists) {
                c.Kind = TCatalogued::TKind::Procedure;
                c.Columns = c.Parameters.Outputs;
            }
        }
        return FKnown.emplace(AName, std::move(c)).first->second;
    }

private:
    IConnection& FDb;
    std::map<std::string, TCatalogued> FKnown;
};

std::vector<TReportStatement> AllStatements() {
    std::vector<TReportStatement> out;
    for (auto list : {TPyxCedulaCDAO::Statements(), TPyxCountTimeDAO::Statements(), TPyxHolerithDAO::Statements()})
        for (auto& s : list) out.push_back(std::move(s));
    return out;
}

// The columns of a source its alias names: a table's or a procedure's, or the names a derived table's
// queries give.
std::set<std::string> SourceColumns(TCatalogue& ACatalogue, const TNames& AN, const TSource& ASource) {
    std::set<std::string> out;
    if (ASource.Name.empty()) {
        for (const auto& [scope, name] : AN.Given)
            if (scope >= ASource.FirstScope && scope < ASource.EndScope) out.insert(name);
        return out;
    }
    for (const auto& [name, kind] : ACatalogue.Of(ASource.Name).Columns) out.insert(name);
    return out;
}

// Every source of the statement in the catalogue and every column it names a column of its source; gtest
// failures name the statement.
void CheckNames(TCatalogue& ACatalogue, const TReportStatement& AStatement) {
    SCOPED_TRACE(AStatement.Name);
    const TNames n = ReportNames(AStatement.Sql);
    ASSERT_TRUE(n.Error.empty()) << n.Error;
    ASSERT_FALSE(n.Sources.empty()) << "no source read";
    ASSERT_FALSE(n.Refs.empty()) << "no column read";
    for (const TSource& s : n.Sources) {
        if (s.Name.empty()) continue;
        const TCatalogued& c = ACatalogue.Of(s.Name);
        if (c.Kind == TCatalogued::TKind::None) {
            ADD_FAILURE() << s.Name << " is no table or procedure of the catalogue";
        } else if (c.Kind == TCatalogued::TKind::Table) {
            EXPECT_LT(s.Args, 0) << "the table " << s.Name << " is given arguments";
        } else {
            const auto& inputs = c.Parameters.Inputs;
            const size_t given = s.Args < 0 ? 0 : static_cast<size_t>(s.Args);
            EXPECT_LE(given, inputs.size()) << s.Name << " is given " << given << " arguments";
            for (size_t i = given; i < inputs.size(); ++i)
                EXPECT_TRUE(inputs[i].Default) << s.Name << ": input " << inputs[i].Name << " is given no value";
        }
    }
    for (const TRef& r : n.Refs) {
        const std::vector<int> around = Around(n, r.Scope);
        auto seen = [&](const TSource& s) {
            for (int q : around)
                if (q == s.Scope) return true;
            return false;
        };
        if (!r.Alias.empty()) {
            const TSource* source = nullptr;
            for (int q : around) {  // the innermost query's source of that alias
                for (const TSource& s : n.Sources)
                    if (s.Scope == q && (s.Alias == r.Alias || (s.Alias.empty() && s.Name == r.Alias))) source = &s;
                if (source) break;
            }
            if (!source) {
                ADD_FAILURE() << r.Alias << "." << r.Column << ": " << r.Alias << " names no source of its query";
                continue;
            }
            EXPECT_TRUE(SourceColumns(ACatalogue, n, *source).count(r.Column))
                << r.Alias << "." << r.Column << ": " << (source->Name.empty() ? "the derived table" : source->Name)
                << " has no column " << r.Column;
            continue;
        }
        bool found = false;
        std::string sources;
        for (const TSource& s : n.Sources) {
            if (found || !seen(s)) continue;
            found = SourceColumns(ACatalogue, n, s).count(r.Column) > 0;
            sources += " " + (s.Name.empty() ? std::string("(derived)") : s.Name);
        }
        EXPECT_TRUE(found) << r.Column << " is a column of none of its query's sources:" << sources;
    }
}

// The columns of a statement's rows (upper case), run on sample arguments with each marker bound as a text;
// a column named a second time (the dataset names it "X_1" beside "X", then "X_2") is left out.
std::vector<std::pair<std::string, TColumnKind>> RowColumns(IConnection& ADb, const TReportStatement& AStatement) {
    auto ds = ADb.GetDataSet(AStatement.Sql, false);
    for (const std::string& m : ReportNames(AStatement.Sql).Markers) ds->addParameter(m, TValue::Text("0"));
    ds->open();
    std::vector<std::pair<std::string, TColumnKind>> out;
    std::set<std::string> names;
    for (const auto& def : ds->DataSet().FieldDefs()) {
        const std::string name = platform::text::Upper(def.Name);
        const size_t mark = name.rfind('_');
        if (mark != std::string::npos && mark + 1 < name.size() &&
            name.find_first_not_of("0123456789", mark + 1) == std::string::npos) {
            const std::string first = name.substr(0, mark);
            const int repeat = std::stoi(name.substr(mark + 1));
            bool earlier = names.count(first) > 0;
            for (int k = 1; earlier && k < repeat; ++k) earlier = names.count(first + "_" + std::to_string(k)) > 0;
            if (earlier) continue;
        }
        names.insert(name);
        out.push_back({name, testing_support::OutputKind(def.DataType)});
    }
    return out;
}

// The kinds of column a field takes: those it holds, and for a text field a date, which it takes as its text.
std::set<TColumnKind> Takes(const TFieldMeta& AField) {
    auto kinds = testing_support::Holds(AField);
    if (AField.Kind == TFieldKind::String && (!AField.Props || AField.Props->FieldSubType == fstString))
        kinds.insert({TColumnKind::Date, TColumnKind::Time, TColumnKind::Timestamp});
    return kinds;
}

const TFieldMeta* FieldOf(const TModelMeta& AModel, const std::string& AColumn) {
    for (const auto& f : AModel.Fields)
        if (platform::text::Upper(f.Column()) == AColumn) return &f;
    return nullptr;
}

class ReportStatements : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird";
    }
};

}  // namespace report_names

using namespace report_names;

TEST(ReportStatementNames, ReadsSourcesTheirAliasesAndTheColumnsTheyName) {
    const TNames n = ReportNames(
        "SELECT FIRST 1 A.X , Y AS Z , 'a''b' || W W2 , EXTRACT( DAY FROM D) E , SUBSTRING(S FROM 1 FOR 2) , "
        "(SELECT R FROM SP_P(A.K, 2) P) Q FROM T A LEFT JOIN SP_Q( :M ) B ON (B.C = A.C) JOIN (SELECT 1 AS U "
        "FROM U1 UNION ALL SELECT V AS U FROM U2) SEL ON (SEL.U = A.U) WHERE COALESCE(A.N, 0) IN (SELECT N "
        "FROM T2 WHERE T2.M = A.M) ORDER BY SEL.U");
    ASSERT_TRUE(n.Error.empty()) << n.Error;
    std::vector<std::string> sources;
    for (const TSource& s : n.Sources)
        sources.push_back((s.Name.empty() ? "()" : s.Name) + " " + s.Alias + " " + std::to_string(s.Args));
    EXPECT_EQ(sources, (std::vector<std::string>{"SP_P P 2", "T A -1", "SP_Q B 1", "() SEL -1", "U1  -1",
                                                 "U2  -1", "T2  -1"}));
    std::vector<std::string> refs;
    for (const TRef& r : n.Refs) refs.push_back(r.Alias.empty() ? r.Column : r.Alias + "." + r.Column);
    EXPECT_EQ(refs, (std::vector<std::string>{"A.X", "Y", "W", "D", "S", "R", "A.K", "B.C", "A.C", "V", "SEL.U",
                                              "A.U", "A.N", "N", "T2.M", "A.M", "SEL.U"}));
    std::vector<std::string> given;
    for (const auto& [scope, name] : n.Given) given.push_back(name);
    EXPECT_EQ(given, (std::vector<std::string>{"Z", "W2", "E", "Q", "U", "U"}));
    EXPECT_EQ(n.Markers, (std::vector<std::string>{"M"}));
    // R sees the subquery's SP_P and the outer query's T, not T2.
    ASSERT_EQ(n.Refs[5].Column, "R");
    EXPECT_EQ(Around(n, n.Refs[5].Scope).size(), 2u);
    EXPECT_FALSE(ReportNames("SELECT (A FROM T").Error.empty());
    EXPECT_FALSE(ReportNames("SELECT 'A FROM T").Error.empty());
}

TEST_F(ReportStatements, NameOnlyTablesProceduresAndColumnsOfTheCatalogue) {
    auto db = TLibFunctionsDatabase::newConnection();
    TCatalogue catalogue(*db);
    const auto statements = AllStatements();
    ASSERT_EQ(statements.size(), 9u);
    for (const auto& s : statements) CheckNames(catalogue, s);
}

TEST_F(ReportStatements, TheirRowsFillTheFieldsOfTheirModelsOrTheColumnsReadByName) {
    auto db = TLibFunctionsDatabase::newConnection();
    std::map<const TModelMeta*, std::set<std::string>> filled;  // the columns that fill each model
    std::map<const TModelMeta*, std::set<std::string>> left;    // the fields its statements leave empty
    for (const auto& s : AllStatements()) {
        SCOPED_TRACE(s.Name);
        std::vector<std::pair<std::string, TColumnKind>> columns;
        ASSERT_NO_THROW(columns = RowColumns(*db, s));
        std::set<std::string> names;
        for (const auto& [name, kind] : columns) names.insert(name);
        for (const std::string& read : s.Reads) EXPECT_TRUE(names.count(platform::text::Upper(read))) << read;
        if (!s.Fills) {
            EXPECT_FALSE(s.Reads.empty()) << "its rows fill no model and no column is read";
            continue;
        }
        for (const std::string& f : s.Leaves) {
            EXPECT_NE(FieldOf(*s.Fills, platform::text::Upper(f)), nullptr)
                << f << " is no field of " << s.Fills->ClassName;
            left[s.Fills].insert(platform::text::Upper(f));
        }
        filled[s.Fills];
        for (const auto& [name, kind] : columns) {
            filled[s.Fills].insert(name);
            const TFieldMeta* field = FieldOf(*s.Fills, name);
            if (!field) {
                ADD_FAILURE() << name << " fills no field of " << s.Fills->ClassName;
                continue;
            }
            EXPECT_TRUE(Takes(*field).count(kind))
                << name << " is " << testing_support::KindName(kind) << " for the field of " << s.Fills->ClassName;
        }
    }
    for (const auto& [model, columns] : filled)
        for (const auto& f : model->Fields) {
            const std::string column = platform::text::Upper(f.Column());
            if (left[model].count(column))
                EXPECT_FALSE(columns.count(column)) << "a statement fills the field " << f.Column() << " it leaves";
            else
                EXPECT_TRUE(columns.count(column))
                    << "no statement fills the field " << f.Column() << " of " << model->ClassName;
        }
}
