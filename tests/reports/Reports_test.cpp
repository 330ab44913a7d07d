// The payroll report routes over HTTP on the test database: the income statement before and after eSocial
// (with its saved filter and deduction lines), the service-time count, the payslip and its parts, the
// verification code and the portal's employee data; the failure answers; what a portal token may read;
// and two income statements run at once, each getting its own employee's.
//
// Rows of these tests use codes from 960001 up (employees, contracts, eSocial events), 9601 up
// (lookups), 8601 (entity) and the payroll month 2032/5.
#include "src/Controller/RelController.h"
#include "src/DAO/PyxCedulaCDAO.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// The pointer exists only so that its initialiser registers the environment during static
// initialisation, before the tests run. GoogleTest takes ownership of the environment object and
// deletes it, so nothing here may free it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new testing_support::TServerEnvironment([] { TServerSettings::ShowLogs = true; }));

// Every request to a report route in these tests is built on this prefix, so the paths in the
// tests are relative to it and carry no leading slash.
const std::string kRel = "/api/v1/nimbrel/PYX/rel/";
// The number serves twice: it is Ana's employee code and also the code of one of her contracts.
// The income statement and service-time routes take the employee code, while the payslip routes
// take the contract code, so the same digits in two paths do not mean the same key. Bruno's 960002
// doubles in the same way.
constexpr int kAna = 960001;    // contracts 960001 (payslips) and 960003 (ended in 2020)
constexpr int kBruno = 960002;  // contract 960002 (a payslip without lines)
const std::string kAnaCpf = "96000196001";

// Builds a client that sends the given token with each request, for calls made as somebody other
// than the default ApiClient. The port is read at call time, so the server must already be
// listening.
std::unique_ptr<httplib::Client> Client(const std::string& token) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(60, 0);
    c->set_default_headers({{"Authorization", "Bearer " + token}});
    return c;
}

// Logs in through the employee login route, which sits under v2 and not under the report prefix,
// and takes the token out of the answer. No answer or a status other than 200 gives an empty
// string instead of a test failure, so the caller must check for it before using the token.
std::string PortalToken(const std::string& cpf, const std::string& senha) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    auto res = c->Post("/api/v2/nimbrel/pyx/tbl_funcionario/auth", json{{"username", cpf}, {"senha", senha}}.dump(),
                       "application/json");
    if (!res || res->status != 200) return "";
    return Body(res)["data"]["token"].get<std::string>();
}

// Each call uses a fresh ApiClient, so consecutive requests share no connection. A test that needs
// one connection for several requests has to keep its own client.
httplib::Result Get(const std::string& path) { return ApiClient()->Get(kRel + path); }

// Returns the data part by value. Callers that loop over something inside it must first store it
// in a variable, because a reference into the temporary would dangle once the full expression
// ends.
json Data(const httplib::Result& res) { return Body(res)["data"]; }

// The json alias is ordered_json, so the names come out in the order of the answer's text and a
// caller can check that order. A caller that does not care about it has to sort the result.
std::vector<std::string> Keys(const json& object) {
    std::vector<std::string> out;
    for (auto& [k, v] : object.items()) out.push_back(k);
    return out;
}

