// The overtime contracts and the employment contracts over HTTP and through the class methods the
// time-entry code calls: every column through the database and back, the overtime row matched on month,
// year, type and contract (keeping its ID), the contract code given by the database, required fields,
// deletes and the documented filters.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "src/v2/Controller/tbl_contr_hextraClass.h"
#include "src/v2/Controller/tbl_contratoClass.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);
const std::string kOvertime = "/api/v2/nimbrel/pyx/tbl_contr_hextra/";
const std::string kContracts = "/api/v2/nimbrel/pyx/tbl_contrato/";
// The contracts of these tests belong to employees from this code on; other suites share the table.
constexpr int kEmployee = 9900001;

// The result is handed back unchecked. Callers use -> on it at once, so they count on the server
// having answered.
httplib::Result Post(const std::string& base, const json& body) {
    return ApiClient()->Post(base, body.dump(), "application/json");
}

// A list without matches has an empty object in data. Its modelArray then reads as null, which
// counts as empty with size 0, so callers can test empty() without a special case.
json Rows(const std::string& url) { return Body(ApiClient()->Get(url))["data"]["modelArray"]; }

// A body with a distinct value in every field of the model, by the field's kind.
json EveryField(const TModelMeta& meta) {
    // Driven by the model's metadata, so a field added to the model enters the round-trip tests
    // without a change here. The counter advances on every field, whatever its kind, so a value
    // depends on the field's position.
    json body = json::object();
    int i = 0;
    for (auto& f : meta.Fields) {
        ++i;
        const TFieldSubType st = f.Props->FieldSubType;
        if (st == fstInteger) body[f.JsonName] = i;
        else if (st == fstDouble) body[f.JsonName] = i + 0.25;
        else if (st == fstDate) {
            char date[16];  // room for every value the format may write
            // Days stop at 28, so the date exists in every month. Field 30 gives 03/07/2010: 1 +
            // 30 % 28, 1 + 30 % 12 and 2000 + 30 % 20.
            std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + i % 28, 1 + i % 12, 2000 + i % 20);
            body[f.JsonName] = date;
        } else body[f.JsonName] = std::string(1, static_cast<char>('A' + i % 26));
    }
    return body;
}

// Compares in one direction: fields that only the stored row has are ignored. The row must hold
// every key sent, because operator[] on a const json does not add a missing one.
void ExpectSameFields(const json& sent, const json& stored) {
    for (auto& [key, value] : sent.items()) EXPECT_EQ(stored[key], value) << key;
}

json Overtime(int contract, int month, json extra = json::object()) {
    json h = {{"id", nullptr}, {"tblFlpagtoId", nullptr}, {"mes", month},          {"ano", 2024},
              {"tipo", 1},     {"codContr", contract},    {"qtdhoras50", 1.30},    {"pgthoras50", 1.30},
              {"fixa", 0},     {"apontamento", 1},        {"competenciaGeradora", "01/03/2024"}};
    // Merged last, so extra replaces defaults as well as adding fields. A null in extra is sent as
    // null; leaving a field out takes an erase on the result.
    h.update(extra);
    return h;
}

// The code is json rather than int, so that a test can pass null to have the database give one, or
// a number to choose it. The employee stays kEmployee unless extra replaces it, which is what the
// fixture's cleaning goes by.
json Contract(json code, json extra = json::object()) {
    json c = {{"contCodigo", code},        {"contCodFuncionario", kEmployee}, {"contDtAdmissao", "02/01/2020"},
              {"contAtsPerc", 0},          {"atsTipoOperacao", "S"},          {"atsAnos", 5},
              {"contCntrPrev", "S"},       {"aposentado", 0},                 {"pencionista", 0},
              {"salarioFamilia", 0},       {"contUnirIrrf", 0},               {"contDesabilitado", 0},
              {"contDireitoFerias", 1},    {"contSindicalizado", "N"},        {"contHorasDiarias", 8},
              {"pensaoTpBeneficio", 0},    {"contRegime", 1},                 {"contConvocado", 0},
              {"objetivo", "Substituição de professora em licença"}};
    c.update(extra);
    return c;
}

