// The query filter language and the sort order: every operator, the list syntax, collation by Firebird
// generation, the refusals, the query keys of a model, and conditions run on the real Firebird test server.
#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/db/DataSet.h"
#include "src/RegisterRouters.h"

#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One field for each kind of column that the filter treats differently: text, numbers, a Boolean,
// a date without time and a secret. Text is compared with a collation and the others without. The
// table name is that of the table FilterOnServer creates, so the same model serves the tests that
// compare text and those that run statements.
class TNbtFltModel : public TModelBase {
    NB_MODEL(TNbtFltModel, Table("NBT_FLT"))
    NB_FIELD(int32_t, codigo, Pk | Required)
    NB_FIELD(std::string, nome, NoFlags)
    NB_FIELD_AS(TDateTime, nascimento, NoFlags, fstDate)
    NB_FIELD(double, salario, NoFlags)
    NB_FIELD(bool, ativo, NoFlags)
    NB_FIELD(std::string, senha, WriteOnly)
};

// Fields that answers never show: a secret, and one left out of JSON.
class TNbtFltHiddenModel : public TModelBase {
    // No table is created for this model: its test looks at the generated text and the refusals,
    // and runs no statement.
    NB_MODEL(TNbtFltHiddenModel, Table("NBT_FLT_HIDDEN"))
    NB_FIELD(int32_t, codigo, Pk | Required)
    NB_FIELD(std::string, senha, WriteOnly)
    NB_FIELD(int32_t, interno, NotMarshalled)
};

using TQuery = std::map<std::string, std::string>;

const TModelMeta& Model() { return TNbtFltModel::Meta(); }

