// The generic entity controller and DAO over HTTP, on the absences' table: lists with and without paging,
// filters and sort, single saves and batches in one transaction, required fields, bodies whose values do
// not fit their fields, commits the database refuses, deletes and their refusals, and the API document.
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "tests/fakes/CommitRefusal.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);
const std::string kBase = "/api/v2/nimbrel/pyx/tbl_faltas/";

// A code of 0 is sent as null, which asks for a generated one; a positive code addresses that row.
// The other fields are valid, so a test spoils just the field it is about.
json Absence(int contract, int code, int month) {
    json a = {{"codigoContrato", contract}, {"ano", 2024},          {"mes", month},
              {"tpLancamento", "D"},        {"inicioTpFalta", 0},   {"dataInicio", "04/03/2024"},
              {"fimTpFalta", 0},            {"dataFim", "05/03/2024"}, {"diasFaltas", 2},
              {"diasAfastado", 0},          {"valorAjusteCalculo", 0}, {"justificativa", 0},
              {"observacao", "Atestado de João"}};
    if (code > 0) a["codigo"] = code;
    else a["codigo"] = nullptr;
    return a;
}

httplib::Result Post(const json& body) { return ApiClient()->Post(kBase, body.dump(), "application/json"); }

class EntityApi : public ::testing::Test {
protected:
    // Empties the whole table, because several tests count every row in it: 13 in the unfiltered
    // list, 0 after a refused batch.
    void SetUp() override { Sql("DELETE FROM TBL_FALTAS"); }
};

// Counts in the database over a separate connection, so rows of any contract are noticed, not just
// those a filtered list would return.
int64_t StoredRows() {
    return TLibFunctionsDatabase::newConnection()->GetValueFromSql("SELECT COUNT(*) AS N FROM TBL_FALTAS")["N"].ToInt64();
}

// A column of the one row of a contract, as the database writes it as text; nullopt for NULL.
std::optional<std::string> Stored(const std::string& column, int contract) {
    // The cast leaves the formatting to the database, so the API's own conversions cannot hide a
    // wrong value: a time comes out as 08:30:00.0000. The contract must have a single row for the
    // answer to be definite.
    auto v = TLibFunctionsDatabase::newConnection()->GetValueFromSql("SELECT CAST(" + column +
                                                                     " AS VARCHAR(40)) AS V FROM TBL_FALTAS WHERE "
                                                                     "CODIGO_CONTRATO = " +
                                                                     std::to_string(contract))["V"];
    if (v.IsNull()) return std::nullopt;
    return v.RawText();
}

// Ordinary observations to the API; it is the trigger below that gives these two texts their
// effect.
const char* const kRefuseOnSave = "recusar o commit";
const char* const kRefuseOnDelete = "recusar ao excluir";

// Saves and deletes whose commit the database refuses: an absence saved with the observation kRefuseOnSave,
// or a stored one with kRefuseOnDelete that is deleted, marks its transaction.
class EntityCommits : public EntityApi {
protected:
    // Runs once for the suite. The trigger stays in place afterwards, but acts on no rows other
    // than those with one of the two texts.
    static void SetUpTestSuite() {
        auto admin = TLibFunctionsDatabase::newConnection();
        testing_support::InstallCommitRefusal(*admin);
        // A deleted row is seen through OLD and a saved one through NEW, hence the two branches.
        // Saving a row with kRefuseOnDelete passes, which is how the delete case gets its row in.
        // The call marks the transaction, so the statement itself succeeds and the refusal comes
        // at the commit.
        admin->ExecuteSql(
            "CREATE OR ALTER TRIGGER NBT_FALTAS_RECUSA FOR TBL_FALTAS ACTIVE AFTER INSERT OR UPDATE OR DELETE AS "
            "DECLARE VARIABLE X INTEGER; BEGIN "
            "IF ((DELETING AND OLD.OBSERVACAO = '" + std::string(kRefuseOnDelete) + "') OR "
            "(NOT DELETING AND NEW.OBSERVACAO = '" + kRefuseOnSave + "')) THEN X = " +
            testing_support::RefuseCommitCall() + "; END");
    }
    // A row that refuses its delete would refuse the next test's cleaning too.
    void TearDown() override {
        // This update fires the trigger too, but with a null observation the comparison is not
        // true, so the commit goes through. It must run before the next SetUp deletes the rows.
        Sql("UPDATE TBL_FALTAS SET OBSERVACAO = NULL WHERE OBSERVACAO = '" + std::string(kRefuseOnDelete) + "'");
    }
};

}  // namespace