// The rows are created once for the whole suite and shared by its tests, which must therefore
// leave them as they found them. The one thing that requests of these tests are seen to write is
// the saved filter of tag 274.
class Reports : public ::testing::Test {
protected:
    // Runs both before the inserts and after the last test, so rows left by an interrupted run
    // cannot collide with the fixed keys of the next one. For the payroll tables it removes the
    // whole month 2032/5, whatever the contract, which is why no other suite may keep rows in that
    // month.
    static void Clean() {
        // The order goes from dependent rows to the rows they point at: deductions before their
        // events, contract positions before contracts, and employees last. A new table has to be
        // placed before the tables it refers to.
        for (const char* s : {
                 "DELETE FROM SYS_CUSTOM_FILTERS WHERE TAG = 274",
                 "DELETE FROM ESOCIAL_S1210_I_IRPA WHERE ID BETWEEN 960001 AND 960999",
                 "DELETE FROM ESOCIAL_S1210_I_IR WHERE ID BETWEEN 960001 AND 960999",
                 "DELETE FROM ESOCIAL_S1210_I_PSDS WHERE ID BETWEEN 960001 AND 960999",
                 "DELETE FROM ESOCIAL_S1210_I_PS WHERE ID BETWEEN 960001 AND 960999",
                 "DELETE FROM ESOCIAL_S1210_I WHERE ID BETWEEN 960001 AND 960999",
                 "DELETE FROM PYX_PLANO_SAUDE_DESC WHERE ID = 9601",
                 "DELETE FROM PYX_PLANO_SAUDE WHERE PS_CODIGO = 9601",
                 "DELETE FROM TBL_DEPENDENTES WHERE DEP_COD_FUNC BETWEEN 960001 AND 960999",
                 "DELETE FROM TBL_FLPAGTO WHERE ANO = 2032 AND MES = 5",
                 "DELETE FROM TBL_ABFEC WHERE ANO = 2032 AND MES = 5",
                 "DELETE FROM TBL_CONTRATO_CARGO WHERE CONT_CODIGO BETWEEN 960001 AND 960999",
                 "DELETE FROM TBL_CONTRATO WHERE CONT_CODIGO BETWEEN 960001 AND 960999",
                 "DELETE FROM TBL_CLASSENIVELDOCARGO WHERE CLNI_CODIGO = 9601",
                 "DELETE FROM TBL_CARGOS WHERE CAR_CODIGO = 9601",
                 "DELETE FROM TBL_SECRETARIA WHERE SEC_COD_SEC = 9601",
                 "DELETE FROM TBL_ENTIDADE WHERE ENT_CODIGO = 8601",
                 "DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO BETWEEN 960001 AND 960999",
             })
            Sql(s);
    }

