// The process-wide JSON store, and the payroll-expenses figure over HTTP: the route answers the list
// computed last for its caller and fiscal year and refreshes it in the background, one refresh per list
// at a time.
//
// Rows of these tests use the fiscal years 2034/2035 and codes 9631 up; lists stored by the tests
// themselves use the year 2036.
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/singletonStorageclass.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/Controller/InfoGestaoBIController.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

const std::string kRoute = "/api/v1/nimbrel/pyx/infogestao/gastospessoal";

// An empty argument leaves the parameter out of the request altogether, which is how the missing
// fiscal year is tested. The result is false when no answer came, so callers check it before
// reading the status or body.
httplib::Result Call(const std::string& exercicio) {
    auto client = ApiClient();
    if (exercicio.empty()) return client->Get(kRoute);
    return client->Get(kRoute, {{"exercicio", exercicio}});
}

// A refresh runs on the controller's own pool after its request was answered. A test that reads
// the refreshed list, or counts on no refresh running, must wait here first.
void WaitRefreshes() { horse::TWorkerPools::Pool(TInfoGestaoBIController::kPool).WaitIdle(); }

// The log lines of the refreshes so far (each writes its start and its end).
size_t RefreshLines() {
    // Waiting first keeps a refresh still under way from adding a line later. Tests compare two
    // counts: equal ones mean that nothing was refreshed in between.
    WaitRefreshes();
    return testing_support::LogLinesWith("TInfoGestaoBIController.doListGastosPessoal").size();
}

// The route run directly, as the server runs it, for the administrator and the fiscal year 2036, with the
// list's refresh marked as running so that none is queued: what the tests store is what it answers.
class TDirectCall {
public:
    // The extra headers go in last, so a case can override the defaults. The authorization must be
    // there before the user is read from the request, because both keys are built from that user.
    explicit TDirectCall(const httplib::Headers& extra = {}) {
        req.Init(horse::TMethodType::mtGet, "GET", kRoute + "/", "", "127.0.0.1", 0);
        req.Headers().AddOrSetValue("exercicio", "2036");
        req.Headers().AddOrSetValue("Authorization", "Bearer " + testing_support::AdminToken());
        for (auto& [name, value] : extra) req.Headers().AddOrSetValue(name, value);
        const std::string user = GetDadosCompetencia(TRequestRef(req)).Fuser;
        listKey = TInfoGestaoBIController::ListKey(user, 2036);
        processKey = TInfoGestaoBIController::ProcessKey(user, 2036);
        // Without this mark the route would claim the refresh itself, and the job could replace
        // the list under test with one computed from the database.
        TSingletonStorage::New().addObjectStorage(processKey, json{{"inProcess", true}});
    }
    // Both keys go, so that the next direct call starts with no list of its own and the mark does
    // not block a later refresh for the same user and year.
    ~TDirectCall() {
        TSingletonStorage::New().RemoveObjectStorage(listKey);
        TSingletonStorage::New().RemoveObjectStorage(processKey);
    }
    // There is no HTTP in between: the response stays in the fixture for inspection, and an
    // exception of the route reaches the test.
    void Run() { TInfoGestaoBIController::doListGastosPessoal(req, res); }
    // The text the route answered before it wrote in pieces: the whole envelope around a copy of the list.
    std::string WholeAnswer(json list) {
        // The list is taken by value because getReturn is given a pointer to it, so the caller's
        // rows stay untouched. The replace handler turns invalid UTF-8 into the replacement
        // character where the default would throw, which the broken text in the cases below needs.
        return TReturnDefault::getReturn(TRequestRef(req), true, &list, "").dump(-1, ' ', false, json::error_handler_t::replace);
    }

    horse::THorseRequest req;
    horse::THorseResponse res;
    std::string listKey, processKey;
};

struct TWritten {
    std::string body;
    std::vector<size_t> pieces;  // the sizes of the pieces written
};

// Plays the server's part and calls the producer until it returns false. The text is appended
// before that result is looked at, since the last call may both write and end. The piece is
// cleared each time so that its size is that call's alone; calls that write nothing are not
// counted as pieces.
TWritten RunToEnd(horse::TBodyProducer producer) {
    TWritten w;
    std::string piece;
    for (bool more = true; more;) {
        piece.clear();
        more = producer(piece);
        if (!piece.empty()) w.pieces.push_back(piece.size());
        w.body += piece;
    }
    return w;
}

