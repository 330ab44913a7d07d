// The employees, their dependants and the contracts of an employee over HTTP: each table's statements,
// required fields and keys, the write-only portal passwords, the dependants' foreign key, and the joined
// select of the contracts (latest movement, optional lookups, order, filters, paging, one row per contract
// however many entities there are).
//
// Rows of these tests use codes from 930001 up (employees, contracts, movements), 9301 up (lookups) and
// 8301 up (entities), so that other suites working on the same tables are left alone.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// The environment is registered by a namespace-scope initializer, so it is in place before main
// starts the tests. GoogleTest takes ownership of the pointer, so nothing here may delete it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);
// The paths end in a slash because the tests append the query straight to them, as in
// tbl_funcionario/?funCodigo=930001. The API document lists the same paths without that slash.
const std::string kEmployees = "/api/v2/nimbrel/pyx/tbl_funcionario/";
const std::string kDependants = "/api/v2/nimbrel/pyx/tbl_dependentes/";
const std::string kContracts = "/api/v2/nimbrel/pyx/tbl_contratofuncionario/";
// Other codes are derived from this one: kEmployee + 1 is 930002 and kEmployee + 998 is 930999.
// Both still fall in the range that RemovePeople deletes, and a new offset has to stay within it.
constexpr int kEmployee = 930001;
// RemovePeople finds rows by this prefix. That is the way it reaches employees whose key the
// database chose outside the 930001 range, so a test that renames an employee has to keep the
// prefix, as kName + " Alterado" does.
const std::string kName = "Teste Pessoas";  // every employee of these tests is named so

// The body is sent exactly as built: a key set to null travels as null and an erased key is
// absent. The server treats the two differently, and several tests depend on that.
httplib::Result Post(const std::string& path, const json& body) {
    return ApiClient()->Post(path, body.dump(), "application/json");
}

// An answer without rows has an empty object as data, and looking up modelArray in it yields a
// null. Tests for "no rows" therefore check is_null() and not a size of 0. Where data is a text,
// as in a refusal, the lookup throws, so this is for successful lists.
json Rows(const std::string& path, const httplib::Headers& headers = {}) {
    return Body(ApiClient()->Get(path, headers))["data"]["modelArray"];
}

// A complete employee: every required field filled.
json Employee(int code) {
    // Each employee built here has the same CPF, whatever the code, so a filter by 93000193001
    // finds as many rows as a test has saved. Columns not listed here are optional for a save.
    json e = {{"funCodigo", code},          {"funNome", kName + " João"},     {"funCpfN", "93000193001"},
              {"funEmail", "joao@example.com"}, {"funDataNasc", "15/05/1980"}, {"funAltura", 1.75},
              {"docApreCertConclusao", 1},  {"docApreEnsMedRegul", 0},        {"docApreEnsMedProf", 0},
              {"docApreLauInspSau", 1},     {"docApreDeclarAcumu", 1},        {"docApreDeclarBens", 1},
              {"docApreComprResid", 1},     {"docApreCartOrgClas", 0},        {"identificacaoRpa", 0},
              {"funTpCadastro", "F"},       {"funFolhaRpa", "N"},             {"funHabilMotora", "N"},
              {"funDoadorSangue", "S"},     {"funDoadorOrgao", "N"},          {"funSangueGrupo", "O"},
              {"funImovelTipo", "1"},       {"funSituacaoEscolar", 3}};
    // Zero or a negative code becomes null and not the number 0, so Employee(0) asks the database
    // for a key. A test that wants the key to be absent erases it afterwards.
    if (code <= 0) e["funCodigo"] = nullptr;
    return e;
}

// A complete dependant of `employee`.
json Dependant(int employee, int id) {
    // The employee named here has to be saved before the dependant is posted, or the foreign key
    // refuses the row. Every field a save insists on is filled, so a test can spoil one and know
    // which message to expect.
    json d = {{"id", id},
              {"depCodFunc", employee},
              {"depCodigo", 1},
              {"depNome", "Maria"},
              {"depDataNasc", "01/02/2015"},
              {"idadeMaxIrrf", 21},
              {"pensaoAlimenticia", 0},
              {"calculoIrrf", "S"},
              {"tipoCertidao", "N"},
              {"estadoCivil", 1},
              {"deficiencia", 0},
              {"depMatriculadoEscola", "S"},
              {"depPlanoSaude", "N"},
              {"naoExistente", "N"}};
    // As with the employee, a null id asks for a new row, while a positive id is sent as the key
    // to update or to insert.
    if (id <= 0) d["id"] = nullptr;
    return d;
}

