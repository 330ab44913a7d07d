// The generic framework DAO: the table structure and its messages, the statement texts (select with the
// filter pattern, the save's EXECUTE BLOCK and the literal of every field kind under the null rules), and
// loads, navigation, saves and deletes against the real test server.
#include "tests/radozar/MVCModels.h"

#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <sstream>

using namespace mvc_test;
namespace fs = std::filesystem;

namespace {

// Runs of spaces become one, so the expected texts need not follow the padding of the statement
// builder. Line breaks and tabs are left alone.
std::string Condensed(const std::string& s) { return std::regex_replace(s, std::regex(" +"), " "); }

// Column name -> literal of the save statement (the values used hold no ", ").
std::map<std::string, std::string> Literals(const TRadOzarDAOBase& dao, const TMetaObject& m) {
    std::map<std::string, std::string> out;
    std::vector<std::string> names, values;
    // Cuts at each ", ": "ID, NOME" gives "ID" and "NOME". A text without a separator gives one
    // part, and an empty text gives one empty part.
    auto split = [](const std::string& s) {
        std::vector<std::string> parts;
        size_t start = 0, pos;
        while ((pos = s.find(", ", start)) != std::string::npos) {
            parts.push_back(s.substr(start, pos - start));
            start = pos + 2;
        }
        // The last piece has no separator after it, so the loop never adds it.
        parts.push_back(s.substr(start));
        return parts;
    };
    names = split(dao.ColumnNames(m));
    values = split(dao.ColumnValues(m));
    EXPECT_EQ(names.size(), values.size());
    // Names and values are paired by position, which relies on both lists walking the fields in
    // the same order. The double bound keeps a length mismatch, already reported above, from
    // reading past the shorter list.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) out[names[i]] = values[i];
    return out;
}

// Runs f and gives the text of its exception, so that a test can compare whole messages. When f
// returns normally the fixed text comes back, which makes a missing error fail the comparison
// legibly. Exceptions not derived from std::exception pass through.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(FrameworkDAO, TableStructureFromTheAttributes) {
    TSystemTableStructure ts = TLib::TableStructure<TTstConfig>();
    EXPECT_EQ(ts.TableName, "SYS_CONFIG");
    EXPECT_EQ(ts.PKFieldName, "ID");
    // The typed form is what the save statement declares in its RETURNS clause.
    EXPECT_EQ(ts.PKFieldNameWithType, "ID INTEGER");

    // A key without a field of its name is listed without a type.
    ts = TLib::TableStructure<TTstComposite>();
    // Key columns are joined by commas without blanks, in both forms. An integer key becomes
    // INTEGER and a text key VARCHAR(255).
    EXPECT_EQ(ts.PKFieldName, "ANO,CODIGO,EXTRA");
    EXPECT_EQ(ts.PKFieldNameWithType, "ANO INTEGER,CODIGO VARCHAR(255),EXTRA");

    EXPECT_EQ(Message([] { TLib::TableStructure<TTstNoTable>(); }),
              "TableStructure para tabela/classe (TTstNoTable) não implementada.");
    // A floating-point member cannot be a key: the type is refused while the structure is read, so
    // Save on such a class fails with the same text below.
    EXPECT_EQ(Message([] { TLib::TableStructure<TTstFloatKey>(); }), "Tipo de chave primária não implementado!");

    // Every table operation of a class without a table fails with that message, before anything runs.
    TRadOzarDAO<TTstNoTable, TRadOzarModel_List<TTstNoTable>> dao;
    const std::string noTable = "TableStructure para tabela/classe (TTstNoTable) não implementada.";
    TTstNoTable m;
    // This DAO has no connection. Getting the table message and not a connection error shows that
    // the structure is looked up first.
    EXPECT_EQ(Message([&] { dao.Load(1); }), noTable);
    EXPECT_EQ(Message([&] { dao.LoadFirst(); }), noTable);
    EXPECT_EQ(Message([&] { dao.LoadListByWhere("", ""); }), noTable);
    EXPECT_EQ(Message([&] { dao.Delete(1); }), noTable);
    EXPECT_EQ(Message([&] { dao.Save(m, ""); }), noTable);
    TRadOzarDAO<TTstFloatKey, TRadOzarModel_List<TTstFloatKey>> floatDao;
    TTstFloatKey f;
    EXPECT_EQ(Message([&] { floatDao.Save(f, ""); }), "Tipo de chave primária não implementado!");
}

