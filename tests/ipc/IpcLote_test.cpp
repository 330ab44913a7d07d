// The payroll-to-accounting batch routes against the test server and a fake accounting server: the list
// without the batches accounting holds, the save of a batch with its items in one transaction, the detail,
// the value to commit and the delete of one year's batch with its items and deductions. The batches of these
// tests are of the years 2040-2042 and entity 5, and batch 7 of 2023 and 2024.
#include "tests/fakes/FakeAccountingBatches.h"
#include "tests/fakes/ServerFixture.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "src/Controller/IpcLoteController.h"
#include "src/DAO/ipc_loteDAO.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// Calls the batch routes over HTTP and then checks both the answer and the rows left in the
// database. One fake accounting server lives as long as the suite; before each test the fixture
// deletes the rows of the test years, points the accounting entry of ENTIDADE_NIMBREL at the
// fake's port and empties what the fake holds. Tests put rows in by SQL or post a JSON batch, call
// a route with the period in the request headers, and read the tables back by queries of their
// own. Their default values agree with each other, so a row made with defaults belongs to the
// default period.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);
const std::string kBase = "/api/v1/nimbrel/pyx/ipc/lote";

// Year, month, entity and user travel as headers, not in the query or the body. The defaults match
// those of the row helpers: month 3, entity 5. User 77 is the one the save test looks for in the
// USUARIO column.
httplib::Headers Period(int year = 2041, int month = 3, int entity = 5) {
    return {{"exercicio", std::to_string(year)},
            {"competencia", std::to_string(month)},
            {"entidade", std::to_string(entity)},
            {"idusuario", "77"}};
}

// An empty list is answered with "data" {} and no array, so a missing key becomes an empty array
// here and callers can compare both cases alike.
json ItemsOfList(const httplib::Result& res) {
    json data = Body(res)["data"];
    return data.contains("ipcLoteArray") ? data["ipcLoteArray"] : json::array();
}

// Keeps the order and the repeats of the answer, because the list has one row per item: a batch
// with three items shows up three times.
std::vector<int> Numbers(const json& batches) {
    std::vector<int> out;
    for (auto& b : batches) out.push_back(b["cdlote"].get<int>());
    return out;
}

// Reads the first column of the single row, whatever its name, so any query that gives one whole
// number will do, not only a COUNT. The query must return a row, since the first column is read
// without a check.
int Count(const std::string& query) {
    int n = -1;
    auto connection = TLibFunctionsDatabase::newConnection();
    auto row = connection->GetValueFromSql(query);
    n = static_cast<int>(row.begin()->second.ToInt64());
    return n;
}

// The situation is SQL text pasted into the statement, so "NULL" stores a null and "0" a number.
// The accounting month defaults to 3, the month that Period asks for; with another one the batch
// would not be listed there.
void Batch(int cdlote, int ano, const std::string& situacao, int tplote = 1, int idsistema = 3, int mesContabil = 3,
           int entidade = 5) {
    Sql("INSERT INTO IPC_LOTE (CDLOTE, IDSISTEMA, ANO, TPLOTE, SITUACAO, MES_CONTABIL, ENT_CODIGO, VLTOTAL) VALUES (" +
        std::to_string(cdlote) + ", " + std::to_string(idsistema) + ", " + std::to_string(ano) + ", " +
        std::to_string(tplote) + ", " + situacao + ", " + std::to_string(mesContabil) + ", " + std::to_string(entidade) +
        ", 100)");
}

// The defaults repeat the key that Batch uses (system 3, type 1, entity 5), so Item(20, 2041, 1)
// belongs to Batch(20, 2041, "0"). The accounting month is fixed at 3; only the competence varies,
// which is how a test puts an item outside the requested month.
void Item(int cdlote, int ano, int cditem, int competencia = 3, int codReduzido = 900, double valor = 10,
          int tplote = 1, int idsistema = 3, int entidade = 5) {
    Sql("INSERT INTO IPC_ITEM_DOTACAO (CDLOTE, IDSISTEMA, ANO, TPLOTE, CDITEM, COMPETENCIA, ENT_CODIGO, COD_REDUZIDO, "
        "VALOR, MES_CONTABIL, HISTORICO) VALUES (" +
        std::to_string(cdlote) + ", " + std::to_string(idsistema) + ", " + std::to_string(ano) + ", " +
        std::to_string(tplote) + ", " + std::to_string(cditem) + ", " + std::to_string(competencia) + ", " +
        std::to_string(entidade) + ", " + std::to_string(codReduzido) + ", " + std::to_string(valor) + ", 3, 'antigo')");
}

// A deduction is tied to its batch by year, entity and number alone: the row names neither system
// nor type, which is what the delete tests further down turn on.
void Deduction(int cdlote, int ano, int entidade = 5) {
    Sql("INSERT INTO IPC_ITEM_DOTACAO_DESCONTO (ANO, MES, ENT_CODIGO, CDLOTE, CODREDUZIDO, VALOR) VALUES (" +
        std::to_string(ano) + ", 3, " + std::to_string(entidade) + ", " + std::to_string(cdlote) + ", 900, 1)");
}

// The rows of a one-column query, as "a,b,c".
std::string Column(const std::string& query) {
    auto connection = TLibFunctionsDatabase::newConnection();
    auto ds = connection->GetDataSet(query, true);
    // No rows leave the text empty. The rows come in the order of the query, so a test that
    // expects several sorts them in its SQL.
    std::string out;
    for (ds->DataSet().First(); !ds->DataSet().Eof(); ds->DataSet().Next())
        out += (out.empty() ? "" : ",") + ds->DataSet().Fields(0).AsString();
    return out;
}