TEST_F(EntityApi, ASingleSaveInsertsAndAnswersTheGeneratedKeyThenUpdates) {
    auto res = Post(Absence(10, 0, 3));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json saved = Body(res)["data"];
    ASSERT_TRUE(saved["codigo"].is_number_integer());
    // The generated code is what turns the next save into an update; without it a second row would
    // be inserted.
    const int code = saved["codigo"];

    json change = Absence(10, code, 3);
    change["observacao"] = "alterado";
    ASSERT_EQ(Post(change)->status, 200);
    json list = Body(ApiClient()->Get(kBase + "?codigoContrato=10"))["data"]["modelArray"];
    // One row shows that the second save changed the first.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["observacao"], "alterado");
    EXPECT_EQ(list[0]["dataInicio"], "04/03/2024");
    EXPECT_EQ(list[0]["diasFaltas"], 2.0);
}

TEST_F(EntityApi, ListsWithAndWithoutPagingFiltersAndSort) {
    // Twelve months for contract 20 and one row for contract 21 make the 13 of the unfiltered
    // list, while the paged query has to see just 12.
    for (int m = 1; m <= 12; ++m) ASSERT_EQ(Post(Absence(20, 0, m))->status, 200);
    ASSERT_EQ(Post(Absence(21, 0, 5))->status, 200);

    json all = Body(ApiClient()->Get(kBase));
    EXPECT_EQ(all["data"]["modelArray"].size(), 13u);
    EXPECT_FALSE(all["data"].contains("paginacao"));
    EXPECT_FALSE(all.contains("paginacao"));

    // Here offset is the size of a page and page its number. In descending order, page 1 holds
    // months 12 to 8, so page 2 starts at 7. Twelve rows by fives make 3 pages. The header's value
    // is accepted in capitals.
    auto paged = ApiClient()->Get(kBase + "?codigoContrato=20&orderBy=mes+desc",
                                  {{"XV-Paginate", "TRUE"}, {"offset", "5"}, {"page", "2"}});
    json body = Body(paged);
    ASSERT_EQ(body["data"]["modelArray"].size(), 5u);
    EXPECT_EQ(body["data"]["modelArray"][0]["mes"], 7);
    EXPECT_EQ(body["data"]["paginacao"], json::parse(R"({"total":"3","page":"2","totalReg":"12"})"));

    // 1-3 spans three months and *2 takes one of them out, which leaves two rows.
    json ranged = Body(ApiClient()->Get(kBase + "?mes=1-3;*2&codigoContrato=20"))["data"]["modelArray"];
    EXPECT_EQ(ranged.size(), 2u);
    // Without matches data is an empty object, with no modelArray in it.
    json none = Body(ApiClient()->Get(kBase + "?codigoContrato=999"));
    EXPECT_EQ(none["data"], json::object());
    // A filter with this word is refused with a general message, although no stored row is
    // affected.
    auto refused = ApiClient()->Get(kBase + "?observacao=drop");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(Body(refused)["data"], "Falha ao requisitar o Banco");
    EXPECT_EQ(Body(refused)["message"], "Parâmetros inválidos");
}

// A list whose answer finds no room in the budget of answers in flight is answered 503 with the envelope
// and Retry-After; with room it is answered again.
TEST_F(EntityApi, AListOverTheAnswerBudgetIsRefusedWithTheEnvelope) {
    ASSERT_EQ(Post(Absence(22, 0, 1))->status, 200);
    // The limit is shared by the whole server, so it has to be put back even when an ASSERT leaves
    // the test early. The member reads the current limit at construction, so the object must be
    // created before the first SetLimit.
    struct TRestore {
        size_t limit = horse::TAnswerBudget::Limit();
        ~TRestore() { horse::TAnswerBudget::SetLimit(limit); }
    } restore;
    // Far less than the JSON of one absence takes, so even this list of a single row finds no
    // room.
    horse::TAnswerBudget::SetLimit(64);
    auto refused = ApiClient()->Get(kBase + "?codigoContrato=22");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503) << refused->body;
    EXPECT_EQ(refused->get_header_value("Retry-After"), "5");
    EXPECT_EQ(Body(refused)["status"], false) << refused->body;
    EXPECT_EQ(Body(refused)["data"], "Servidor ocupado") << refused->body;
    // 1 << 20 is 1048576, ample for one row. The same request now succeeds, so the refusal left
    // nothing reserved that would block later lists.
    horse::TAnswerBudget::SetLimit(1 << 20);
    auto listed = ApiClient()->Get(kBase + "?codigoContrato=22");
    ASSERT_EQ(listed->status, 200) << listed->body;
    EXPECT_EQ(Body(listed)["data"]["modelArray"].size(), 1u);
}