    static void SetUpTestSuite() {
        Clean();
        // The elements are wrapped in std::string because the first one is a concatenation and
        // already has that type; a braced list in a range-for needs one common type to be deduced.
        // The order is the reverse of the one in Clean, with parents first. Ana's payroll row has
        // MENSAL and FERIAS set to 1 and Bruno's leaves them out, and the payslip tests depend on
        // that difference.
        for (const std::string& s : {
                 "INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE, FUN_RG_N, FUN_RG_S, "
                 "FUN_PIS_NUM, FUN_DATA_ULTIMO_ACESSO_WEB) VALUES (960001, 'Teste Relatório Ana', '" + kAnaCpf +
                     "', 'senha-ana', '123', 'SSP', '12345678900', '2032-05-10')",
                 std::string("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE) VALUES "
                             "(960002, 'Teste Relatório Bruno', '96000296002', 'senha-bruno')"),
                 std::string("INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO, ENT_RESPON_INFORMACAO) VALUES "
                             "(8601, 'Prefeitura dos Relatórios', 'Maria Responsável')"),
                 std::string("INSERT INTO TBL_SECRETARIA (SEC_COD_SEC, SEC_DESCRICAO) VALUES (9601, 'Secretaria dos "
                             "Relatórios')"),
                 std::string("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO, CD_CBO) VALUES (9601, 'Analista', "
                             "'252105')"),
                 std::string("INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) "
                             "VALUES (9601, 9601, 'B', 'II')"),
                 std::string("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, "
                             "DATA_ENCERRAMENTO) VALUES (960001, 960001, '2021-01-01', '2021-01-30')"),
                 std::string("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO) VALUES "
                             "(960002, 960002, '2022-03-01')"),
                 std::string("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, "
                             "DATA_ENCERRAMENTO) VALUES (960003, 960001, '2020-01-01', '2020-12-31')"),
                 std::string("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_CARGO, COD_PROJAT, "
                             "MENSAL, FERIAS) VALUES (1, 2032, 5, 960001, 9601, 9601, 7, 1, 1)"),
                 std::string("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_CARGO) VALUES "
                             "(1, 2032, 5, 960002, 9601, 9601)"),
                 std::string("INSERT INTO TBL_ABFEC (ANO, MES) VALUES (2032, 5)"),
                 // Ana's S-1210 events of 2025: a health plan (holder and dependant) and alimony of both kinds.
                 std::string("INSERT INTO TBL_DEPENDENTES (ID, DEP_COD_FUNC, DEP_NOME, NUM_CPF) VALUES (960001, 960001, "
                             "'Dependente Relatório', '71428793860')"),
                 std::string("INSERT INTO PYX_PLANO_SAUDE (PS_CODIGO, PS_CNPJ, PS_DESCRICAO) VALUES (9601, "
                             "'11222333000181', 'Plano dos Relatórios')"),
                 std::string("INSERT INTO PYX_PLANO_SAUDE_DESC (ID, PS_CODIGO, ESOCIAL_TIPO_DESCONTO) VALUES (9601, 9601, 1)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I (ID, FUN_CODIGO, ANO) VALUES (960001, 960001, 2025)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I (ID, FUN_CODIGO, ANO) VALUES (960002, 960001, 2025)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I_PS (ID, ESOCIAL_S1210_I_ID, SAU_CNPJOPER, SAU_VLRSAUDETIT) "
                             "VALUES (960001, 960001, '11222333000181', 100.00)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I_PS (ID, ESOCIAL_S1210_I_ID, SAU_CNPJOPER, SAU_VLRSAUDETIT) "
                             "VALUES (960002, 960002, '11222333000181', 50.00)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I_PSDS (ID, ESOCIAL_S1210_I_PS_ID, DSA_CPFDEP, DSA_VLRSAUDEDEP) "
                             "VALUES (960001, 960001, '71428793860', 40.00)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I_IR (ID, ESOCIAL_S1210_I_ID) VALUES (960001, 960001)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I_IRPA (ID, ESOCIAL_S1210_I_IR_ID, ALI_CPFDEP, ALI_VLRDEDPENALIM, "
                             "ALI_TPREND) VALUES (960001, 960001, '71428793860', 300.00, 11)"),
                 std::string("INSERT INTO ESOCIAL_S1210_I_IRPA (ID, ESOCIAL_S1210_I_IR_ID, ALI_CPFDEP, ALI_VLRDEDPENALIM, "
                             "ALI_TPREND) VALUES (960002, 960001, '71428793860', 25.00, 12)"),
             })
            Sql(s);
        // Each contract gets one position row, added after the contracts and lookups it names.
        // Class B, level II and the department reach the reports through these codes.
        for (int c : {960001, 960002, 960003})
            Sql("INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CAR_CODIGO, "
                "CLNI_CODIGO) VALUES (" + std::to_string(c) + ", 1, '2020-01-01', 9601, 9601, 9601)");
    }
    // Static like the setup, so it runs once after the suite's last test and not between tests.
    static void TearDownTestSuite() { Clean(); }
};

}  // namespace

// ---- income statement -----------------------------------------------------------------------------

TEST_F(Reports, IncomeStatementBefore2025ComesFromTheOldProcedureWithoutDeductionLines) {
    auto res = Get("CedulaC/2024/" + std::to_string(kAna));
    // A result without a response is empty and must not be dereferenced, hence the ASSERT here and
    // in the other tests before status or body is read. The body is printed on a wrong status
    // because it carries the server's failure text.
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["status"], true);
    json d = Data(res);
    EXPECT_EQ(d["funcionario_id"], kAna);
    EXPECT_EQ(d["funcionario"], "Teste Relatório Ana");
    EXPECT_EQ(d["cpf"], kAnaCpf);
    EXPECT_DOUBLE_EQ(d["total_rendimentos"].get<double>(), 24001.0);  // (2024 - 2000) * 1000 + 1
    EXPECT_DOUBLE_EQ(d["contr_previdencia_oficial"].get<double>(), 100.5);
    EXPECT_DOUBLE_EQ(d["diaria_ajuda_custo"].get<double>(), 15.0);
    EXPECT_EQ(d["natureza_rendimento"], "Rendimentos do trabalho");
    // The first entity's responsible (another suite's entity may come first), and never a failure for two.
    const auto first = TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT FIRST 1 ENT_RESPON_INFORMACAO R FROM TBL_ENTIDADE ORDER BY ENT_CODIGO");
    // A null name in the database is expected as an empty text in the answer, so the comparison
    // covers both cases whichever entity comes first.
    EXPECT_EQ(d["ent_respon_informacao"], first.at("R").IsNull() ? "" : first.at("R").AsText());
    // The eSocial-only fields stay empty.
    EXPECT_EQ(d["tipo_contrato"], "");
    EXPECT_EQ(d["list_s1210_i_id"], "");
    EXPECT_EQ(d["es_codigo"], 0);
    EXPECT_EQ(d["detalhes"], json::array());
    // The employee went into the saved filter of tag 274 all the same.
    auto filter = TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT COUNT(*) N, MAX(CONTENT) CONTENT FROM SYS_CUSTOM_FILTERS WHERE TAG = 274 AND USER_NAME = CURRENT_USER");
    // Exactly one row may exist for the tag and user: a filter that was added instead of replaced
    // would raise the count. The query uses CURRENT_USER, so it finds the row only if the test and
    // the server connect as the same database user.
    EXPECT_EQ(filter["N"].ToInt64(), 1);
    EXPECT_EQ(filter["CONTENT"].AsText(), std::to_string(kAna));
}

