// The time entries over HTTP with a token: the month's list, the save and delete refused in a month whose
// monthly payroll exists, the movement import with its absence and overtime rows, and the delete that
// undoes them. Database rows are checked in the database.
#include "tests/tna/Support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tna_test;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// Both paths end in a slash, so an id, a period or a query string is appended directly. The first
// one saves, lists and deletes by query; the second one imports, lists a month and deletes by id.
const std::string kEntries = "/api/v2/nimbrel/pyx/lancamentos/tbl_apontamentos/";
const std::string kApontamentos = "/api/v2/nimbrel/pyx/lancamentos/apontamentos/";

// Reads a decimal column whether it is printed with a comma or a point: "2,15" gives 2.15. Text
// without a number, the empty string included, gives 0, so a check against 0 does not prove that
// the column was filled.
double Num(std::string text) {
    for (auto& c : text)
        if (c == ',') c = '.';
    return std::strtod(text.c_str(), nullptr);
}

httplib::Result Post(const std::string& path, const json& body) {
    return ApiClient()->Post(path, body.dump(), "application/json");
}

// The tipo decides where an imported entry is counted: 0, 1 and 2 become absence rows (whole days,
// half a day, hours), 3 and 4 go to the 50 and 60 columns of the overtime row. A quantidade of 0
// counts as no quantity, and the period is then required.
json Entry(int tipo, const std::string& inicio, const std::string& fim, double quantidade = 0) {
    return {{"tipoApontamento", tipo}, {"periodoInicial", inicio}, {"periodoFinal", fim}, {"quantidade", quantidade},
            {"status", 1}};
}

// Null leaves the "apontamentos" key out altogether, which is not the same request as an empty
// array. The competencia is written month first, as in "03/2024".
json Movement(int matricula, const std::string& competencia, json entries) {
    json m = {{"matricula", matricula}, {"competencia", competencia}};
    if (!entries.is_null()) m["apontamentos"] = std::move(entries);
    return m;
}

httplib::Result Import(json movements) { return Post(kApontamentos, json{{"movimentos", std::move(movements)}}); }

// Sorted by start, so index 0 is the earliest entry whatever the order of saving. The last two
// columns link an entry to the absence or overtime row it produced.
std::vector<Row> Entries(int contract) {
    return Query("SELECT ID, TIPO, INICIO, FIM, TBL_FALTAS_ID, TBL_CONTR_HEXTRA_ID FROM TBL_APONTAMENTOS WHERE MATRICULA = " +
                 std::to_string(contract) + " ORDER BY INICIO");
}

// Returns the rows of every month and type of the contract. Tests that take index 0 rely on TIPO
// being the sort key and on a single month having been imported.
std::vector<Row> Overtime(int contract) {
    return Query("SELECT ID, TIPO, MES, ANO, QTDHORAS, QTDHORAS50, PGTHORAS50, QTDHORAS60, PGTHORAS60 FROM "
                 "TBL_CONTR_HEXTRA WHERE COD_CONTR = " + std::to_string(contract) + " ORDER BY TIPO");
}

// CODIGO numbers the absences within a contract, so another contract can hold the same code.
// Sorting by it lets a test compare the rows before and after a second import by position.
std::vector<Row> Absences(int contract) {
    return Query("SELECT CODIGO, INICIO_TP_FALTA, DIAS_FALTAS, HORAS_FALTAS, DATA_INICIO, HORA_INICIO, HORA_FIM, ANO, MES, "
                 "APONTAMENTO, TP_LANCAMENTO FROM TBL_FALTAS WHERE CODIGO_CONTRATO = " + std::to_string(contract) +
                 " ORDER BY CODIGO");
}


class TimeEntries : public ::testing::Test {
protected:
    // The tests count the rows of a few fixed contracts, so entries left by an earlier test would
    // break those counts.
    void SetUp() override { ResetPeople(); }
};

// ---- list and save ----------------------------------------------------------------------------------