// Row 0 and each seventh row after it carry NoValue and the others a plain number, so a long list
// mixes both. Row 13, for example, has mes 2 and valor 1247.5. The slash and the accents put
// escaping and multi-byte text into each row.
json Rows(int count) {
    json rows = json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(json{{"ano", 2036},
                            {"mes", i % 12 + 1},
                            {"secretaria", "SEC/" + std::to_string(i)},
                            {"lotacao", "Lotação nº " + std::to_string(i)},
                            {"valor", i % 7 == 0 ? json(TReturnDefault::NoValue) : json(1234.5 + i)}});
    return rows;
}

}  // namespace

TEST(SingletonStorage, ASharedValueIsTheStoredTreeAndOutlivesItsReplacement) {
    auto& store = TSingletonStorage::New();
    store.addObjectStorage("partilha", json{{"a", {{"b", json::array({1, 2})}}}});
    auto whole = store.getSharedStorage("partilha");
    auto inner = store.getSharedStorage("partilha.a.b");
    ASSERT_TRUE(whole);
    ASSERT_TRUE(inner);
    EXPECT_EQ(store.getSharedStorage("partilha").get(), whole.get());  // the stored tree, not a copy
    // Comparing addresses shows that a dotted path points into the stored tree itself; equal
    // contents would also pass for a copy.
    EXPECT_EQ(inner.get(), &whole->at("a").at("b"));
    EXPECT_FALSE(store.getSharedStorage("partilha.a.c"));
    // A path that goes on below an array finds nothing, just like an absent member or key, and
    // does not throw.
    EXPECT_FALSE(store.getSharedStorage("partilha.a.b.c"));
    EXPECT_FALSE(store.getSharedStorage("nunca"));

    // Replaced, removed, the store released: what a reader holds stays as it was.
    store.addObjectStorage("partilha", json{{"a", {{"b", json::array({3})}}}});
    // The store already answers the new tree while the pointer taken earlier still reads the old
    // one: a replacement puts in another tree and does not edit the one readers hold.
    EXPECT_EQ(*store.getSharedStorage("partilha.a.b"), json::array({3}));
    EXPECT_EQ(*inner, json::array({1, 2}));
    store.RemoveObjectStorage("partilha");
    TSingletonStorage::ReleaseInstance();
    EXPECT_EQ(*whole, (json{{"a", {{"b", json::array({1, 2})}}}}));
    EXPECT_EQ(*inner, json::array({1, 2}));
    whole.reset();
    // With the outer pointer gone, the inner one alone must keep the whole tree alive, as it
    // points at a node inside it.
    EXPECT_EQ(*inner, json::array({1, 2}));  // the inner node keeps its tree
}

TEST(SingletonStorage, OneStoreOfCopiedValues) {
    // The constructor can be called but always throws here, so the store is reached through New.
    // The block below only reads the message of that same exception.
    EXPECT_THROW(TSingletonStorage(), std::runtime_error);
    try {
        TSingletonStorage s;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Método não permitido. Use New ou GetInstance.");
    }
    EXPECT_EQ(&TSingletonStorage::New(), &TSingletonStorage::New());
    auto& store = TSingletonStorage::New();
    store.addObjectStorage("teste", json::array({1}));
    // A second write under a key replaces the value, even with one of another type: the array is
    // gone, so the array getter finds nothing and the object getter does.
    store.addObjectStorage("teste", json{{"a", {{"b", 2}}}});
    EXPECT_EQ(store.getObjectStorage("teste"), (json{{"a", {{"b", 2}}}}));
    EXPECT_EQ(store.getObjectStorage("teste.a.b"), json(2));
    EXPECT_FALSE(store.getArrayStorage("teste"));
    EXPECT_TRUE(store.getJsonObjectStorage("teste"));
    EXPECT_FALSE(store.getObjectStorage("nunca"));
    store.RemoveObjectStorage("teste");
    EXPECT_FALSE(store.getObjectStorage("teste"));

    // ClaimFlag sets the flag and tells whether this caller was the one to set it. A key not yet
    // stored counts as unclaimed, the second claim fails, and storing false opens it again. This
    // is what keeps two requests from both starting a refresh.
    EXPECT_TRUE(store.ClaimFlag("marca", "inProcess"));
    EXPECT_FALSE(store.ClaimFlag("marca", "inProcess"));
    store.addObjectStorage("marca", json{{"inProcess", false}});
    EXPECT_TRUE(store.ClaimFlag("marca", "inProcess"));

    store.addObjectStorage("fica", 1);
    TSingletonStorage::ReleaseInstance();
    // The second release finds no store and must do nothing. The next New then makes an empty one,
    // so the stored key is gone.
    TSingletonStorage::ReleaseInstance();
    EXPECT_FALSE(TSingletonStorage::New().getObjectStorage("fica"));
}