TEST_F(Reports, IncomeStatementFrom2025ReadsTheFilteredEmployeeAndItsDeductionLinesInOrder) {
    auto res = Get("CedulaC/2025/" + std::to_string(kAna));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json d = Data(res);
    EXPECT_EQ(d["funcionario_id"], kAna);
    // The figure follows the year as in the older statement: (2025 - 2000) * 1000 + 1 = 25001,
    // which shows that the requested year reached the procedure.
    EXPECT_DOUBLE_EQ(d["total_rendimentos"].get<double>(), 25001.0);
    EXPECT_EQ(d["tipo_contrato"], "Estatutário");
    EXPECT_EQ(d["es_codigo"], 1);
    // Both of Ana's events of the year are listed, in ascending order. This text is what the
    // deduction lines are then looked up with.
    EXPECT_EQ(d["list_s1210_i_id"], "960001,960002");
    EXPECT_EQ(d["natureza_rendimento"], "");
    // The lines are sums over both events: the holder's health plan is 100.00 + 50.00 = 150.0,
    // while the dependant's 40.00 occurs in one event only. Alimony of type 11 becomes PA with
    // 300.0 and type 12 becomes PA_13 with 25.0. A holder line carries the plan's CNPJ and name, a
    // dependant line the dependant's CPF and name. Comparing ordered_json values also compares the
    // order of the keys, so moving a field in the answer fails this test.
    const json expected = json::array({
        {{"movimento", "PA"}, {"tipo", "DEP"}, {"cnpj", ""}, {"cpf", "71428793860"}, {"nome", "Dependente Relatório"},
         {"valor", 300.0}},
        {{"movimento", "PA_13"}, {"tipo", "DEP"}, {"cnpj", ""}, {"cpf", "71428793860"}, {"nome", "Dependente Relatório"},
         {"valor", 25.0}},
        {{"movimento", "PS"}, {"tipo", "TIT"}, {"cnpj", "11222333000181"}, {"cpf", ""}, {"nome", "Plano dos Relatórios"},
         {"valor", 150.0}},
        {{"movimento", "PS"}, {"tipo", "DEP"}, {"cnpj", "11222333000181"}, {"cpf", "71428793860"},
         {"nome", "Dependente Relatório"}, {"valor", 40.0}},
    });
    EXPECT_EQ(d["detalhes"], expected) << d["detalhes"].dump();
}

TEST_F(Reports, IncomeStatementWithoutEventsOrRowsStillAnswersAModel) {
    // Bruno has no S-1210 event: the detail runs on the list "0" and finds nothing.
    auto res = Get("CedulaC/2025/" + std::to_string(kBruno));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["funcionario_id"], kBruno);
    EXPECT_EQ(Data(res)["list_s1210_i_id"], "");
    EXPECT_EQ(Data(res)["detalhes"], json::array());

    // Nobody of that code: every field empty or 0.
    res = Get("CedulaC/2025/960999");
    // The code lies inside the range that Clean empties and no insert uses it, so it surely has no
    // employee. The route still answers 200 with a complete model, not an empty object as the
    // service-time and payslip routes do.
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json d = Data(res);
    EXPECT_EQ(d["funcionario_id"], 0);
    EXPECT_EQ(d["funcionario"], "");
    EXPECT_EQ(d["total_rendimentos"], 0.0);
    EXPECT_EQ(d["detalhes"], json::array());
}