// This reads the table directly, past the HTTP API, which is the way to check the password
// columns, since no list returns them. The result is a map from column name to value for one row;
// a select that finds nothing is expected to read as null.
std::map<std::string, TValue> Stored(const std::string& select) {
    return TLibFunctionsDatabase::newConnection()->GetValueFromSql(select);
}

// Dependants go first, for two reasons: the foreign key refuses to delete an employee who still
// has some, and the subquery that finds them needs the employee rows to be there still.
void RemovePeople() {
    // The two conditions complement each other. An employee inserted with a key from the database,
    // say 17, is found by name, and one saved under 930001 is found by code even if its name was
    // changed. BETWEEN includes both ends, so 930999 is covered.
    const std::string ours = "SELECT FUN_CODIGO FROM TBL_FUNCIONARIO WHERE FUN_NOME STARTING WITH '" + kName +
                             "' OR FUN_CODIGO BETWEEN 930001 AND 930999";
    Sql("DELETE FROM TBL_DEPENDENTES WHERE DEP_COD_FUNC IN (" + ours + ")");
    Sql("DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO IN (" + ours + ")");
}

// Rows are removed before each test as well as after it, so leftovers of a run that was broken off
// cannot change the counts, such as the two rows expected for one CPF.
class People : public ::testing::Test {
protected:
    void SetUp() override { RemovePeople(); }
    void TearDown() override { RemovePeople(); }
};

}  // namespace

// ---- employees ----

TEST_F(People, AnEmployeeWithoutKeyIsInsertedWithTheDatabasesKeyAndListedWithoutPasswords) {
    // A null key and an absent key both make a new employee, never employee 0.
    json withNull = Employee(0);
    // The passwords go only into the first body. It is posted first, so its key ends up in
    // codes[0], and the later look at the stored passwords uses that key.
    withNull["funSenhaonline"] = "senha-do-portal";
    withNull["funPsswdWeb"] = "senha-web";
    json withoutKey = Employee(0);
    // Employee(0) leaves the key as null, so erasing it gives the second way of sending no key.
    withoutKey.erase("funCodigo");
    std::vector<int> codes;
    // A failed ASSERT leaves the whole test and not just the loop, so both keys are known to be in
    // codes once the loop is over.
    for (const json& body : {withNull, withoutKey}) {
        auto res = Post(kEmployees, body);
        ASSERT_EQ(res->status, 200) << res->body;
        json saved = Body(res)["data"];
        ASSERT_TRUE(saved["funCodigo"].is_number_integer()) << saved.dump();
        EXPECT_GT(saved["funCodigo"].get<int>(), 0);
        EXPECT_FALSE(saved.contains("funSenhaonline"));
        EXPECT_FALSE(saved.contains("funPsswdWeb"));
        codes.push_back(saved["funCodigo"]);
    }
    EXPECT_NE(codes[0], codes[1]);
    // Integers left out of a body are stored as 0, as the next test shows for another field. If
    // the key were handled the same way, a row 0 would appear here.
    EXPECT_TRUE(Stored("SELECT FUN_CODIGO FROM TBL_FUNCIONARIO WHERE FUN_CODIGO = 0")["FUN_CODIGO"].IsNull());

    // The passwords are written, and no list shows them.
    auto stored = Stored("SELECT FUN_SENHAONLINE, FUN_PSSWD_WEB FROM TBL_FUNCIONARIO WHERE FUN_CODIGO = " +
                         std::to_string(codes[0]));
    EXPECT_EQ(stored["FUN_SENHAONLINE"].RawText(), "senha-do-portal");
    EXPECT_EQ(stored["FUN_PSSWD_WEB"].RawText(), "senha-web");
    json rows = Rows(kEmployees + "?funCodigo=" + std::to_string(codes[0]));
    ASSERT_EQ(rows.size(), 1u);
    // Counting the keys catches what the two name checks below cannot, such as a password listed
    // under another key. A column added to the list changes this number too.
    EXPECT_EQ(rows[0].size(), 101u);  // 103 columns less the two passwords
    EXPECT_FALSE(rows[0].contains("funSenhaonline"));
    EXPECT_FALSE(rows[0].contains("funPsswdWeb"));
    EXPECT_EQ(rows[0]["funNome"], kName + " João");
    EXPECT_EQ(rows[0]["funDataNasc"], "15/05/1980");
    EXPECT_EQ(rows[0]["funAltura"], 1.75);
    EXPECT_EQ(rows[0]["funSituacaoEscolar"], 3);
    // Both inserted employees share the CPF, so two rows are expected. SetUp has removed those of
    // earlier tests.
    EXPECT_EQ(Rows(kEmployees + "?funCpfN=93000193001").size(), 2u);
    // A password is no filter, nor a sort key: the order of the rows would tell about it.
    for (const std::string query : {"?funSenhaonline=senha-do-portal", "?orderBy=funPsswdWeb",
                                    "?funCpfN=93000193001&orderBy=funNome,funSenhaonline+desc"}) {
        // The third query has a valid filter and a valid first sort key, so only the second key of
        // orderBy can cause its refusal: each key of the list has to be checked, not just the
        // first. The plus sign stands for a space in a query.
        auto probe = ApiClient()->Get(kEmployees + query);
        ASSERT_TRUE(probe) << query;
        EXPECT_EQ(probe->status, 400) << query << " " << probe->body;
        // In a refused list, data holds the general text and error the cause. A save refused for a
        // blank field does the reverse: error is the general text and data a list of messages.
        EXPECT_EQ(Body(probe)["data"], "Falha ao requisitar o Banco") << query;
        EXPECT_EQ(Body(probe)["error"], "Parâmetros inválidos") << query;
    }
}