// A long list is written while it is sent (chunked, its rows read from the cursor and made models a piece
// at a time): the answer, plain and compressed, is byte for byte the one written whole.
TEST_F(EntityApi, AListWrittenWhileSentIsTheAnswerWrittenWhole) {
    json batch = {{"modelArray", json::array()}};
    // The remainder keeps the month between 1 and 12: item 0 is January and item 12 is January
    // again.
    for (int i = 0; i < 700; ++i) batch["modelArray"].push_back(Absence(4242, 0, 1 + i % 12));
    ASSERT_EQ(Post(batch)->status, 200);
    // The piece size is static and applies to every list in the process; the destructor restores
    // it however the test ends.
    struct TRestore {
        int rows = TModelListBase::PieceRows();
        ~TRestore() { TModelListBase::SetPieceRows(rows); }
    } restore;
    // Fetches the same list with the given piece size and returns the body with its
    // Transfer-Encoding, so that both the content and the way it was sent can be compared.
    auto fetch = [](int pieceRows, const char* encoding) {
        TModelListBase::SetPieceRows(pieceRows);
        auto client = ApiClient();
        // Keeps the body as it travelled. Decompressed by the client, two different compressed
        // streams could still look equal.
        client->set_decompress(false);
        httplib::Headers headers;
        if (encoding) headers.emplace("Accept-Encoding", encoding);
        auto res = client->Get(kBase + "?codigoContrato=4242", headers);
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        return std::make_pair(res->body, res->get_header_value("Transfer-Encoding"));
    };
    // The cast gives the list a single element type, which nullptr next to string literals would
    // not. Null stands for sending no Accept-Encoding of the test's own.
    for (const char* encoding : {static_cast<const char*>(nullptr), "gzip", "deflate"}) {
        SCOPED_TRACE(encoding ? encoding : "identity");
        // 1000 is more than the 700 rows, so the answer fits one piece and is written whole. With
        // 45 it takes 15 full pieces and a last one of 25, which also covers the incomplete piece.
        auto [whole, wholeTransfer] = fetch(1000, encoding);
        auto [pieces, piecesTransfer] = fetch(45, encoding);
        EXPECT_EQ(wholeTransfer, "");
        // Makes sure that the second path was really taken; without it the comparison could be
        // between two answers written whole.
        EXPECT_EQ(piecesTransfer, "chunked");
        EXPECT_EQ(pieces.size(), whole.size());
        // A plain comparison in EXPECT_TRUE, so a failure does not print two bodies of 700 rows;
        // the sizes above give the first hint.
        EXPECT_TRUE(pieces == whole);
        // Just the uncompressed body can be parsed as it is, because the client does not
        // decompress.
        if (!encoding) {
            EXPECT_EQ(json::parse(pieces)["data"]["modelArray"].size(), 700u);
        }
    }
}

// A long batch's answer is written while it is sent: chunked, from the saved rows kept as text, as the answer
// written whole from the models gives them (the generated codes aside).
TEST_F(EntityApi, ALongBatchIsAnsweredWhileSent) {
    struct TRestore {
        int rows = TModelListBase::PieceRows();
        ~TRestore() { TModelListBase::SetPieceRows(rows); }
    } restore;
    // Saves 300 absences with the given piece size and returns the answer without the fields that
    // must differ between two runs.
    auto save = [](int pieceRows, int contract) {
        TModelListBase::SetPieceRows(pieceRows);
        json batch = {{"modelArray", json::array()}};
        for (int i = 0; i < 300; ++i) batch["modelArray"].push_back(Absence(contract, 0, 1 + i % 12));
        auto res = Post(batch);
        EXPECT_EQ(res->status, 200) << res->body;
        json body = json::parse(res->body);
        for (auto& m : body["data"]["modelArray"]) {
            // Checked before it is erased, so removing it below does not hide a wrong contract in
            // the answer.
            EXPECT_EQ(m["codigoContrato"], contract);
            m.erase("codigo");
            m.erase("codigoContrato");
        }
        return std::make_pair(body, res->get_header_value("Transfer-Encoding"));
    };
    // 300 rows are under 1000, so the first answer is written whole; by 45 they make 6 full pieces
    // and one of 30. Each run has its own contract, so the second inserts new rows too.
    auto [whole, wholeTransfer] = save(1000, 4300);
    auto [pieces, piecesTransfer] = save(45, 4301);
    EXPECT_EQ(wholeTransfer, "");
    EXPECT_EQ(piecesTransfer, "chunked");
    EXPECT_EQ(pieces["data"]["modelArray"].size(), 300u);
    EXPECT_EQ(pieces, whole);
}