// Uses TEST and not the fixture, since the function works on text alone and needs no rows. Blanks
// around numbers are dropped, so " 10 , 20 " becomes "10,20". A single unusable piece rejects the
// whole list: "1,,2" gives "0" and not "1,2". The result is never empty in these cases, so it can
// always stand as a list in a statement.
TEST(ReportIdList, OnlyAListOfIntegersReachesTheStatement) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1,2,3", "1,2,3"}, {" 10 , 20 ", "10,20"}, {"7", "7"}, {"", "0"}, {"   ", "0"},
        {"1,", "0"}, {",1", "0"}, {"1,,2", "0"}, {"1) OR (1=1", "0"}, {"1;DELETE FROM X", "0"}, {"-1", "0"},
    };
    for (auto& c : cases) EXPECT_EQ(TPyxCedulaCDAO::SafeIdList(c.in), c.out) << c.in;
}

// Between writing its filter and reading, each statement waits a while for another one to write its own:
// without the lock that serialises them, the other's filter is then the one read.
std::mutex gCedulaMutex;
// Signals each new filter write. The counter beside it is read and changed only under the mutex.
std::condition_variable gCedulaCv;
int gCedulaWritten = 0;
// Takes a number for its own write, then waits until a later one is counted or 150 ms have passed.
// If two statements could overlap, the first would take 1, the second would raise the count to 2
// and wake it, and the first would go on to read the second's filter. When they are serialised,
// nobody can raise the count and each wait runs its full time. Waiting releases the mutex, without
// which the other thread could never count itself. The counter needs no reset, because each call
// compares only with its own number.
void WaitForAnotherFilter() {
    std::unique_lock lock(gCedulaMutex);
    const int mine = ++gCedulaWritten;
    gCedulaCv.notify_all();
    gCedulaCv.wait_for(lock, std::chrono::milliseconds(150), [mine] { return gCedulaWritten > mine; });
}