TEST_F(People, AnEmployeeSaveReplacesTheWholeRowAndChecksTheRequiredFields) {
    // With 930001 stored first, the later bodies that carry this key meet an existing row, while
    // the case built from Employee(0) takes the way of a new one. The required fields are checked
    // on both.
    ASSERT_EQ(Post(kEmployees, Employee(kEmployee))->status, 200);

    // Each body is a complete employee with one field spoiled by a lambda that is called on the
    // spot, so the expected message can come from that field alone. A text left out counts as
    // blank, and so does a null, even for an integer.
    struct Case {
        std::string name;
        json body;
        std::string message;
    } refused[] = {
        {"existing without kind", [] { json e = Employee(kEmployee); e.erase("funTpCadastro"); return e; }(),
         "O campo funTpCadastro está em branco."},
        {"new without kind", [] { json e = Employee(0); e.erase("funTpCadastro"); return e; }(),
         "O campo funTpCadastro está em branco."},
        {"null schooling", [] { json e = Employee(kEmployee); e["funSituacaoEscolar"] = nullptr; return e; }(),
         "O campo funSituacaoEscolar está em branco."},
        {"null document flag", [] { json e = Employee(kEmployee); e["docApreDeclarBens"] = nullptr; return e; }(),
         "O campo docApreDeclarBens está em branco."},
        {"masked blood group", [] { json e = Employee(kEmployee); e["funSangueGrupo"] = "-987654321"; return e; }(),
         "O campo funSangueGrupo está em branco."},
    };
    for (auto& c : refused) {
        auto res = Post(kEmployees, c.body);
        EXPECT_EQ(res->status, 400) << c.name;
        EXPECT_EQ(Body(res)["error"], "Falha ao Atualizar o registro") << c.name;
        EXPECT_EQ(Body(res)["data"][0]["message"], c.message) << c.name;
    }

    // Keys left out are written with their empty values: 0 for integers, empty texts.
    json partial = Employee(kEmployee);
    // This integer is required, and a null in it was refused above, yet leaving it out passes: it
    // is stored as 0, replacing the 3 saved before. The e-mail likewise goes from its address to
    // an empty text. A client that wants to keep a value has to send it again.
    partial.erase("funSituacaoEscolar");
    partial.erase("funEmail");
    partial["funNome"] = kName + " Alterado";
    auto res = Post(kEmployees, partial);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"]["funCodigo"], kEmployee);
    json rows = Rows(kEmployees + "?funCodigo=" + std::to_string(kEmployee));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["funNome"], kName + " Alterado");
    EXPECT_EQ(rows[0]["funSituacaoEscolar"], 0);
    EXPECT_EQ(rows[0]["funEmail"], "");
}