TEST_F(EntityApi, ABatchIsOneTransactionThatStopsAtTheFirstFailure) {
    json batch = {{"modelArray", json::array({Absence(30, 0, 1), Absence(30, 0, 2), Absence(30, 0, 3)})}};
    // Spoils the middle item: the first one has been saved by then and must be undone, and the
    // third must not be reached.
    batch["modelArray"][1]["ano"] = nullptr;
    auto res = Post(batch);
    ASSERT_EQ(res->status, 400);
    json body = Body(res);
    // The item number starts at 1, so index 1 is reported as 2. The error field is text that
    // contains JSON, not an object.
    EXPECT_EQ(body["error"], R"({"item":2})");
    EXPECT_EQ(body["data"][0]["message"], "O campo ano está em branco.");
    EXPECT_TRUE(Body(ApiClient()->Get(kBase + "?codigoContrato=30"))["data"].empty());

    // A batch without items is an error, with 0 as the item number because there is none to point
    // at.
    auto empty = Post(json{{"modelArray", json::array()}});
    EXPECT_EQ(empty->status, 400);
    EXPECT_EQ(Body(empty)["error"], R"({"item":0})");
    EXPECT_EQ(Body(empty)["data"], json::array());

    // Repairs the same batch, so the refusal above can be due to nothing but the missing year.
    batch["modelArray"][1]["ano"] = 2024;
    auto ok = Post(batch);
    ASSERT_EQ(ok->status, 200) << ok->body;
    EXPECT_EQ(Body(ok)["data"]["modelArray"].size(), 3u);
    EXPECT_EQ(Body(ApiClient()->Get(kBase + "?codigoContrato=30"))["data"]["modelArray"].size(), 3u);
}

TEST_F(EntityApi, RequiredFieldsAndBadBodies) {
    // Null, an absent text and an unfilled date mask all count as blank and lead to the same kind
    // of message.
    struct Case {
        std::string name;
        json body;
        std::string message;
    } cases[] = {
        {"null month", [] { auto a = Absence(40, 0, 1); a["mes"] = nullptr; return a; }(), "O campo mes está em branco."},
        {"no kind", [] { auto a = Absence(40, 0, 1); a.erase("tpLancamento"); return a; }(), "O campo tpLancamento está em branco."},
        {"masked date", [] { auto a = Absence(40, 0, 1); a["dataInicio"] = "__/__/____"; return a; }(), "O campo dataInicio está em branco."},
    };
    for (auto& c : cases) {
        auto res = Post(c.body);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name;
        EXPECT_EQ(Body(res)["error"], "Falha ao Atualizar o registro") << c.name;
        EXPECT_EQ(Body(res)["data"][0]["message"], c.message) << c.name;
    }
    // The required doubles are not checked: left out, 0 is stored.
    auto noDays = Absence(40, 0, 1);
    noDays.erase("diasFaltas");
    ASSERT_EQ(Post(noDays)->status, 200);

    // Valid JSON, but an array: being well formed is not enough, the body must be an object.
    auto notObject = ApiClient()->Post(kBase, "[1,2]", "application/json");
    EXPECT_EQ(notObject->status, 400);
    EXPECT_EQ(Body(notObject)["error"],
              "Corpo da requisicao ausente ou nao e um objeto JSON. Envie o corpo em JSON com o cabecalho Content-Type: "
              "application/json.");
    // A database refusal answers the database's message and the field, alone or in a batch; the statement,
    // with every value of the row, is never in the answer.
    auto bad = Absence(40, 0, 1);
    // These 18 characters pass the required check and are stopped by the database, because the
    // column is shorter.
    bad["tpLancamento"] = "TEXTO LONGO DEMAIS";
    // In the batch a valid row of contract 41 goes first; the last check of the test shows that it
    // was undone with the failed one.
    for (const json& body : {bad, json{{"modelArray", json::array({Absence(41, 0, 1), bad})}}}) {
        auto refused = Post(body);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
        json item = Body(refused)["data"][0];
        EXPECT_EQ(item["path"], "tpLancamento") << refused->body;
        const std::string message = item["message"];
        // The message starts with the field's name and then carries the database's own text.
        EXPECT_EQ(message.rfind("tpLancamento: ", 0), 0u) << message;
        EXPECT_NE(message.find("string right truncation"), std::string::npos) << message;
        for (const char* statement : {"INSERT", "TBL_FALTAS", "VALUES", "TEXTO LONGO DEMAIS"})
            EXPECT_EQ(refused->body.find(statement), std::string::npos) << statement << " in " << refused->body;
    }
    EXPECT_TRUE(Body(ApiClient()->Get(kBase + "?codigoContrato=41"))["data"].empty());
}