TEST_F(TimeEntries, MonthListTakesTheEntriesStartingInsideTheMonthBothEndsIncluded) {
    // An ASSERT inside a lambda leaves only the lambda. A refused save is reported, but the test
    // goes on to the list.
    auto save = [](const std::string& inicio) {
        json e = Entry(3, inicio, inicio);
        e["matricula"] = kContract;
        e["dataCad"] = "01/03/2024 10:00:00";
        auto res = Post(kEntries, e);
        ASSERT_EQ(res->status, 200) << res->body;
    };
    // Four instants around the limits of March 2024: the last second of February (a leap year,
    // hence the 29th), the first and last seconds of March, and the first of April. Only the
    // middle two belong to the month.
    save("29/02/2024 23:59:59");
    save("01/03/2024 00:00:00");
    save("31/03/2024 23:59:59");
    save("01/04/2024 00:00:00");

    auto res = ApiClient()->Get(kApontamentos + "2024/3?matricula=" + std::to_string(kContract));
    ASSERT_EQ(res->status, 200) << res->body;
    std::vector<std::string> starts;
    for (auto& e : Rows(res)) starts.push_back(e["periodoInicial"]);
    // Sorted here so that the check does not depend on the order in which the service lists the
    // entries. A start at midnight is shown as the date alone, which is why the first expected
    // text has no time.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"01/03/2024", "31/03/2024 23:59:59"}));

    // The other query keys still apply, and the route's period replaces the client's.
    res = ApiClient()->Get(kApontamentos + "2024/3?matricula=" + std::to_string(kOtherContract) +
                           "&periodoInicial=01/04/2024");
    // The other contract has no entries, and an empty list is answered as {} and not as [].
    EXPECT_EQ(Data(res), json::object()) << res->body;
}

// Route values that are read as numbers and are none (or no month): the client's mistake, a 400 that says
// what is wrong, before anything runs.
TEST_F(TimeEntries, RouteValuesThatAreNoNumbersAnswer400) {
    struct TCase {
        std::string method, path, text;
    };
    // The route gives the year first, but the message shows month/year, so "2024/13" is reported
    // as 13/2024. "2024.5" and "1e3" begin with valid digits, and a parser that stops at the first
    // odd character would accept them as 2024 and 1; the whole text must be an integer.
    // 99999999999 is all digits but does not fit in 32 bits.
    const std::vector<TCase> cases = {
        {"GET", kApontamentos + "abc/3", "Competência inválida: 3/abc"},
        {"GET", kApontamentos + "2024/x", "Competência inválida: x/2024"},
        {"GET", kApontamentos + "2024/13", "Competência inválida: 13/2024"},
        {"GET", kApontamentos + "2024/0", "Competência inválida: 0/2024"},
        {"GET", kApontamentos + "99999999999/3", "Competência inválida: 3/99999999999"},
        {"GET", kApontamentos + "2024.5/3", "Competência inválida: 3/2024.5"},
        {"GET", kApontamentos + "diarias/complementar/abc", "'abc' não é um ano válido"},
        {"DELETE", kApontamentos + "abc", "Identificador inválido: \"abc\" não é um número inteiro"},
        {"DELETE", kApontamentos + "1e3", "Identificador inválido: \"1e3\" não é um número inteiro"},
    };
    for (auto& c : cases) {
        auto res = c.method == "GET" ? ApiClient()->Get(c.path) : ApiClient()->Delete(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 400) << c.method << " " << c.path << ": " << res->body;
        const json body = testing_support::Body(res);
        // The message may stand under "data" or "error", so the text of both is joined before
        // searching. A value that is not a string is passed over, since get<std::string>() would
        // throw on it.
        std::string shown;
        for (const char* key : {"data", "error"})
            if (body.contains(key) && body[key].is_string()) shown += body[key].get<std::string>() + "\n";
        EXPECT_NE(shown.find(c.text), std::string::npos) << c.method << " " << c.path << ": " << res->body;
    }
}