// The hook is a static of the controller, so it works because the server runs in this same
// process. It is set before the threads start.
TEST_F(Reports, TwoIncomeStatementsAtOnceEachGetTheirOwnEmployee) {
    std::atomic<int> wrong{0}, failed{0};
    TRelController::OnCedulaCFilterWritten = WaitForAnotherFilter;
    // Runs on two threads, so results go into atomic counters and are judged after the joins. The
    // captures are by reference, which holds only because both threads are joined before the
    // locals end. Each thread has its own client, with a longer read timeout because requests may
    // queue behind one another.
    auto run = [&](int employee) {
        auto client = ApiClient();
        client->set_read_timeout(120, 0);
        for (int i = 0; i < 4; ++i) {
            auto res = client->Get(kRel + "CedulaC/2025/" + std::to_string(employee));
            // A failed request is counted apart and skipped, so a missing answer is not mistaken
            // for one with the wrong employee.
            if (!res || res->status != 200) {
                ++failed;
                continue;
            }
            if (Body(res)["data"]["funcionario_id"] != employee) ++wrong;
        }
    };
    std::thread a(run, kAna), b(run, kBruno);
    a.join();
    b.join();
    // Cleared only after both joins, when no request of this test can still be calling it. Nothing
    // between setting and clearing may leave the function early, which is why there is no ASSERT
    // in that stretch; a hook left behind would delay later income statements.
    TRelController::OnCedulaCFilterWritten = nullptr;
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// ---- service time ---------------------------------------------------------------------------------

TEST_F(Reports, ServiceTimeListsThePeriodsOfTheEmployeesContracts) {
    auto res = Get("CountTime/" + std::to_string(kAna));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json periods = Data(res)["countTimeModels"];
    ASSERT_EQ(periods.size(), 2u) << res->body;
    // Periods come by date and not by contract code: 960003 started in 2020 and stands before
    // 960001, which started in 2021.
    EXPECT_EQ(periods[0]["auxcontrato"], 960003);
    EXPECT_EQ(periods[0]["datainicio"], "01/01/2020");
    EXPECT_EQ(periods[0]["datafim"], "31/12/2020");
    // The year 2020 has 366 days, counted with both ends included. Taken as years of 365 days that
    // is 1 year and 1 day.
    EXPECT_EQ(periods[0]["anos"], 1);
    EXPECT_EQ(periods[0]["dias"], 1);
    EXPECT_EQ(periods[0]["cargo"], "Analista");
    EXPECT_EQ(periods[0]["rg_num"], "123");
    EXPECT_EQ(periods[1]["auxcontrato"], 960001);
    // The total runs on from period to period: 366 days of the first plus 30 from 1 to 30 January
    // 2021 make 396. Less one year of 365 that leaves 31, which is one month of 30 and one day, as
    // the text on the last period says.
    EXPECT_EQ(periods[1]["totaldia"], 366 + 30);
    EXPECT_EQ(periods[1]["total_tempo"], "1 ano(s), 1 mês(es) e 1 dia(s)");

    res = Get("CountTime/960999");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Without any period the answer is an empty object; the countTimeModels key is left out and
    // not sent as an empty list.
    EXPECT_EQ(Data(res), json::object());
}

// ---- payslip --------------------------------------------------------------------------------------

TEST_F(Reports, PayslipHasItsHeaderAndTheLinesOfItsParts) {
    // The payment type in lower case reaches the procedure in upper case.
    auto res = Get("holerith/5/2032/1/960001/fr");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json d = Data(res);
    // The order is part of the check: header first, then detail.
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"header", "detail"}));
    // A const reference matters here: reading a missing key through a non-const json would add it
    // with null and change the number of fields checked below. It points into d, which has to
    // outlive it.
    const json& h = d["header"];
    EXPECT_EQ(h["codigo_contrato"], 960001);
    EXPECT_EQ(h["nome"], "Teste Relatório Ana");
    EXPECT_EQ(h["mens_holerit"], "HOLERITE FR");
    EXPECT_EQ(h["mensal"], 1);
    EXPECT_EQ(h["ferias"], 1);
    // Labels belong to the values of several header fields, here and in the code, admission,
    // department and bank texts. Their spacing is checked exactly, including the leading blank of
    // the department.
    EXPECT_EQ(h["cpf"], "CPF: " + kAnaCpf);
    EXPECT_EQ(h["cd_cbo"], "CBO: 252105");
    EXPECT_EQ(h["classe"], "B");
    EXPECT_EQ(h["data_admissao"], "01/01/2021");
    EXPECT_EQ(h["tipo_admissao"], "D.ADM:");
    EXPECT_EQ(h["lotacao"], " SECRETARIA :9601 - Secretaria dos Relatórios");
    EXPECT_EQ(h["conta_bancaria"], "B. 001C/C: 98765 - 0AG.: 1234 - 5");
    EXPECT_DOUBLE_EQ(h["salbase"].get<double>(), 3005.0);
    // Pins the full set of header fields by count, so adding or dropping one fails here even if no
    // single check names it.
    ASSERT_EQ(h.size(), 50u);
    std::vector<int> codes;
    for (auto& line : d["detail"]) codes.push_back(line["codigo"].get<int>());
    EXPECT_EQ(codes, (std::vector<int>{101, 102, 900}));
    EXPECT_DOUBLE_EQ(d["detail"][0]["valor_provento"].get<double>(), 1015.0);
    EXPECT_EQ(d["detail"][2]["tipo_evento"], "D");
}

TEST_F(Reports, PayslipWithoutLinesOrWithoutHeader) {
    auto res = Get("holerith/5/2032/1/960002/FR");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["header"]["codigo_contrato"], kBruno);
    // Bruno's payroll row has no part switched on, so the header is found but no line is. The
    // detail key stays, with an empty array.
    EXPECT_EQ(Data(res)["detail"], json::array());

    // Three ways to have no header: a month without payroll, the same through the header route,
    // and an unknown payment type. Each is a success with an empty object, and the full payslip
    // then has no detail key either.
    for (const char* path : {"holerith/6/2032/1/960001/FR", "holerith/header/6/2032/1/960001/FR",
                             "holerith/5/2032/1/960001/XX"}) {
        res = Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(Body(res)["status"], true) << path;
        EXPECT_EQ(Data(res), json::object()) << path;
    }
}