TEST_F(EntityApi, DeletesByQueryKeysAndRefusesWithoutThem) {
    ASSERT_EQ(Post(Absence(50, 0, 1))->status, 200);
    ASSERT_EQ(Post(Absence(51, 0, 1))->status, 200);
    auto none = ApiClient()->Delete(kBase);
    EXPECT_EQ(none->status, 400);
    EXPECT_EQ(Body(none)["data"], "Informe um registro para exclusão.");
    EXPECT_EQ(Body(none)["error"], "Falha ao excluir o registro.");
    // A sort is not a key, so this is refused in the same way as a delete without parameters.
    auto orderOnly = ApiClient()->Delete(kBase + "?orderBy=mes");
    EXPECT_EQ(orderOnly->status, 400);

    auto unmatched = ApiClient()->Delete(kBase + "?codigoContrato=999");
    // Matching no row is not a failure: the answer is the same as for a real delete.
    EXPECT_EQ(unmatched->status, 200);
    EXPECT_EQ(Body(unmatched)["data"], "Registro excluido com sucesso.");
    ASSERT_EQ(ApiClient()->Delete(kBase + "?codigoContrato=50")->status, 200);
    json left = Body(ApiClient()->Get(kBase))["data"]["modelArray"];
    // Just contract 51 is left, so neither the refused deletes nor the unmatched one touched it.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["codigoContrato"], 51);
}

TEST_F(EntityApi, TheApiDocumentListsTheRoutes) {
    auto doc = ApiClient()->Get("/swagger/doc/json");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->status, 200);
    json paths = Body(doc)["paths"];
    ASSERT_TRUE(paths.contains("/api/v2/nimbrel/pyx/tbl_faltas"));
    json get = paths["/api/v2/nimbrel/pyx/tbl_faltas"]["get"];
    EXPECT_EQ(get["summary"], "Listagem");
    std::vector<std::string> names;
    for (auto& p : get["parameters"]) names.push_back(p["name"]);
    // Compared in order: the paging headers, then the documented filters, then orderBy. A filter
    // added to or moved in the document has to be changed here as well.
    EXPECT_EQ(names, (std::vector<std::string>{"XV-Paginate", "offset", "page", "codigoContrato", "tpLancamento", "dataInicio",
                                               "diasFaltas", "horaInicio", "[r0]", "orderBy"}));
    std::vector<std::string> keys;
    for (auto& p : paths["/api/v2/nimbrel/pyx/tbl_faltas"]["delete"]["parameters"]) keys.push_back(p["name"]);
    // Deletes are documented by the two key columns, with the contract before the code.
    EXPECT_EQ(keys, (std::vector<std::string>{"codigoContrato", "codigo"}));
    // The page is public and served from disk.
    httplib::Client anonymous("127.0.0.1", horse::THorse::Port());
    auto page = anonymous.Get("/swagger/doc/html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("swagger-ui-bundle.js"), std::string::npos);
    auto bundle = anonymous.Get("/swagger/doc/ui/swagger-ui-bundle.js");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->status, 200);
    // %2F decodes to a slash, so the name would climb out of the folder of the page's files; it is
    // answered as not found.
    EXPECT_EQ(anonymous.Get("/swagger/doc/ui/..%2F..%2Fetc%2Fpasswd")->status, 404);
}