TEST(FrameworkDAO, SelectTextsWithTheFilterPattern) {
    TTstConfigDAO dao;
    // The first argument limits the result to one row; an empty condition or order leaves out its
    // whole clause.
    EXPECT_EQ(dao.SelectSQL(true, "", ""), "SELECT FIRST 1 * FROM SYS_CONFIG");
    EXPECT_EQ(dao.SelectSQL(false, "ID = 3", "NOME"), "SELECT * FROM SYS_CONFIG WHERE ID = 3 ORDER BY NOME");
    // Setting Where alone has no effect until Active is set as well.
    dao.FilterPattern().Where = "NIVEL = 'SYSTEM'";
    EXPECT_EQ(dao.SelectSQL(true, "", ""), "SELECT FIRST 1 * FROM SYS_CONFIG") << "inactive pattern";
    dao.FilterPattern().Active = true;
    EXPECT_EQ(dao.SelectSQL(true, "", "ID"), "SELECT FIRST 1 * FROM SYS_CONFIG WHERE NIVEL = 'SYSTEM' ORDER BY ID");
    // The caller's condition comes first and the pattern follows after AND. Both go in as given,
    // with no brackets added.
    EXPECT_EQ(dao.SelectSQL(false, "ID > 1", "ID DESC "),
              "SELECT * FROM SYS_CONFIG WHERE ID > 1 AND NIVEL = 'SYSTEM' ORDER BY ID DESC ");
    // The trailing blank is part of the text, and the statement above shows it carried through
    // unchanged.
    EXPECT_EQ(dao.KeyOrder(true), "ID DESC ");
}

TEST(FrameworkDAO, SaveStatementIsOneExecuteBlock) {
    TTstConfigDAO dao;
    TTstConfig m;
    // An empty second argument matches on the primary key. The fresh model shows the null rules at
    // work: FID 0 becomes NULL, while REF_ITEMS has no rule and stays 0. SUSPEND is what hands the
    // returned key to the caller as a row.
    EXPECT_EQ(Condensed(dao.SaveSQL(m, "")),
              "EXECUTE BLOCK RETURNS ( ID INTEGER) AS BEGIN UPDATE OR INSERT INTO SYS_CONFIG ( ID, ID_SYS_CONFIG, "
              "NOME, NIVEL, SIGLA, VALIDADE_INICIO, VALIDADE_FIM, DOCUMENTACAO_TECNICA, SETUP, REF_ITEMS ) VALUES ( "
              "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0 ) MATCHING (ID) RETURNING ID INTO ID; "
              "SUSPEND; END; ");
    EXPECT_NE(dao.SaveSQL(m, "SIGLA").find("MATCHING (SIGLA) "), std::string::npos);

    // Without a key: an INT named ID is returned into nothing the model has.
    TRadOzarDAO<TTstNoKey, TRadOzarModel_List<TTstNoKey>> noKey;
    TTstNoKey k;
    k.FNOME = "a";
    // With no key column there is nothing to list after RETURNING, so the clause stays empty.
    EXPECT_EQ(Condensed(noKey.SaveSQL(k, "NOME")),
              "EXECUTE BLOCK RETURNS ( ID INT) AS BEGIN UPDATE OR INSERT INTO TST_NOKEY ( NOME ) VALUES ( 'a' ) "
              "MATCHING (NOME) RETURNING INTO ID; SUSPEND; END; ");
}

