// TSqlText: scans of statement text that leave quoted literals, quoted names and comments alone: the
// no-value marker turned into null, the ":NAME" parameter markers, and secrets redacted for log lines.
// Then what the read-only run refuses in a query's code, read as Firebird's lexer reads it, and the rules that
// judge a read of withheld values on what Firebird prepared (the route's own tests run them on the server).
#include "Zedirivez/connections/SqlText.h"
#include "platform/db/SqlScan.h"
#include "platform/db/WithheldColumns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each case compares the whole statement, so spaces, line breaks and the text around a marker must
// come through unchanged. The marker may carry ".0" or ".00" and still counts, so "VALUES
// (-987654321,-987654321.00,-987654321.0)" gives three nulls. In the last case a scan that did not
// know q'{...}' would take the quote inside the braces for an end, and from there on mistake code
// for literal text.
TEST(SqlTextReplaceNoValue, TheMarkerStandingAsANumberBecomesNull) {
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"UPDATE T SET A = -987654321 WHERE B = 1", "UPDATE T SET A = null WHERE B = 1"},
        {"-987654321", "null"},
        {"A=-987654321", "A=null"},
        {"VALUES (-987654321,-987654321.00,-987654321.0)", "VALUES (null,null,null)"},
        {"VALUES ( -987654321 , 'x')", "VALUES ( null , 'x')"},
        {"A = -987654321\nAND B = -987654321.00", "A = null\nAND B = null"},
        {"A = 'it''s -987654321', B = -987654321", "A = 'it''s -987654321', B = null"},
        {"A = q'{-987654321}', B = -987654321", "A = q'{-987654321}', B = null"},
        {"A = q'{'}', B = -987654321, C = q'{'}'", "A = q'{'}', B = null, C = q'{'}'"},
    };
    for (auto& c : cases) EXPECT_EQ(TSqlText::ReplaceNoValue(c.sql), c.expected) << c.sql;
}

// The counterpart: text that holds the marker's digits but not as a value of its own. In
// "1-987654321" the minus is a subtraction, and replacing it would leave "1null". "-9876543210" is
// a longer number, while ".5", ".005" and "e3" make another value, although ".005" begins with the
// accepted ".00". A literal that is never closed runs to the end of the statement, so its digits
// stay as well.
TEST(SqlTextReplaceNoValue, DigitsInsideQuotesCommentsOrOtherNumbersStay) {
    const char* unchanged[] = {
        "A = '-987654321'",
        "A = 'x -987654321 y'",
        "SELECT \"-987654321\" FROM T",
        "A = 1 -- -987654321",
        "A = 1 /* -987654321 */ + 2",
        "A = -9876543210",
        "A = 1-987654321",
        "A = X_-987654321",
        "A = -987654321.5",
        "A = -987654321.005",
        "A = -987654321e3",
        "A = 'unterminated -987654321",
        "A = 987654321",
    };
    // The input doubles as the expected text, so a change of even one space fails.
    for (const char* sql : unchanged) EXPECT_EQ(TSqlText::ReplaceNoValue(sql), sql);
}