// The fake server is shared by the tests, the rows are not: every test starts from the same
// cleared years and may reuse a batch number that another test used.
class IpcLoteRoutes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { accounting_ = std::make_unique<testing_support::TFakeAccountingBatches>(); }
    static void TearDownTestSuite() { accounting_.reset(); }

    void SetUp() override {
        // Cleaning before the test, not after it, also removes what an interrupted run left
        // behind. Batch 7 needs its own condition because its years, 2023 and 2024, lie outside
        // the range; only that number is deleted there.
        for (const char* table : {"IPC_LOTE", "IPC_ITEM_DOTACAO", "IPC_ITEM_DOTACAO_DESCONTO"})
            Sql(std::string("DELETE FROM ") + table + " WHERE ANO BETWEEN 2040 AND 2042 OR (CDLOTE = 7 AND ANO IN (2023, 2024))");
        Sql("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 1");
        // System 1 and server code 4 are the values that the list test expects back in the
        // "sistema" and "server" headers. The address column holds a list parted by semicolons,
        // and the port is the one the fake was given in this run.
        Sql("INSERT INTO ENTIDADE_NIMBREL (ID, ID_SISTEMA, SRV_CODIGO, IP, PORTA) VALUES (9141, 1, 4, '127.0.0.1;10.0.0.9', " +
            std::to_string(accounting_->Port()) + ")");
        // The fake outlives the test, so the batches held for an earlier one must not hide rows
        // from this one.
        accounting_->Hold({});
        accounting_->Clear();
    }

    // Any method other than "PUT" is sent as a POST. Both go out with the default period, so a
    // save runs as year 2041, month 3, entity 5 and user 77, whatever the body says.
    static httplib::Result Post(const json& body, const std::string& method = "POST") {
        auto client = ApiClient();
        return method == "PUT" ? client->Put(kBase, Period(), body.dump(), "application/json")
                               : client->Post(kBase, Period(), body.dump(), "application/json");
    }

    // Inline, so it needs no definition outside the class. It is released at the end of the suite,
    // not left to the destruction of static objects at exit.
    static inline std::unique_ptr<testing_support::TFakeAccountingBatches> accounting_;
};

// The two dates are written in different forms, day first and ISO; the save test reads both back
// day first, as 01/03/2041 and 31/03/2041. The body names no entity, user or accounting month: the
// first two come from the request's headers and the month stays unset. The quantity stays 2
// however many items are passed.
json SaveBody(int cdlote, std::vector<json> items) {
    return {{"cdlote", cdlote}, {"idsistema", 3},   {"ano", 2041},       {"tplote", 1},
            {"dtinicio", "01/03/2041"}, {"dtfim", "2041-03-31"}, {"vltotal", 250.5}, {"qtdtotal", 2},
            {"situacao", 0},   {"ipcItemDotacaoArray", items}};
}

// The item's own system 9, batch 1, year 1999 and type 4 contradict the batch on purpose: a save
// must put the batch's key in their place, and a test can tell when it did not.
json NewItem(int cditem, const std::string& subElemento = "5", const std::string& historico = "folha") {
    return {{"cditem", cditem},       {"competencia", 3},     {"entCodigo", 5},     {"codReduzido", 910},
            {"subElemento", subElemento}, {"historico", historico}, {"valor", 125.25},   {"idsistema", 9},
            {"cdlote", 1},           {"ano", 1999},          {"tplote", 4},        {"mesContabil", 3},
            {"dotacao", "-987654321"}};
}

}  // namespace

TEST_F(IpcLoteRoutes, ListLeavesOutWhatAccountingHoldsAndClosedBatches) {
    // Batch 21 is closed (situation 1) and batch 22 has a null situation, which counts as open;
    // the others are 0.
    for (int n : {12, 15, 20, 21, 22}) Batch(n, 2041, n == 21 ? "1" : n == 22 ? "NULL" : "0");
    for (int n : {12, 15, 21, 22}) Item(n, 2041, 1);
    for (int i = 1; i <= 3; ++i) Item(20, 2041, i);
    Item(20, 2041, 4, 4);  // another competence

    // Of the five batches, 12 and 15 are held and 21 is closed. That leaves 20, once for each of
    // its three items of month 3, and 22 once.
    accounting_->Hold({12, 15});
    auto res = ApiClient()->Get(kBase, Period());
    ASSERT_EQ(res->status, 200) << res->body;
    json batches = ItemsOfList(res);
    EXPECT_EQ(Numbers(batches), (std::vector<int>{20, 20, 20, 22}));
    // Rows of one batch share its key, even though each stands for a different item.
    EXPECT_EQ(batches[0]["chave"], batches[2]["chave"]);
    EXPECT_EQ(batches[0]["tipolote"], "L");
    EXPECT_EQ(batches[0]["entCodigo"], 5);

    // What the accounting server was asked.
    auto asked = accounting_->Requests();
    // One list makes exactly one request. The assertion must come before the element is read, or
    // an empty record would be indexed.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, testing_support::TFakeAccountingBatches::kPath);
    auto header = [&](const char* name) { return asked[0].headers.find(name)->second; };
    EXPECT_EQ(header("exercicio"), "2041");
    EXPECT_EQ(header("competencia"), "3");
    EXPECT_EQ(header("entidade"), "5");
    EXPECT_EQ(header("sistema"), "1");
    EXPECT_EQ(header("server"), "4");
    EXPECT_EQ(header("Authorization").rfind("Bearer ", 0), 0u);
    auto query = accounting_->LastQuery();
    // Stops the test when the key is absent, since the next line reads through the iterator
    // without checking it.
    ASSERT_EQ(query.count("[r0]"), 1u);
    EXPECT_EQ(query.find("[r0]")->second, "cdlote");

    // Holding none, every open batch of the period; the query keys still filter.
    accounting_->Hold({});
    EXPECT_EQ(Numbers(ItemsOfList(ApiClient()->Get(kBase, Period()))), (std::vector<int>{12, 15, 20, 20, 20, 22}));
    EXPECT_EQ(Numbers(ItemsOfList(ApiClient()->Get(kBase + "?cdlote=15", Period()))), (std::vector<int>{15}));

    // Nothing matches: "data" {}.
    res = ApiClient()->Get(kBase, Period(2041, 7));
    ASSERT_EQ(res->status, 200);
    // Compared directly, because ItemsOfList would turn a missing array into an empty one and hide
    // the shape of the answer.
    EXPECT_EQ(Body(res)["data"], json::object());
}