TEST(FrameworkDAO, LiteralOfEveryFieldKindUnderTheNullRules) {
    // Date literals put the month first: 5 March 2024 is written 03/05/2024.
    const TDateTime day = TBrFormat::EncodeDateTime(2024, 3, 5);
    const TDateTime moment = TBrFormat::EncodeDateTime(2024, 3, 5, 13, 45, 10);
    struct TCase {
        const char* column;
        std::function<void(TTstKinds&)> set;
        const char* literal;
    } cases[] = {
        // The key and the columns that are nullable by name: 0, -1 and -987654321 are NULL.
        {"ID", [](TTstKinds& m) { m.FID = 0; }, "NULL"},
        {"ID", [](TTstKinds& m) { m.FID = -1; }, "NULL"},
        {"ID", [](TTstKinds& m) { m.FID = -987654321; }, "NULL"},
        {"ID", [](TTstKinds& m) { m.FID = 5; }, "5"},
        {"USU_CODIGO", [](TTstKinds& m) { m.FUSU_CODIGO = 0; }, "NULL"},
        {"N_FK", [](TTstKinds& m) { m.FN_FK = -1; }, "NULL"},
        // An integer without a rule is written as it is.
        {"N_PLAIN", [](TTstKinds& m) { m.FN_PLAIN = 0; }, "0"},
        {"N_PLAIN", [](TTstKinds& m) { m.FN_PLAIN = -987654321; }, "-987654321"},
        {"N_ID", [](TTstKinds& m) { m.FN_ID = 0; }, "NULL"},
        {"N_ID", [](TTstKinds& m) { m.FN_ID = 7; }, "7"},
        {"N_ALL", [](TTstKinds& m) { m.FN_ALL = -1; }, "NULL"},
        // NullZero and NullNegative decide alone.
        {"N_ZERO", [](TTstKinds& m) { m.FN_ZERO = 0; }, "NULL"},
        {"N_ZERO", [](TTstKinds& m) { m.FN_ZERO = -1; }, "-1"},
        {"N_NEG", [](TTstKinds& m) { m.FN_NEG = -987654321; }, "NULL"},
        {"N_NEG", [](TTstKinds& m) { m.FN_NEG = 0; }, "0"},
        {"N_BOTH", [](TTstKinds& m) { m.FN_BOTH = 0; }, "NULL"},
        {"N_BOTH", [](TTstKinds& m) { m.FN_BOTH = -1; }, "NULL"},
        {"BIG", [](TTstKinds& m) { m.FBIG = 1234567890123; }, "1234567890123"},
        // Floating: any rule nulls 0, -1 and -987654321.
        {"D_PLAIN", [](TTstKinds& m) { m.FD_PLAIN = 0; }, "0"},
        {"D_PLAIN", [](TTstKinds& m) { m.FD_PLAIN = 1.5; }, "1.5"},
        {"D_ZERO", [](TTstKinds& m) { m.FD_ZERO = -1; }, "NULL"},
        {"D_ID", [](TTstKinds& m) { m.FD_ID = 0; }, "NULL"},
        {"D_ID", [](TTstKinds& m) { m.FD_ID = 2.75; }, "2.75"},
        {"VALOR", [](TTstKinds& m) { m.FVALOR = 1234.5; }, "1234.5"},
        {"TEXTO", [](TTstKinds& m) { m.FTEXTO = ""; }, "NULL"},
        {"TEXTO", [](TTstKinds& m) { m.FTEXTO = "O'Brien"; }, "'O''Brien'"},
        {"ATIVO", [](TTstKinds& m) { m.FATIVO = true; }, "1"},
        {"ATIVO", [](TTstKinds& m) { m.FATIVO = false; }, "0"},
        {"DATA", [](TTstKinds& m) { m.FDATA = 0; }, "NULL"},
        {"DATA", [day](TTstKinds& m) { m.FDATA = day + 0.5; }, "'03/05/2024'"},
        {"MOMENTO", [](TTstKinds& m) { m.FMOMENTO = 0; }, "NULL"},
        {"MOMENTO", [moment](TTstKinds& m) { m.FMOMENTO = moment; }, "'03/05/2024 13:45:10'"},
        {"HORA", [](TTstKinds& m) { m.FHORA = 0.75; }, "'18:00:00'"},
        {"COR", [](TTstKinds& m) { m.FCOR = TTstCor::Azul; }, "2"},
    };
    TRadOzarDAO<TTstKinds, TRadOzarModel_List<TTstKinds>> dao;
    for (const auto& c : cases) {
        // A new model per case, so that the value set by the case is its only difference from the
        // defaults.
        TTstKinds m;
        c.set(m);
        auto literals = Literals(dao, m);
        // Indexing the map with a column that was not written gives an empty text, which no case
        // expects, so a missing column fails too.
        EXPECT_EQ(literals[c.column], c.literal) << c.column;
    }

    // Read-only, bookkeeping, related-object and public fields, and the base's members, are never columns.
    TTstKinds m;
    auto literals = Literals(dao, m);
    for (const char* column : {"RO", "NOTFILL", "REL", "PUB", "FPUB", "OnAfterFill", "OnBeforeSave", "ModelState"})
        EXPECT_EQ(literals.count(column), 0u) << column;
    // The count equals the number of different columns named in the cases above, so a newly mapped
    // field in TTstKinds fails here until it is added. The loop before uses count because indexing
    // would insert the names and change this size.
    EXPECT_EQ(literals.size(), 20u);
}