TEST_F(EntityCommits, ARefusedCommitAnswersTheDatabaseFailureAndWritesNothing) {
    json refused = Absence(60, 0, 3);
    refused["observacao"] = kRefuseOnSave;
    // The requests are functions, so each one runs inside the loop and its effects are checked
    // before the next begins.
    struct Case {
        std::string name;
        std::function<httplib::Result()> request;
    } cases[] = {
        {"single save", [&] { return Post(refused); }},
        {"batch refused on its last item",
         [&] { return Post(json{{"modelArray", json::array({Absence(60, 0, 1), Absence(60, 0, 2), refused})}}); }},
        {"delete",
         [&] {
             // Inserted directly, as the row needs the observation that makes its delete fail. The
             // trigger lets this insert commit, because it looks for the other text when a row is
             // saved.
             Sql("INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, OBSERVACAO) VALUES (61, 1, 2024, 1, '" +
                 std::string(kRefuseOnDelete) + "')");
             return ApiClient()->Delete(kBase + "?codigoContrato=61");
         }},
    };
    for (auto& c : cases) {
        auto res = c.request();
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name << ": " << res->body;
        json body = Body(res);
        EXPECT_EQ(body["status"], false) << c.name;
        EXPECT_EQ(body["data"], "Falha ao requisitar o Banco") << c.name;
        // The default keeps an answer without this field from throwing: the search below then
        // fails with the case's name.
        const std::string original = body.value("errorOriginal", "");
        EXPECT_NE(original.find(testing_support::kCommitRefusedText), std::string::npos) << c.name << ": " << original;
        // The message shown is the translation of the original text, so the expected value comes
        // from the same function and not from a copy of its wording.
        EXPECT_EQ(body["message"], TReturnDefault::TranslateDatabaseMessage(original)) << c.name;
        // Checked after every case. In the batch, the first two items were accepted by the
        // database and must disappear with the transaction.
        EXPECT_TRUE(Body(ApiClient()->Get(kBase + "?codigoContrato=60"))["data"].empty()) << c.name;
    }
    EXPECT_EQ(Stored("OBSERVACAO", 61), kRefuseOnDelete);  // the refused delete left the row
    // The pooled attachments go on serving.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Post(Absence(62, 0, i + 1))->status, 200);
    // Three saves after three refused commits: an attachment left inside a failed transaction
    // would show up here as an error or a missing row.
    EXPECT_EQ(Body(ApiClient()->Get(kBase + "?codigoContrato=62"))["data"]["modelArray"].size(), 3u);
}

TEST_F(EntityApi, ABatchThatFailsAfterItsFirstSavesWritesNothing) {
    // The two cases fail at different stages: one when the database runs the statement, the other
    // when the text is turned into an integer before any statement for that item.
    struct Case {
        std::string name;
        std::function<void(json&)> spoil;  // of the third of three items
    } cases[] = {
        {"the database refuses the last statement", [](json& a) { a["tpLancamento"] = "TEXTO LONGO DEMAIS"; }},
        {"the last body does not convert", [](json& a) { a["ano"] = "dois mil"; }},
    };
    for (auto& c : cases) {
        json batch = {{"modelArray", json::array({Absence(70, 0, 1), Absence(70, 0, 2), Absence(70, 0, 3)})}};
        // Index 2 is the last of the three, reported below as item 3, so two good items come
        // before the failure.
        c.spoil(batch["modelArray"][2]);
        auto res = Post(batch);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name;
        EXPECT_EQ(Body(res)["error"], R"({"item":3})") << c.name;
        // Counts the whole table, so a leftover of any contract would be seen.
        EXPECT_EQ(StoredRows(), 0) << c.name;
    }
}