// Names come back in upper case and once each: ":A", ":b_2" and a second ":A" give A and B_2. The
// Z, Y, X case would fail if the list were sorted. A colon makes a marker only where a name
// follows it as a marker, so the cast "X::INTEGER" and the time-like "10:30" give none.
TEST(SqlTextParamNames, MarkersInFirstAppearanceOrderOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        std::vector<std::string> expected;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b_2 AND C = :A", {"A", "B_2"}},
        {"WHERE Z=:Z AND Y=:Y AND X=:X", {"Z", "Y", "X"}},
        {"WHERE X = ':NOT' AND Y = :YES", {"YES"}},
        {"WHERE X = q'[':NOT]' AND Y = :YES", {"YES"}},
        {"WHERE \"COL:NAME\" = :P", {"P"}},
        {"WHERE A = 1 -- :COMMENTED\n AND Z = :Z /* :BLOCK */", {"Z"}},
        {"SELECT X::INTEGER FROM T", {}},
        {"SELECT '10:30', 10:30 FROM T", {}},
        {":FIRST", {"FIRST"}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(TSqlText::ParamNames(c.sql), c.expected) << c.sql;
}

// The word may stand anywhere in the name, with a prefix as in "ds_senha" or run together as in
// "UserPassword".
TEST(SqlTextIsSecretColumn, PasswordAndSecretNamesInAnyCase) {
    for (const char* name : {"SENHA", "ds_senha", "PASSWORD", "UserPassword", "USR_PASSWD", "PSSWD", "CLIENT_SECRET",
                             "SEGREDO", "ACCESS_TOKEN"})
        EXPECT_TRUE(TSqlText::IsSecretColumn(name)) << name;
    // Near misses: "SENHOR" shares its first four letters with "SENHA", and "PASS" alone is too
    // short to count. An empty name is no secret.
    for (const char* name : {"NOME", "ID", "EMAIL", "SENHOR", "PASS", ""}) EXPECT_FALSE(TSqlText::IsSecretColumn(name)) << name;
}

// Three shapes are covered: a column compared with or assigned a literal, an INSERT whose column
// list is matched to VALUES by position, and PASSWORD followed by a literal in a user statement.
// Positions must be counted outside literals: in (1, 'x,y)', 'jo''ao') the second value holds a
// comma and a parenthesis, yet SENHA is still the second item and 'jo''ao' the third. The stars
// are the same whatever the value's length.
TEST(SqlTextRedact, SecretValuesBecomeStarsAndOtherValuesStay) {
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"UPDATE USUARIO SET SENHA = 'abc' WHERE NOME = 'joao'", "UPDATE USUARIO SET SENHA = '***' WHERE NOME = 'joao'"},
        {"update usuario set senha='x', nome='y'", "update usuario set senha='***', nome='y'"},
        {"WHERE PASSWORD_HASH = 'it''s' AND ID = 1", "WHERE PASSWORD_HASH = '***' AND ID = 1"},
        {"INSERT INTO USUARIO (ID, NOME, SENHA) VALUES (1, 'joao', 'segredo')",
         "INSERT INTO USUARIO (ID, NOME, SENHA) VALUES (1, 'joao', '***')"},
        {"UPDATE OR INSERT INTO USUARIO (ID, SENHA, NOME) VALUES (1, 'x,y)', 'jo''ao') MATCHING (ID)",
         "UPDATE OR INSERT INTO USUARIO (ID, SENHA, NOME) VALUES (1, '***', 'jo''ao') MATCHING (ID)"},
        {"insert into t (client_secret,obs) values ('s1','o')", "insert into t (client_secret,obs) values ('***','o')"},
        {"CREATE USER JOAO PASSWORD 'abc' ACTIVE", "CREATE USER JOAO PASSWORD '***' ACTIVE"},
        {"create or alter user joao password 'a''b' active", "create or alter user joao password '***' active"},
        {"ALTER USER SYSDBA PASSWORD 'masterkey'", "ALTER USER SYSDBA PASSWORD '***'"},
    };
    for (auto& c : cases) EXPECT_EQ(TSqlText::Redact(c.sql), c.expected) << c.sql;

    // A secret name inside a literal is data and marks nothing, and a parameter such as :SENHA
    // carries no value to hide, so both stay readable in the log.
    const char* unchanged[] = {
        "SELECT * FROM T WHERE NOME = 'SENHA'",
        "INSERT INTO T (ID, NOME) VALUES (1, 'senha')",
        "INSERT INTO USUARIO (ID, SENHA) VALUES (:ID, :SENHA)",
        "UPDATE T SET OBS = 'PASSWORD ''x''' WHERE ID = 2",
        "SELECT 'a' FROM RDB$DATABASE",
    };
    for (const char* sql : unchanged) EXPECT_EQ(TSqlText::Redact(sql), sql);
}