// The message of the error a call raises, or "(no error)".
template <class F>
std::string ErrorOf(F&& call) {
    // The marker returned when nothing is raised lets one comparison check acceptance as well as
    // refusal.
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Refused values, keys and sort orders all give this one message, so a test that expects it cannot
// tell which rule refused the input.
const std::string kInvalid = "Parâmetros inválidos";

// The Firebird generation is a static setting that decides the form of the generated SQL. It is
// put back to 3 on both sides of each test, so a test that sets 2 or 5 does not change the next
// one.
class FilterLanguage : public ::testing::Test {
protected:
    void SetUp() override { TDatabaseSettings::FirebirdVersion = 3; }
    void TearDown() override { TDatabaseSettings::FirebirdVersion = 3; }
};

// `expected` is compared character by character, so doubled or trailing spaces in it are part of
// the expectation.
struct TCase {
    std::string value;
    std::string expected;
};

// Every operator row on a text column, Firebird 3, with collation.
TEST_F(FilterLanguage, OperatorsOnATextColumn) {
    // The three flags of MakeFilter mean, in order: leave the collation out, treat the column as a
    // date, and put AND in front. Quotes inside a value are doubled, so O'Brien becomes
    // 'O''Brien', while a value that already is a quoted literal, as 'it''s', stays as it is.
    // Operator words match in any case. A date goes from day first to month first and loses its
    // time: 31/01/2024 10:20:30 gives '01/31/2024'.
    const std::vector<TCase> cases = {
        {"IS_NOT_EMPTY", "(F IS NOT NULL)"},
        {"NUMBER_CONTAINING 12", "F CONTAINING 12"},
        {"CONTAINING 'ana'", "F COLLATE PT_BR CONTAINING 'ana'"},
        {"LESS_EQUALS_DATE_NULL(5)", "((F IS NULL) OR (F <= 5))"},
        {"LESS_EQUALS_DATE(5)", "F <= '5'"},
        {"LESS_DATE(5)", "F < '5'"},
        {"GREATER_DATE_NULL(5)", "((F IS NULL) OR (F > '5'))"},
        {"GREATER_DATE_EQUALS(5)", "F >= '5'"},
        {"GREATER_DATE(x')", "F > 'x'''"},
        {"DATE_NULL", "F IS NULL "},
        {"NUMBER_NULL(0)", "((F IS NULL) OR (COALESCE(F, 0) = 0))"},
        {"DATE_TIME(31/01/2024 10%3a20%3A30)", "F ='01/31/2024'"},
        {"DATE(31.01.2024)", "F ='01/31/2024'"},
        {"NUMBER_STARTING_WITH '12'", "F STARTING WITH  '12'"},
        {"NOT_STARTING_WITH 'ab'", "F NOT STARTING WITH  'ab'"},
        {"STARTING_WITH 'ab'", "F COLLATE PT_BR STARTING WITH  'ab'"},
        {"LESS_EQUALS 5", "F <=  5"},
        {"LESS 5", "F <  5"},
        {"GREATER_EQUALS -2.5", "F >=  -2.5"},
        {"GREATER 'b'", "F >  'b'"},
        {"NUMBER_EQUALS 7", "F =  7"},
        {"NOT_EQUALS(Ana)", "F COLLATE PT_BR <>'Ana'"},
        {"EQUALS(O'Brien)", "F COLLATE PT_BR ='O''Brien'"},
        {"equals('it''s')", "F COLLATE PT_BR ='it''s'"},
        {"EQUALSAna", "F COLLATE PT_BR ='Ana'"},
        {"IS_EMPTY", " COALESCE(F, '')=''"},
        {"NUMBER_IN (1, 2,'x''y')", "F IN  (1, 2,'x''y')"},
        // The operator word is found anywhere: a name that contains one is read as that operator.
        {"CANDIDATE", "F ='null'"},
        {"ROCK AND ROLL", "( F IN ('ROCKROLL'))"},
        {"UNDEFINED", "( F IN ('-1'))"},
        {" undefined ", "( F IN ('-1'))"},
        {"", ""},
        {"   ", ""},
    };
    // Several operator names contain shorter ones: LESS_EQUALS_DATE_NULL holds LESS_EQUALS_DATE,
    // LESS_EQUALS and LESS. These rows fail if a shorter name is tried before the longer one.
    // CANDIDATE shows the search inside words: it holds DATE, and what is left is no date, hence
    // 'null'.
    for (auto& c : cases)
        EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", c.value, false, false, false), c.expected) << c.value;
}

TEST_F(FilterLanguage, OperatorsOnADateColumn) {
    // For CONTAINING the date is spelled out as dd/mm/yyyy text, with day and month padded to two
    // digits, so that a part can be searched: 5 January 2024 becomes 05/01/2024, which '/01/2024'
    // finds.
    const std::string asText =
        " LPAD(EXTRACT(DAY FROM F),2,'0')||'/'||LPAD(EXTRACT(MONTH FROM F),2,'0')||'/'||EXTRACT(YEAR FROM F) ";
    // Values come day first and leave month first, the order in which Firebird reads a date
    // written with slashes: 31/01/2024 becomes '01/31/2024'. A date without an operator means
    // equality, with or without quotes around it.
    const std::vector<TCase> cases = {
        {"CONTAINING '/01/2024'", asText + "CONTAINING '/01/2024'"},
        {"LESS_EQUALS_DATE_NULL(31/01/2024)", "((F IS NULL) OR (F <= '01/31/2024'))"},
        {"LESS_EQUALS_DATE(31/01/2024)", "F <= '01/31/2024'"},
        {"LESS_DATE('31/01/2024')", "F < '01/31/2024'"},
        {"GREATER_DATE_NULL(31/01/2024)", "((F IS NULL) OR (F > '01/31/2024'))"},
        {"GREATER_DATE_EQUALS(31/01/2024)", "F >= '01/31/2024'"},
        {"GREATER_DATE(31/01/2024)", "F > '01/31/2024'"},
        // Not a date: the bare null matches nothing, the quoted 'null' is refused by the database.
        {"LESS_EQUALS_DATE_NULL(soon)", "((F IS NULL) OR (F <= null))"},
        {"GREATER_DATE(soon)", "F > 'null'"},
        {"31/01/2024", "F='01/31/2024'"},
        {"'31/01/2024'", "F='01/31/2024'"},
        {"soon", "F=null"},
        // With a "-" the value goes to the list syntax.
        {"1-2", "( F BETWEEN 1 AND 2)"},
    };
    for (auto& c : cases)
        EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", c.value, true, true, false), c.expected) << c.value;
}

TEST_F(FilterLanguage, Firebird2ComparesTextInUpperCase) {
    // Here case is ignored without a collation: the column goes through UPPER and the operand is
    // put in upper case before it enters the statement. 'ção' must become 'ÇÃO', so accented
    // letters have to be converted too, not just ASCII ones.
    TDatabaseSettings::FirebirdVersion = 2;
    const std::vector<TCase> cases = {
        {"CONTAINING 'ana'", " UPPER(F ) CONTAINING 'ANA'"},
        {"STARTING_WITH 'ção'", " UPPER(F ) STARTING WITH  'ÇÃO'"},
        {"EQUALS(ana)", "UPPER(F) = 'ANA'"},
        {"NOT_EQUALS(ana)", "UPPER(F) <> 'ANA'"},
        // Number comparisons are the same on every generation.
        {"NUMBER_STARTING_WITH '1'", "F STARTING WITH  '1'"},
        {"GREATER 1", "F >  1"},
    };
    for (auto& c : cases)
        EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", c.value, false, false, false), c.expected) << c.value;
}

TEST_F(FilterLanguage, WithoutCollateAndLeadingAnd) {
    // With the first flag on, the COLLATE clause is gone but the space on each side of it remains,
    // which explains the double space in the expected text.
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", "EQUALS(5)", true, false, false), "F  ='5'");
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", "CONTAINING 'a'", true, false, false), "F  CONTAINING 'a'");
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", "IS_EMPTY", false, false, true), " AND  COALESCE(F, '')=''");
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("IL.CDLOTE", "*1;*2", false, false, true),
              " AND  NOT IL.CDLOTE IN ('1','2')");
    // An empty value gives no text at all, not even the AND, so a caller can append the result to
    // a condition without checking it first.
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", "", false, false, true), "");
}