// A refused save answers the database's message and the field; the statement, with every value of the row,
// goes only to the log, its passwords written '***'.
TEST_F(People, AFailedEmployeeSaveAnswersTheFieldAndLogsTheStatementWithoutThePasswords) {
    // The refusal has to come from the database and not from the check of required fields, because
    // only then is there a statement to log. So the employee is complete, and funUf is given a
    // text too long for its column. The passwords travel in the same statement.
    json body = Employee(kEmployee);
    body["funSenhaonline"] = "segredo-do-portal";
    body["funPsswdWeb"] = "segredo-web";
    body["funUf"] = "TEXTO LONGO DEMAIS";
    auto res = Post(kEmployees, body);
    ASSERT_EQ(res->status, 400);
    json item = Body(res)["data"][0];
    EXPECT_EQ(item["path"], "funUf") << res->body;
    const std::string message = item["message"];
    EXPECT_NE(message.find("string right truncation"), std::string::npos) << message;
    // The masked form '***' is looked for as well, so the answer may not carry even a copy of the
    // statement with its passwords hidden.
    for (const char* statement : {"INSERT", "TBL_FUNCIONARIO", "TEXTO LONGO DEMAIS", "segredo", "***"})
        EXPECT_EQ(res->body.find(statement), std::string::npos) << statement << " in " << res->body;
    // The log line reaches the log service as a request of its own, so the test waits for it. All
    // three texts have to meet in one request, which keeps the insert of another test from being
    // taken for this one.
    auto lines = testing_support::LogService().WaitFor(1, [](const testing_support::TRecordedRequest& r) {
        return r.body.find("TEntityDAO.doSave") != std::string::npos &&
               r.body.find("INSERT INTO TBL_FUNCIONARIO") != std::string::npos &&
               r.body.find("TEXTO LONGO DEMAIS") != std::string::npos;
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].body.find("***"), std::string::npos) << lines[0].body;
    // Both passwords begin with "segredo", so one search covers them. It runs over all recorded
    // requests, not only the line found above, since a password could also be logged elsewhere
    // along the way.
    for (auto& r : testing_support::LogService().Requests())
        EXPECT_EQ(r.body.find("segredo"), std::string::npos) << r.body;
}

TEST_F(People, AnEmployeeIsDeletedByItsKeyUnlessDependantsRemain) {
    ASSERT_EQ(Post(kEmployees, Employee(kEmployee))->status, 200);
    // Two employees differ only in having a dependant: 930001 has none and can go, while 930002
    // has one and has to stay.
    ASSERT_EQ(Post(kEmployees, Employee(kEmployee + 1))->status, 200);
    ASSERT_EQ(Post(kDependants, Dependant(kEmployee + 1, 0))->status, 200);

    auto kept = ApiClient()->Delete(kEmployees + "?funCodigo=" + std::to_string(kEmployee + 1));
    EXPECT_EQ(kept->status, 400);
    EXPECT_EQ(Body(kept)["data"], "Esse registro não pode ser excluído porque existem outros registros dependentes.");
    EXPECT_EQ(Body(kept)["error"], "Falha ao excluir o registro.");

    ASSERT_EQ(ApiClient()->Delete(kEmployees + "?funCodigo=" + std::to_string(kEmployee))->status, 200);
    // The deleted employee no longer gives a modelArray, which Rows shows as null. The next line
    // confirms that the refused delete left 930002 in place.
    EXPECT_TRUE(Rows(kEmployees + "?funCodigo=" + std::to_string(kEmployee)).is_null());
    EXPECT_EQ(Rows(kEmployees + "?funCodigo=" + std::to_string(kEmployee + 1)).size(), 1u);
}

// ---- dependants ----

TEST_F(People, ADependantIsInsertedUpdatedListedAndDeleted) {
    // The employee comes first because the dependant's foreign key needs it.
    ASSERT_EQ(Post(kEmployees, Employee(kEmployee))->status, 200);
    auto res = Post(kDependants, Dependant(kEmployee, 0));
    ASSERT_EQ(res->status, 200) << res->body;
    json saved = Body(res)["data"];
    ASSERT_TRUE(saved["id"].is_number_integer()) << saved.dump();
    const int id = saved["id"];

    // Keys left out are rewritten with their empty values.
    json change = Dependant(kEmployee, id);
    // The name is dropped while the number goes from 1 to 2, so one save shows both effects:
    // depCodigo becomes 2 and depNome changes from "Maria" to an empty text. It passes because
    // depNome is not a required field.
    change.erase("depNome");
    change["depCodigo"] = 2;
    res = Post(kDependants, change);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"]["id"], id);
    json rows = Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee));
    ASSERT_EQ(rows.size(), 1u);
    // The number of keys in a row is fixed here, so a column added to or removed from the list has
    // to be reflected in it.
    EXPECT_EQ(rows[0].size(), 41u);
    EXPECT_EQ(rows[0]["id"], id);
    EXPECT_EQ(rows[0]["depCodigo"], 2);
    EXPECT_EQ(rows[0]["depNome"], "");
    EXPECT_EQ(rows[0]["depDataNasc"], "01/02/2015");
    EXPECT_EQ(rows[0]["calculoIrrf"], "S");

    // An id given by the client that no row has yet is inserted with that id.
    const int chosen = id + 1000;
    res = Post(kDependants, Dependant(kEmployee, chosen));
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"]["id"], chosen);
    EXPECT_EQ(Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee)).size(), 2u);

    // Both rows belong to the same employee, so the one that remains proves the delete went by id
    // and not by depCodFunc.
    ASSERT_EQ(ApiClient()->Delete(kDependants + "?id=" + std::to_string(id))->status, 200);
    rows = Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], chosen);
}