TEST(SingletonStorage, AReaderNeverHoldsAValueAWriterReplaces) {
    std::atomic<bool> stop{false};
    // The writer replaces one key without pause while this thread reads it. Each array has three
    // elements, so any other size would mean a value read halfway through a replacement.
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) TSingletonStorage::New().addObjectStorage("corrida", json::array({i, i, i}));
    });
    for (int i = 0; i < 20000; ++i) {
        auto v = TSingletonStorage::New().getArrayStorage("corrida");
        // Nothing may be stored yet, or the store may just have been released, so an absent value
        // is no failure.
        if (v) {
            ASSERT_EQ(v->size(), 3u);
        }
        // Releases at 0, 5000, 10000 and 15000, so the store is also torn down and made anew while
        // the writer is using it.
        if (i % 5000 == 0) TSingletonStorage::ReleaseInstance();
    }
    // The writer loops until it sees the flag, so the flag has to be set before the join, which
    // would otherwise never return.
    stop = true;
    writer.join();
}

class InfoGestao : public ::testing::Test {
protected:
    // Runs before the inserts as well as after the suite, so rows left by an interrupted run do
    // not collide with the new ones. The deletes go in the reverse order of the inserts, payroll
    // first and secretariat last.
    static void Clean() {
        for (const char* s : {"DELETE FROM TBL_FLPAGTO WHERE ANO IN (2034, 2035)",
                              "DELETE FROM TBL_LOTACAO WHERE LOT_COD_SEC = 9631",
                              "DELETE FROM TBL_PROJATIV WHERE PAT_CODIGO = 9631",
                              "DELETE FROM TBL_CARGOS WHERE CAR_CODIGO = 9631",
                              "DELETE FROM TBL_SECRETARIA WHERE SEC_COD_SEC = 9631"})
            Sql(s);
    }
    static void SetUpTestSuite() {
        Clean();
        Sql("INSERT INTO TBL_SECRETARIA (SEC_COD_SEC, SEC_DESCRICAO, SEC_ABREV) VALUES (9631, 'Secretaria BI', 'SBI')");
        Sql("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO) VALUES (9631, 'Motorista')");
        Sql("INSERT INTO TBL_PROJATIV (PAT_CODIGO, PAT_DESCRICAO) VALUES (9631, 'Transporte')");
        Sql("INSERT INTO TBL_LOTACAO (LOT_COD_SEC, LOT_COD_DEP, LOT_COD_LOT, LOT_DESCRICAO) VALUES (9631, 1, 2, 'Garagem')");
        // 2034/3 posted at the garage; 2035/1 without a posting; 2035/2 with no earning (left out).
        Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, MENSAL) "
            "VALUES (1, 2034, 3, 963001, 9631, 1, 2, 9631, 9631, 1)");
        // Posting 9 has no row in TBL_LOTACAO, where only posting 2 was inserted. That is what
        // makes this row come back with codlotacao 0 and the "NÃO CLASSIFICADO" text.
        Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, MENSAL) "
            "VALUES (1, 2035, 1, 963001, 9631, 1, 9, 9631, 9631, 1)");
        Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, MENSAL) "
            "VALUES (1, 2035, 2, 963001, 9631, 1, 2, 9631, 9631, 0)");
    }
    static void TearDownTestSuite() { Clean(); }
};