TEST_F(FilterLanguage, ListSyntax) {
    // Items are separated by ";" and a leading "*" excludes. In the first row 1 and 2 share one IN
    // and 5-10 becomes a BETWEEN; these are joined by OR inside parentheses. The exclusions 3 and
    // 20-30 follow, each joined by AND. Without the parentheses AND would bind tighter than OR,
    // and the exclusions would apply to the last range alone.
    const std::vector<TCase> cases = {
        {"1;2;5-10;*3;*20-30",
         "( codigo IN ('1','2') OR  codigo BETWEEN 5 AND 10) AND  NOT codigo IN ('3') AND  codigo NOT BETWEEN 20 AND 30"},
        {"7", "( codigo IN ('7'))"},
        {"10-5", "( codigo BETWEEN 5 AND 10)"},
        {" 10 - 5 ;", "( codigo BETWEEN 5 AND 10)"},
        {"3--1", "( codigo BETWEEN 3 AND -1)"},
        {"'b'-'a'", "( codigo BETWEEN 'b' AND 'a')"},
        {"1-3;8-9", "( codigo BETWEEN 1 AND 3 OR  codigo BETWEEN 8 AND 9)"},
        {"-5", "( codigo IN ('-5'))"},
        {"5-", "( codigo IN ('5'))"},
        {"5*", "( codigo IN ('5'))"},
        {"*7", " NOT codigo IN ('7')"},
        {"*1-3;*5-9", " codigo NOT BETWEEN 1 AND 3 AND  codigo NOT BETWEEN 5 AND 9"},
        {"*4;1-2", "( codigo BETWEEN 1 AND 2) AND  NOT codigo IN ('4')"},
        {"1;;2", "( codigo IN ('1','','2'))"},
        {"O'Neil;'Ana'", "( codigo IN ('O''Neil','Ana'))"},
        {"José", "( codigo IN ('José'))"},
    };
    // Edge cases of the rows: 10-5 is put in ascending order, while 3--1 and 'b'-'a' keep the
    // order given. A minus in front is a sign, so -5 is a single value, and a dash or star at the
    // end is dropped. An empty item between two others stays as '', but a ";" at the end adds
    // nothing.
    for (auto& c : cases)
        EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("codigo", c.value, false, false, false), c.expected) << c.value;
}

TEST_F(FilterLanguage, TheDocumentedFormsWithParenthesesAreAccepted) {
    // With these operators the parentheses stay in the SQL around the literal, whereas EQUALS
    // takes them as its own syntax and drops them. The long numbers have 18 significant digits,
    // the longest accepted here, and must come through unchanged; zeros before the first
    // significant digit do not count.
    struct Case {
        std::string value, expected;
    } cases[] = {
        {"CONTAINING('ana')", "F COLLATE PT_BR CONTAINING('ana')"},
        {"STARTING_WITH('ana')", "F COLLATE PT_BR STARTING WITH ('ana')"},
        {"NOT_STARTING_WITH('ana')", "F NOT STARTING WITH ('ana')"},
        {"LESS_EQUALS(5)", "F <= (5)"},
        {"GREATER(5)", "F > (5)"},
        {"NUMBER_EQUALS('5')", "F = ('5')"},
        {"LESS(123456789012345678)", "F < (123456789012345678)"},
        {"GREATER(-0.000123456789012345678)", "F > (-0.000123456789012345678)"},
        {"EQUALS('ana')", "F COLLATE PT_BR ='ana'"},
    };
    TDatabaseSettings::FirebirdVersion = 3;
    for (auto& c : cases) EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", c.value, false, false, false), c.expected) << c.value;
}

