// TSqlText: scans of statement text that leave quoted literals, quoted names and comments alone: the
// no-value marker turned into null, the ":NAME" parameter markers, and secrets redacted for log lines.
// Then what the read-only run refuses in a query's code, read as Firebird's lexer reads it.
#include "Zedirivez/connections/SqlText.h"
#include "platform/db/SqlScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    for (const char* sql : unchanged) EXPECT_EQ(TSqlText::ReplaceNoValue(sql), sql);
}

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

TEST(SqlTextIsSecretColumn, PasswordAndSecretNamesInAnyCase) {
    for (const char* name : {"SENHA", "ds_senha", "PASSWORD", "UserPassword", "USR_PASSWD", "PSSWD", "CLIENT_SECRET",
                             "SEGREDO", "ACCESS_TOKEN"})
        EXPECT_TRUE(TSqlText::IsSecretColumn(name)) << name;
    for (const char* name : {"NOME", "ID", "EMAIL", "SENHOR", "PASS", ""}) EXPECT_FALSE(TSqlText::IsSecretColumn(name)) << name;
}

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

    const char* unchanged[] = {
        "SELECT * FROM T WHERE NOME = 'SENHA'",
        "INSERT INTO T (ID, NOME) VALUES (1, 'senha')",
        "INSERT INTO USUARIO (ID, SENHA) VALUES (:ID, :SENHA)",
        "UPDATE T SET OBS = 'PASSWORD ''x''' WHERE ID = 2",
        "SELECT 'a' FROM RDB$DATABASE",
    };
    for (const char* sql : unchanged) EXPECT_EQ(TSqlText::Redact(sql), sql);
}

TEST(SqlReadOnlyHazard, GeneratorStepsLocksAndBuiltStatementsInTheCodeOnly) {
    struct Case {
        const char* sql;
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
    for (auto& c : cases) EXPECT_EQ(platform::db::SqlReadOnlyHazard(c.sql), c.hazard) << c.sql;
}
