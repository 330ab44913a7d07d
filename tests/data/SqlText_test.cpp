// TSqlText: scans of statement text that leave quoted literals, quoted names and comments alone: the
// no-value marker turned into null, the ":NAME" parameter markers, and secrets redacted for log lines.
#include "Zedirivez/connections/SqlText.h"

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