// Keeps the order of the answer, so comparing with an expected vector checks the order of the
// messages too.
std::vector<std::string> Messages(const json& errors) {
    std::vector<std::string> out;
    for (auto& e : errors) out.push_back(e["message"]);
    return out;
}

std::vector<std::string> ParameterNames(const json& operation) {
    std::vector<std::string> names;
    for (auto& p : operation["parameters"]) names.push_back(p["name"]);
    return names;
}

class OvertimeContracts : public ::testing::Test {
protected:
    // Empties the whole table rather than a range: the round-trip test takes its contract number
    // from a field's position, so it is not one reserved for these tests.
    void SetUp() override { Sql("DELETE FROM TBL_CONTR_HEXTRA"); }
};

class EmploymentContracts : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The generated codes start well below the
    // 7799001 and up that these tests write by hand, so the two do not meet either.
    static void SetUpTestSuite() {
        // Codes the database gives stay clear of the small ones that other suites write by hand.
        Sql("ALTER SEQUENCE GEN_TBL_CONTRATO RESTART WITH 7700000");
    }
    // Deletes by employee and not by contract code, which also catches the contracts whose code
    // came from the database.
    void SetUp() override { Sql("DELETE FROM TBL_CONTRATO WHERE CONT_COD_FUNCIONARIO >= " + std::to_string(kEmployee)); }
};

}  // namespace

// ---- overtime contracts ----------------------------------------------------------------------------

TEST_F(OvertimeContracts, EveryColumnIsStoredAndListedBack) {
    json body = EveryField(TTblContrHextraModelClass::Meta());
    // Replaces the number EveryField gave, so that the database assigns the ID.
    body["id"] = nullptr;
    auto res = Post(kOvertime, body);
    ASSERT_EQ(res->status, 200) << res->body;
    const json saved = Body(res)["data"];
    ASSERT_TRUE(saved["id"].is_number_integer());
    // The contract number is read from the body because it depends on where the field stands in
    // the model.
    json rows = Rows(kOvertime + "?codContr=" + std::to_string(body["codContr"].get<int>()));
    ASSERT_EQ(rows.size(), 1u);
    // The generated ID takes the place of the null sent, so the comparison covers this column as
    // well.
    body["id"] = saved["id"];
    ExpectSameFields(body, rows[0]);
}

TEST_F(OvertimeContracts, ASaveMatchesMonthYearTypeAndContractAndKeepsTheRowsId) {
    auto first = Post(kOvertime, Overtime(9100, 3));
    ASSERT_EQ(first->status, 200) << first->body;
    const json id = Body(first)["data"]["id"];
    ASSERT_TRUE(id.is_number_integer());

    // The same month, year, type and contract under another id, then without one: the row is updated and
    // keeps its id.
    for (json otherId : {json(id.get<int>() + 1000), json(nullptr)}) {
        // Sends 2.45 where the first save had 1.30. The row then has to show the new hours under
        // the old ID, which tells an update from a delete and insert.
        auto again = Post(kOvertime, Overtime(9100, 3, {{"id", otherId}, {"qtdhoras50", 2.45}}));
        ASSERT_EQ(again->status, 200) << again->body;
        // The answer must carry the ID of the stored row, not the one the request brought.
        EXPECT_EQ(Body(again)["data"]["id"], id) << otherId;
        json rows = Rows(kOvertime + "?codContr=9100&ano=2024&mes=3");
        ASSERT_EQ(rows.size(), 1u) << otherId;
        EXPECT_EQ(rows[0]["id"], id);
        EXPECT_EQ(rows[0]["qtdhoras50"], 2.45);
    }

    // Another month is a new row with an id of its own; a new row may bring its id.
    auto april = Post(kOvertime, Overtime(9100, 4));
    ASSERT_EQ(april->status, 200);
    // April differs from the first row in the month alone, which is enough to make it a separate
    // row.
    EXPECT_NE(Body(april)["data"]["id"], id);
    // No row has these keys yet, so here the ID sent is used for the insert, unlike in the loop
    // above.
    auto given = Post(kOvertime, Overtime(9100, 5, {{"id", 9100005}}));
    ASSERT_EQ(given->status, 200) << given->body;
    EXPECT_EQ(Body(given)["data"]["id"], 9100005);
    EXPECT_EQ(Rows(kOvertime + "?codContr=9100").size(), 3u);
    EXPECT_EQ(Body(ApiClient()->Get(kOvertime + "?codContr=9199"))["data"], json::object());
}