TEST_F(People, ADependantNeedsItsRequiredFieldsAndAnExistingEmployee) {
    ASSERT_EQ(Post(kEmployees, Employee(kEmployee))->status, 200);
    // All cases start from Dependant(kEmployee, 0), so a body that was wrongly accepted would
    // insert a row, and the check for an empty list after the loop would show it. An unfilled mask
    // such as "__/__/____" counts as blank, even though it is not an empty text.
    struct Case {
        std::string name;
        json body;
        std::string message;
    } refused[] = {
        {"no tax flag", [] { json d = Dependant(kEmployee, 0); d.erase("calculoIrrf"); return d; }(),
         "O campo calculoIrrf está em branco."},
        {"null number", [] { json d = Dependant(kEmployee, 0); d["depCodigo"] = nullptr; return d; }(),
         "O campo depCodigo está em branco."},
        {"null employee", [] { json d = Dependant(kEmployee, 0); d["depCodFunc"] = nullptr; return d; }(),
         "O campo depCodFunc está em branco."},
        {"masked certificate", [] { json d = Dependant(kEmployee, 0); d["tipoCertidao"] = "__/__/____"; return d; }(),
         "O campo tipoCertidao está em branco."},
    };
    for (auto& c : refused) {
        auto res = Post(kDependants, c.body);
        EXPECT_EQ(res->status, 400) << c.name;
        EXPECT_EQ(Body(res)["data"][0]["message"], c.message) << c.name;
    }
    EXPECT_TRUE(Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee)).is_null());

    // A NUL escaped in a text would be saved whole and cut by every reader that stops at it: refused, naming the
    // field, nothing written.
    json nul = Dependant(kEmployee, 0);
    // The length 8 is needed: six letters, the NUL and the X. Without it the string would end at
    // the NUL, and the test would send a harmless "T5MARK". In the JSON body the character travels
    // as an escape.
    nul["depNaturalidadeCity"] = std::string("T5MARK\0X", 8);
    auto res = Post(kDependants, nul);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    EXPECT_NE(res->body.find("depNaturalidadeCity"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("U+0000"), std::string::npos) << res->body;
    EXPECT_TRUE(Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee)).is_null());

    // A required integer that is left out holds 0 and passes.
    json noDisability = Dependant(kEmployee, 0);
    // This is the counterpart of the null cases above: null in a required integer is refused, but
    // an absent key takes the value 0 before the check and is accepted.
    noDisability.erase("deficiencia");
    ASSERT_EQ(Post(kDependants, noDisability)->status, 200);
    EXPECT_EQ(Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee))[0]["deficiencia"], 0);

    // The database refuses a dependant of an employee that does not exist; the answer says why.
    auto orphan = Post(kDependants, Dependant(kEmployee + 998, 0));
    EXPECT_EQ(orphan->status, 400);
    EXPECT_EQ(Body(orphan)["data"], "Esse registro não pode ser inserido porque não existem os registros dependentes.");
    EXPECT_EQ(Body(orphan)["error"], "Falha ao Atualizar o registro");
    EXPECT_TRUE(Rows(kDependants + "?depCodFunc=" + std::to_string(kEmployee + 998)).is_null());
}

// ---- contracts of an employee ----

namespace {

// Two entities, an organisational chart, jobs with class-levels and salaries, and an employee with four
// contracts: 930001 running (two movements, the latest with department, posting and an appointing act),
// 930002 ended in 2020 and 930004 ended in 2022 (no department or posting), 930003 whose latest movement
// names no secretariat that exists (so it is not listed); a second employee with one running contract.
class EmployeeContracts : public ::testing::Test {
protected:
    // Rows that refer to others go before the rows they name: movements before contracts, salaries
    // before class-levels before jobs, postings before departments before secretariats. Employees
    // come last, when no contract names them any more. Lookup rows added to SetUp need codes
    // within these ranges to be removed here.
    static void Clean() {
        Sql("DELETE FROM TBL_CONTRATO_CARGO WHERE CONT_CODIGO BETWEEN 930001 AND 930999");
        Sql("DELETE FROM TBL_CONTRATO WHERE CONT_CODIGO BETWEEN 930001 AND 930999");
        Sql("DELETE FROM TBL_CLASSENIVEL_SALARIO WHERE CLNI_CODIGO BETWEEN 9301 AND 9399");
        Sql("DELETE FROM TBL_CLASSENIVELDOCARGO WHERE CLNI_CODIGO BETWEEN 9301 AND 9399");
        Sql("DELETE FROM TBL_CARGOS WHERE CAR_CODIGO BETWEEN 9301 AND 9399");
        Sql("DELETE FROM TBL_LOTACAO WHERE LOT_COD_SEC BETWEEN 9301 AND 9399");
        Sql("DELETE FROM TBL_DEPARTAMENTO WHERE DEP_COD_SEC BETWEEN 9301 AND 9399");
        Sql("DELETE FROM TBL_SECRETARIA WHERE SEC_COD_SEC BETWEEN 9301 AND 9399");
        Sql("DELETE FROM TBL_ENTIDADE WHERE ENT_CODIGO BETWEEN 8301 AND 8399");
        RemovePeople();
    }