TEST_F(FilterLanguage, RefusedValues) {
    // These operators put their operand into the statement as written, so it has to be one
    // complete literal, or one list of them, with nothing before the operator or after the
    // operand. That also refuses 1e5, "1." and an empty list. Range bounds follow the same rule:
    // 1-3 passes, a-b does not, since unquoted letters are no literal. Nineteen significant digits
    // are one too many.
    const std::vector<std::string> values = {
        // Forbidden words standing whole, in any case.
        "INSERT", "x;delete", "Rua Update 5", "EXECUTE", "drop", "alter", "CrEaTe",
        // Operands that are not one literal (or one list) where the operator takes one.
        "CONTAINING abc", "CONTAINING 'a''", "CONTAINING 'a' || (SELECT 1 FROM RDB$DATABASE)",
        "x CONTAINING 'a'", "NUMBER_CONTAINING 1 OR 1=1", "STARTING_WITH 'a' || 'b'",
        "NUMBER_STARTING_WITH '1' || x", "NOT_STARTING_WITH ('a' || 'b')",
        "LESS 5 OR 1=1", "LESS", "GREATER 0 UNION SELECT PASSWD FROM T", "GREATER_EQUALS 1e5",
        "NUMBER_EQUALS 1.", "x LESS_EQUALS 5", "NUMBER_NULL(0 + 1)", "NUMBER_NULL 0",
        "LESS_EQUALS_DATE_NULL(1 = 1)", "NUMBER_IN (1,2) OR 1=1", "NUMBER_IN 1,2", "NUMBER_IN ()",
        "NUMBER_IN (1,(SELECT 1 FROM RDB$DATABASE))", "NUMBER_IN (1,,2)",
        // Range bounds that are not literals.
        "1-(SELECT 2 FROM RDB$DATABASE)", "a-b", "1;x-3",
        // Numbers of more digits than the database reads in a literal.
        "LESS 1234567890123456789", "GREATER -0.1234567890123456789", "NUMBER_IN (1,99999999999999999999)",
        "1-1234567890123456789",
    };
    for (auto& v : values)
        EXPECT_EQ(ErrorOf([&] { TLibFunctionsDatabase::MakeFilter("F", v, false, false, false); }), kInvalid) << v;
    // A date column takes any text in the date comparisons: it becomes a date literal.
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilter("F", "LESS_EQUALS_DATE_NULL(1 = 1)", false, true, false),
              "((F IS NULL) OR (F <= null))");
}

// A statement word is refused only where it stands whole: names that hold one are names.
TEST_F(FilterLanguage, StatementWordsAreRefusedOnlyWhereTheyStandWhole) {
    // The flag tells whether the value is accepted. Letters, digits and "_" next to a statement
    // word make it part of a longer name; quotes, spaces, dots, ";" and "*" leave it standing
    // alone. \xC3\xA3 is "ã" in UTF-8 and \xC2\xA0 a no-break space. The literal is split before
    // "Alter" because its A would otherwise be read as one more digit of the hex escape.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"CONTAINING('Walter')", true},
        {"CONTAINING('Valter')", true},
        {"Alterosa", true},
        {"EQUALS(Updated)", true},
        {"CrEaTeD;Dropped;Inserted", true},
        {"CONTAINING('_DELETE_')", true},       // "_" joins a word
        {"CONTAINING('Jo\xC3\xA3oDROP')", true},  // so does an accented letter
        {"CONTAINING('2delete')", true},
        {"x'; DROP TABLE x", false},
        {"CONTAINING('Update')", false},
        {"DELETE", false},
        {"CONTAINING('Rua\xC2\xA0" "Alter')", false},  // a no-break space is no letter
        {"EQUALS(a.execute)", false},
        {"*insert;1", false},
    };
    for (const auto& [value, accepted] : cases) {
        const std::string error = ErrorOf([&] { TLibFunctionsDatabase::MakeFilter("F", value, false, false, false); });
        EXPECT_EQ(error, accepted ? "(no error)" : kInvalid) << value;
    }
}