TEST_F(OvertimeContracts, ABatchOfOneMonthTwiceLeavesOneRowWithTheSecondItem) {
    // Both items have the same month, year, type and contract. The second has to find the row the
    // first one wrote in the same batch, so the hours end at 3.15 and not at 1.0.
    json batch = {{"modelArray", json::array({Overtime(9200, 6, {{"qtdhoras", 1.0}}), Overtime(9200, 6, {{"qtdhoras", 3.15}})})}};
    auto res = Post(kOvertime, batch);
    ASSERT_EQ(res->status, 200) << res->body;
    json items = Body(res)["data"]["modelArray"];
    ASSERT_EQ(items.size(), 2u);
    // Each item is answered separately, but both name the one row.
    EXPECT_EQ(items[0]["id"], items[1]["id"]);
    json rows = Rows(kOvertime + "?codContr=9200");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["qtdhoras"], 3.15);
    EXPECT_EQ(rows[0]["id"], items[0]["id"]);
}

TEST_F(OvertimeContracts, TheMatchingColumnsAreRequiredWhenSentAsNull) {
    // With all four columns null, each one gets a message of its own: the check does not stop at
    // the first.
    json allNull = Overtime(9300, 1, {{"mes", nullptr}, {"ano", nullptr}, {"tipo", nullptr}, {"codContr", nullptr}});
    struct Case {
        json body;
        std::vector<std::string> messages;
    } cases[] = {
        {Overtime(9300, 1, {{"mes", nullptr}}), {"O campo mes está em branco."}},
        {allNull,
         {"O campo mes está em branco.", "O campo ano está em branco.", "O campo tipo está em branco.",
          "O campo codContr está em branco."}},
    };
    for (auto& c : cases) {
        auto res = Post(kOvertime, c.body);
        ASSERT_EQ(res->status, 400) << c.body;
        EXPECT_EQ(Body(res)["error"], "Falha ao Atualizar o registro");
        EXPECT_EQ(Messages(Body(res)["data"]), c.messages);
    }
    // None of the refused bodies left a row. The save below uses the same contract, so its count
    // of 1 depends on this.
    EXPECT_TRUE(Rows(kOvertime + "?codContr=9300").empty());

    // Left out, the month is 0.
    json noMonth = Overtime(9300, 1);
    // An absent key is not the same as a null one: null is refused by the required check above,
    // while an absent integer keeps its default and passes.
    noMonth.erase("mes");
    ASSERT_EQ(Post(kOvertime, noMonth)->status, 200);
    json rows = Rows(kOvertime + "?codContr=9300");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["mes"], 0);
}

TEST_F(OvertimeContracts, DeletesByQueryKeysOnly) {
    ASSERT_EQ(Post(kOvertime, Overtime(9400, 1))->status, 200);
    ASSERT_EQ(Post(kOvertime, Overtime(9400, 2))->status, 200);
    // None of these names a column to delete by: sorting and unknown parameters do not count. The
    // request is refused instead of running a delete without a condition.
    for (const std::string query : {"", "?orderBy=mes", "?unknown=1"}) {
        auto res = ApiClient()->Delete(kOvertime + query);
        EXPECT_EQ(res->status, 400) << query;
        EXPECT_EQ(Body(res)["data"], "Informe um registro para exclusão.") << query;
        EXPECT_EQ(Body(res)["error"], "Falha ao excluir o registro.") << query;
    }
    // A key that matches nothing is still a key, so the delete succeeds with no row removed.
    EXPECT_EQ(ApiClient()->Delete(kOvertime + "?id=-5")->status, 200);
    // Next to real keys the orderBy is tolerated. Both keys apply together, so month 2 of the same
    // contract stays.
    auto res = ApiClient()->Delete(kOvertime + "?codContr=9400&mes=1&orderBy=mes");
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Body(res)["data"], "Registro excluido com sucesso.");
    json left = Rows(kOvertime + "?codContr=9400");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["mes"], 2);
}