TEST_F(IpcLoteRoutes, AccountingFailureFailsTheList) {
    Batch(20, 2041, "0");
    Item(20, 2041, 1);
    // A failed question must not pass for "accounting holds nothing", or batches already held
    // would be offered again. The answer has a fixed text in "data" and carries the accounting
    // server's own message elsewhere in the body.
    accounting_->Answer(500, R"({"status":false,"message":"contabilidade fora"})");
    auto res = ApiClient()->Get(kBase, Period());
    ASSERT_EQ(res->status, 400);
    EXPECT_EQ(Body(res)["data"], "Falha ao requisitar o Lote.");
    EXPECT_NE(res->body.find("contabilidade fora"), std::string::npos) << res->body;
    res = ApiClient()->Get(kBase + "/detalhe", Period());
    EXPECT_EQ(res->status, 400);

    // An accounting server that is not configured.
    Sql("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 1");
    res = ApiClient()->Get(kBase, Period());
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("ENTIDADE_NIMBREL"), std::string::npos);
}

// The routes that ask the accounting server hold a slot of its workers: with every slot taken, each is
// answered 503 at once and the accounting server is not asked.
TEST_F(IpcLoteRoutes, RoutesAskingTheAccountingServerNeedOneOfItsSlots) {
    Batch(20, 2041, "0");
    Item(20, 2041, 1);
    // With a single worker, one held slot is all of them.
    const testing_support::TTemporarily<int> share(TServerSettings::PeerWorkers, 1);
    // Counted before the calls, so that the check below is about these two requests only.
    const size_t asked = accounting_->Requests().size();
    {
        // The inner block bounds the life of the slot: it must be free again before the last
        // request of the test.
        TPeerWorkers::TSlot held(kAccountingPeer);  // the one slot, held by this thread
        ASSERT_TRUE(held.Taken());
        for (const std::string& path : {kBase, kBase + "/detalhe"}) {
            auto res = ApiClient()->Get(path, Period());
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 503) << path << ": " << res->body;
            EXPECT_FALSE(res->get_header_value("Retry-After").empty()) << path;
            EXPECT_EQ(Body(res)["data"], "Servidor ocupado") << path;
        }
        EXPECT_EQ(accounting_->Requests().size(), asked);
    }
    // The same route succeeds once the slot is back, which shows that the 503 came from the slot
    // and not from the data.
    auto res = ApiClient()->Get(kBase + "/detalhe", Period());
    EXPECT_EQ(res->status, 200) << res->body;
}

TEST_F(IpcLoteRoutes, SaveValidatesBeforeWriting) {
    // Both the number and the system are zero, and both are reported in one answer, in that order,
    // not just the first one found.
    json body = SaveBody(0, {NewItem(1)});
    body["idsistema"] = 0;
    auto res = Post(body);
    ASSERT_EQ(res->status, 400);
    json errors = Body(res)["data"];
    ASSERT_EQ(errors.size(), 2u) << res->body;
    EXPECT_EQ(errors[0]["path"], "cdlote");
    EXPECT_EQ(errors[1]["path"], "idsistema");
    // With the number filled in, only the error of the system is left, so each field is judged by
    // itself.
    body["cdlote"] = 7;
    res = Post(body);
    ASSERT_EQ(res->status, 400);
    ASSERT_EQ(Body(res)["data"].size(), 1u);
    EXPECT_EQ(Body(res)["data"][0]["message"], "O campo idsistema está em branco. Favor preenchê-lo.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_LOTE WHERE ANO BETWEEN 2040 AND 2042"), 0);
    // The range starts at 1999 because that is the year NewItem carries: an item written under its
    // own year instead of the batch's would be caught too.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE ANO BETWEEN 1999 AND 2042"), 0);

    // Valid JSON that is not an object gets the general failure text, not a list of fields.
    res = ApiClient()->Post(kBase, Period(), "[1]", "application/json");
    ASSERT_EQ(res->status, 400);
    EXPECT_EQ(Body(res)["data"], "Não foi possível salvar o Lote");
}

// A batch of more items than a piece of a long answer is answered while it is sent, item by item: the same
// answer as the one written whole (its "datamod", the time of the save, apart).
TEST_F(IpcLoteRoutes, ALongBatchIsAnsweredWhileSentAsItWouldBeWhole) {
    // Four items, twice the piece size set below, with an item number of zero, an empty
    // sub-element and a letter outside ASCII, so the two ways of writing are compared on more than
    // plain values.
    const json body = SaveBody(32, {NewItem(1), NewItem(0, "123"), NewItem(2, ""), NewItem(3, "7", "março")});
    auto whole = Post(body);
    ASSERT_EQ(whole->status, 200) << whole->body;
    EXPECT_FALSE(whole->get_header_value("Content-Length").empty());
    TModelListBase::SetPieceRows(2);
    auto pieces = Post(body);
    // Set back before any assertion: the setting is shared by the whole process, and a failed
    // ASSERT leaves the test at once, which would pass the small size on to later tests.
    TModelListBase::SetPieceRows(512);
    ASSERT_EQ(pieces->status, 200) << pieces->body;
    EXPECT_EQ(pieces->get_header_value("Transfer-Encoding"), "chunked");
    json a = Body(whole), b = Body(pieces);
    ASSERT_EQ(b["data"]["ipcItemDotacaoArray"].size(), 4u) << pieces->body;
    a["data"].erase("datamod");
    b["data"].erase("datamod");
    EXPECT_EQ(a.dump(), b.dump());
    // Four and not eight: the second post replaced the items of the first.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 32 AND ANO = 2041 AND IDSISTEMA = 3"), 4);
}