TEST_F(FilterLanguage, FromField) {
    // The key in the query and the column in the SQL are separate arguments, so a short key can
    // stand for a qualified column. A key that the query lacks gives an empty text, as an empty
    // value does.
    const TQuery q = {{"lote", "*4;*5"}};
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilterFromField(q, "lote", "IL.CDLOTE", false, false),
              " NOT IL.CDLOTE IN ('4','5')");
    EXPECT_EQ(TLibFunctionsDatabase::MakeFilterFromField(q, "outro", "IL.CDLOTE", false, false), "");
}

TEST_F(FilterLanguage, QueryKeysOfAModel) {
    // A null query is allowed and means no filter, even when the sort order is asked for.
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), nullptr, true), "");
    // Keys match fields in any case, and the SQL carries the name as the model declares it: NOME
    // becomes nome. A map holds each key once, so the endings -1 and -2 allow two conditions on
    // one field; they are joined by "and". An empty value is skipped before the field matters,
    // which is why an empty "senha" passes here.
    const std::vector<std::pair<TQuery, std::string>> cases = {
        {{{"NOME", "EQUALS(Ana)"}}, "nome COLLATE PT_BR ='Ana'"},
        {{{"nome-1", "STARTING_WITH 'A'"}, {"nome-2", "CONTAINING 'n'"}},
         "nome COLLATE PT_BR STARTING WITH  'A' and nome COLLATE PT_BR CONTAINING 'n'"},
        // Numeric, Boolean and date columns compare without collation.
        {{{"codigo", "EQUALS(5)"}}, "codigo  ='5'"},
        {{{"salario", "NOT_EQUALS(1.5)"}}, "salario  <>'1.5'"},
        {{{"ativo", "EQUALS(1)"}}, "ativo  ='1'"},
        {{{"nascimento", "31/01/2024"}}, "nascimento='01/31/2024'"},
        // Keys of no field, the projection keys and empty values add nothing.
        {{{"[r0]", "nome"}, {"outro", "1"}, {"codigo", ""}, {"nome", " "}, {"senha", ""}}, ""},
        {{{"codigo", "1;2"}, {"[R1]", "codigo"}}, "( codigo IN ('1','2'))"},
    };
    for (auto& [q, expected] : cases) EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &q, false), expected);
}

TEST_F(FilterLanguage, CollationFollowsTheGeneration) {
    // Conditions come out in the map's key order, so codigo stands before nome. Generation 2 wraps
    // the number column in UPPER as well, while 3 and 5 give the same text: the special case is
    // the old generation, not the newest one.
    const TQuery q = {{"codigo", "EQUALS(5)"}, {"nome", "EQUALS(ana)"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &q, false), "codigo  ='5' and nome COLLATE PT_BR ='ana'");
    TDatabaseSettings::FirebirdVersion = 2;
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &q, false), "UPPER(codigo) = '5' and UPPER(nome) = 'ANA'");
    TDatabaseSettings::FirebirdVersion = 5;
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &q, false), "codigo  ='5' and nome COLLATE PT_BR ='ana'");
}

TEST_F(FilterLanguage, OrderKeys) {
    // The result is meant to follow WHERE, as in Codes below, so a query with nothing but a sort
    // key needs a condition that is always true: 1=1. When the last argument is false the sort key
    // is ignored, and no condition is left to write.
    const TQuery onlyOrder = {{"orderBy", "nome desc"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &onlyOrder, true), "1=1 ORDER BY nome COLLATE PT_BR  desc ");
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &onlyOrder, false), "");

    const TQuery withFilter = {{"codigo", "7"}, {"orderby", "codigo"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &withFilter, true), "( codigo IN ('7')) ORDER BY codigo ");

    // With both spellings only "orderBy" sorts, so the text never carries two ORDER BY clauses.
    const TQuery both = {{"orderBy", "codigo"}, {"orderby", "nome"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &both, true), "1=1 ORDER BY codigo ");

    // No field is called "nome;drop", so the item is left out like any unknown name and the filter
    // remains, with its trailing space. In SortOrder "nome desc;drop" is refused instead, because
    // there the field is known and the direction is wrong.
    const TQuery badDirection = {{"orderBy", "nome;drop"}, {"codigo", "1"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &badDirection, true), "( codigo IN ('1')) ");
}