    void SetUp() override {
        Clean();
        // The rows run from the lookups to the movements that name them. Two movements point at
        // nothing on purpose: 930003 names secretariat 9399 and 930004 names department 5, neither
        // of which is inserted. The first drops its contract from the list; the second only leaves
        // the department columns empty. The future salary is dated from CURRENT_DATE, so it stays
        // in the future whenever the tests run.
        for (const char* s : {
                 "INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO) VALUES (8301, 'Prefeitura de Teste')",
                 "INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO) VALUES (8302, 'Câmara de Teste')",
                 "INSERT INTO TBL_SECRETARIA (SEC_COD_SEC, SEC_DESCRICAO) VALUES (9301, 'Secretaria de Saúde')",
                 "INSERT INTO TBL_DEPARTAMENTO (DEP_COD_SEC, DEP_COD_DEP, DEP_DESCRICAO) VALUES (9301, 1, 'Atenção Básica')",
                 "INSERT INTO TBL_LOTACAO (LOT_COD_SEC, LOT_COD_DEP, LOT_COD_LOT, LOT_DESCRICAO) VALUES (9301, 1, 7, 'Posto Central')",
                 "INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO, CD_CBO) VALUES (9301, 'Enfermeiro', '223505')",
                 "INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO, CD_CBO) VALUES (9302, 'Técnico de Enfermagem', '322205')",
                 "INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO, CD_CBO) VALUES (9303, 'Diretor', '131205')",
                 "INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) VALUES (9301, 9301, 'A', 'I')",
                 "INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) VALUES (9302, 9302, 'B', 'II')",
                 "INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) VALUES (9303, 9303, 'C', 'III')",
                 // Today's salary is the latest in force; one taking effect next year does not count yet.
                 "INSERT INTO TBL_CLASSENIVEL_SALARIO (CLNI_CODIGO, DATA_VIGENCIA, CLNI_SALARIOBASE) VALUES (9301, '2020-01-01', 3000)",
                 "INSERT INTO TBL_CLASSENIVEL_SALARIO (CLNI_CODIGO, DATA_VIGENCIA, CLNI_SALARIOBASE) VALUES (9301, '2023-01-01', 3500.50)",
                 "INSERT INTO TBL_CLASSENIVEL_SALARIO (CLNI_CODIGO, DATA_VIGENCIA, CLNI_SALARIOBASE) VALUES (9301, DATEADD(YEAR, 1, CURRENT_DATE), 9999)",
                 "INSERT INTO TBL_CLASSENIVEL_SALARIO (CLNI_CODIGO, DATA_VIGENCIA, CLNI_SALARIOBASE) VALUES (9302, '2019-01-01', 2100)",
                 "INSERT INTO TBL_CLASSENIVEL_SALARIO (CLNI_CODIGO, DATA_VIGENCIA, CLNI_SALARIOBASE) VALUES (9303, '2019-01-01', 8000)",
                 "INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N) VALUES (930001, 'Teste Pessoas Ana', '11122233344')",
                 "INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N) VALUES (930002, 'Teste Pessoas Bruno', '55566677788')",
                 "INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO) VALUES (930001, 930001, '2015-03-10')",
                 "INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, DATA_ENCERRAMENTO) VALUES (930002, 930001, '2010-02-01', '2020-12-31')",
                 "INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO) VALUES (930003, 930001, '2021-01-01')",
                 "INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, DATA_ENCERRAMENTO) VALUES (930004, 930001, '2021-06-01', '2022-06-30')",
                 "INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO) VALUES (930005, 930002, '2018-08-01')",
                 // 930001: first as technician, then nurse in department 1, posting 7, appointed as director.
                 "INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CONT_COD_DEPARTAMENTO, CONT_COD_LOTACAO, CAR_CODIGO, CLNI_CODIGO) VALUES (930001, 1, '2015-03-10', 9301, NULL, NULL, 9302, 9302)",
                 "INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CONT_COD_DEPARTAMENTO, CONT_COD_LOTACAO, CAR_CODIGO, CLNI_CODIGO, CAR_CODIGO_PORT, CLNI_CODIGO_PORT) VALUES (930001, 2, '2019-05-01', 9301, 1, 7, 9301, 9301, 9303, 9303)",
                 "INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CAR_CODIGO, CLNI_CODIGO) VALUES (930002, 1, '2010-02-01', 9301, 9302, 9302)",
                 "INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CAR_CODIGO, CLNI_CODIGO) VALUES (930003, 1, '2021-01-01', 9399, 9302, 9302)",
                 "INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CONT_COD_DEPARTAMENTO, CAR_CODIGO, CLNI_CODIGO) VALUES (930004, 1, '2021-06-01', 9301, 5, 9302, 9302)",
                 "INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CAR_CODIGO, CLNI_CODIGO) VALUES (930005, 1, '2018-08-01', 9301, 9301, 9301)",
             })
            Sql(s);
    }
    void TearDown() override { Clean(); }