// A floating or currency member that no decimal column holds (or that is no number) stops the save's
// statement from being built, naming its column; once it was written as 0 or as a literal the database refuses.
TEST(FrameworkDAO, AFloatingValueNoColumnHoldsIsRefusedNamingItsColumn) {
    TRadOzarDAO<TTstKinds, TRadOzarModel_List<TTstKinds>> dao;
    // 922337203685477.5 holds, but its 15 digits write 922337203685478, which does not.
    for (double v : {1e40, -1e308, 922337203685477.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
        TTstKinds m;
        m.FVALOR = v;
        const std::string message = Message([&] { dao.ColumnValues(m); });
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // the column name has to lead the message.
        EXPECT_EQ(message.rfind("VALOR: O valor ", 0), 0u) << v << ": " << message;
        EXPECT_NE(message.find("fora do intervalo"), std::string::npos) << v << ": " << message;
    }
    TTstKinds m;
    // The whole number just inside the range has 15 digits, so it is written exactly, sign
    // included.
    m.FVALOR = -922337203685477;
    EXPECT_EQ(Literals(dao, m)["VALOR"], "-922337203685477");
}

// ---- on the test server ---------------------------------------------------------------------------

class FrameworkDAOOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        // The connection is shared by the DAO and by Count, which is how Count sees rows that are
        // not committed yet.
        connection_ = TLibFunctionsDatabase::newConnection();
        // The framework variables must be in scope before the DAO runs anything; without them its
        // calls fail, as NoFrameworkStateRunsNothing shows.
        scope_ = std::make_unique<TVariables::TScope>(vars_);
        dao_ = std::make_unique<TTstConfigDAO>(connection_);
        // The rows added by a test live in this transaction and disappear with the rollback in
        // TearDown.
        dao_->TransactionStart();
    }
    void TearDown() override {
        if (dao_) dao_->TransactionRollback();
    }

    // Saves a row and returns its model with the new key in FID. The models sit behind unique_ptr
    // in saved_, so a returned reference stays valid when a later Add makes the vector grow.
    TTstConfig& Add(const std::string& sigla, const std::string& nome = "n") {
        auto m = std::make_unique<TTstConfig>();
        m->FSIGLA = sigla;
        m->FNOME = nome;
        EXPECT_TRUE(dao_->Save(*m, ""));
        saved_.push_back(std::move(m));
        return *saved_.back();
    }
    // Counts through its own database object, so the DAO's filter pattern does not narrow the
    // result. The condition goes into the SQL as it is.
    int Count(const std::string& where) {
        TRadOzarDatabase db(connection_);
        db.SetSQL("SELECT COUNT(*) AS N FROM SYS_CONFIG WHERE " + where);
        db.Execute(false, true);
        return db.ClientDataSet().FieldByName("N").AsInteger();
    }

    IConnectionPtr connection_;
    TVariables vars_;
    std::unique_ptr<TVariables::TScope> scope_;
    std::unique_ptr<TTstConfigDAO> dao_;
    std::vector<std::unique_ptr<TTstConfig>> saved_;
};

TEST_F(FrameworkDAOOnServer, InsertWritesTheKeyBackThenUpdatesAndLoads) {
    // All three values mean "no key" and are written as NULL, which lets the trigger assign one.
    for (int32_t unset : {0, -1, -987654321}) {
        TTstConfig m;
        m.FID = unset;
        m.FSIGLA = "TST.DAO." + std::to_string(unset);
        m.FNOME = "linha1\r\nlinha2";
        m.FVALIDADE_INICIO = TBrFormat::EncodeDateTime(2024, 3, 5);
        int before = 0;
        // The handler gets the object as void*, made from its TMetaObject part. The comparison
        // needs that same base pointer, since a base may lie at another address than the whole
        // object.
        m.SetOnBeforeSave([&](void* sender) { before += sender == static_cast<TMetaObject*>(&m); });
        ASSERT_TRUE(dao_->Save(m, ""));
        EXPECT_EQ(before, 1);
        // New keys start clear of rows 1 and 2, which other tests read by number.
        ASSERT_GE(m.FID, 100) << "the trigger's key is written back";

        auto loaded = dao_->Load(m.FID);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->FSIGLA, m.FSIGLA);
        EXPECT_EQ(loaded->FNIVEL, "") << "an empty text is written as NULL, over the column's default";
        EXPECT_EQ(loaded->FNOME, "linha1\\r\\nlinha2") << "CR and LF come back as two characters each";
        EXPECT_EQ(loaded->FVALIDADE_INICIO, m.FVALIDADE_INICIO);
        EXPECT_EQ(loaded->FVALIDADE_FIM, 0);
        EXPECT_EQ(loaded->FID_SYS_CONFIG, 0);

        // The second save carries the assigned key, so it matches the existing row. The unchanged
        // key and the count of 1 show an update, not a second insert.
        const int32_t id = m.FID;
        m.FNOME = "mudou";
        ASSERT_TRUE(dao_->Save(m, ""));
        EXPECT_EQ(m.FID, id);
        EXPECT_EQ(dao_->Load(id)->FNOME, "mudou");
        EXPECT_EQ(Count("SIGLA = '" + m.FSIGLA + "'"), 1);
    }
}