TEST_F(FilterLanguage, CustomColumnMode) {
    // The mere presence of AllowCustomField switches the mode on, even with an empty value. Keys
    // then serve as column names as the caller spelled them, so NOME stays in capitals, though the
    // ending -2 is still removed. T.CDLOTE is no field of the model and is accepted all the same.
    // Capitals sort before lower case in the map, but NOME precedes T.CDLOTE simply by its first
    // letter.
    const TQuery q = {{"AllowCustomField", ""}, {"T.CDLOTE", "5"}, {"NOME-2", "CONTAINING 'a'"},
                      {"[r0]", "x"},          {"orderBy", "codigo"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &q, true),
              "NOME COLLATE PT_BR CONTAINING 'a' and ( T.CDLOTE IN ('5')) ORDER BY codigo ");
    // The facts of a column that is one of the model's come from its field.
    const TQuery lower = {{"allowcustomfield", "1"}, {"codigo", "EQUALS(3)"}};
    // The model knows codigo as a number, so the comparison has no collation; the switch is
    // recognised in lower case too.
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(Model(), &lower, false), "codigo  ='3'");

    // Keys that are not plain identifiers, and secret columns, are refused.
    for (const std::string key : {"1=1", "nome)or(1", "a.b.c", "T.", ".NOME", "1ABC", "NOME COLLATE", "nome;x",
                                  "SENHA", "t.senha", "API_TOKEN", "USER_PASSWORD", "Fsenha2"}) {
        // In this mode the key itself becomes SQL, so it must be an identifier with at most one
        // qualifier: T.CDLOTE passes, while "T.", ".NOME" and "a.b.c" do not. The secret words are
        // looked for anywhere in the name and in any case, which is why Fsenha2 and USER_PASSWORD
        // are refused.
        const TQuery bad = {{"AllowCustomField", ""}, {key, "1"}};
        EXPECT_EQ(ErrorOf([&] { TLibFunctionsDatabase::getFilter(Model(), &bad, false); }), kInvalid) << key;
    }
}

TEST_F(FilterLanguage, FieldsThatAnswersNeverShowAreNoFilterNorSortKey) {
    const TModelMeta& hidden = TNbtFltHiddenModel::Meta();
    // Filtering or sorting by a hidden field would tell something about its value although the
    // answer leaves it out: the rows returned for STARTING_WITH 'a' show which secrets begin with
    // that letter. Both the secret and the unmarshalled field are therefore refused, in custom
    // column mode too, and as the second item of a sort list.
    const std::vector<TQuery> refused = {
        {{"senha", "STARTING_WITH 'a'"}},
        {{"interno", "1"}},
        {{"orderBy", "senha"}},
        {{"orderBy", "codigo,interno desc"}},
        {{"AllowCustomField", ""}, {"INTERNO", "1"}},
        {{"AllowCustomField", ""}, {"t.senha", "'a'"}},
    };
    for (auto& q : refused)
        EXPECT_EQ(ErrorOf([&] { TLibFunctionsDatabase::getFilter(hidden, &q, true); }), kInvalid) << q.begin()->first;
    // One hidden field refuses the whole list; it is not skipped in favour of codigo, as an
    // unknown name would be.
    EXPECT_EQ(ErrorOf([&] { TLibFunctionsDatabase::MakeOrder(Model(), "senha,codigo", false); }), kInvalid);
    const TQuery shown = {{"codigo", "1"}, {"orderBy", "codigo"}};
    EXPECT_EQ(TLibFunctionsDatabase::getFilter(hidden, &shown, true), "( codigo IN ('1')) ORDER BY codigo ");
}

