// The generic DAO's save against the real Firebird test server: a refusal of the database comes back with
// the database's message and the field it is about, never with the statement and its values; a number no
// column holds is refused before any statement.
#include "Zedirivez/Horse/DAO/EntityDAO.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "src/RegisterRouters.h"

#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The members are wider than the columns created below: mes is 32 bits against a SMALLINT, and
// nome has no length limit against VARCHAR(5). That leaves it to the database to refuse the value.
class TNbtRefusal : public TModelBase {
    NB_MODEL(TNbtRefusal, Table("NBT_REFUSAL"))
    NB_FIELD(int32_t, id, Pk)
    NB_FIELD(std::string, nome, NoFlags)
    NB_FIELD(int32_t, mes, NoFlags)
    NB_FIELD(int32_t, obrigatorio, NoFlags)
    NB_FIELD(double, valor, NoFlags)
    NB_FIELD(std::string, senha, WriteOnly)
};

class EntityDAOOnServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        auto db = TLibFunctionsDatabase::newConnection();
        // The table is created only when missing, so the suite can run again on the same database.
        // A Firebird block cannot hold DDL directly, hence the inner EXECUTE STATEMENT.
        db->ExecuteSql(
            "EXECUTE BLOCK AS BEGIN "
            "IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NBT_REFUSAL')) THEN "
            "EXECUTE STATEMENT 'CREATE TABLE NBT_REFUSAL (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(5), "
            "MES SMALLINT, OBRIGATORIO INTEGER NOT NULL, VALOR NUMERIC(15,2), SENHA VARCHAR(20))'; END");
    }
    void SetUp() override {
        db = TLibFunctionsDatabase::newConnection();
        db->ExecuteSql("DELETE FROM NBT_REFUSAL");
    }
    // A row that the table takes; each case spoils one value.
    static TNbtRefusal Row() {
        TNbtRefusal m;
        m.Fid = 1;
        m.Fnome = "Ana";
        m.Fmes = 3;
        m.Fobrigatorio = 7;
        m.Fvalor = 10;
        // An unusual text, so that finding a piece of it in an error message proves the
        // statement's values leaked.
        m.Fsenha = "segredo-da-folha";
        return m;
    }
    std::shared_ptr<TDatabase> db;
};

}  // namespace

TEST_F(EntityDAOOnServer, ARefusalGivesTheDatabasesMessageAndTheFieldNeverTheStatement) {
    struct TCase {
        const char* name;
        void (*spoil)(TNbtRefusal&);
        const char* field;
        const char* message;  // a piece of the database's message
    } cases[] = {
        {"a text longer than its column", [](TNbtRefusal& m) { m.Fnome = "Ágatas"; }, "nome", "string right truncation"},
        {"a number beyond its integer column", [](TNbtRefusal& m) { m.Fmes = 70000; }, "mes", "numeric"},
        {"a column the database names", [](TNbtRefusal& m) { m.Fobrigatorio = kNoValue; }, "obrigatorio",
         "\"NBT_REFUSAL\".\"OBRIGATORIO\""},
    };
    // "Ágatas" has six characters for a column of five, 70000 is above the SMALLINT limit of
    // 32767, and kNoValue leaves a NOT NULL column without a value.
    for (auto& c : cases) {
        TNbtRefusal m = Row();
        c.spoil(m);
        TEntityDAO dao(TNbtRefusal::Meta());
        dao.setObjectcs(&m, db, nullptr);
        try {
            dao.doSave();
            ADD_FAILURE() << c.name << ": saved";
        } catch (const EDatabaseFieldError& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.Field(), c.field) << c.name;
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the field's name and a colon.
            EXPECT_EQ(message.rfind(std::string(c.field) + ": ", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
            // The table name is searched with its opening parenthesis, as an INSERT has it; the
            // bare name is allowed, since the database's own message contains it in the third
            // case.
            for (const char* statement : {"INSERT", "NBT_REFUSAL (", "segredo", "VALUES"})
                EXPECT_EQ(message.find(statement), std::string::npos) << c.name << ": " << message;
        }
    }
    // Five letters of two bytes each fit five characters: the column counts characters.
    TNbtRefusal fits = Row();
    // Ten bytes in UTF-8 but five characters.
    fits.Fnome = "ÁÉÍÓÚ";
    TEntityDAO dao(TNbtRefusal::Meta());
    dao.setObjectcs(&fits, db, nullptr);
    dao.doSave();
    EXPECT_EQ(db->GetValueFromSql("SELECT NOME FROM NBT_REFUSAL WHERE ID = 1")["NOME"].AsText(), "ÁÉÍÓÚ");
}

TEST_F(EntityDAOOnServer, ANumberNoColumnHoldsIsRefusedBeforeAnyStatement) {
    TNbtRefusal m = Row();
    // A finite double, but far beyond the NUMERIC(15,2) of its column.
    m.Fvalor = 1e308;
    TEntityDAO dao(TNbtRefusal::Meta());
    dao.setObjectcs(&m, db, nullptr);
    try {
        dao.doSave();
        ADD_FAILURE() << "saved";
    } catch (const ESqlValueRange& e) {
        EXPECT_EQ(e.Field(), "valor");
        EXPECT_EQ(std::string(e.what()).rfind("valor: O valor 1e+308 está fora do intervalo", 0), 0u) << e.what();
    }
    // SetUp emptied the table, so a count of 0 shows that no row was written.
    EXPECT_EQ(db->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_REFUSAL")["N"].ToInt64(), 0);
}