TEST_F(FrameworkDAOOnServer, MatchingOnAnotherColumnUpdatesThatRow) {
    const int32_t id = Add("TST.DAO.MATCH", "primeiro").FID;
    TTstConfig other;
    other.FSIGLA = "TST.DAO.MATCH";
    other.FNOME = "segundo";
    // Every column is written, the key included: the row found by SIGLA takes the new key.
    other.FID = id + 5000;
    ASSERT_TRUE(dao_->Save(other, "SIGLA"));
    EXPECT_EQ(other.FID, id + 5000);
    EXPECT_EQ(Count("SIGLA = 'TST.DAO.MATCH'"), 1);
    EXPECT_EQ(dao_->Load(id), nullptr);
    EXPECT_EQ(dao_->LoadByWhere("SIGLA = 'TST.DAO.MATCH'", "")->FNOME, "segundo");

    // Without a key the row found by SIGLA keeps its own, and a SIGLA of no row is a new row with a new key.
    TTstConfig unset;
    unset.FSIGLA = "TST.DAO.MATCH";
    unset.FNOME = "terceiro";
    unset.FID = 0;
    ASSERT_TRUE(dao_->Save(unset, "SIGLA"));
    // The statement sent NULL for the key, and the value in the row comes back through RETURNING
    // to replace the 0 in the model.
    EXPECT_EQ(unset.FID, id + 5000);
    EXPECT_EQ(Count("SIGLA = 'TST.DAO.MATCH'"), 1);
    EXPECT_EQ(dao_->Load(id + 5000)->FNOME, "terceiro");
    TTstConfig fresh;
    fresh.FSIGLA = "TST.DAO.MATCH.NOVO";
    fresh.FNOME = "novo";
    fresh.FID = 0;
    ASSERT_TRUE(dao_->Save(fresh, "SIGLA"));
    EXPECT_GT(fresh.FID, 0);
    EXPECT_NE(fresh.FID, id + 5000);
    EXPECT_EQ(dao_->Load(fresh.FID)->FSIGLA, "TST.DAO.MATCH.NOVO");
}

TEST_F(FrameworkDAOOnServer, LoadsByWhereAndSqlAndLists) {
    // B is inserted before A, so the order checked below can only come from the ORDER BY.
    Add("TST.LST.B", "b");
    Add("TST.LST.A", "a");
    EXPECT_EQ(dao_->LoadByWhere("SIGLA = 'NAO.EXISTE'", ""), nullptr);
    EXPECT_EQ(dao_->LoadListByWhere("SIGLA = 'NAO.EXISTE'", ""), nullptr) << "no rows: no list, not an empty one";

    auto list = dao_->LoadListByWhere("SIGLA STARTING WITH 'TST.LST.'", "SIGLA");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Items(0).FNOME, "a");
    EXPECT_EQ(list->Items(1).FNOME, "b");

    // A public field takes only a column of its full name.
    auto m = dao_->LoadSQL("SELECT C.*, 7 AS FCONTAGEM FROM SYS_CONFIG C WHERE C.ID = 1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FCONTAGEM, 7);
    EXPECT_EQ(m->FSIGLA, "PYX.VERSAO.ATUAL");
    // With the alias CONTAGEM nothing matches: the extra column is ignored without an error and
    // the field keeps its 0.
    m = dao_->LoadSQL("SELECT C.*, 7 AS CONTAGEM FROM SYS_CONFIG C WHERE C.ID = 1");
    EXPECT_EQ(m->FCONTAGEM, 0);

    // OnAfterFill runs after the row is in the model.
    TTstConfig target;
    std::string seen;
    // The void* must go back to TMetaObject* first and only then down to TTstConfig*. A direct
    // cast could give a wrong address.
    target.SetOnAfterFill([&](void* sender) { seen = static_cast<TTstConfig*>(static_cast<TMetaObject*>(sender))->FSIGLA; });
    TRadOzarDatabase db(connection_);
    db.SetSQL("SELECT * FROM SYS_CONFIG WHERE ID = 2");
    db.Execute(false, true);
    // FillRecord reads the row under the dataset's cursor into an existing object, so a handler
    // can be attached beforehand; the Load methods return a model already filled.
    dao_->FillRecord(target, db.ClientDataSet());
    EXPECT_EQ(seen, "CDS.VERSAO.ATUAL");

    // The database's message, as a plain error.
    EXPECT_NE(Message([&] { dao_->LoadSQL("SELECT NAO_EXISTE FROM SYS_CONFIG"); }).find("NAO_EXISTE"), std::string::npos);
}