// A quantity that no decimal column holds is refused naming its field, before any statement: nothing is
// written and the answer carries no statement (1e308 once put the formatter's leftover bytes into it).
TEST_F(TimeEntries, AQuantityBeyondTheColumnsIsRefusedNamingTheField) {
    // Two sizes far beyond the columns and one negative, so the limit is tested on both sides of
    // zero. The same entry goes through the save and through the import, which must refuse it
    // alike.
    for (double quantidade : {1e308, 1e40, -1e15}) {
        json e = Entry(0, "05/03/2024 08:00:00", "05/03/2024 09:00:00", quantidade);
        e["matricula"] = kContract;
        e["dataCad"] = "05/03/2024 10:00:00";
        auto saved = Post(kEntries, e);
        auto imported = Import(json::array({Movement(kContract, "03/2024", json::array({e}))}));
        // Pointers, because httplib::Result can be moved but not copied, and the elements of a
        // braced list are copied.
        for (const httplib::Result* answer : {&saved, &imported}) {
            const httplib::Result& res = *answer;
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400) << quantidade << ": " << res->body;
            EXPECT_NE(res->body.find("quantidade: O valor"), std::string::npos) << quantidade << ": " << res->body;
            for (const char* statement : {"INSERT", "TBL_APONTAMENTOS", "TBL_FALTAS", "SELECT"})
                EXPECT_EQ(res->body.find(statement), std::string::npos) << statement << " in " << res->body;
        }
    }
    EXPECT_TRUE(Entries(kContract).empty());
    EXPECT_TRUE(Absences(kContract).empty());
}

// A page that starts beyond what FIRST and SKIP take is refused through the envelope.
TEST_F(TimeEntries, APageBeyondThe32BitRowsIsABadRequest) {
    // Here "offset" is the page size. Page 3 would start after 2 x 2147483647 = 4294967294 rows,
    // which no signed 32-bit number holds. The three paths cover the table's own list, the month's
    // list and the cargos list.
    httplib::Headers headers = {{"XV-Paginate", "true"}, {"offset", "2147483647"}, {"page", "3"}};
    for (const std::string& path : {kEntries, kApontamentos + "2024/3", kApontamentos + "cargos"}) {
        auto res = ApiClient()->Get(path, headers);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 400) << path << ": " << res->body;
        EXPECT_EQ(testing_support::Body(res)["error"],
                  "Cabeçalho de paginação inválido: a página 3 de 2147483647 registros começa além do registro 2147483647")
            << path << ": " << res->body;
    }
}

TEST_F(TimeEntries, DataModIsNeitherWrittenNorShown) {
    json e = Entry(3, "05/03/2024 08:00:00", "05/03/2024 09:00:00");
    e["matricula"] = kContract;
    e["dataCad"] = "05/03/2024 10:00:00";
    e["dataMod"] = "06/03/2024 10:00:00";
    auto res = Post(kEntries, e);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_FALSE(Data(res).contains("dataMod"));
    // Read from the table, because an answer without dataMod could still hide a value that had
    // been written.
    auto rows = Query("SELECT DATAMOD FROM TBL_APONTAMENTOS WHERE MATRICULA = " + std::to_string(kContract));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["DATAMOD"], "");
    auto list = ApiClient()->Get(kEntries + "?matricula=" + std::to_string(kContract));
    ASSERT_EQ(Rows(list).size(), 1u);
    EXPECT_FALSE(Rows(list)[0].contains("dataMod"));
}