// An item the database refuses (a text longer than its column): the answer names the field with the
// database's message, never the statement or the item's values, and nothing of the batch is written.
TEST_F(IpcLoteRoutes, ARefusedItemNamesItsFieldNotTheStatement) {
    // The first item is good, so the refusal comes when the save has already begun. The mark at
    // the end of the long text makes the item's value easy to search for in the answer.
    auto res = Post(SaveBody(31, {NewItem(1), NewItem(2, "5", std::string(600, 'h') + "-VALOR-DO-ITEM")}));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 400) << res->body;
    const std::string error = Body(res)["error"];
    // A reverse search limited to position 0 asks whether the text starts with the field's name.
    EXPECT_EQ(error.rfind("historico: ", 0), 0u) << error;
    EXPECT_NE(error.find("string right truncation"), std::string::npos) << error;
    for (const char* statement : {"INSERT", "IPC_ITEM_DOTACAO", "VALOR-DO-ITEM", ":p"})
        EXPECT_EQ(res->body.find(statement), std::string::npos) << statement << " in " << res->body;
    // The batch itself must be gone as well, not only its items.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_LOTE WHERE CDLOTE = 31"), 0);
}

TEST_F(IpcLoteRoutes, SaveWritesTheBatchAndReplacesItsItemsInOneTransaction) {
    // Same number, another year and another system: never touched by this batch's save.
    Batch(30, 2040, "0");
    Item(30, 2040, 1);
    // The last argument is the system: the same number, year and type under system 4, so only the
    // system keeps this item apart from the batch saved below.
    Item(30, 2041, 1, 3, 900, 10, 1, 4);

    auto res = Post(SaveBody(30, {NewItem(1), NewItem(0, "123"), NewItem(2, "")}));
    ASSERT_EQ(res->status, 200) << res->body;
    json data = Body(res)["data"];
    EXPECT_EQ(data["cdlote"], 30);
    ASSERT_EQ(data["ipcItemDotacaoArray"].size(), 3u);
    // None of the key values that NewItem sent (9, 1, 1999 and 4) may come back.
    for (auto& item : data["ipcItemDotacaoArray"]) {
        EXPECT_EQ(item["idsistema"], 3);
        EXPECT_EQ(item["cdlote"], 30);
        EXPECT_EQ(item["ano"], 2041) << "the batch body's year";
        EXPECT_EQ(item["tplote"], 1);
    }
    // The batch under the request's year, user and entity; the items as written.
    auto connection = TLibFunctionsDatabase::newConnection();
    auto batch = connection->GetValueFromSql(
        "SELECT ANO, USUARIO, ENT_CODIGO, DTINICIO, DTFIM, VLTOTAL, DATAMOD FROM IPC_LOTE WHERE CDLOTE = 30 AND ANO = 2041");
    EXPECT_EQ(batch.at("USUARIO").ToInt64(), 77);
    EXPECT_EQ(batch.at("ENT_CODIGO").ToInt64(), 5);
    EXPECT_EQ(batch.at("DTINICIO").AsText(), "01/03/2041");
    EXPECT_EQ(batch.at("DTFIM").AsText(), "31/03/2041");
    EXPECT_DOUBLE_EQ(batch.at("VLTOTAL").ToDouble(), 250.5);
    EXPECT_FALSE(batch.at("DATAMOD").IsNull());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041 AND IDSISTEMA = 3"), 3);
    // Item number 0 is stored as null, and a sub-element of three digits is kept as sent.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041 AND IDSISTEMA = 3 AND "
                    "CDITEM IS NULL AND SUB_ELEMENTO = '123'"),
              1);
    // A sub-element of one digit is padded to two, "5" to "05", and the "-987654321" sent as
    // "dotacao" ends up null.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND CDITEM = 1 AND SUB_ELEMENTO = '05' "
                    "AND DOTACAO IS NULL AND ANO = 2041"),
              1);
    // An empty sub-element is stored as null, not as padded zeros.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND CDITEM = 2 AND SUB_ELEMENTO IS NULL"), 1);

    // Read back in detail once accounting has given the batch its month (the save leaves MES_CONTABIL to it,
    // and the list joins the items on it).
    EXPECT_EQ(ItemsOfList(ApiClient()->Get(kBase + "?cdlote=30", Period())), json::array());
    Sql("UPDATE IPC_LOTE SET MES_CONTABIL = 3 WHERE CDLOTE = 30 AND ANO = 2041");
    res = ApiClient()->Get(kBase + "/detalhe?cdlote=30", Period());
    ASSERT_EQ(res->status, 200) << res->body;
    json details = Body(res)["data"]["ipcLoteDetalheArray"];
    // The detail follows the rows of the list, so three items give three entries, and each entry
    // carries all three items again.
    ASSERT_EQ(details.size(), 3u) << "once per item row";
    EXPECT_EQ(details[0]["ipcItemDotacaoArray"].size(), 3u) << "not the item of system 4's batch 30";
    EXPECT_EQ(details[0]["usuario"], 77);
    EXPECT_EQ(details[0]["dtinicio"], "01/03/2041");

    // Saved again (PUT) with one item: the batch's old items go, the other batches' stay.
    res = Post(SaveBody(30, {NewItem(5)}), "PUT");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041 AND IDSISTEMA = 3"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2040"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND IDSISTEMA = 4"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_LOTE WHERE CDLOTE = 30 AND ANO = 2041"), 1) << "updated, not added";

    // A failing third item leaves the batch and its items as they were.
    json failing = SaveBody(30, {NewItem(6), NewItem(7), NewItem(8, "1", std::string(600, 'h'))});
    failing["vltotal"] = 999;
    res = Post(failing);
    ASSERT_EQ(res->status, 400) << res->body;
    EXPECT_EQ(Body(res)["data"], "Não foi possível salvar o Lote");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041 AND IDSISTEMA = 3 AND CDITEM = 5"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041 AND IDSISTEMA = 3"), 1);
    // Multiplied by ten so that Count can read it as a whole number: the old total 250.5 gives
    // 2505, while the refused 999 would give 9990.
    EXPECT_EQ(Count("SELECT CAST(VLTOTAL * 10 AS INTEGER) FROM IPC_LOTE WHERE CDLOTE = 30 AND ANO = 2041"), 2505);

    // No items: the batch's items go and none is written.
    res = Post(SaveBody(30, {}));
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041 AND IDSISTEMA = 3"), 0);
}

