// The shared-contract routes over HTTP: the contracts active on a reference date with their position and
// the salary in force on it, the restriction to admissions by the end of its month, filter and paging, and
// whether a contract may be liquidated; and the reference date itself.
//
// Rows of these tests use codes from 961001 up (employees, contracts, salaries) and 9611 up (lookups).
#include "src/Share/DAO/ContratoDAO.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// Runs the contract routes against a live server with rows seeded straight into the database, then
// checks the JSON that comes back. The fixture inserts one employee and six contracts once for the
// suite, each contract breaking or meeting one condition, and the tests only send GET requests, so
// they share the rows and can run in any order. Three helpers reduce an answer to the listed rows,
// their set of codes, or a single text for the liquidation check. The last test leaves HTTP aside
// and calls the date function directly with a request built by hand.
const std::string kShare = "/api/v1/nimbrel/pyx/share/";
// A range filter keeps the lists to this suite's rows, so contracts already in the database cannot
// change the expected sets and counts.
const std::string kOurs = "codigoContrato=961001-961999";

class SharedContracts : public ::testing::Test {
protected:
    // Deletes rows before the ones whose codes they hold: salaries, positions and contracts go
    // first, then class-levels, jobs and the employee. A new seeded row must fall within these
    // ranges, or it outlives the suite.
    static void Clean() {
        for (const char* s : {"DELETE FROM TBL_SALARIO WHERE SAL_CODIGO BETWEEN 961001 AND 961999",
                              "DELETE FROM TBL_CONTRATO_CARGO WHERE CONT_CODIGO BETWEEN 961001 AND 961999",
                              "DELETE FROM TBL_CONTRATO WHERE CONT_CODIGO BETWEEN 961001 AND 961999",
                              "DELETE FROM TBL_CLASSENIVELDOCARGO WHERE CLNI_CODIGO BETWEEN 9611 AND 9619",
                              "DELETE FROM TBL_CARGOS WHERE CAR_CODIGO BETWEEN 9611 AND 9619",
                              "DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO BETWEEN 961001 AND 961999"})
            Sql(s);
    }
    // Cleans before inserting as well as afterwards, so rows left by an interrupted run do not
    // clash with the same codes.
    static void SetUpTestSuite() {
        Clean();
        Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SEXO) VALUES (961001, 'Teste Contrato "
            "Carla', '96100196101', 'F')");
        Sql("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO) VALUES (9611, 'Professor')");
        Sql("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO) VALUES (9612, 'Diretor')");
        Sql("INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) VALUES (9611, 9611, "
            "'A', 'I')");
        Sql("INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) VALUES (9612, 9612, "
            "'A', 'I')");
        // 961001 running; 961002 admitted after the 15th of March 2024, 961003 closing on 20/03/2024,
        // 961004 disabled, 961005 without a salary, 961006 admitted in 2025.
        struct {
            int code;
            const char* admission;
            // Spliced into the INSERT as raw SQL, so a date carries its own quotes and NULL has
            // none; port likewise fills two columns at once.
            const char* closing;
            int disabled;
            const char* port;  // the appointing act's job and class-level
        } contracts[] = {{961001, "2023-01-01", "NULL", 0, "NULL, NULL"},
                         {961002, "2024-03-20", "NULL", 0, "9612, 9612"},
                         {961003, "2022-05-01", "'2024-03-20'", 0, "NULL, NULL"},
                         {961004, "2022-05-01", "NULL", 1, "NULL, NULL"},
                         {961005, "2022-05-01", "NULL", 0, "NULL, NULL"},
                         {961006, "2025-01-10", "NULL", 0, "NULL, NULL"}};
        for (auto& c : contracts) {
            const std::string code = std::to_string(c.code);
            Sql("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, DATA_ENCERRAMENTO, "
                "CONT_DESABILITADO, CONT_CNTR_PREV) VALUES (" + code + ", 961001, '" + c.admission + "', " + c.closing +
                ", " + std::to_string(c.disabled) + ", 'S')");
            // Class-level 9619 is inserted nowhere and has no salary, which is what makes the list
            // drop 961005.
            const std::string clni = c.code == 961005 ? "9619" : "9611";
            Sql("INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CAR_CODIGO, CLNI_CODIGO, "
                "CAR_CODIGO_PORT, CLNI_CODIGO_PORT) VALUES (" + code + ", 1, '2020-01-01', 9611, " + clni + ", " +
                c.port + ")");
        }
        // A salary dated after the reference day must not hide the one in force on it.
        Sql("INSERT INTO TBL_SALARIO (SAL_CODIGO, CLNI_CODIGO, SAL_DATA, CLNI_SALARIOBASE) VALUES (961001, 9611, "
            "'2023-01-01', 1000)");
        // Class-level 9611 earns 1000 from 2023, 2000 from 2024 and 9999 from 2099, so 15/03/2024
        // must give 2000: the latest date not after the reference day.
        Sql("INSERT INTO TBL_SALARIO (SAL_CODIGO, CLNI_CODIGO, SAL_DATA, CLNI_SALARIOBASE) VALUES (961002, 9611, "
            "'2024-01-01', 2000)");
        Sql("INSERT INTO TBL_SALARIO (SAL_CODIGO, CLNI_CODIGO, SAL_DATA, CLNI_SALARIOBASE) VALUES (961003, 9611, "
            "'2099-01-01', 9999)");
        // Only 961002 reaches this salary, through the port columns of its position; its ordinary
        // class-level is 9611, like the others'.
        Sql("INSERT INTO TBL_SALARIO (SAL_CODIGO, CLNI_CODIGO, SAL_DATA, CLNI_SALARIOBASE) VALUES (961004, 9612, "
            "'2020-01-01', 5000)");
    }
    static void TearDownTestSuite() { Clean(); }
};