TEST_F(FrameworkDAOOnServer, NavigationByKeyWithinTheFilterPattern) {
    // The declarators run from left to right, so the keys rise from a to c, which the steps below
    // depend on.
    const int32_t a = Add("TST.NAV.1").FID, b = Add("TST.NAV.2").FID, c = Add("TST.NAV.3").FID;
    dao_->FilterPattern().Active = true;
    dao_->FilterPattern().Where = "SIGLA STARTING WITH 'TST.NAV.'";
    EXPECT_EQ(dao_->LoadFirst()->FID, a);
    EXPECT_EQ(dao_->LoadLast()->FID, c);
    EXPECT_EQ(dao_->LoadNext(a)->FID, b);
    EXPECT_EQ(dao_->LoadPrior(c)->FID, b);
    // Past either end the DAO gives nullptr. Staying on the last row reached is the controller's
    // doing.
    EXPECT_EQ(dao_->LoadPrior(a), nullptr);
    EXPECT_EQ(dao_->LoadNext(c), nullptr);
    dao_->FilterPattern().Active = false;
    // With the pattern off the whole table counts again, and its lowest key is 1.
    EXPECT_EQ(dao_->LoadFirst()->FID, 1);
}

TEST_F(FrameworkDAOOnServer, DeletesAndSaveList) {
    TTstConfigList list;
    // New appends a model to the list and returns it, so it can be filled in place.
    list.New()->FSIGLA = "TST.DEL.1";
    list.New()->FSIGLA = "TST.DEL.2";
    ASSERT_TRUE(dao_->SaveList(list, ""));
    EXPECT_GT(list.Items(0).FID, 0);
    // The list is saved in its own order and each new key is written into its item, hence the
    // rising keys.
    EXPECT_GT(list.Items(1).FID, list.Items(0).FID);

    ASSERT_TRUE(dao_->Delete(list.Items(0).FID));
    EXPECT_EQ(dao_->Load(list.Items(0).FID), nullptr);
    // Removes the row that is left after the delete by key; the condition also covers rows saved
    // through other models.
    ASSERT_TRUE(dao_->DeleteByWhere("SIGLA STARTING WITH 'TST.DEL.'"));
    EXPECT_EQ(Count("SIGLA STARTING WITH 'TST.DEL.'"), 0);
}

TEST_F(FrameworkDAOOnServer, NoFrameworkStateRunsNothing) {
    // Ends the framework state while the DAO and its open transaction remain, so the errors below
    // come from the missing state and not from the connection.
    scope_.reset();
    const std::string noState = "As variáveis do framework não foram inicializadas.";
    EXPECT_EQ(Message([&] { dao_->ExecuteSQL("INSERT INTO SYS_CONFIG (SIGLA) VALUES ('TST.NOSTATE')"); }), noState);
    TTstConfig m;
    m.FSIGLA = "TST.NOSTATE";
    EXPECT_EQ(Message([&] { dao_->Save(m, ""); }), noState);
    EXPECT_EQ(Message([&] { dao_->Load(1); }), noState);
    // Count still works without the state and confirms that neither the direct INSERT nor the save
    // left a row.
    EXPECT_EQ(Count("SIGLA = 'TST.NOSTATE'"), 0);
}

// A save the database refuses (a text longer than its column) fails with the database's message and the
// column, never the statement with the row's values.
TEST_F(FrameworkDAOOnServer, ARefusedSaveNamesTheColumnNotTheStatement) {
    TTstConfig m;
    m.FSIGLA = "TST.LONGA";
    // The marker sits at the very end of 265 characters, so an error that quoted the value would
    // be caught by the search below.
    m.FNOME = std::string(250, 'x') + "-VALOR-DA-LINHA";
    const std::string error = Message([&] { dao_->Save(m, ""); });
    EXPECT_EQ(error.rfind("NOME: ", 0), 0u) << error;
    EXPECT_NE(error.find("string right truncation"), std::string::npos) << error;
    for (const char* statement : {"EXECUTE BLOCK", "UPDATE OR INSERT", "TST.LONGA", "VALOR-DA-LINHA"})
        EXPECT_EQ(error.find(statement), std::string::npos) << statement << " in " << error;
}