// The scan reports the construct under one fixed spelling, whatever case, comments or line breaks
// the statement puts between its words. A number ends where its digits do, so "1WITH LOCK" and
// "0x1WITH LOCK" are a number followed by the lock clause. Names that merely contain the words,
// such as GEN_IDS or WITH_LOCK, are no hazard.
TEST(SqlReadOnlyHazard, GeneratorStepsLocksAndBuiltStatementsInTheCodeOnly) {
    struct Case {
        const char* sql;
        // Empty when nothing was found. Otherwise it names the construct, or says that the literal
        // is ambiguous.
        const char* hazard;
    } cases[] = {
        {"SELECT ID FROM T WHERE A = 'x'", ""},
        {"SELECT GEN_ID(G, 1000) FROM RDB$DATABASE", "GEN_ID"},
        {"select gen_id(g,1) from rdb$database", "GEN_ID"},
        {"SELECT 1+GEN_ID(G,1) FROM T", "GEN_ID"},
        {"SELECT NEXT VALUE FOR G FROM RDB$DATABASE", "NEXT VALUE FOR"},
        {"SELECT NEXT/**/VALUE -- x\nFOR G FROM RDB$DATABASE", "NEXT VALUE FOR"},
        {"SELECT * FROM T WITH LOCK", "WITH LOCK"},
        {"SELECT * FROM T ROWS 1WITH LOCK", "WITH LOCK"},
        {"SELECT * FROM T ROWS 0x1WITH LOCK", "WITH LOCK"},
        {"SELECT * FROM T ROWS 0x00000000000000000000001WITH LOCK", "WITH LOCK"},
        {"SELECT _UTF8 'x' FROM T WITH LOCK", "WITH LOCK"},
        {"EXECUTE BLOCK RETURNS (N INT) AS BEGIN EXECUTE STATEMENT 'SELECT 1 FROM T' INTO :N; SUSPEND; END",
         "EXECUTE STATEMENT"},
        {"SELECT X'41' || GEN_ID(G, 1) FROM T", "GEN_ID"},
        {"SELECT 1 FROM T WHERE A = 'it''s' AND B = GEN_ID(G, 1)", "GEN_ID"},
        // Inside literals, quoted names and comments nothing runs.
        {"SELECT 'GEN_ID(G, 1)', 'WITH LOCK' FROM T", ""},
        {"SELECT \"GEN_ID\" FROM T", ""},
        {"SELECT 1 FROM T -- GEN_ID(G, 1)", ""},
        {"SELECT 1 /* WITH LOCK */ FROM T", ""},
        {"SELECT WITH_LOCK, T.GEN_IDS, NEXT_VALUE FROM T", ""},
        {"SELECT 1 FROM T WHERE A = 'x' /* unterminated GEN_ID(G, 1)", ""},
        // The alternative literal: its contents are no code, whatever quotes they hold, and what follows it is.
        {"SELECT q'{GEN_ID(G, 1)}' FROM T", ""},
        {"SELECT Q'xGEN_ID(G, 1)x' FROM T", ""},
        {"SELECT q'{'}' A, GEN_ID(G, 1000) N, q'{'}' B FROM T", "GEN_ID"},
        {"SELECT q'{a}}', GEN_ID(G, 1) FROM T", "GEN_ID"},
        {"SELECT 'a'q'{'}', GEN_ID(G, 1) FROM T", "GEN_ID"},
        // "q" inside a word starts no literal: the quote does.
        {"SELECT abq'{' , GEN_ID(G, 1), '}' FROM T", "GEN_ID"},
        // Right after a number, or with a delimiter that is no ASCII character, versions may differ.
        {"SELECT 1q'{x}' FROM T", "literal alternativo ambíguo"},
        {"SELECT q'\xC3\xA9x\xC3\xA9' FROM T", "literal alternativo ambíguo"},
        {"SELECT q'\xC3\xA9 ' \xC3\xA9' , GEN_ID(G, 1), 'x' FROM T", "literal alternativo ambíguo"},
    };
    // Two cases show why the alternative literal must be read exactly. With q'{'}' taken as a
    // plain literal, the text from the quote after "}" to the next q' would look quoted and hide
    // the GEN_ID between them. With abq'{' taken as an alternative literal, it would run on to the
    // later }' and hide the call just the same. An ambiguous literal is reported even when a
    // GEN_ID follows it, because where the code resumes is then unknown.
    for (auto& c : cases) EXPECT_EQ(platform::db::SqlReadOnlyHazard(c.sql), c.hazard) << c.sql;
}