// Gives an empty array when data is a text, as in a failure, or an object without the list, as
// when nothing matched, so callers can compare sizes and codes without checking the shape first.
json Contracts(const httplib::Result& res) {
    json data = Body(res)["data"];
    return data.is_object() && data.contains("shareVwContratos") ? data["shareVwContratos"] : json::array();
}

// A set makes the comparison independent of row order; a code listed twice counts once.
std::set<int> Codes(const json& list) {
    std::set<int> out;
    for (auto& c : list) out.insert(c["codigoContrato"].get<int>());
    return out;
}

// Folds each outcome into one text, so a single EXPECT_EQ covers it: no connection, a status other
// than 200 as its number, or podeLiquidar, which is the text "True" or "False" and not a JSON
// boolean.
std::string Liquidar(const std::string& query) {
    auto res = ApiClient()->Get(kShare + "contrato/liquidar/?" + query);
    if (!res) return "<no answer>";
    if (res->status != 200) return std::to_string(res->status);
    return Body(res)["data"]["contrato"][0]["podeLiquidar"].get<std::string>();
}

}  // namespace

TEST_F(SharedContracts, ContractsActiveOnTheDayWithTheSalaryInForce) {
    auto res = ApiClient()->Get(kShare + "vwcontratos/?dia=15/03/2024&" + kOurs + "&orderBy=codigoContrato");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json list = Contracts(res);
    // 961003 still counts because it closes on the 20th, after the reference day. 961006 is listed
    // despite its 2025 admission, since this route does not filter on admission; 961004 (disabled)
    // and 961005 (no salary) are missing.
    EXPECT_EQ(Codes(list), (std::set<int>{961001, 961002, 961003, 961006})) << res->body;
    ASSERT_FALSE(list.empty());
    // The first row is 961001 only because the request orders by codigoContrato.
    const json& first = list[0];
    EXPECT_EQ(first["codigoContrato"], 961001);
    EXPECT_EQ(first["codigoFuncionario"], 961001);
    EXPECT_EQ(first["funNome"], "Teste Contrato Carla");
    EXPECT_EQ(first["funCpf"], "96100196101");
    EXPECT_EQ(first["carDescricao"], "Professor");
    EXPECT_DOUBLE_EQ(first["salario"].get<double>(), 2000.0);
    EXPECT_EQ(first["mesEncerramento"], nullptr);
    std::vector<std::string> keys;
    for (auto& [k, v] : first.items()) keys.push_back(k);
    // Pins the number of members in a row, so adding or removing one in the answer must be matched
    // here.
    EXPECT_EQ(keys.size(), 18u);
    for (auto& c : list) {
        if (c["codigoContrato"] == 961002) {
            // The position row also names job 9611 (Professor, 2000 on this day); the port pair
            // 9612 has to win for both the description and the salary.
            EXPECT_EQ(c["carDescricao"], "Diretor");  // the appointing act's job and class-level
            EXPECT_DOUBLE_EQ(c["salario"].get<double>(), 5000.0);
        }
        if (c["codigoContrato"] == 961003) {
            EXPECT_EQ(c["mesEncerramento"], 3);
            EXPECT_EQ(c["anoEncerramento"], 2024);
        }
    }

    // Only those admitted by the end of the reference month.
    res = ApiClient()->Get(kShare + "vwcontratos/assinatura/?dia=15/03/2024&" + kOurs);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // The limit is 31/03/2024, not the 15th: 961002, admitted on the 20th, stays, and 961006 drops
    // out.
    EXPECT_EQ(Codes(Contracts(res)), (std::set<int>{961001, 961002, 961003}));
}