TEST_F(Reports, PayslipHeaderAndLinesApart) {
    // This route and the full payslip take month before year, 5/2032, followed by payroll type,
    // contract and payment type.
    auto res = Get("holerith/header/5/2032/1/960001/F13");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["mens_holerit"], "HOLERITE F13");
    EXPECT_EQ(Data(res)["codigo_contrato"], kAna);

    // Year before month here; the thirteenth asked for adds its line.
    res = Get("holerith/detail/2032/5/1/960001/1/0/0/0/1");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    std::vector<int> codes;
    // Copied into a variable first, because looping straight over a part of the temporary returned
    // by Data would read freed memory.
    const json lines = Data(res)["holerithDetails"];
    for (auto& line : lines) codes.push_back(line["codigo"].get<int>());
    EXPECT_EQ(codes, (std::vector<int>{101, 113, 900})) << res->body;

    res = Get("holerith/detail/2032/5/1/960001/0/0/0/0/0");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Data(res), json::object());
}

TEST_F(Reports, VerificationCodeIsComposedInTheDatabase) {
    auto res = Get("holerith/verificationCode/2032/5/960001");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // year's last two, month in two, payroll type, year's first two, contract in four, the five parts
    EXPECT_EQ(Body(res), (json{{"status", true}, {"data", "3205120960011000"}})) << res->body;

    res = Get("holerith/verificationCode/2032/6/960001");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // A month without payroll leaves the data key out altogether, unlike the other payslip routes,
    // which send an empty object.
    EXPECT_EQ(Body(res), (json{{"status", true}}));
}