TEST_F(InfoGestao, TheFirstCallStartsTheRefreshAndTheNextAnswersItsList) {
    WaitRefreshes();
    auto res = Call("2035");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // Before a list is stored the data is an empty object, not an empty array, so a client can
    // tell "not computed yet" from a list.
    EXPECT_EQ(Body(res), (json{{"status", true}, {"data", json::object()}}));
    WaitRefreshes();

    res = Call("2035");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    json rows = Body(res)["data"];
    ASSERT_TRUE(rows.is_array()) << res->body;
    // Fiscal year 2035 also lists the year before it: the rows are 2034/3 and 2035/1, while 2035/2
    // is dropped because its MENSAL is 0.
    ASSERT_EQ(rows.size(), 2u) << res->body;
    EXPECT_EQ(rows[0]["ano"], 2034) << rows.dump();
    EXPECT_EQ(rows[0]["lotacao"], "Garagem");
    EXPECT_EQ(rows[0]["secretaria"], "SBI");
    EXPECT_EQ(rows[0]["projetoatividade"], "Transporte");
    EXPECT_EQ(rows[0]["codprovento"], 101);
    EXPECT_EQ(rows[1]["ano"], 2035);
    EXPECT_EQ(rows[1]["codlotacao"], 0);
    EXPECT_EQ(rows[1]["lotacao"], "NÃO CLASSIFICADO");

    // Another fiscal year is another list: never this one. A year without payrolls lists one element
    // marked "isempty".
    res = Call("1990");
    ASSERT_TRUE(res);
    // The list for 2035 is stored by now, so an empty object here proves that the year is part of
    // the key.
    EXPECT_EQ(Body(res)["data"], json::object());
    WaitRefreshes();
    res = Call("1990");
    ASSERT_TRUE(res);
    ASSERT_TRUE(Body(res)["data"].is_array()) << res->body;
    ASSERT_EQ(Body(res)["data"].size(), 1u);
    EXPECT_TRUE(Body(res)["data"][0].contains("isempty")) << res->body;
}

TEST_F(InfoGestao, AFiscalYearIsOneListWhateverItsSpellingAndAnythingElseIsRefused) {
    WaitRefreshes();
    // Counted after the wait, so that no running refresh adds a key between this count and the
    // comparison.
    const size_t stored = TSingletonStorage::New().Count();
    for (const std::string spelling : {"2034", "02034", "+2034", " 2034 "}) {
        auto res = Call(spelling);
        ASSERT_TRUE(res) << spelling;
        EXPECT_EQ(res->status, 200) << spelling << " " << res->body;
        // Each refresh must end before the next spelling is sent, or that call would find the mark
        // taken and start nothing.
        WaitRefreshes();
    }
    // One list and its mark.
    EXPECT_LE(TSingletonStorage::New().Count(), stored + 2);

    const size_t before = RefreshLines();
    // The values cover text, a fraction, trailing letters, years on either side of the accepted
    // range, a negative year and a number too large for 32 bits. Each must give a 400 and not be
    // cut down to a usable year.
    for (const std::string value : {"abc", "20.34", "2034a", "1899", "2101", "-2034", "99999999999"}) {
        auto res = Call(value);
        ASSERT_TRUE(res) << value;
        EXPECT_EQ(res->status, 400) << "'" << value << "' " << res->body;
        EXPECT_EQ(Body(res)["status"], false) << value;
        EXPECT_NE(Body(res)["data"].get<std::string>().find("exercicio inválido"), std::string::npos) << res->body;
    }
    // The count is unchanged, so the refusal comes before any refresh is queued.
    EXPECT_EQ(RefreshLines(), before);
}

TEST(SingletonStorage, TheStoreKeepsItsNewestKeysOnly) {
    TSingletonStorage::ReleaseInstance();
    const size_t limit = TSingletonStorage::MaxEntries;
    // The limit is process-wide, so it is saved first and put back at the end; left at 3 it would
    // push out the lists of later tests. Starting from a released store makes the counts exact.
    TSingletonStorage::MaxEntries = 3;
    auto& store = TSingletonStorage::New();
    for (const char* key : {"a", "b", "c"}) store.addObjectStorage(key, 1);
    store.addObjectStorage("a", 2);      // written again: the newest now
    // After a, b, c and a again, the order from oldest to newest is b, c, a. Claiming d makes a
    // fourth entry, so b goes and c, a, d stay. A claim thus counts as a write.
    EXPECT_TRUE(store.ClaimFlag("d", "inProcess"));  // a new key: "b", the oldest, goes
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_FALSE(store.getObjectStorage("b"));
    EXPECT_EQ(store.getObjectStorage("a"), json(2));
    EXPECT_TRUE(store.getObjectStorage("c"));
    TSingletonStorage::MaxEntries = limit;
    TSingletonStorage::ReleaseInstance();
}