TEST_F(FrameworkDAOOnServer, FailedSaveIsDumpedOnlyOnDeveloperStationsAndWithoutSecrets) {
    testing_support::TTempDir dir;
    // ConfigDir is shared by the whole process, so the old value is kept and put back at the end.
    const std::string savedDir = TServerPlaces::ConfigDir;
    TServerPlaces::ConfigDir = dir.Path();
    const fs::path logDir = fs::path(dir.Path()) / "log";
    TRadOzarDAO<TTstSecret, TRadOzarModel_List<TTstSecret>> dao(connection_);
    TTstSecret m;
    m.FLOGIN = "joao";
    m.FSENHA_USUARIO = "segredo-123";

    // Lists the dump files by their name prefix. The folder is checked first because
    // directory_iterator throws when it does not exist, which is normal before the first dump.
    auto dumps = [&] {
        std::vector<fs::path> files;
        if (fs::exists(logDir))
            for (auto& e : fs::directory_iterator(logDir))
                if (e.path().filename().string().rfind("Erro-DAO-Save-", 0) == 0) files.push_back(e.path());
        return files;
    };
    // The table of TTstSecret does not exist on the server, so each save fails there.
    EXPECT_THROW(dao.Save(m, ""), std::runtime_error);
    EXPECT_TRUE(dumps().empty()) << "no dump with the development flag off";

    // This flag alone makes the difference between the two saves. The caller gets the error either
    // way; the dump is an addition to it.
    vars_.SystemInformation.Station.IsCPUOrvane = true;
    const std::string error = Message([&] { dao.Save(m, ""); });
    EXPECT_NE(error.find("TST_NAO_EXISTE"), std::string::npos) << error;
    const std::vector<fs::path> files = dumps();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("Erro-DAO-Save-TST_NAO_EXISTE-", 0), 0u) << files[0];
    EXPECT_EQ(files[0].extension(), ".err");
    // The struct keyword is needed because the function of the same name hides the type.
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    // The mask drops the file-type bits. 0600 lets only the owner read and write the dump, which
    // holds row values.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(files[0]);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("UPDATE OR INSERT INTO TST_NAO_EXISTE"), std::string::npos);
    // FLOGIN is written in clear while the value of FSENHA_USUARIO is left out, so the masking
    // works field by field and keeps the rest of the statement readable.
    EXPECT_NE(text.str().find("'joao'"), std::string::npos);
    EXPECT_EQ(text.str().find("segredo-123"), std::string::npos);
    TServerPlaces::ConfigDir = savedDir;
}

TEST(FrameworkDAO, DatasetAndJsonConversions) {
    TTstConfigDAO dao;
    TTstConfig m;
    m.FID = 0;
    m.FSIGLA = "S";
    m.FREF_ITEMS = 3;
    auto ds = dao.CreateClientDataSetFromModel(m);
    ASSERT_GE(ds->FindField("SIGLA"), 0);
    // A text field is as wide as the model's current content, here 1 for "S". An empty text has no
    // length to go by and gets 255. A longer value written later is not considered when the size
    // is chosen.
    EXPECT_EQ(ds->FieldDefs()[ds->FindField("SIGLA")].Size, 1);
    EXPECT_EQ(ds->FieldDefs()[ds->FindField("NOME")].Size, 255);
    EXPECT_EQ(ds->FieldDefs()[ds->FindField("VALIDADE_INICIO")].DataType, platform::db::TFieldType::ftDate);
    EXPECT_GE(ds->FindField("FCONTAGEM"), 0) << "a public field by its full name";
    EXPECT_LT(ds->FindField("OnAfterFill"), 0) << "events have no dataset field";
    // FillClientDataSet writes into the current row and does not add one, so an empty row is
    // appended and the cursor moved to it first.
    ds->AppendRow(std::vector<TValue>(ds->FieldCount()));
    ds->First();
    dao.FillClientDataSet(*ds, m);
    EXPECT_EQ(ds->FieldByName("SIGLA").AsString(), "S");
    EXPECT_EQ(ds->FieldByName("REF_ITEMS").AsInteger(), 3);

    auto row = dao.FillJSONObjectFromClientDataSet(*ds);
    EXPECT_EQ(row["SIGLA"], "S");
    EXPECT_EQ(row["REF_ITEMS"], 3);
    // An empty text may appear as "" or as null, so both are accepted.
    EXPECT_TRUE(row["NOME"] == "" || row["NOME"].is_null());

    // The flat form takes columns by name and also includes members that are no columns:
    // ModelState as its number and an unset event as null.
    auto flat = dao.FillJSONObjectFromModelObject(m);
    EXPECT_EQ(flat["SIGLA"], "S");
    EXPECT_EQ(flat["ModelState"], 0);
    EXPECT_TRUE(flat["OnAfterFill"].is_null());

    auto marshalled = dao.ModelToJSON(&m);
    EXPECT_EQ(marshalled["type"], "Tests.MVCModels.TTstConfig");
    // The marshalled form uses member names with their F and records the qualified class name,
    // which JSONToModel needs to create the right object.
    EXPECT_EQ(marshalled["fields"]["FSIGLA"], "S");
    auto back = dao.JSONToModel(marshalled);
    // JSONToModel returns a base pointer, so the concrete class is checked with a dynamic_cast.
    auto* copy = dynamic_cast<TTstConfig*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FSIGLA, "S");
    EXPECT_EQ(copy->FREF_ITEMS, 3);
    EXPECT_TRUE(dao.ModelToJSON(nullptr).is_null());
    EXPECT_EQ(dao.JSONToModel(nullptr), nullptr);
}