TEST_F(Reports, EmployeeDataHasExactlyItsSevenKeysAndNoPassword) {
    auto res = ApiClient()->Post(kRel + "holerith/EmployeData",
                                 json{{"CPF", kAnaCpf}, {"matricula", "960001"}}.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json d = Data(res);
    std::vector<std::string> keys = Keys(d);
    // Sorted because only the set of names matters here. Capitals sort before small letters, but
    // all the names begin with a small one, so the expected list is plain alphabetical.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"cONT_CODIGO", "cONT_DT_ADMISSAO", "fUN_CODIGO", "fUN_CPF_N",
                                              "fUN_DATA_ULTIMO_ACESSO_WEB", "fUN_NOME", "sEC_DESCRICAO"}));
    EXPECT_EQ(d["fUN_CODIGO"], kAna);
    EXPECT_EQ(d["cONT_CODIGO"], 960001);
    EXPECT_EQ(d["sEC_DESCRICAO"], "Secretaria dos Relatórios");
    // Searches the raw body, so it would catch the word as a key and also as part of Ana's stored
    // password, senha-ana. A differently spelt key would be caught by the exact list above.
    EXPECT_EQ(res->body.find("senha"), std::string::npos);

    // Another CPF for the contract: no row.
    res = ApiClient()->Post(kRel + "holerith/EmployeData", json{{"CPF", "00000000000"}, {"matricula", "960001"}}.dump(),
                            "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // A CPF that does not match the contract looks the same to the caller as a contract that does
    // not exist: 200 with an empty object.
    EXPECT_EQ(Data(res), json::object());

    // A body it cannot use answers 204 without a body: nothing is left on the connection for the next
    // answer's place.
    auto client = ApiClient();
    // One connection is kept for all the following requests on purpose. With a new connection each
    // time, stray bytes after a 204 would go unnoticed.
    client->set_keep_alive(true);
    // The cases are a missing matricula, a missing CPF and a matricula that is not a number.
    for (const json& body : {json{{"CPF", kAnaCpf}}, json{{"matricula", "960001"}},
                             json{{"CPF", kAnaCpf}, {"matricula", "abc"}}}) {
        res = client->Post(kRel + "holerith/EmployeData", body.dump(), "application/json");
        ASSERT_TRUE(res) << body.dump();
        EXPECT_EQ(res->status, 204) << body.dump();
        EXPECT_FALSE(res->has_header("Content-Length")) << body.dump();
        EXPECT_FALSE(res->has_header("Content-Type")) << body.dump();
    }
    // The usable request goes over the same connection. Had a 204 been followed by body bytes, the
    // client would read them as the start of this answer and fail here.
    res = client->Post(kRel + "holerith/EmployeData", json{{"CPF", kAnaCpf}, {"matricula", "960001"}}.dump(),
                       "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

// Each route reports its own text in data, so a case also shows that the path reached the intended
// route. The bad value is placed in different positions, for the income statement both as year and
// as employee.
TEST_F(Reports, ParametersThatAreNoIntegersAnswerTheRoutesFailure) {
    struct {
        std::string path;
        const char* text;
    } cases[] = {
        {"CedulaC/abc/960001", "Falha ao requisitar a Cedula C"},
        {"CedulaC/2025/x1", "Falha ao requisitar a Cedula C"},
        {"CountTime/abc", "Falha ao requisitar a contagem de tempo."},
        {"holerith/maio/2032/1/960001/FR", "Falha ao requisitar o holerith."},
        {"holerith/header/5/2032/1/abc/FR", "Falha ao requisitar o cabeçalho do holerith."},
        {"holerith/detail/2032/5/1/960001/1/0/0/0/x", "Falha ao requisitar os detalhes do holerith."},
        {"holerith/verificationCode/2032/5/abc", "Falha ao requisitar o Código de verificação."},
    };
    for (auto& c : cases) {
        auto res = Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 400) << c.path;
        json body = Body(res);
        EXPECT_EQ(body["status"], false) << c.path;
        EXPECT_EQ(body["data"], c.text) << c.path << ": " << res->body;
        // The conversion error is looked for anywhere in the body, so the test does not fix the
        // key that carries it.
        EXPECT_NE(body.dump().find("is not a valid integer value"), std::string::npos) << c.path << ": " << res->body;
    }
}

// ---- the portal -------------------------------------------------------------------------------------

TEST_F(Reports, APortalTokenReadsItsOwnEmployeesReportsOnly) {
    const std::string token = PortalToken(kAnaCpf, "senha-ana");
    ASSERT_FALSE(token.empty());
    auto portal = Client(token);
    // The first two routes name the employee and the others a contract, so for the latter the
    // server has to find whose contract it is. Both of Ana's codes are 960001, which lets one list
    // cover the two kinds.
    for (std::string own : {"CedulaC/2025/960001", "CountTime/960001", "holerith/5/2032/1/960001/FR",
                                   "holerith/header/5/2032/1/960001/FR", "holerith/detail/2032/5/1/960001/1/0/0/0/0",
                                   "holerith/verificationCode/2032/5/960001"}) {
        auto res = portal->Get(kRel + own);
        ASSERT_TRUE(res) << own;
        EXPECT_EQ(res->status, 200) << own << ": " << res->body;
    }
    // The last path names a contract that nobody has. It gets the same 401 as Bruno's, so a portal
    // user cannot tell a missing contract from another person's.
    for (std::string other : {"CedulaC/2025/960002", "CountTime/960002", "holerith/5/2032/1/960002/FR",
                                     "holerith/header/5/2032/1/960002/FR", "holerith/detail/2032/5/1/960002/1/0/0/0/0",
                                     "holerith/verificationCode/2032/5/960002", "holerith/5/2032/1/960999/FR"}) {
        auto res = portal->Get(kRel + other);
        ASSERT_TRUE(res) << other;
        EXPECT_EQ(res->status, 401) << other << ": " << res->body;
        // The status alone would not show that the report was held back, so the refused body is
        // also searched for Bruno's name.
        EXPECT_EQ(res->body.find("Teste Relatório Bruno"), std::string::npos) << other;
    }
    // Here the contract travels in the body and not in the path, so this route needs its own
    // ownership check. The CPF and contract sent do belong together, which leaves the token as the
    // only ground for refusal.
    auto res = portal->Post(kRel + "holerith/EmployeData", json{{"CPF", "96000296002"}, {"matricula", "960002"}}.dump(),
                            "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401) << res->body;
    // The same route with the token holder's own data must still answer, or a route that refused
    // every portal user would pass the check above.
    res = portal->Post(kRel + "holerith/EmployeData", json{{"CPF", kAnaCpf}, {"matricula", "960001"}}.dump(),
                       "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res)["fUN_CODIGO"], kAna);
}