TEST_F(IpcLoteRoutes, ABatchWithoutItsYearReplacesItsItemsUnderTheRequestsYear) {
    // SetUp deletes by year, and a null year never satisfies its condition, so such rows have to
    // be removed by number.
    Sql("DELETE FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 32");  // orphans of a run that left them without a year
    json body = SaveBody(32, {NewItem(1), NewItem(2)});
    body.erase("ano");
    ASSERT_EQ(Post(body)->status, 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 32 AND ANO = 2041"), 2);
    body["ipcItemDotacaoArray"] = json::array({NewItem(3)});
    auto res = Post(body, "PUT");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"]["ano"], 2041);
    // Counted without a year, so items of the first save left under any year, or under none, would
    // show. One row means that both old items were found and replaced.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 32"), 1) << "no orphans of the first save";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 32 AND ANO = 2041 AND CDITEM = 3"), 1);
}

TEST_F(IpcLoteRoutes, TplotZeroIsStoredAsNullInTheBatchAndZeroInItsItems) {
    json body = SaveBody(31, {NewItem(1)});
    body["tplote"] = 0;
    ASSERT_EQ(Post(body)->status, 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_LOTE WHERE CDLOTE = 31 AND ANO = 2041 AND TPLOTE IS NULL"), 1);
    // The batch row and its items therefore differ in how they hold type 0, and a plain equality
    // between the two columns does not match them. Code that joins or deletes by type has to treat
    // null and 0 as the same.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 31 AND ANO = 2041 AND TPLOTE = 0"), 1);
}

TEST_F(IpcLoteRoutes, DetailListsEachBatchRowWithItsItemsAndDeductions) {
    auto res = ApiClient()->Get(kBase + "/detalhe", Period());
    ASSERT_EQ(res->status, 200) << res->body;
    // Unlike the list, an empty detail keeps its array and its default fields instead of answering
    // {}.
    EXPECT_EQ(Body(res)["data"]["ipcLoteDetalheArray"], json::array());
    EXPECT_EQ(Body(res)["data"]["cocCodigoPadrao"], 0);
    EXPECT_EQ(Body(res)["data"]["empDataPadrao"], "");

    Batch(40, 2041, "0");
    Item(40, 2041, 1);
    Item(40, 2041, 2);
    Item(40, 2040, 3);  // another year
    // Two deductions with the same reduced code 900 are added into one entry: 1.5 + 2 = 3.5.
    Sql("INSERT INTO IPC_ITEM_DOTACAO_DESCONTO (ANO, MES, ENT_CODIGO, CDLOTE, CODREDUZIDO, VALOR) VALUES (2041, 3, 5, 40, 900, 1.5)");
    Sql("INSERT INTO IPC_ITEM_DOTACAO_DESCONTO (ANO, MES, ENT_CODIGO, CDLOTE, CODREDUZIDO, VALOR) VALUES (2041, 3, 5, 40, 900, 2)");
    res = ApiClient()->Get(kBase + "/detalhe", Period());
    ASSERT_EQ(res->status, 200) << res->body;
    json details = Body(res)["data"]["ipcLoteDetalheArray"];
    // One entry for each of the two items of 2041; the item of 2040 adds neither an entry nor an
    // item.
    ASSERT_EQ(details.size(), 2u);
    for (auto& d : details) {
        EXPECT_EQ(d["cdlote"], 40);
        EXPECT_TRUE(d["paginacao"].is_null());
        EXPECT_EQ(d["ipcItemDotacaoArray"].size(), 2u);
        ASSERT_EQ(d["ipcItemDotacaoDescontoArray"].size(), 1u) << "grouped";
        EXPECT_DOUBLE_EQ(d["ipcItemDotacaoDescontoArray"][0]["valor"].get<double>(), 3.5);
    }
}

// The handler no route calls, served here at a path of the test's own.
TEST_F(IpcLoteRoutes, TheFirstBatchsDetailHasItsItemsOnlyForThisSystem) {
    const std::string path = kBase + "/detalhe/primeiro";
    // The static with the comma operator adds the route once per process, even when the test is
    // repeated.
    static const bool registered = (horse::THorse::Get(path, TIpcLoteController::doListDetalhe), true);
    ASSERT_TRUE(registered);
    auto res = ApiClient()->Get(path, Period());
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], json::object()) << res->body;

    // The same rows are built under system 3 and then under system 9. The batch is found in both
    // cases, but its two items and its one deduction group are expected only for system 3.
    struct Case {
        int idsistema;
        size_t items, deductions;
    } cases[] = {{3, 2, 1}, {9, 0, 0}};
    for (const Case& c : cases) {
        // SetUp ran only once for this test, and both cases use batch 40 of 2041, so the rows of
        // the first must go before the second.
        for (const char* table : {"IPC_LOTE", "IPC_ITEM_DOTACAO", "IPC_ITEM_DOTACAO_DESCONTO"})
            Sql(std::string("DELETE FROM ") + table + " WHERE ANO BETWEEN 2040 AND 2042 OR (CDLOTE = 7 AND ANO IN (2023, 2024))");
        Batch(40, 2041, "0", 1, c.idsistema);
        Item(40, 2041, 1, 3, 900, 10, 1, c.idsistema);
        Item(40, 2041, 2, 3, 900, 10, 1, c.idsistema);
        Sql("INSERT INTO IPC_ITEM_DOTACAO_DESCONTO (ANO, MES, ENT_CODIGO, CDLOTE, CODREDUZIDO, VALOR) VALUES (2041, 3, 5, 40, 900, 1.5)");
        res = ApiClient()->Get(path, Period());
        ASSERT_EQ(res->status, 200) << res->body;
        const json data = Body(res)["data"];
        // The default of 0 turns a missing number into a failed check instead of an exception.
        ASSERT_EQ(data.value("cdlote", 0), 40) << c.idsistema << ": " << res->body;
        EXPECT_EQ(data.value("idsistema", 0), c.idsistema);
        EXPECT_EQ(data["ipcItemDotacaoArray"].size(), c.items) << c.idsistema << ": " << res->body;
        EXPECT_EQ(data["ipcItemDotacaoDescontoArray"].size(), c.deductions) << c.idsistema << ": " << res->body;
    }
}