// The time-entry code's way: a detached request with the month's keys, its own transaction, a new model
// when no row exists, and the id read back from the save.
TEST_F(OvertimeContracts, TheTimeEntryCodeFindsAndKeepsAMonthsRowInItsOwnTransaction) {
    auto connection = TLibFunctionsDatabase::newConnection();
    // The test opens the transaction itself and passes the connection to each list and save below,
    // so they all work inside it until the rollback.
    connection->Starttransaction();
    TRequestContent request;
    // Set directly, the query keys are in lower case: codcontr here, codContr in a URL.
    request.query["ano"] = "2024";
    request.query["mes"] = "7";
    request.query["codcontr"] = "9500";
    // No match gives a null pointer, not an empty list, so callers must check before they use the
    // result.
    EXPECT_EQ(TTblContrHextraControllerV2Class::list(&request, connection), nullptr);

    TTblContrHextraModelClass fresh;
    // kNoValue stands for NULL in an integer field; the row read back below has it again.
    fresh.Ftbl_flpagto_id = kNoValue;
    fresh.Fcod_contr = 9500;
    fresh.Ftipo = 1;
    fresh.Fano = 2024;
    fresh.Fmes = 7;
    fresh.Fapontamento = 1;
    fresh.Fcompetencia_geradora = "01/07/2024";
    fresh.Fqtdhoras50 = 1.30;
    fresh.Fpgthoras50 = 1.30;
    TReturnError saved = TTblContrHextraControllerV2Class::save(&request, fresh, connection);
    ASSERT_TRUE(saved.status) << saved.error();
    // The save writes the ID it obtained into the model it was given, so the caller needs no
    // second query to learn it.
    ASSERT_NE(fresh.Fid, kNoValue);

    // Finds the row although nothing is committed, because it reads on the connection that wrote
    // it.
    auto found = TTblContrHextraControllerV2Class::list(&request, connection);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Count(), 1);
    // A reference into the list: found has to stay alive for as long as row is used.
    TTblContrHextraModelClass& row = found->model(0);
    EXPECT_EQ(row.Fid, fresh.Fid);
    EXPECT_EQ(row.Ftbl_flpagto_id, kNoValue);
    EXPECT_DOUBLE_EQ(row.Fqtdhoras50, 1.30);
    row.Fqtdhoras100 = 0.45;
    row.Fpgthoras100 = 0.45;
    ASSERT_TRUE(TTblContrHextraControllerV2Class::save(&request, row, connection).status);
    EXPECT_EQ(row.Fid, fresh.Fid);
    // The rollback has to undo both saves. If save committed on its own, the HTTP list below,
    // which runs outside this transaction, would show the row.
    connection->RollBackTransaction();
    EXPECT_TRUE(Rows(kOvertime + "?codContr=9500").empty());
}

// ---- employment contracts --------------------------------------------------------------------------

TEST_F(EmploymentContracts, EveryColumnIsStoredAndListedBack) {
    json body = EveryField(TTblContratoModelClass::Meta());
    // Chosen by hand instead of by position: the code stays in the range of these tests, and the
    // employee lets the fixture delete the contract.
    body["contCodigo"] = 7799001;
    body["contCodFuncionario"] = kEmployee;
    auto res = Post(kContracts, body);
    ASSERT_EQ(res->status, 200) << res->body;
    json rows = Rows(kContracts + "?contCodigo=7799001");
    ASSERT_EQ(rows.size(), 1u);
    ExpectSameFields(body, rows[0]);
}