TEST_F(SharedContracts, PagingCountsTheContractsTheSalaryJoinDrops) {
    // The offset header is the page size, not a number of rows to skip: offset 2 with page 1 asks
    // for the first two rows.
    auto res = ApiClient()->Get(kShare + "vwcontratos/?dia=15/03/2024&" + kOurs + "&orderBy=codigoContrato",
                                {{"XV-Paginate", "true"}, {"offset", "2"}, {"page", "1"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Contracts(res).size(), 2u);
    json paging = Body(res)["data"]["paginacao"];
    // The count covers the procedure, the position and the filter: 961005 (no salary) is among them.
    EXPECT_EQ(paging["totalReg"], "5") << res->body;
}

TEST_F(SharedContracts, NoContractAnswersEmptyDataAndAFaultyFilterTheFailure) {
    // 961999 lies in the suite's range but is never inserted. No match is still a 200, with data
    // as an empty object and not an empty list.
    auto res = ApiClient()->Get(kShare + "vwcontratos/?dia=15/03/2024&codigoContrato=961999");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Body(res), (json{{"status", true}, {"data", json::object()}}));

    res = ApiClient()->Get(kShare + "vwcontratos/?dia=15/03/2024&codigoContrato=abc");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    EXPECT_EQ(Body(res)["data"], "Falha ao requisitar os contratos.");
}

TEST_F(SharedContracts, WhetherAContractMayBeLiquidated) {
    // Without dia the check runs against the current date, so these expectations must hold
    // whenever the suite is run; 961001 has no closing date.
    EXPECT_EQ(Liquidar("contCodigo=961001"), "True");
    EXPECT_EQ(Liquidar("contCodigo=961003"), "False");  // closed before this month
    EXPECT_EQ(Liquidar("contCodigo=961003&respLiquid=S&dia=15/03/2024"), "True");
    // The flag is case-sensitive: a lower-case s gets the same answer as the call without flag and
    // day, although the day alone would fit.
    EXPECT_EQ(Liquidar("contCodigo=961003&respLiquid=s&dia=15/03/2024"), "False");
    EXPECT_EQ(Liquidar("contCodigo=961006&respLiquid=S&dia=15/03/2024"), "False");  // admitted later
    EXPECT_EQ(Liquidar("contCodigo=961004"), "False");                             // disabled
    EXPECT_EQ(Liquidar(""), "False");
    // A code that is absent or only a space (%20) answers "False" with status 200; the 400 below
    // is for text that is no number.
    EXPECT_EQ(Liquidar("contCodigo=%20"), "False");
    auto res = ApiClient()->Get(kShare + "contrato/liquidar/?contCodigo=abc");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(Body(res)["data"], "Falha ao requisitar o contrato");
}

// The expected values are quoted month-first texts, while dia comes in day-first. 10/12/2023 would
// expose swapped parts, since both readings are valid dates; February gives 29 days in 2024 and 28
// in 2023; the last case has spaces around it that must be trimmed.
TEST(SharedContractsDate, TheReferenceDayAndTheLastDayOfItsMonth) {
    struct {
        const char* dia;
        const char* day;
        const char* last;
    } cases[] = {{"15/03/2024", "'03/15/2024'", "'03/31/2024'"},
                 {"10/12/2023", "'12/10/2023'", "'12/31/2023'"},
                 {"01/02/2024", "'02/01/2024'", "'02/29/2024'"},
                 {" 05/02/2023 ", "'02/05/2023'", "'02/28/2023'"}};
    for (auto& c : cases) {
        horse::THorseRequest req;
        req.Query().AddOrSetValue("dia", c.dia);
        auto ref = TShareVwContratoDAO::Referencia(req);
        EXPECT_EQ(ref.dia, c.day) << c.dia;
        EXPECT_EQ(ref.fim, c.last) << c.dia;
    }
    int y, m, d, h, n, s, ms;
    TBrFormat::DecodeDateTime(TBrFormat::Now(), y, m, d, h, n, s, ms);
    // Holds the 12 characters of a quoted date and its terminator.
    char today[16];
    std::snprintf(today, sizeof today, "'%02d/%02d/%04d'", m, d, y);
    // A missing, blank, unreadable or impossible day (32/13/2024) falls back to today instead of
    // failing.
    for (const char* dia : {"", "   ", "abc", "32/13/2024"}) {
        horse::THorseRequest req;
        // The empty entry leaves the parameter out altogether, so it tests a request without dia,
        // not one with an empty value.
        if (*dia) req.Query().AddOrSetValue("dia", dia);
        EXPECT_EQ(TShareVwContratoDAO::Referencia(req).dia, today) << dia;
    }
}