// Each value below cannot become its field's type: the body is refused whole, single or in a batch.
TEST_F(EntityApi, AValueThatDoesNotFitItsFieldRefusesTheBody) {
    // The error quotes the value as it came: an object or array as its JSON, a string without its
    // quotes. 4294967296 is 2^32 and would turn into 0 if cut to 32 bits; it is refused instead.
    // Booleans are not taken as numbers or dates.
    struct Case {
        const char* field;
        json value;
        std::string error;  // the conversion error, after "field: "
    } cases[] = {
        {"observacao", json{{"a", 1}}, R"('{"a":1}' is not a valid text value)"},
        {"observacao", json::array({1, 2}), "'[1,2]' is not a valid text value"},
        {"tpLancamento", json::object(), "'{}' is not a valid text value"},
        {"dataInicio", "31/02/2024", "'31/02/2024' is not a valid date"},
        {"dataInicio", "amanhã", "'amanhã' is not a valid date"},
        {"dataInicio", true, "'true' is not a valid date"},
        {"dataFim", json{{"dia", 5}}, R"('{"dia":5}' is not a valid date)"},
        {"horaInicio", "25:61", "'25:61' is not a valid time"},
        {"horaInicio", json::array({8, 30}), "'[8,30]' is not a valid time"},
        {"ano", "dois mil", "'dois mil' is not a valid integer value"},
        {"ano", "2024,5", "'2024,5' is not a valid integer value"},
        {"ano", json{{"v", 2024}}, R"('{"v":2024}' is not a valid integer value)"},
        {"mes", 4294967296LL, "'4294967296' is not a valid integer value"},
        {"diasFaltas", "dois", "'dois' is not a valid floating point value"},
        {"diasFaltas", false, "'false' is not a valid floating point value"},
        {"diasFaltas", json::array({2}), "'[2]' is not a valid floating point value"},
    };
    for (auto& c : cases) {
        const std::string label = std::string(c.field) + " = " + c.value.dump();
        json bad = Absence(80, 0, 1);
        bad[c.field] = c.value;
        auto single = Post(bad);
        ASSERT_TRUE(single) << label;
        EXPECT_EQ(single->status, 400) << label;
        // Alone, the error is prefixed with the field's name, so the caller can tell which value
        // failed.
        EXPECT_EQ(Body(single)["errorOriginal"], std::string(c.field) + ": " + c.error) << label;

        // The bad item stands between two good ones: the number 2 must point at it, and neither
        // neighbour may be stored.
        json batch = {{"modelArray", json::array({Absence(80, 0, 1), bad, Absence(80, 0, 2)})}};
        auto many = Post(batch);
        ASSERT_TRUE(many) << label;
        EXPECT_EQ(many->status, 400) << label;
        EXPECT_EQ(Body(many)["error"], R"({"item":2})") << label;
        EXPECT_EQ(StoredRows(), 0) << label;
    }
}

// The conversions a body may count on: numbers as text, text dates in their forms, the empty masks and
// blank numbers as no value, numbers into text fields.
TEST_F(EntityApi, ValuesThatConvertAreSavedConverted) {
    // Each row gives what is sent and what the column then holds. 7.9 loses its fraction and is
    // stored as 7. Both "2,5" and "2.5" become 2.50. An empty text is NULL for codAtestado but
    // 0.00 for diasFaltas. The text -987654321 is stored as NULL.
    struct Case {
        const char* field;
        json value;
        const char* column;
        // nullopt expects NULL in the column, which is different from expecting an empty text.
        std::optional<std::string> stored;
    } cases[] = {
        {"ano", "2025", "ANO", "2025"},
        {"mes", 7.9, "MES", "7"},
        {"codAtestado", "", "COD_ATESTADO", std::nullopt},
        {"codAtestado", nullptr, "COD_ATESTADO", std::nullopt},
        {"diasFaltas", "2,5", "DIAS_FALTAS", "2.50"},
        {"diasFaltas", "2.5", "DIAS_FALTAS", "2.50"},
        {"diasFaltas", "", "DIAS_FALTAS", "0.00"},
        {"dataInicio", "2024-03-04", "DATA_INICIO", "2024-03-04"},
        {"dataInicio", "04/03/2024 10:00", "DATA_INICIO", "2024-03-04"},
        {"dataFim", "__/__/____", "DATA_FIM", std::nullopt},
        {"dataFim", "", "DATA_FIM", std::nullopt},
        {"horaInicio", "08:30", "HORA_INICIO", "08:30:00.0000"},
        {"observacao", 12, "OBSERVACAO", "12"},
        {"observacao", "-987654321", "OBSERVACAO", std::nullopt},
    };
    // Incremented before each use, so the cases get contracts 91 to 104. With one row per
    // contract, Stored can find the row by the contract alone.
    int contract = 90;
    for (auto& c : cases) {
        const std::string label = std::string(c.field) + " = " + c.value.dump();
        json body = Absence(++contract, 0, 1);
        body[c.field] = c.value;
        auto res = Post(body);
        ASSERT_TRUE(res) << label;
        EXPECT_EQ(res->status, 200) << label << ": " << res->body;
        // Read from the column and not from the answer, so the check covers what was really
        // written.
        EXPECT_EQ(Stored(c.column, contract), c.stored) << label;
    }
}