TEST_F(EmploymentContracts, TheDatabaseGivesTheCodeOfANewContractAndAGivenCodeIsKept) {
    auto created = Post(kContracts, Contract(nullptr));
    ASSERT_EQ(created->status, 200) << created->body;
    const json code = Body(created)["data"]["contCodigo"];
    ASSERT_TRUE(code.is_number_integer());
    // dump() writes the integer as plain digits, which fit the query as they are.
    json rows = Rows(kContracts + "?contCodigo=" + code.dump());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["objetivo"], "Substituição de professora em licença");
    EXPECT_EQ(rows[0]["contDtAdmissao"], "02/01/2020");
    // A date that was not sent is listed as empty text, not as null.
    EXPECT_EQ(rows[0]["dataEncerramento"], "");

    // A code given by hand inserts under it, then updates the same contract.
    ASSERT_EQ(Post(kContracts, Contract(7799005))->status, 200);
    // The same code again, with a closing date added; it has to change the contract saved just
    // before.
    auto changed = Post(kContracts, Contract(7799005, {{"dataEncerramento", "31/12/2023"}, {"contHorasSemanais", 40}}));
    ASSERT_EQ(changed->status, 200) << changed->body;
    EXPECT_EQ(Body(changed)["data"]["contCodigo"], 7799005);
    rows = Rows(kContracts + "?contCodigo=7799005");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["dataEncerramento"], "31/12/2023");
    EXPECT_EQ(rows[0]["contHorasSemanais"], 40.0);
    // Two and not three: the one with the generated code and 7799005, whose second save updated
    // it.
    EXPECT_EQ(Rows(kContracts + "?contCodFuncionario=" + std::to_string(kEmployee)).size(), 2u);
    EXPECT_EQ(Body(ApiClient()->Get(kContracts + "?contCodigo=7799999"))["data"], json::object());
}

TEST_F(EmploymentContracts, RequiredFieldsInTheOrderOfTheTable) {
    // Removes keys instead of setting them to null, because the two are treated differently for
    // integers.
    auto without = [](std::initializer_list<const char*> keys) {
        json c = Contract(nullptr);
        for (auto k : keys) c.erase(k);
        return c;
    };
    // Required text is reported when left out, integers when sent as null, and a mask without
    // digits counts as blank. The second case removes its keys in another order than the messages
    // come back, which shows that the table's order decides.
    struct Case {
        std::string name;
        json body;
        std::vector<std::string> messages;
    } cases[] = {
        {"no operation kind", without({"atsTipoOperacao"}), {"O campo atsTipoOperacao está em branco."}},
        {"no required text",
         without({"contSindicalizado", "contCntrPrev", "atsTipoOperacao"}),
         {"O campo atsTipoOperacao está em branco.", "O campo contCntrPrev está em branco.",
          "O campo contSindicalizado está em branco."}},
        {"retired sent as null", Contract(nullptr, {{"aposentado", nullptr}}), {"O campo aposentado está em branco."}},
        {"employee sent as null", Contract(nullptr, {{"contCodFuncionario", nullptr}}),
         {"O campo contCodFuncionario está em branco."}},
        {"masked text", Contract(7799010, {{"contCntrPrev", "  /  /    "}}), {"O campo contCntrPrev está em branco."}},
    };
    for (auto& c : cases) {
        auto res = Post(kContracts, c.body);
        ASSERT_EQ(res->status, 400) << c.name;
        EXPECT_EQ(Body(res)["error"], "Falha ao Atualizar o registro") << c.name;
        EXPECT_EQ(Messages(Body(res)["data"]), c.messages) << c.name;
    }
    // All the bodies above carry kEmployee, so one query shows that no refused save left a
    // contract.
    EXPECT_TRUE(Rows(kContracts + "?contCodFuncionario=" + std::to_string(kEmployee)).empty());

    // Left out, a required integer is 0; the daily hours are never checked.
    auto accepted = Post(kContracts, without({"aposentado", "contHorasDiarias"}));
    ASSERT_EQ(accepted->status, 200) << accepted->body;
    json rows = Rows(kContracts + "?contCodigo=" + Body(accepted)["data"]["contCodigo"].dump());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["aposentado"], 0);
    EXPECT_EQ(rows[0]["contHorasDiarias"], 0.0);
}