TEST_F(InfoGestao, ACallWhileARefreshRunsStartsNoOther) {
    WaitRefreshes();
    // Hold the pool's one worker so that the refresh stays queued.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The job holds its own copy of the shared future, so it can be copied into the queue and wait
    // there until the promise is set.
    horse::TWorkerPools::Pool(TInfoGestaoBIController::kPool).Enqueue([gate] { gate.wait(); }, "bloqueio");
    auto& pool = horse::TWorkerPools::Pool(TInfoGestaoBIController::kPool);
    const size_t held = pool.Pending();  // the job holding the worker, queued or running
    auto res = Call("2034");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The refresh queues behind the blocking job. The second call below finds the list's mark
    // taken, so the number stays the same.
    EXPECT_EQ(pool.Pending(), held + 1);
    res = Call("2034");
    ASSERT_TRUE(res);
    EXPECT_EQ(pool.Pending(), held + 1);
    // Must come before the wait: the worker is blocked on this promise, and the pool would never
    // become idle.
    release.set_value();
    WaitRefreshes();
    res = Call("2034");
    ASSERT_TRUE(res);
    EXPECT_TRUE(Body(res)["data"].is_array()) << res->body;
}

TEST_F(InfoGestao, ACallWithoutFiscalYearIsRefusedAndStartsNothing) {
    const size_t before = RefreshLines();
    auto res = Call("");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // The whole body is compared: the message travels in "data" while "error" is present but
    // empty.
    EXPECT_EQ(Body(res), (json{{"status", false}, {"error", ""}, {"data", "Gastos Pessoal -> exercicio não informado."}}))
        << res->body;
    EXPECT_EQ(RefreshLines(), before);
}

// The list written in pieces is, byte for byte, the envelope the route answered whole.
TEST_F(InfoGestao, AStoredListIsWrittenInPiecesAsTheWholeAnswer) {
    // Holds the values where writing in pieces could differ from dumping the whole: NoValue as an
    // integer, as a double and inside a nested array, quotes to escape, a null, and a byte that is
    // not valid UTF-8.
    const json values = json::array(
        {json{{"ano", 2036}, {"mes", 1}, {"valor", TReturnDefault::NoValue}, {"media", static_cast<double>(TReturnDefault::NoValue)},
              {"codigo", "-987654321"}, {"faixa", json::array({1, TReturnDefault::NoValue})},
              {"secretaria", "S/N \"SBI\""}, {"lotacao", "NÃO CLASSIFICADO"}, {"cargo", "Motorista \xC3("}},
         json{{"ano", 2036}, {"mes", 2}, {"valor", 12.5}, {"secretaria", "Saúde/Educação"}, {"lotacao", nullptr}}});
    const json empty = json::array({json{{"ano", nullptr}, {"mes", nullptr}, {"valor", nullptr}, {"isempty", "True"}}});
    struct TCase {
        const char* name;
        json list;
        httplib::Headers headers;
        TDateTime updated;
    };
    const TCase cases[] = {
        {"values", values, {}, 0},
        {"isempty", empty, {}, 0},
        {"no elements", json::array(), {}, 0},
        {"paged, with an update version", values, {{"XV-Paginate", "true"}, {"total", "7"}, {"totalReg", "90"}, {"page", "2"}}, 45000.75},
        {"over pieces", Rows(700), {}, 0},
    };
    // The update time is shared by the process and can show up in the envelope. Each case sets it
    // before both texts are made, so they agree, and the old value is restored after the loop.
    const TDateTime before = TReturnDefault::LastUpdateTime();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReturnDefault::SetLastUpdateTime(c.updated);
        TDirectCall call(c.headers);
        // Stored after the fixture is built, since its constructor works out the key. A new
        // fixture for each case removes the previous case's list on the way.
        TSingletonStorage::New().addObjectStorage(call.listKey, c.list);
        call.Run();
        EXPECT_EQ(call.res.Status(), 200);
        ASSERT_TRUE(call.res.HasPieces());
        EXPECT_FALSE(call.res.HasContent());
        EXPECT_EQ(call.res.ContentType(), "application/json; charset=UTF-8");
        // The producer is moved out and run once to its end; the expected text is built separately
        // from the same list.
        EXPECT_EQ(RunToEnd(std::move(call.res.Pieces())).body, call.WholeAnswer(c.list));
    }
    TReturnDefault::SetLastUpdateTime(before);
}