TEST_F(FilterLanguage, SortOrder) {
    // Each item is a field and an optional direction, and "+" counts as a space. The field is
    // written as declared, the direction in the case it was given, and words after the direction
    // are dropped. Text fields carry the collation. An unknown field is skipped together with its
    // direction, so "xyz sideways" gives nothing, and no ORDER BY is written when no item is left.
    const std::vector<TCase> fb3 = {
        {"nome desc,codigo", " ORDER BY nome COLLATE PT_BR  desc,codigo"},
        {"nome+desc", " ORDER BY nome COLLATE PT_BR  desc"},
        {" NOME   Asc , salario+DESC ", " ORDER BY nome COLLATE PT_BR  Asc,salario DESC"},
        {"codigo asc extra", " ORDER BY codigo asc"},
        {"nascimento desc", " ORDER BY nascimento desc"},
        {"ativo", " ORDER BY ativo"},
        {"xyz,nome", " ORDER BY nome COLLATE PT_BR "},
        {"xyz sideways", ""},
        {"xyz", ""},
        {"", ""},
        // One pair of parentheses around the list, as the API document's example writes it.
        {"(codigo)", " ORDER BY codigo"},
        {" (nome desc,codigo) ", " ORDER BY nome COLLATE PT_BR  desc,codigo"},
        {"(nome+desc, salario)", " ORDER BY nome COLLATE PT_BR  desc,salario"},
        {"()", ""},
        {"((codigo))", ""},
        {"(codigo", ""},
        {"codigo)", ""},
        {"(codigo) desc", ""},
    };
    // A single pair of parentheses around the whole list is removed. With a second pair, or just
    // one side, the remaining text names no field and sorts nothing.
    for (auto& c : fb3) EXPECT_EQ(TLibFunctionsDatabase::MakeOrder(Model(), c.value, false), c.expected) << c.value;

    TDatabaseSettings::FirebirdVersion = 2;
    EXPECT_EQ(TLibFunctionsDatabase::MakeOrder(Model(), "nome desc,codigo", true), " ORDER BY nome desc,codigo");

    // A known field with a wrong direction is an error, not a skipped item. In "codigo+1" the plus
    // becomes a space, so 1 is read as the direction.
    for (const std::string v : {"nome sideways", "nome desc;drop", "codigo+1", "(nome sideways)"})
        EXPECT_EQ(ErrorOf([&] { TLibFunctionsDatabase::MakeOrder(Model(), v, false); }), kInvalid) << v;
}

// Generated conditions run on the real server.

class FilterOnServer : public ::testing::Test {
protected:
    // Runs once for the suite. The table is created if the catalogue does not list it yet, so a
    // database kept from an earlier run works too. The CREATE goes through EXECUTE STATEMENT
    // because a Firebird block cannot contain it directly.
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        auto db = TLibFunctionsDatabase::newConnection();
        db->ExecuteSql(
            "EXECUTE BLOCK AS BEGIN "
            "IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NBT_FLT')) THEN "
            "EXECUTE STATEMENT 'CREATE TABLE NBT_FLT (CODIGO INTEGER NOT NULL PRIMARY KEY, "
            "NOME VARCHAR(60) CHARACTER SET ISO8859_1, NASCIMENTO DATE, SALARIO DOUBLE PRECISION, "
            "ATIVO SMALLINT, SENHA VARCHAR(30))'; END");
        // Rows left by an earlier run would clash with the primary keys inserted below.
        db->ExecuteSql("DELETE FROM NBT_FLT");
        // The rows hold the cases the conditions need: a null date and an apostrophe in 3, a null
        // salary in 4 next to a zero in 11, an accent in 8 and a name in capitals in 12. Changing
        // a row changes the expected codes below.
        const char* rows[] = {
            "1, 'Ana', '2000-01-31', 1000.5, 1",  "2, 'Bruno', '1990-05-10', 2500, 1",
            "3, 'O''Brien', NULL, 3000, 0",       "4, 'Juliana', '2001-01-15', NULL, 1",
            "5, 'Carla', '1985-12-01', 800, 0",   "6, 'Daniel', '1999-07-07', 1200, 1",
            "7, 'Eva', '2002-02-02', 900, 1",     "8, 'Fábio', '1970-03-03', 4000, 0",
            "9, 'Gil', '1980-04-04', 1500, 1",    "10, 'Hana', '1995-01-20', 700, 1",
            "11, 'Ivo', '2003-08-08', 0, 0",      "12, 'JOANA', '2004-09-09', 5000, 1",
        };
        for (const char* r : rows)
            db->ExecuteSql(std::string("INSERT INTO NBT_FLT (CODIGO, NOME, NASCIMENTO, SALARIO, ATIVO) VALUES (") + r +
                           ")");
    }

    void SetUp() override { TDatabaseSettings::FirebirdVersion = 3; }
    void TearDown() override { TDatabaseSettings::FirebirdVersion = 3; }

    // The codes the model's filter selects, in the order the statement gives them.
    static std::vector<int> Codes(const TQuery& q) {
        std::string filter = TLibFunctionsDatabase::getFilter(Model(), &q, true);
        std::string sql = "SELECT CODIGO FROM NBT_FLT WHERE " + filter;
        // Without a sort key the rows are ordered by code, so that the lists compare reliably; a
        // second ORDER BY would be a syntax error. The query must give at least one condition or
        // sort key, or the statement would break off after WHERE.
        if (filter.find("ORDER BY") == std::string::npos) sql += " ORDER BY CODIGO";
        auto db = TLibFunctionsDatabase::newConnection();
        auto query = db->GetDataSet(sql, true);
        auto& ds = query->DataSet();
        std::vector<int> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("CODIGO").AsInteger());
        return out;
    }
};