// If the scan let the comment run past a carriage return, ", SENHA" would be skipped as comment
// text although the server reads it as a column. Ending it at a form feed would be wrong the other
// way, refusing a name that the server never sees.
TEST(SqlScanComments, ALineCommentEndsAtACarriageReturnAsAtALineFeed) {
    using platform::db::SqlNamedWithheldColumn;
    // The statements below read T, not TBL_USUARIO, and SENHA is still reported: the match is on
    // the column's name, whichever relation the statement reads.
    const std::vector<platform::db::TWithheldColumn> senha = {{"TBL_USUARIO", "SENHA"}};
    for (const char* sql : {"SELECT LOGIN -- c\r, SENHA FROM T", "SELECT LOGIN -- c\r\n, SENHA FROM T",
                            "SELECT LOGIN -- c\n, SENHA FROM T"})
        EXPECT_EQ(SqlNamedWithheldColumn(sql, senha), "SENHA") << sql;
    // What the server takes as a comment stays one: a form feed or a vertical tab ends none.
    for (const char* sql : {"SELECT LOGIN -- SENHA\fX FROM T", "SELECT LOGIN -- SENHA\vX FROM T", "SELECT 1 -- SENHA"})
        EXPECT_EQ(SqlNamedWithheldColumn(sql, senha), "") << sql;
    // The hazard scan keeps the same rule, so a lock clause placed after the carriage return is
    // found.
    EXPECT_EQ(platform::db::SqlReadOnlyHazard("SELECT 1 -- x\rFROM T WITH LOCK"), "WITH LOCK");
}

TEST(WithheldReads, ThePlanNamesTablesAndProcedures) {
    // The plan holds two select expressions, and the reads of both are gathered. The quoted alias
    // after "as" is no relation, even with a space in it, and a doubled quote inside a name stands
    // for one, so "A""B" is read as A"B.
    const auto reads = platform::db::PlanReads(
        "\nSelect Expression\n    -> Nested Loop Join (inner)\n        -> Table \"TBL_USUARIO\" as \"X U\" Full Scan\n"
        "        -> Procedure \"P_X\" as \"P\" Scan\nSelect Expression\n    -> Table \"A\"\"B\" Full Scan");
    EXPECT_EQ(reads.Relations, (std::vector<std::string>{"TBL_USUARIO", "A\"B"}));
    EXPECT_EQ(reads.Procedures, (std::vector<std::string>{"P_X"}));
    // Leading comments are skipped, and a carriage return separates the two words as a space
    // would.
    EXPECT_TRUE(platform::db::SqlIsExecuteBlock("/* x */ execute\rblock returns (n int) as begin suspend; end"));
    EXPECT_FALSE(platform::db::SqlIsExecuteBlock("SELECT 'EXECUTE BLOCK' FROM T"));
}

// A star or a NATURAL join can bring in a withheld column without the statement ever naming it, so
// the held relation is reported when either stands at its own query level. In "SELECT T.* FROM
// (SELECT LOGIN FROM TBL_USUARIO) T" the star is one level out and can deliver only LOGIN, so
// nothing is reported. A multiplication such as "CODIGO * 2" is reported too: the doubt goes to
// refusal.
TEST(WithheldReads, ColumnsTakenWithoutTheirNamesBesideAWithheldRelation) {
    // Names are held in upper case; an unquoted "tbl_usuario" still matches and is reported in
    // this form.
    const std::set<std::string> held = {"TBL_USUARIO"};
    struct Case {
        const char* sql;
        const char* beside;
    } cases[] = {
        {"SELECT * FROM TBL_USUARIO", "TBL_USUARIO"},
        {"SELECT U.* FROM tbl_usuario U", "TBL_USUARIO"},
        {"SELECT * FROM \"TBL_USUARIO\"", "TBL_USUARIO"},
        {"WITH X (A, B) AS (SELECT * FROM TBL_USUARIO) SELECT A FROM X", "TBL_USUARIO"},
        {"SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT * FROM TBL_USUARIO)", "TBL_USUARIO"},
        {"SELECT A.* FROM (TBL_USUARIO A JOIN T B ON A.X = B.X)", "TBL_USUARIO"},
        {"SELECT U.LOGIN FROM TBL_USUARIO U NATURAL LEFT JOIN T", "TBL_USUARIO"},
        {"SELECT CODIGO * 2 FROM TBL_USUARIO", "TBL_USUARIO"},
        // A star over a derived table, COUNT(*), a star in a level without the relation, a plan clause.
        {"SELECT T.* FROM (SELECT LOGIN FROM TBL_USUARIO) T", ""},
        {"SELECT COUNT(*) OVER() Q, TMP.* FROM (SELECT * FROM (SELECT LOGIN FROM TBL_USUARIO) WHERE LOGIN > '') TMP", ""},
        {"SELECT COUNT( * ) FROM TBL_USUARIO", ""},
        {"SELECT (SELECT COUNT(*) FROM TBL_USUARIO), T.* FROM T", ""},
        {"SELECT LOGIN FROM TBL_USUARIO PLAN (TBL_USUARIO NATURAL)", ""},
        {"SELECT * FROM T /* TBL_USUARIO */ WHERE A = 'TBL_USUARIO'", ""},
    };
    for (auto& c : cases) EXPECT_EQ(platform::db::SqlUnnamedColumnsBeside(c.sql, held), c.beside) << c.sql;
}