TEST_F(InfoGestao, NoStoredListIsAnsweredAsAnEmptyObjectInOneText) {
    // The null stands for storing nothing at all; the other case stores an object, which is no
    // list and must be answered as if none were there.
    for (const json& stored : {json(nullptr), json{{"inProcess", false}}}) {
        SCOPED_TRACE(stored.dump());
        TDirectCall call;
        if (!stored.is_null()) TSingletonStorage::New().addObjectStorage(call.listKey, stored);
        call.Run();
        EXPECT_EQ(call.res.Status(), 200);
        EXPECT_FALSE(call.res.HasPieces());
        ASSERT_TRUE(call.res.HasContent());
        EXPECT_EQ(*call.res.Content(), (json{{"status", true}, {"data", json::object()}}));
    }
}

TEST_F(InfoGestao, AListReplacedWhileWrittenIsAnsweredWhole) {
    // Long enough that the first call leaves rows still to write, which the assertion on the
    // producer checks before the list is replaced.
    const json old = Rows(600);
    TDirectCall call;
    TSingletonStorage::New().addObjectStorage(call.listKey, old);
    call.Run();
    ASSERT_TRUE(call.res.HasPieces());
    horse::TBodyProducer producer = std::move(call.res.Pieces());
    std::string body;
    ASSERT_TRUE(producer(body));  // a piece written, then the list is replaced
    TSingletonStorage::New().addObjectStorage(call.listKey, Rows(3));
    // The remaining pieces have to come from the old list: the result must equal all 600 rows,
    // neither mixed with the three new ones nor cut short.
    body += RunToEnd(std::move(producer)).body;
    EXPECT_EQ(body, call.WholeAnswer(old));

    // The next call answers the new list.
    horse::THorseResponse next;
    TInfoGestaoBIController::doListGastosPessoal(call.req, next);
    ASSERT_TRUE(next.HasPieces());
    EXPECT_EQ(RunToEnd(std::move(next.Pieces())).body, call.WholeAnswer(Rows(3)));
}

// A long list goes in pieces of a bounded size, which is what the request's share of the budget covers; a
// budget without room for them refuses the answer before it starts.
TEST_F(InfoGestao, ALongListGoesInPiecesCoveredByTheAnswerBudget) {
    const json rows = Rows(3000);
    TDirectCall call;
    TSingletonStorage::New().addObjectStorage(call.listKey, rows);
    {
        horse::TAnswerScope scope;
        call.Run();
        ASSERT_TRUE(call.res.HasPieces());
        EXPECT_GT(horse::TAnswerBudget::Share(), 0u);  // covered before the first piece
        const TWritten w = RunToEnd(std::move(call.res.Pieces()));
        EXPECT_EQ(w.body, call.WholeAnswer(rows));
        // The division rounds up: with 256 rows to a piece, 3000 rows would need (3000 + 255) /
        // 256 = 12. The exact count also shows that the envelope's opening and closing text travel
        // with the rows and not as pieces of their own.
        EXPECT_EQ(w.pieces.size(), (3000 + TInfoGestaoBIController::kRowsPerPiece - 1) / TInfoGestaoBIController::kRowsPerPiece);
        const size_t largest = *std::max_element(w.pieces.begin(), w.pieces.end());
        // The share has to cover the largest piece but stay under half of the body, which shows
        // that memory is accounted by piece and not by answer.
        EXPECT_GE(horse::TAnswerBudget::Share(), largest);
        EXPECT_LT(horse::TAnswerBudget::Share(), w.body.size() / 2) << "the whole answer was covered";
    }

    const size_t limit = horse::TAnswerBudget::Limit();
    // Set relative to what is held now, so the room left is 4096 whatever other answers hold, too
    // little for a piece of these rows.
    horse::TAnswerBudget::SetLimit(horse::TAnswerBudget::Held() + 4096);
    {
        horse::TAnswerScope scope;
        horse::THorseResponse res;
        // The refusal is thrown by the route itself, before a producer is run, so no part of an
        // answer has been written.
        EXPECT_THROW(TInfoGestaoBIController::doListGastosPessoal(call.req, res), horse::EAnswerBudget);
        EXPECT_TRUE(horse::TAnswerBudget::Refused());
    }
    // The limit is process-wide too, and later tests need the old one to be answered at all.
    horse::TAnswerBudget::SetLimit(limit);
}