TEST_F(FilterOnServer, ConditionsSelectTheRightRows) {
    // In the first row 1, 2 and 5 to 10 are selected, then 3 and 7 to 8 are taken out, which
    // leaves 1, 2, 5, 6, 9 and 10. NUMBER_NULL(0) finds both the null salary of 4 and the zero of
    // 11. With "soon" the comparison is against null and so never true, and the IS NULL half alone
    // finds row 3.
    const std::vector<std::pair<TQuery, std::vector<int>>> cases = {
        {{{"codigo", "1;2;5-10;*3;*7-8"}}, {1, 2, 5, 6, 9, 10}},
        {{{"codigo", "12-11"}}, {11, 12}},
        {{{"codigo", "UNDEFINED"}}, {}},
        {{{"codigo", "NUMBER_IN (3, 4)"}, {"ativo", "EQUALS(1)"}}, {4}},
        // PT_BR ignores case and accents.
        {{{"nome", "CONTAINING 'ana'"}}, {1, 4, 10, 12}},
        {{{"nome", "EQUALS(o'brien)"}}, {3}},
        {{{"nome", "STARTING_WITH 'fabio'"}}, {8}},
        {{{"nome-1", "STARTING_WITH 'j'"}, {"nome-2", "NOT_EQUALS(joana)"}}, {4}},
        {{{"nome", "O'Brien;Eva"}}, {3, 7}},
        {{{"nascimento", "31/01/2000"}}, {1}},
        {{{"nascimento", "DATE_NULL"}}, {3}},
        {{{"nascimento", "CONTAINING '/01/'"}}, {1, 4, 10}},
        {{{"nascimento", "GREATER_DATE_EQUALS(01/01/2002)"}}, {7, 11, 12}},
        {{{"nascimento", "LESS_EQUALS_DATE_NULL(01/01/1971)"}}, {3, 8}},
        {{{"nascimento", "LESS_EQUALS_DATE_NULL(soon)"}}, {3}},
        {{{"salario", "GREATER_EQUALS 3000"}}, {3, 8, 12}},
        {{{"salario", "NUMBER_NULL(0)"}}, {4, 11}},
        {{{"salario", "IS_NOT_EMPTY"}, {"codigo", "*1-10"}}, {11, 12}},
        {{{"orderBy", "nome desc"}, {"codigo", "1;2;3"}}, {3, 2, 1}},
        {{{"orderBy", "salario+desc,codigo"}, {"ativo", "EQUALS(0)"}}, {8, 3, 5, 11}},
    };
    // The order of the codes is compared as well, which is what checks the two sort rows: the
    // inactive rows by falling salary are 8 (4000), 3 (3000), 5 (800) and 11 (0).
    for (auto& [q, expected] : cases) {
        std::string keys;
        for (auto& [k, v] : q) keys += k + "=" + v + " ";
        EXPECT_EQ(Codes(q), expected) << keys;
    }
}

TEST_F(FilterOnServer, Firebird2ConditionsRunToo) {
    // Just the setting changes, not the server: the UPPER form is run on the same database, where
    // joana has to find the row stored as JOANA.
    TDatabaseSettings::FirebirdVersion = 2;
    EXPECT_EQ(Codes({{"nome", "EQUALS(joana)"}}), std::vector<int>({12}));
    EXPECT_EQ(Codes({{"nome", "STARTING_WITH 'j'"}, {"orderBy", "nome"}}), std::vector<int>({12, 4}));
}

}  // namespace