TEST(WithheldReads, TheRulesOnWhatFirebirdPrepared) {
    using platform::db::TReadFacts;
    // The first list withholds single columns, the second a relation as a whole: reading just ID
    // from PROTOCOLO is refused, and the refusal names CONTEUDO.
    const platform::db::TWithheldValues values{{{"TBL_USUARIO", "SENHA"}}, {{"PROTOCOLO", "CONTEUDO"}}};
    // Builds the facts from a statement and the relations of its plan, then lets the case add what
    // else was learnt. An empty answer means the read may go ahead.
    auto judge = [&](const std::string& sql, std::vector<std::string> plan, auto&& change) {
        TReadFacts facts;
        facts.Sql = sql;
        facts.Plan.Relations = std::move(plan);
        change(facts);
        return platform::db::WithheldReadRefusal(values, facts);
    };
    auto none = [](TReadFacts&) {};
    EXPECT_EQ(judge("SELECT LOGIN FROM TBL_USUARIO", {"TBL_USUARIO"}, none), "");
    // An answer's column that comes from a withheld one, or from the relation withheld whole.
    EXPECT_EQ(judge("SELECT * FROM V", {"TBL_USUARIO"},
                    [](TReadFacts& f) { f.Outputs = {{"TBL_USUARIO", "SENHA"}}; f.ReachedRelations = {"TBL_USUARIO"}; }),
              "SENHA");
    EXPECT_EQ(judge("SELECT ID FROM PROTOCOLO", {"PROTOCOLO"}, none), "CONTEUDO");
    // A body of the catalogue; a computed column that reads a withheld value, named or under a star.
    EXPECT_EQ(judge("SELECT L FROM P", {}, [](TReadFacts& f) { f.TaintedObjects = {{"P", "SENHA"}}; }), "SENHA");
    // PW is a computed column of T fed by a withheld value. The refusal names PW itself, since
    // that is the column the statement takes.
    auto computed = [](TReadFacts& f) { f.TaintedComputed = {{"T", "PW"}}; };
    EXPECT_EQ(judge("SELECT pw FROM T", {"T"}, computed), "PW");
    // PW appears nowhere here: the inner star brings it in and the column list renames it to B.
    // The filter on B would reveal it even though only a count is returned.
    EXPECT_EQ(judge("SELECT COUNT(*) FROM (SELECT * FROM T) X (A, B) WHERE B > ''", {"T"}, computed), "PW");
    // A block that reads the relation; a read that neither the code nor the catalogue accounts for.
    EXPECT_EQ(judge("EXECUTE BLOCK RETURNS (N INT) AS BEGIN SELECT COUNT(*) FROM TBL_USUARIO INTO :N; SUSPEND; END",
                    {"TBL_USUARIO"}, none),
              "SENHA");
    // The plan reads TBL_USUARIO while the code names only T, so the read is unexplained and
    // refused. The next check differs only in that the catalogue reached the relation, and passes.
    EXPECT_EQ(judge("SELECT A FROM T", {"T", "TBL_USUARIO"}, none), "SENHA");
    EXPECT_EQ(judge("SELECT A FROM T", {"T", "TBL_USUARIO"}, [](TReadFacts& f) { f.ReachedRelations = {"TBL_USUARIO"}; }), "");
}