TEST_F(TimeEntries, AClosedMonthRefusesSaveAndDeleteOnlyForAMonthlyPayroll) {
    Payroll(kContract, 2024, 3, 2);  // another kind of payroll closes nothing
    // Starts in March and ends in April. The month of the start decides, so the March payroll
    // created further down closes this entry although its end lies in an open month.
    json e = Entry(3, "31/03/2024 23:00:00", "01/04/2024 01:00:00");
    e["matricula"] = kContract;
    e["dataCad"] = "05/03/2024 10:00:00";
    auto saved = Post(kEntries, e);
    ASSERT_EQ(saved->status, 200) << saved->body;
    const int id = Data(saved)["id"];

    Payroll(kContract, 2024, 3);  // the monthly payroll of the start's month
    auto refused = Post(kEntries, e);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("validation"), std::string::npos) << refused->body;
    EXPECT_NE(refused->body.find("03/2024"), std::string::npos) << refused->body;

    // Nor is the stored entry moved out of its closed month.
    e["id"] = id;
    // April is open, so checking only the new period would let this save through. The refusal has
    // to come from the stored start, which is still in March.
    e["periodoInicial"] = "02/04/2024 08:00:00";
    e["periodoFinal"] = "02/04/2024 09:00:00";
    EXPECT_EQ(Post(kEntries, e)->status, 400);
    EXPECT_EQ(Entries(kContract)[0]["INICIO"], "31/03/2024 23:00:00");

    auto del = ApiClient()->Delete(kApontamentos + std::to_string(id));
    EXPECT_EQ(del->status, 400);
    EXPECT_NE(del->body.find("validation"), std::string::npos) << del->body;
    EXPECT_NE(del->body.find("Falha ao excluir o registro."), std::string::npos) << del->body;
    // The refused delete must leave the entry in place, not merely answer with an error.
    EXPECT_EQ(Entries(kContract).size(), 1u);
}

// ---- import ----------------------------------------------------------------------------------------