TEST_F(IpcLoteRoutes, ValueToCommitPerReducedCode) {
    auto res = ApiClient()->Get(kBase + "/valor", Period());
    ASSERT_EQ(res->status, 200) << res->body;
    json values = Body(res)["data"]["valorEmpenhar"];
    // With nothing to commit the answer still has one row, with code 0, no batches and a value of
    // zero. Callers cannot take an empty array as the sign.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]["codReduzido"], 0);
    EXPECT_EQ(values[0]["lotes"], "");
    EXPECT_DOUBLE_EQ(values[0]["valorPyx"].get<double>(), 0);
    // Searched for in the raw text, since parsing would make 0.00 and 0 the same number.
    EXPECT_NE(res->body.find(R"("valorPyx":0.00)"), std::string::npos) << res->body;

    Batch(50, 2041, "0");
    Batch(51, 2041, "0");
    // Code 900 is summed over two batches, 1000.25 + 234.25 = 1234.50. Code 901 counts only its
    // item of month 3, which gives 7.00.
    Item(50, 2041, 1, 3, 900, 1000.25);
    Item(51, 2041, 1, 3, 900, 234.25);
    Item(51, 2041, 2, 3, 901, 7);
    Item(51, 2041, 3, 4, 901, 7);  // another competence
    res = ApiClient()->Get(kBase + "/valor", Period());
    // Written with two decimals, as the accounting server reads them.
    EXPECT_NE(res->body.find(R"("valorPyx":1234.50)"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find(R"("valorPyx":7.00)"), std::string::npos) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=UTF-8");
    values = Body(res)["data"]["valorEmpenhar"];
    ASSERT_EQ(values.size(), 2u);
    // The order of the codes is not part of what is tested, so they are sorted first; the batch
    // numbers within "lotes" are accepted in either order for the same reason.
    std::sort(values.begin(), values.end(), [](const json& a, const json& b) { return a["codReduzido"] < b["codReduzido"]; });
    EXPECT_EQ(values[0]["codReduzido"], 900);
    std::string lotes = values[0]["lotes"];
    EXPECT_TRUE(lotes == "50,51" || lotes == "51,50") << lotes;
    EXPECT_DOUBLE_EQ(values[0]["valorPyx"].get<double>(), 1234.5);
    EXPECT_DOUBLE_EQ(values[1]["valorPyx"].get<double>(), 7);

    // Twelve reduced codes: each code's amount stands in its own element (marks 1 and 10 to 11 told apart).
    for (int code = 0; code < 12; ++code) Item(52, 2041, 10 + code, 3, 1000 + code, code + 0.5);
    Batch(52, 2041, "0");
    res = ApiClient()->Get(kBase + "/valor", Period());
    values = Body(res)["data"]["valorEmpenhar"];
    // The twelve new codes plus 900 and 901 from above.
    ASSERT_EQ(values.size(), 14u) << res->body;
    for (const auto& v : values) {
        const int code = v["codReduzido"];
        if (code >= 1000) {
            EXPECT_DOUBLE_EQ(v["valorPyx"].get<double>(), code - 1000 + 0.5) << code;
        }
    }
    EXPECT_NE(res->body.find(R"("valorPyx":11.50)"), std::string::npos) << res->body;
}

TEST_F(IpcLoteRoutes, DeleteTakesOnlyTheBatchOfTheRequestsYear) {
    // Batch 7 of entity 1: a row with one item in 2024 and in 2023.
    for (int year : {2024, 2023}) {
        Batch(7, year, "0", 1, 3, 3, 1);
        // The item number is the year itself, so the text "2023/2023" shows at once that the row
        // left is the other year's, with its own item.
        Item(7, year, year, 3, 900, 10, 1, 3, 1);
    }
    auto res = ApiClient()->Delete(kBase + "/7", Period(2024, 3, 1));
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["status"], true);
    EXPECT_EQ(Body(res)["data"], "Lote excluído.");
    EXPECT_EQ(Column("SELECT ANO FROM IPC_LOTE WHERE CDLOTE = 7"), "2023");
    EXPECT_EQ(Column("SELECT ANO || '/' || CDITEM FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 7"), "2023/2023");

    // A number that names no batch is not an HTTP error: the answer is 200 with a false status,
    // and a client has to look at the status field.
    res = ApiClient()->Delete(kBase + "/99", Period());
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(Body(res)["status"], false);
    EXPECT_NE(res->body.find("Lote não encontrado."), std::string::npos) << res->body;

    // A number that cannot be read is an error, 400, and the answer repeats the text it was given.
    res = ApiClient()->Delete(kBase + "/abc", Period());
    ASSERT_EQ(res->status, 400);
    EXPECT_EQ(Body(res)["data"], "Falha ao excluir o Lote.");
    EXPECT_NE(res->body.find("abc"), std::string::npos);
}