TEST_F(EmploymentContracts, DeletesByQueryKeysOnly) {
    ASSERT_EQ(Post(kContracts, Contract(7799020))->status, 200);
    ASSERT_EQ(Post(kContracts, Contract(7799021))->status, 200);
    // Sorting alone does not choose any contract, so it is refused just like an empty query.
    for (const std::string query : {"", "?orderBy=contCodigo"}) {
        auto res = ApiClient()->Delete(kContracts + query);
        EXPECT_EQ(res->status, 400) << query;
        EXPECT_EQ(Body(res)["data"], "Informe um registro para exclusão.") << query;
        EXPECT_EQ(Body(res)["error"], "Falha ao excluir o registro.") << query;
    }
    EXPECT_EQ(ApiClient()->Delete(kContracts + "?contCodigo=7799999")->status, 200);
    auto res = ApiClient()->Delete(kContracts + "?contCodigo=7799020&orderBy=contCodigo");
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Body(res)["data"], "Registro excluido com sucesso.");
    json left = Rows(kContracts + "?contCodFuncionario=" + std::to_string(kEmployee));
    // Only the contract named by its code is gone, although both belong to the same employee.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["contCodigo"], 7799021);
}

// The time-entry import's lookup: a detached request with the registration number, no list for an
// unknown one, and the closing date as date text.
TEST_F(EmploymentContracts, TheTimeEntryImportLooksAContractUpByItsCode) {
    ASSERT_EQ(Post(kContracts, Contract(7799030, {{"dataEncerramento", "15/06/2024"}}))->status, 200);
    ASSERT_EQ(Post(kContracts, Contract(7799031))->status, 200);
    auto connection = TLibFunctionsDatabase::newConnection();
    connection->Starttransaction();
    TRequestContent request;
    // The three outcomes the import has to tell apart: a closed contract, an open one with an
    // empty closing date, and an unknown code with no list at all.
    struct Case {
        std::string code;
        bool found;
        std::string closing;
    } cases[] = {{"7799030", true, "15/06/2024"}, {"7799031", true, ""}, {"7799039", false, ""}};
    for (auto& c : cases) {
        // The request is reused between the cases; clearing it leaves the code as the single
        // filter.
        request.query.clear();
        request.query["contcodigo"] = c.code;
        auto list = TTblContratoControllerV2Class::list(&request, connection);
        ASSERT_EQ(list != nullptr, c.found) << c.code;
        // The last case expects a null list, so the model may be read only behind this check.
        if (list) {
            EXPECT_EQ(list->model(0).Fdata_encerramento, c.closing) << c.code;
        }
    }
    // Nothing was written on this connection; the commit just ends the transaction opened for the
    // lookups.
    connection->CommitTransaction();
}

// A plain TEST, as it reads the document and touches neither table; the server comes from the
// global environment.
TEST(ContractsApiDocument, DocumentsOneFilterOfEachKindAndTheKeys) {
    json paths = Body(ApiClient()->Get("/swagger/doc/json"))["paths"];
    json overtime = paths["/api/v2/nimbrel/pyx/tbl_contr_hextra"];
    EXPECT_EQ(ParameterNames(overtime["get"]),
              (std::vector<std::string>{"XV-Paginate", "offset", "page", "id", "qtdhoras", "competenciaGeradora", "[r0]",
                                        "orderBy"}));
    // The document offers the key column alone, although the route also deletes by others, such as
    // codContr and mes above.
    EXPECT_EQ(ParameterNames(overtime["delete"]), std::vector<std::string>{"id"});
    json contracts = paths["/api/v2/nimbrel/pyx/tbl_contrato"];
    EXPECT_EQ(ParameterNames(contracts["get"]),
              (std::vector<std::string>{"XV-Paginate", "offset", "page", "contCodigo", "contDtAdmissao", "objetivo",
                                        "contHorasSemanais", "[r0]", "orderBy"}));
    EXPECT_EQ(ParameterNames(contracts["delete"]), std::vector<std::string>{"contCodigo"});
}