    // The order and any repetition of the rows are kept, so comparing the result checks the
    // sorting and the "one row per contract" rule together. A null, which Rows gives for an empty
    // list, yields an empty vector.
    static std::vector<int> Codes(const json& rows) {
        std::vector<int> codes;
        for (auto& r : rows) codes.push_back(r["codigo"]);
        return codes;
    }
};

}  // namespace

TEST_F(EmployeeContracts, OneRowPerContractWithItsLatestPositionRunningContractsFirst) {
    json rows = Rows(kContracts + "?funCodigo=930001");
    // Two entities, two movements of 930001: still one row per contract.
    ASSERT_EQ(Codes(rows), (std::vector<int>{930001, 930004, 930002}));

    const json& running = rows[0];
    EXPECT_EQ(running["funCodigo"], 930001);
    EXPECT_EQ(running["funCpf"], "11122233344");
    EXPECT_EQ(running["admissao"], "10/03/2015");
    EXPECT_EQ(running["dataEncerramento"], "");
    // From here on the values belong to movement 2 of 2019. Movement 1 had the same secretariat
    // but job 9302 and no department, so taking the wrong movement would show in the department,
    // posting and job checks.
    EXPECT_EQ(running["secCodSec"], 9301);
    EXPECT_EQ(running["secDescricao"], "Secretaria de Saúde");
    EXPECT_EQ(running["depCodDep"], 1);
    EXPECT_EQ(running["depDescricao"], "Atenção Básica");
    EXPECT_EQ(running["lotCodLot"], 7);
    EXPECT_EQ(running["lotDescricao"], "Posto Central");
    EXPECT_EQ(running["carCodigo"], 9301);
    EXPECT_EQ(running["cdCbo"], "223505");
    EXPECT_EQ(running["carDescricao"], "Enfermeiro");
    EXPECT_EQ(running["clniClasse"], "A");
    EXPECT_EQ(running["clniNivel"], "I");
    // Class-level 9301 has three salaries: 3000 from 2020, 3500.50 from 2023 and 9999 from a year
    // ahead. The last is not in force yet, so the middle one is the latest that counts.
    EXPECT_EQ(running["clniSalariobase"], 3500.5);
    // These columns look up the same job and class-level tables a second time, through the
    // movement's CAR_CODIGO_PORT and CLNI_CODIGO_PORT, both 9303, independently of the regular job
    // 9301.
    EXPECT_EQ(running["carCodigoPortaria"], 9303);
    EXPECT_EQ(running["cdCboPortaria"], "131205");
    EXPECT_EQ(running["carDescricaoPortaria"], "Diretor");
    EXPECT_EQ(running["clniClassePortaria"], "C");
    EXPECT_EQ(running["clniNivelPortaria"], "III");
    EXPECT_EQ(running["clniSalariobasePortaria"], 8000.0);
    EXPECT_EQ(running["minAno"], 2015);
    // For a running contract maxAno is the current year. It is taken from the answer, so the test
    // need not be changed each year, and is only checked against a lower bound. The year is used
    // again for tempo below.
    const int thisYear = running["maxAno"];
    EXPECT_GE(thisYear, 2025);

    // No department or posting, no appointing act: those columns come back empty.
    const json& ended = rows[1];
    EXPECT_EQ(ended["dataEncerramento"], "30/06/2022");
    EXPECT_EQ(ended["maxAno"], 2022);
    // The movement does name department 5, yet the code comes back null: it is taken from the
    // department that was found, not from the movement. Missing integers are null, while missing
    // texts are empty.
    EXPECT_TRUE(ended["depCodDep"].is_null());
    EXPECT_EQ(ended["depDescricao"], "");
    EXPECT_TRUE(ended["lotCodLot"].is_null());
    EXPECT_EQ(ended["carDescricao"], "Técnico de Enfermagem");
    EXPECT_EQ(ended["clniSalariobase"], 2100.0);
    EXPECT_TRUE(ended["carCodigoPortaria"].is_null());
    EXPECT_EQ(ended["carDescricaoPortaria"], "");
    // Row 2 is contract 930002, admitted in 2010 and ended in 2020. Its tempo runs up to the
    // current year and not to the end date: in 2025 it would be 15.
    EXPECT_EQ(rows[2]["tempo"], thisYear - 2010);
}