// The items that go are those of a deleted row's own key, whatever their entity; the deductions those of the
// batch number and year; nothing goes with a number that names no row of the year.
TEST_F(IpcLoteRoutes, DeleteTakesTheItemsAndDeductionsOfEachDeletedRow) {
    // Two rows share number 61 in 2041, one of system 3 and type 1, the other of system 4 with a
    // null type. The one request deletes both.
    Batch(61, 2041, "0", 1, 3);
    // Saved with type 0: the row holds NULL, its items 0.
    Sql("INSERT INTO IPC_LOTE (CDLOTE, IDSISTEMA, ANO, TPLOTE, SITUACAO, ENT_CODIGO) VALUES (61, 4, 2041, NULL, 0, 5)");
    Item(61, 2041, 1, 3, 900, 10, 1, 3);     // the first row's
    Item(61, 2041, 2, 3, 900, 10, 0, 4);     // the second row's
    Item(61, 2041, 3, 3, 900, 10, 2, 3);     // a type of no row: stays
    Item(61, 2041, 4, 3, 900, 10, 1, 3, 6);  // the first row's, saved by another entity
    Item(61, 2040, 5, 3, 900, 10, 1, 3);     // another year: stays
    Item(62, 2041, 6);                       // a number of no row: stays
    Deduction(61, 2041);
    Deduction(61, 2040);
    Deduction(61, 2041, 6);
    Deduction(62, 2041);

    auto res = ApiClient()->Delete(kBase + "/61", Period());
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["status"], true);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_LOTE WHERE CDLOTE = 61"), 0);
    // Items 1, 2 and 4 are gone: 1 and 4 through the first row, 2 through the second, whose null
    // type has to match the item's 0.
    EXPECT_EQ(Column("SELECT CDITEM FROM IPC_ITEM_DOTACAO WHERE CDLOTE IN (61, 62) ORDER BY CDITEM"), "3,5,6");
    // No row of batch 61 stays in 2041, so the deductions of entities 5 and 6 both go; the one of
    // 2040 and the one of batch 62 stay.
    EXPECT_EQ(Column("SELECT CDLOTE || '/' || ANO || '/' || ENT_CODIGO FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CDLOTE IN "
                     "(61, 62) ORDER BY 1"),
              "61/2040/5,62/2041/5");

    // Batch 62 has an item and a deduction but no row in IPC_LOTE. The delete starts from the
    // batch row, so it finds nothing and leaves both.
    res = ApiClient()->Delete(kBase + "/62", Period());
    EXPECT_EQ(Body(res)["status"], false) << res->body;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 62"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CDLOTE = 62"), 1);
}

// Entity 1's batch carries an item of entity 2 and one of no entity: after the delete nothing of the batch
// counts in entity 2's value to commit, and no item of it is left.
TEST_F(IpcLoteRoutes, DeleteTakesTheItemsOfOtherEntitiesOfTheBatch) {
    Batch(30, 2041, "0", 1, 3, 3, 1);
    Item(30, 2041, 1, 3, 900, 10, 1, 3, 1);
    Item(30, 2041, 2, 3, 900, 22, 1, 3, 2);
    Item(30, 2041, 3, 3, 900, 5, 1, 3, 1);
    // Item can only write a number for the entity, so the null is set afterwards.
    Sql("UPDATE IPC_ITEM_DOTACAO SET ENT_CODIGO = NULL WHERE CDLOTE = 30 AND ANO = 2041 AND CDITEM = 3");
    // Each row adds its batch list and a semicolon, so the placeholder row reads ";" and batch 30
    // reads "30;". A failed request gives a text starting with "HTTP", which matches neither.
    auto lotes = [](int entity) {
        auto res = ApiClient()->Get(kBase + "/valor", Period(2041, 3, entity));
        if (!res || res->status != 200) return "HTTP " + (res ? std::to_string(res->status) + " " + res->body : std::string());
        std::string out;
        const json values = Body(res)["data"]["valorEmpenhar"];
        for (const auto& v : values) out += v["lotes"].get<std::string>() + ";";
        return out;
    };
    // Makes sure that entity 2 does see the batch beforehand; otherwise the check after the delete
    // would prove nothing.
    ASSERT_EQ(lotes(2), "30;");

    auto res = ApiClient()->Delete(kBase + "/30", Period(2041, 3, 1));
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], "Lote excluído.");
    EXPECT_EQ(lotes(2), ";") << "only the placeholder row";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO WHERE CDLOTE = 30 AND ANO = 2041"), 0);
}