TEST_F(TimeEntries, ImportedOvertimeFillsTheMonthRowInHoursAndMinutesAndReimportUpdates) {
    // Overtime is written as hours and minutes, not as a decimal fraction: 1h30 plus 0h45 is 2h15,
    // stored as 2.15 and not 2.25, and ten minutes are 0.10. Types 3 and 4 share the one row of
    // the month, each in its own columns.
    auto res = Import(json::array({Movement(kContract, "03/2024",
                                            json::array({Entry(3, "04/03/2024 18:00:00", "04/03/2024 19:30:00"),
                                                         Entry(3, "05/03/2024 18:00:00", "05/03/2024 18:45:00"),
                                                         Entry(4, "06/03/2024 18:00:00", "06/03/2024 18:10:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    json saved = Rows(res);
    ASSERT_EQ(saved.size(), 3u);
    for (auto& e : saved) {
        EXPECT_TRUE(e["id"].is_number()) << e;
        EXPECT_TRUE(e["tblContrHextraId"].is_number()) << e;
        EXPECT_EQ(e["matricula"], kContract);
    }
    auto rows = Overtime(kContract);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["TIPO"], "1");
    EXPECT_DOUBLE_EQ(Num(rows[0]["QTDHORAS50"]), 2.15);
    EXPECT_DOUBLE_EQ(Num(rows[0]["PGTHORAS50"]), 2.15);
    EXPECT_DOUBLE_EQ(Num(rows[0]["QTDHORAS60"]), 0.10);
    EXPECT_EQ(std::to_string(saved[0]["tblContrHextraId"].get<int>()), rows[0]["ID"]);

    // The same entry again updates the stored one.
    res = Import(json::array({Movement(kContract, "03/2024",
                                       json::array({Entry(3, "04/03/2024 18:00:00", "04/03/2024 19:30:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Entries(kContract).size(), 3u);
    EXPECT_EQ(Rows(res)[0]["id"], saved[0]["id"]);
    // The month is still 2.15. Adding the repeated 1h30 to the stored total would have given 3.45,
    // and counting only the entries in this request would have given 1.30.
    EXPECT_DOUBLE_EQ(Num(Overtime(kContract)[0]["QTDHORAS50"]), 2.15);
}

TEST_F(TimeEntries, AnOvertimeRowOfAnotherTypeIsNeverTakenOver) {
    // A row of the same contract and month, but of TIPO 2. The import works with TIPO 1, so it
    // must create its own row beside this one and leave the 7.00 alone.
    Sql("INSERT INTO TBL_CONTR_HEXTRA (MES, ANO, TIPO, COD_CONTR, QTDHORAS50) VALUES (3, 2024, 2, " +
        std::to_string(kContract) + ", 7.00)");
    auto res = Import(json::array({Movement(kContract, "03/2024",
                                            json::array({Entry(3, "04/03/2024 18:00:00", "04/03/2024 19:00:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    auto rows = Overtime(kContract);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["TIPO"], "1");
    EXPECT_DOUBLE_EQ(Num(rows[0]["QTDHORAS50"]), 1.00);
    EXPECT_EQ(rows[1]["TIPO"], "2");
    EXPECT_DOUBLE_EQ(Num(rows[1]["QTDHORAS50"]), 7.00);
}

TEST_F(TimeEntries, AQuantityWithoutPeriodEndsAtTheLastInstantOfTheCompetence) {
    // 8.30 means 8 hours and 30 minutes. With no period given, the end is the last second of the
    // month and the start is counted back from it: 23:59:59 less 8h30 is 15:29:59.
    json e = Entry(3, "", "", 8.30);
    auto res = Import(json::array({Movement(kContract, "03/2024", json::array({e}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Rows(res)[0]["periodoInicial"], "31/03/2024 15:29:59");
    EXPECT_EQ(Rows(res)[0]["periodoFinal"], "31/03/2024 23:59:59");
    EXPECT_DOUBLE_EQ(Num(Overtime(kContract)[0]["QTDHORAS50"]), 8.30);

    // Neither a period nor a quantity: nothing is left to derive the entry from, so it is refused.
    res = Import(json::array({Movement(kContract, "03/2024", json::array({Entry(3, "", "", 0)}))}));
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("Período obrigatório quando não houver quantidade"), std::string::npos) << res->body;
}

TEST_F(TimeEntries, ImportedAbsencesWriteTheirAbsenceRows) {
    auto res = Import(json::array({Movement(kContract, "03/2024",
                                            json::array({Entry(2, "16/03/2024 08:00:00", "16/03/2024 09:40:00"),
                                                         Entry(0, "10/03/2024 08:00:00", "12/03/2024 17:00:00"),
                                                         Entry(1, "20/03/2024 08:00:00", "20/03/2024 12:00:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    auto rows = Absences(kContract);
    ASSERT_EQ(rows.size(), 3u);
    // Keyed by the kind stored in the row, so the checks do not depend on the order of writing.
    // The stored kind differs from the entry's tipo in one case: tipo 2, the absence in hours, is
    // stored as "4".
    std::map<std::string, Row> byKind;
    for (auto& r : rows) byKind[r["INICIO_TP_FALTA"]] = r;
    // Absences use decimal hours, unlike overtime: 100 minutes are 1.67, where the hours and
    // minutes form would be 1.40. Days count both ends, so the 10th to the 12th are 3, and the
    // entry of tipo 1 counts as 0.5.
    EXPECT_DOUBLE_EQ(Num(byKind["4"]["HORAS_FALTAS"]), 1.67);
    EXPECT_DOUBLE_EQ(Num(byKind["4"]["DIAS_FALTAS"]), 0);
    EXPECT_EQ(byKind["4"]["HORA_INICIO"].substr(0, 5), "08:00");
    EXPECT_EQ(byKind["4"]["HORA_FIM"].substr(0, 5), "09:40");
    EXPECT_DOUBLE_EQ(Num(byKind["0"]["DIAS_FALTAS"]), 3);
    EXPECT_DOUBLE_EQ(Num(byKind["1"]["DIAS_FALTAS"]), 0.5);
    for (auto& r : rows) {
        EXPECT_EQ(r["ANO"], "2024");
        EXPECT_EQ(r["MES"], "3");
        EXPECT_EQ(r["APONTAMENTO"], "1");
        EXPECT_EQ(r["TP_LANCAMENTO"], "D");
    }
    for (auto& e : Entries(kContract)) EXPECT_NE(e["TBL_FALTAS_ID"], "") << e["INICIO"];
    EXPECT_TRUE(Overtime(kContract).empty());
}

TEST_F(TimeEntries, HourAbsencesOfOneDayAreRowsOfTheirOwnAndAReimportKeepsWhatWasEnteredByHand) {
    // Two absences in hours on the same day. They must not be merged into one row of 2.5 hours,
    // since each keeps its own start and end.
    const json movement = Movement(kContract, "03/2024",
                                   json::array({Entry(2, "16/03/2024 08:00:00", "16/03/2024 09:00:00"),
                                                Entry(2, "16/03/2024 14:00:00", "16/03/2024 15:30:00")}));
    auto res = Import(json::array({movement}));
    ASSERT_EQ(res->status, 200) << res->body;
    auto rows = Absences(kContract);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["HORA_INICIO"].substr(0, 5), "08:00");
    EXPECT_DOUBLE_EQ(Num(rows[0]["HORAS_FALTAS"]), 1);
    EXPECT_EQ(rows[1]["HORA_INICIO"].substr(0, 5), "14:00");
    EXPECT_DOUBLE_EQ(Num(rows[1]["HORAS_FALTAS"]), 1.5);
    auto entries = Entries(kContract);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0]["TBL_FALTAS_ID"], entries[1]["TBL_FALTAS_ID"]);

    // Entered by hand on the first row, then the same movement imported again: the rows are updated, and
    // the justification, note and user stay.
    Sql("UPDATE TBL_FALTAS SET JUSTIFICATIVA = 5, OBSERVACAO = 'atestado entregue', USUARIO = 99 WHERE "
        "CODIGO_CONTRATO = " + std::to_string(kContract) + " AND CODIGO = " + rows[0]["CODIGO"]);
    // Deleted directly in the table, which leaves the absence rows behind. The second import then
    // finds no stored entry to update and has to recognise the absence rows themselves.
    Sql("DELETE FROM TBL_APONTAMENTOS WHERE MATRICULA = " + std::to_string(kContract));
    res = Import(json::array({movement}));
    ASSERT_EQ(res->status, 200) << res->body;
    auto again = Absences(kContract);
    ASSERT_EQ(again.size(), 2u);
    // The same code shows that the row was updated in place. Deleting and inserting it again would
    // also give two rows, but would lose what was entered by hand.
    EXPECT_EQ(again[0]["CODIGO"], rows[0]["CODIGO"]);
    auto kept = Query("SELECT JUSTIFICATIVA, OBSERVACAO, USUARIO FROM TBL_FALTAS WHERE CODIGO_CONTRATO = " +
                      std::to_string(kContract) + " AND CODIGO = " + rows[0]["CODIGO"]);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["JUSTIFICATIVA"], "5");
    EXPECT_EQ(kept[0]["OBSERVACAO"], "atestado entregue");
    EXPECT_EQ(kept[0]["USUARIO"], "99");
}

TEST_F(TimeEntries, ImportRefusals) {
    struct TCase {
        const char* name;
        json movements;
        const char* message;
    };
    // The messages are compared letter by letter, spaces and spelling included, so a change of
    // wording in the service must be repeated here. The numbers 917101 and 917103 inside them are
    // kContract and kEndedContract written out, and have to follow those constants.
    const std::vector<TCase> cases = {
        {"no competence", json::array({{{"matricula", kContract}}}), "Competêcia não informado para a  matricula 917101"},
        {"unknown contract", json::array({Movement(917999, "03/2024", json::array())}), "A matricula 917999 n o foi encontrada"},
        {"after the rescission",
         json::array({Movement(kEndedContract, "03/2024",
                               json::array({Entry(3, "16/03/2024 08:00:00", "16/03/2024 09:00:00")}))}),
         "A matricula 917103 foi rescindida em 15/03/2024, não poderá ser inserida para 16/03/2024 08:00:00 - 16/03/2024 09:00:00"},
        {"not a date", json::array({Movement(kContract, "03/2024", json::array({Entry(3, "32/03/2024", "x")}))}),
         "Data Inválida"},
    };
    for (auto& c : cases) {
        auto res = Import(c.movements);
        EXPECT_EQ(res->status, 400) << c.name;
        EXPECT_NE(res->body.find(c.message), std::string::npos) << c.name << ": " << res->body;
        EXPECT_NE(res->body.find("Falha ao processar a requisição."), std::string::npos) << c.name;
    }
    EXPECT_TRUE(Entries(kEndedContract).empty());

    // Before the rescission passes.
    auto res = Import(json::array({Movement(kEndedContract, "03/2024",
                                            json::array({Entry(3, "01/03/2024 08:00:00", "10/03/2024 09:00:00")}))}));
    EXPECT_EQ(res->status, 200) << res->body;

    // A body without movements is refused; elements without a numeric contract are passed over; a movement
    // without entries answers {} once its contract is found.
    EXPECT_EQ(Post(kApontamentos, json{{"outro", 1}})->status, 400);
    // In the first element the contract is the string "917101", so it is skipped without an error.
    // The second has a known contract but no "apontamentos" key, which leaves nothing to save.
    res = Import(json::array({{{"matricula", "917101"}, {"competencia", "03/2024"}}, Movement(kContract, "03/2024", nullptr)}));
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res), json::object()) << res->body;
}

TEST_F(TimeEntries, AFailingMovementRollsBackItselfOnlyAndLeavesNoRowWithoutItsEntry) {
    // Closes March for the second contract only, so the first movement succeeds and the second
    // fails within the same request.
    Payroll(kOtherContract, 2024, 3);
    auto res = Import(json::array(
        {Movement(kContract, "03/2024", json::array({Entry(2, "16/03/2024 08:00:00", "16/03/2024 09:40:00")})),
         Movement(kOtherContract, "03/2024",
                  json::array({Entry(2, "16/03/2024 08:00:00", "16/03/2024 09:40:00"),
                               Entry(3, "17/03/2024 08:00:00", "17/03/2024 09:40:00")}))}));
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("validation"), std::string::npos) << res->body;
    // The answer is 400 for the whole request, yet the first movement stays saved. A caller cannot
    // take the error to mean that nothing was written.
    EXPECT_EQ(Entries(kContract).size(), 1u);
    EXPECT_EQ(Absences(kContract).size(), 1u);
    // The refused movement holds an absence and an overtime entry, so both kinds of side row are
    // checked: neither may stay without its entry.
    EXPECT_TRUE(Entries(kOtherContract).empty());
    EXPECT_TRUE(Absences(kOtherContract).empty());
    EXPECT_TRUE(Overtime(kOtherContract).empty());
}

// ---- delete -----------------------------------------------------------------------------------------

TEST_F(TimeEntries, DeletingOvertimeRecountsTheMonthWithoutIt) {
    auto res = Import(json::array({Movement(kContract, "03/2024",
                                            json::array({Entry(3, "04/03/2024 18:00:00", "04/03/2024 19:30:00"),
                                                         Entry(3, "05/03/2024 18:00:00", "05/03/2024 18:45:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    // The answer keeps the order of the request, so index 0 is the entry of 1h30.
    const int longer = Rows(res)[0]["id"];
    auto del = ApiClient()->Delete(kApontamentos + std::to_string(longer));
    ASSERT_EQ(del->status, 200) << del->body;
    EXPECT_EQ(Entries(kContract).size(), 1u);
    // What remains is the 45 minutes, written 0.45. Subtracting the stored figures as plain
    // decimals, 2.15 - 1.30, would give 0.85, so the month has to be counted in minutes.
    EXPECT_DOUBLE_EQ(Num(Overtime(kContract)[0]["QTDHORAS50"]), 0.45);

    // An entry without an end leaves the row as it is.
    Sql("UPDATE TBL_APONTAMENTOS SET FIM = NULL WHERE MATRICULA = " + std::to_string(kContract));
    del = ApiClient()->Delete(kEntries + "?matricula=" + std::to_string(kContract));
    ASSERT_EQ(del->status, 200) << del->body;
    EXPECT_TRUE(Entries(kContract).empty());
    EXPECT_DOUBLE_EQ(Num(Overtime(kContract)[0]["QTDHORAS50"]), 0.45);
}

TEST_F(TimeEntries, AnAbsenceRowGoesWithTheLastEntryThatUsesIt) {
    auto res = Import(json::array({Movement(kContract, "03/2024",
                                            json::array({Entry(0, "10/03/2024 08:00:00", "12/03/2024 17:00:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    // The code stays as text because it is only pasted into the statements below.
    const std::string falta = Entries(kContract)[0]["TBL_FALTAS_ID"];
    // A second entry shares the absence row.
    Sql("INSERT INTO TBL_APONTAMENTOS (MATRICULA, TIPO, INICIO, FIM, STATUS, TBL_FALTAS_ID, DATACAD) VALUES (" +
        std::to_string(kContract) + ", 0, '2024-03-10 09:00:00', '2024-03-12 17:00:00', 1, " + falta +
        ", CURRENT_TIMESTAMP)");
    // The same code under another contract is not this absence row.
    Sql("INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES) VALUES (" + std::to_string(kOtherContract) + ", " +
        falta + ", 2024, 3)");
    // Sorted by start: the imported entry of 08:00 comes first, then the one inserted at 09:00.
    auto entries = Entries(kContract);
    ASSERT_EQ(entries.size(), 2u);

    ASSERT_EQ(ApiClient()->Delete(kApontamentos + entries[0]["ID"])->status, 200);
    // The second entry still points to the absence row, so the first delete must leave it. Only
    // the next delete, which removes the last user, takes it away.
    EXPECT_EQ(Absences(kContract).size(), 1u);
    ASSERT_EQ(ApiClient()->Delete(kApontamentos + entries[1]["ID"])->status, 200);
    EXPECT_TRUE(Absences(kContract).empty());
    // Codes repeat between contracts, so a delete by code alone would have removed this row too.
    EXPECT_EQ(Absences(kOtherContract).size(), 1u);
}

TEST_F(TimeEntries, ADeleteOfSeveralEntriesChecksAndUndoesEveryOne) {
    auto res = Import(json::array({Movement(kContract, "03/2024",
                                            json::array({Entry(3, "04/03/2024 18:00:00", "04/03/2024 19:30:00"),
                                                         Entry(0, "10/03/2024 08:00:00", "10/03/2024 17:00:00")})),
                                   Movement(kContract, "04/2024",
                                            json::array({Entry(3, "04/04/2024 18:00:00", "04/04/2024 19:00:00")}))}));
    ASSERT_EQ(res->status, 200) << res->body;
    // April closed: the whole delete is refused, whatever the order of the entries.
    Payroll(kContract, 2024, 4);
    auto del = ApiClient()->Delete(kEntries + "?matricula=" + std::to_string(kContract));
    EXPECT_EQ(del->status, 400) << del->body;
    EXPECT_EQ(Entries(kContract).size(), 3u);

    // Removing the payroll opens the month again, so the same request now passes.
    Sql("DELETE FROM TBL_FLPAGTO WHERE COD_CONTR = " + std::to_string(kContract));
    del = ApiClient()->Delete(kEntries + "?matricula=" + std::to_string(kContract));
    ASSERT_EQ(del->status, 200) << del->body;
    EXPECT_TRUE(Entries(kContract).empty());
    EXPECT_TRUE(Absences(kContract).empty());
    // Undoing differs by kind: the absence rows are deleted, while an overtime row that remains
    // must be back at zero, in March as in April.
    for (auto& row : Overtime(kContract)) EXPECT_DOUBLE_EQ(Num(row["QTDHORAS50"]), 0) << row["MES"];
}

}  // namespace