// A blob member refers to the DAO's field object of its column (the row under the dataset's cursor): a
// loaded model saves its content again, quoted; an unassigned member is written NULL.
TEST(FrameworkDAOBlob, BlobMembersReferToTheDatasetsField) {
    ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
    IConnectionPtr admin = TLibFunctionsDatabase::newConnection();
    // RECREATE drops a table left by an interrupted run before creating it, so the test can be
    // repeated.
    admin->ExecuteSql("RECREATE TABLE TST_BLOB (ID INTEGER NOT NULL PRIMARY KEY, CONTEUDO BLOB SUB_TYPE 0)");
    // Drops the table at scope end, even when an assertion returns early. It is declared before
    // the DAO and therefore destroyed after it. Errors are swallowed because an exception leaving
    // a destructor ends the program.
    struct DropTable {
        IConnectionPtr c;
        ~DropTable() {
            try {
                c->ExecuteSql("DROP TABLE TST_BLOB");
            } catch (...) {
            }
        }
    } drop{admin};
    // The doubled quote is SQL escaping, so the stored text is it's %PDF.
    admin->ExecuteSql("INSERT INTO TST_BLOB (ID, CONTEUDO) VALUES (1, 'it''s %PDF')");

    TVariables vars;
    TVariables::TScope scope(vars);
    using TTstBlobDAO = TRadOzarDAO<TTstBlob, TTstBlobList>;
    TTstBlobDAO dao(admin);
    std::unique_ptr<TTstBlob> loaded = dao.Load(1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->FCONTEUDO, nullptr);
    EXPECT_EQ(loaded->FCONTEUDO->AsString(), "it's %PDF");
    const auto& fields = TTstBlob::Meta().AllFields;
    const auto it = std::find_if(fields.begin(), fields.end(), [](const TFieldMeta& x) { return x.Name == "FCONTEUDO"; });
    ASSERT_NE(it, fields.end());
    const TFieldMeta& f = *it;
    EXPECT_EQ(f.TypeName(), "TBlobField");

    TTstBlob copy;
    copy.FID = 2;
    // Only the pointer is copied. The content is read when the statement is built, so the copy has
    // to be saved while the DAO's dataset still stands on row 1.
    copy.FCONTEUDO = loaded->FCONTEUDO;
    EXPECT_NE(dao.SaveSQL(copy, "").find("'it''s %PDF'"), std::string::npos);
    ASSERT_TRUE(dao.Save(copy, ""));
    TTstBlob empty;
    empty.FID = 3;
    EXPECT_NE(dao.SaveSQL(empty, "").find("VALUES ( 3, NULL )"), std::string::npos) << dao.SaveSQL(empty, "");
    ASSERT_TRUE(dao.Save(empty, ""));

    std::unique_ptr<TTstBlob> second = dao.Load(2);
    ASSERT_NE(second, nullptr);
    // After this load the pointer in the first model reads row 2 as well. Both rows hold the same
    // text, so only the comparison of addresses shows the sharing.
    EXPECT_EQ(second->FCONTEUDO, loaded->FCONTEUDO) << "one field object per column, kept by the DAO";
    EXPECT_EQ(second->FCONTEUDO->AsString(), "it's %PDF");
    std::unique_ptr<TTstBlob> third = dao.Load(3);
    // A NULL column and an unassigned member differ: a loaded model has a field object that
    // reports IsNull, while a model never loaded has no object.
    ASSERT_NE(third->FCONTEUDO, nullptr);
    EXPECT_TRUE(third->FCONTEUDO->IsNull());

    // A member copy through reflection shares the object; an object of another class is refused.
    TTstBlob target;
    f.Ops()->Copy(*second, target);
    EXPECT_EQ(target.FCONTEUDO, second->FCONTEUDO);
    TTstBlob other;
    // Set checks the class of the referenced object before storing it, so a model cannot end up in
    // a member typed TBlobField.
    EXPECT_THROW(f.Ops()->Set(target, TMetaValue::Ref(&other)), std::runtime_error);
    f.Ops()->Reset(target);
    EXPECT_EQ(target.FCONTEUDO, nullptr);
}