// Deductions name no system or type: while another entity's row of the number and year stays, only the
// request's entity's go.
TEST_F(IpcLoteRoutes, DeleteLeavesTheDeductionsOfARowThatStays) {
    // The two rows differ in system and entity. The request comes from entity 5, so the row of
    // entity 6 stays and, with it, that entity's deduction.
    Batch(63, 2041, "0", 1, 3, 3, 5);
    Batch(63, 2041, "0", 1, 4, 3, 6);
    Deduction(63, 2041, 5);
    Deduction(63, 2041, 6);
    auto res = ApiClient()->Delete(kBase + "/63", Period());
    ASSERT_EQ(Body(res)["status"], true) << res->body;
    EXPECT_EQ(Column("SELECT ENT_CODIGO FROM IPC_LOTE WHERE CDLOTE = 63 AND ANO = 2041"), "6");
    EXPECT_EQ(Column("SELECT ENT_CODIGO FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CDLOTE = 63 AND ANO = 2041"), "6");
}

TEST_F(IpcLoteRoutes, DeductionsSaveReturnTheirCodeAndDeleteByBatchOfTheYear) {
    auto connection = TLibFunctionsDatabase::newConnection();
    // Works on the data layer directly, without HTTP; the empty request only fills the parameter.
    TIpcItemDotacaoDescontoDAO dao(connection);
    horse::THorseRequest req;
    TIpcItemDotacaoDesconto d;
    d.Fano = 2041;
    d.Fmes = 3;
    d.Fent_codigo = 5;
    d.Fcdlote = 70;
    d.Fcodreduzido = 900;
    d.Fvalor = 4.25;
    d.Fdatamod = "15/03/2041";
    d.Fcodigo = 0;
    // The record is changed by the call: code 0 goes in and the number given by the database comes
    // back in the same field.
    dao.AppendEditRecord(d, TTipoAcaoGravar::tpPost, req);
    ASSERT_GT(d.Fcodigo, 0) << "numbered by the database";
    const int first = d.Fcodigo;
    d.Fvalor = 5;
    // With its code filled in, the record is updated in place and keeps that code.
    dao.AppendEditRecord(d, TTipoAcaoGravar::tpPut, req);
    EXPECT_EQ(d.Fcodigo, first);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CDLOTE = 70 AND VALOR = 5 AND DATAMOD = "
                    "'2041-03-15'"),
              1);
    // Back to 0, so that the next save adds a second row, for 2040, instead of changing the first.
    d.Fcodigo = 0;
    d.Fano = 2040;
    dao.AppendEditRecord(d, TTipoAcaoGravar::tpPost, req);
    EXPECT_TRUE(dao.DeleteRecordByIdMaster(70, 2041, 5));
    // The result tells whether any row went, so repeating the same delete gives false.
    EXPECT_FALSE(dao.DeleteRecordByIdMaster(70, 2041, 5));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IPC_ITEM_DOTACAO_DESCONTO WHERE CDLOTE = 70"), 1) << "the other year's stays";
    // The record now carries the code of the 2040 row, the only one left.
    EXPECT_TRUE(dao.DeleteRecordById(d.Fcodigo));
    EXPECT_FALSE(dao.DeleteRecordById(d.Fcodigo));
}

// A list longer than a piece is written while it is sent (chunked), byte for byte the answer written whole,
// plain, compressed and paged.
TEST_F(IpcLoteRoutes, ALongListIsWrittenWhileSentAsItIsWrittenWhole) {
    for (int n : {12, 15, 20, 22}) Batch(n, 2041, "0");
    for (int n : {12, 15, 22}) Item(n, 2041, 1);
    for (int i = 1; i <= 3; ++i) Item(20, 2041, i);
    // The batches have 1 + 1 + 3 + 1 = 6 rows in all. The paged case asks for four, still more
    // than a piece of two, so it too is sent in pieces.
    httplib::Headers paged = Period();
    paged.insert({{"XV-Paginate", "true"}, {"offset", "4"}, {"page", "1"}});
    httplib::Headers gzip = Period();
    gzip.emplace("Accept-Encoding", "gzip");
    for (const auto& [name, headers, rows] : {std::make_tuple("plain", Period(), 6), std::make_tuple("gzip", gzip, 6),
                                              std::make_tuple("paged", paged, 4)}) {
        SCOPED_TRACE(name);
        // A piece of 1000 rows is larger than the list, so this answer is written whole and serves
        // as the model for the other.
        auto whole = testing_support::GetWithPieceRows(1000, kBase, headers);
        auto pieces = testing_support::GetWithPieceRows(2, kBase, headers);
        ASSERT_EQ(whole.status, 200) << whole.body;
        EXPECT_EQ(pieces.status, 200);
        EXPECT_EQ(whole.transfer, "");
        EXPECT_EQ(pieces.transfer, "chunked");
        EXPECT_TRUE(pieces.body == whole.body);
        // The compressed body is compared byte by byte only; it cannot be parsed as JSON.
        if (std::string(name) != "gzip") {
            EXPECT_EQ(json::parse(pieces.body)["data"]["ipcLoteArray"].size(), static_cast<size_t>(rows));
        }
    }
}

TEST_F(IpcLoteRoutes, ListAndItemsArePaged) {
    for (int n : {80, 81, 82, 83}) {
        Batch(n, 2041, "0");
        Item(n, 2041, 1);
    }
    auto headers = Period();
    headers.emplace("XV-Paginate", "true");
    // "offset" is the number of rows in a page, not a count of rows to skip, and pages count from
    // 1: page 2 of size 2 over 80 to 83 is 82 and 83.
    headers.emplace("offset", "2");
    headers.emplace("page", "2");
    auto res = ApiClient()->Get(kBase, headers);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Numbers(ItemsOfList(res)), (std::vector<int>{82, 83}));
}