TEST_F(EmployeeContracts, FiltersOnTheColumnsOfTheSelectAndPagesTheOrderedRows) {
    EXPECT_EQ(Codes(Rows(kContracts + "?funCpf=55566677788")), (std::vector<int>{930005}));
    // The range 930001-930005 includes both ends and spans the contracts of both employees, but
    // 930003 stays out for want of a secretariat. The given orderBy replaces the usual order,
    // which would put running contracts first.
    EXPECT_EQ(Codes(Rows(kContracts + "?codigo=930001-930005&orderBy=codigo+desc")),
              (std::vector<int>{930005, 930004, 930002, 930001}));

    // The offset header is the number of rows per page. Three contracts at two per page make two
    // pages, and the second holds just the last row of the usual order, 930002. In paginacao,
    // total counts the pages and totalReg the rows, all as texts.
    json body = Body(ApiClient()->Get(kContracts + "?funCodigo=930001",
                                      {{"XV-Paginate", "true"}, {"offset", "2"}, {"page", "2"}}));
    EXPECT_EQ(Codes(body["data"]["modelArray"]), (std::vector<int>{930002}));
    EXPECT_EQ(body["data"]["paginacao"], json::parse(R"({"total":"2","page":"2","totalReg":"3"})"));
    // A filter that matches nothing gives an empty object as data, without a modelArray.
    EXPECT_EQ(Body(ApiClient()->Get(kContracts + "?funCodigo=930999"))["data"], json::object());
}

TEST_F(EmployeeContracts, TheViewCannotBeSavedAndItsDeleteTouchesNoTable) {
    // The contracts are a joined select, so neither saving nor deleting has one table to act on.
    // Both answer 400, and the list at the end has to be the same three contracts as before.
    auto saved = Post(kContracts, json{{"funCodigo", 930001}, {"codigo", 930001}});
    EXPECT_EQ(saved->status, 400);
    auto deleted = ApiClient()->Delete(kContracts + "?funCodigo=930001");
    EXPECT_EQ(deleted->status, 400);
    EXPECT_EQ(Body(deleted)["error"], "Falha ao excluir o registro.");
    EXPECT_EQ(Codes(Rows(kContracts + "?funCodigo=930001")), (std::vector<int>{930001, 930004, 930002}));
}

// This test reads only the API document and needs no rows, so it uses no fixture.
TEST(PeopleApiDocument, DocumentsTheThreeBasePaths) {
    json paths = Body(ApiClient()->Get("/swagger/doc/json"))["paths"];
    for (const char* path : {"/api/v2/nimbrel/pyx/tbl_funcionario", "/api/v2/nimbrel/pyx/tbl_contratofuncionario",
                             "/api/v2/nimbrel/pyx/tbl_dependentes"})
        EXPECT_TRUE(paths.contains(path)) << path;
    std::vector<std::string> names;
    for (auto& p : paths["/api/v2/nimbrel/pyx/tbl_dependentes"]["get"]["parameters"]) names.push_back(p["name"]);
    // The whole list is compared, so the order counts, and a parameter that is added, renamed or
    // dropped fails the test.
    EXPECT_EQ(names, (std::vector<std::string>{"XV-Paginate", "offset", "page", "id", "depNome", "depDataNasc", "[r0]",
                                               "orderBy"}));
    // The delete takes nothing but the key, so its parameters are not those of the list.
    std::vector<std::string> keys;
    for (auto& p : paths["/api/v2/nimbrel/pyx/tbl_dependentes"]["delete"]["parameters"]) keys.push_back(p["name"]);
    EXPECT_EQ(keys, (std::vector<std::string>{"id"}));
}
