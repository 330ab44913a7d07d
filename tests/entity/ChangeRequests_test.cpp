// The change requests of the employee portal over HTTP, with a fake messaging hub: every change request
// saved is announced to the hub once its transaction has committed (a batch that rolls back announces
// nothing), carrying the whole body; the internal entity is the first entity, whatever the request's keys
// say; a notice that cannot be built is logged and the save stands; the hub being down changes no answer;
// GET and DELETE announce nothing. Last, what a portal token reaches: its own employee's requests only.
//
// Rows of these tests use the employees 950001 up and the entity 8501; the suite empties the entities'
// table (resource lock "tbl_entidade").
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/Controller/solicitacoes_alteracao_webClass.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::LogService;
using testing_support::LogLinesWith;
using testing_support::Sql;
using testing_support::TFakeHttpPeer;

namespace {

const std::string kBase = "/api/v2/nimbrel/pyx/solicitacoes_alteracao_web/";
constexpr int kAna = 950001;
constexpr int kBruno = 950002;
constexpr int kEntity = 8501;

TFakeHttpPeer& Hub() {
    static TFakeHttpPeer hub;
    return hub;
}

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    [] { TServerSettings::HubPort = Hub().Port(); },
    "HubClientKey=0123456789abcdef0123456789abcdef\r\nHubRetryPause=0\r\n"));

// Whether a change request with this key is visible to a connection of its own (committed).
std::atomic<int> gNoticesBeforeCommit{0};
std::string gWatchedKey;

bool IsNotice(const testing_support::TRecordedRequest& r) {
    return r.path == "/" && r.body.find("alteracaoCadastral") != std::string::npos;
}

// The notices that reached the hub once every queued send has run.
std::vector<json> Notices() {
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
    std::vector<json> out;
    for (auto& r : Hub().Requests())
        if (IsNotice(r)) out.push_back(json::parse(r.body)["data"]);
    return out;
}

std::vector<json> WaitNotices(size_t count) {
    std::vector<json> out;
    for (auto& r : Hub().WaitFor(count, IsNotice)) out.push_back(json::parse(r.body)["data"]);
    return out;
}

int64_t Count(const std::string& where) {
    return TLibFunctionsDatabase::newConnection()
        ->GetValueFromSql("SELECT COUNT(*) AS N FROM SOLICITACOES_ALTERACAO_WEB WHERE " + where)["N"]
        .ToInt64();
}

json Request(int employee, const std::string& key) {
    return {{"id", nullptr},      {"cadastro", "funcionario"}, {"chave", key}, {"objeto", "{\"funRua\":\"Rua B\"}"},
            {"acao", "alterar"},  {"dataCadastro", "05/03/2031"}, {"status", 0}, {"funCodigo", employee}};
}

httplib::Result Post(const json& body, const std::string& query = "") {
    return ApiClient()->Post(kBase + query, body.dump(), "application/json");
}

class ChangeRequests : public ::testing::Test {
protected:
    void SetUp() override {
        Sql("DELETE FROM SOLICITACOES_ALTERACAO_WEB WHERE FUN_CODIGO BETWEEN 950001 AND 950999 OR FUN_CODIGO IS NULL");
        Sql("DELETE FROM TBL_ENTIDADE");
        Sql("INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO) VALUES (" + std::to_string(kEntity) +
            ", 'Prefeitura das Solicitações')");
        // Every notice is checked, on arrival, against what other connections see.
        Hub().Handle("/", [](const httplib::Request& req, httplib::Response& res) {
            if (req.body.find("alteracaoCadastral") != std::string::npos && !gWatchedKey.empty() &&
                Count("CHAVE = '" + gWatchedKey + "'") == 0)
                ++gNoticesBeforeCommit;
            res.set_content("{}", "application/json");
        });
        Notices();
        Hub().ClearRequests();
        LogService().ClearRequests();
        gNoticesBeforeCommit = 0;
        gWatchedKey.clear();
    }
    void TearDown() override { Notices(); }
};

}  // namespace

// The notice as the hub client reads it: its members in order, every value a text but the message.
TEST(ChangeRequestNotice, HasItsMembersInOrderAndTheInternalEntityOnlyWhenPositive) {
    const std::string body = R"({"funCodigo":7})";
    struct Case {
        int internalEntity;
        const char* expected;
    } cases[] = {
        {12, R"({"typeMessage":"3","variant":"0","typeProcess":"0","entCodigo":"1","internalEntity":"12",)"
             R"("sistema":"3","internalSystem":"3","alias":"alteracaoCadastral",)"
             R"("message":{"status":true,"data":{"funCodigo":7}}})"},
        {0, R"({"typeMessage":"3","variant":"0","typeProcess":"0","entCodigo":"1",)"
            R"("sistema":"3","internalSystem":"3","alias":"alteracaoCadastral",)"
            R"("message":{"status":true,"data":{"funCodigo":7}}})"},
        {-3, R"({"typeMessage":"3","variant":"0","typeProcess":"0","entCodigo":"1",)"
             R"("sistema":"3","internalSystem":"3","alias":"alteracaoCadastral",)"
             R"("message":{"status":true,"data":{"funCodigo":7}}})"},
    };
    for (auto& c : cases) {
        json notice = TSolicitacoesAlteracaoWebControllerClass::Notice(body, 1, c.internalEntity);
        notice["message"].erase("updateVersion");  // present once the server knows an update time
        EXPECT_EQ(notice.dump(), c.expected) << c.internalEntity;
    }
}

TEST_F(ChangeRequests, ASavedRequestIsAnnouncedOnceAfterItsCommit) {
    gWatchedKey = "unico";
    const json posted = Request(kAna, "unico");
    auto res = Post(posted);
    ASSERT_EQ(res->status, 200) << res->body;
    const json answer = Body(res)["data"];
    ASSERT_TRUE(answer["id"].is_number_integer()) << res->body;
    EXPECT_EQ(Count("ID = " + answer["id"].dump() + " AND FUN_CODIGO = 950001 AND CHAVE = 'unico' AND "
                    "ACAO = 'alterar' AND DATACADASTRO = '2031-03-05'"),
              1);

    auto notices = WaitNotices(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(Notices().size(), 1u);  // and no other
    const json& n = notices[0];
    EXPECT_EQ(n["type"], "group_msg");
    EXPECT_EQ(n["variant"], "info");
    EXPECT_EQ(n["typeProcess"], "info");
    EXPECT_EQ(n["alias"], "alteracaoCadastral");
    EXPECT_EQ(n["sistema"], 3);
    EXPECT_EQ(n["internalEntity"], kEntity);  // the notice's text, read as the number it is
    EXPECT_EQ(n["message"]["status"], true);
    EXPECT_EQ(n["message"]["data"], posted);
    EXPECT_EQ(gNoticesBeforeCommit.load(), 0);
}

TEST_F(ChangeRequests, EachRequestOfABatchIsAnnouncedWithTheWholeBodyOnlyWhenTheBatchCommits) {
    const json both = {{"modelArray", json::array({Request(kAna, "lote-a"), Request(kBruno, "lote-b")})}};
    auto res = Post(both);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Count("CHAVE IN ('lote-a', 'lote-b')"), 2);
    auto notices = WaitNotices(2);
    ASSERT_EQ(notices.size(), 2u);
    for (auto& n : notices) EXPECT_EQ(n["message"]["data"], both);
    EXPECT_EQ(Notices().size(), 2u);

    // The second element fails the required check: nothing is kept, nothing is announced.
    Hub().ClearRequests();
    json second = Request(kBruno, "falha-b");
    second["funCodigo"] = nullptr;
    auto failed = Post(json{{"modelArray", json::array({Request(kAna, "falha-a"), second})}});
    ASSERT_EQ(failed->status, 400) << failed->body;
    EXPECT_EQ(Body(failed)["error"], R"({"item":2})");
    EXPECT_EQ(Body(failed)["data"], json::parse(R"([{"path":"funCodigo","message":"O campo funCodigo está em branco."}])"));
    EXPECT_EQ(Count("CHAVE IN ('falha-a', 'falha-b')"), 0);
    EXPECT_TRUE(Notices().empty());
}

// The first entity gives the internal entity; without one the notice is dropped and logged, and the save
// stands. The request's own keys, which the family reads as filters, do not filter that list.
TEST_F(ChangeRequests, TheInternalEntityIsTheFirstEntityWhateverTheRequestsKeys) {
    struct Case {
        const char* name;
        const char* entity;  // the only entity, or none
        const char* query;
        std::optional<int> internalEntity;  // nullopt: no notice
    } cases[] = {
        {"an entity", "8501", "", kEntity},
        {"keys that would filter the entities out", "8501", "?entCodigo=1&entDescricao=nada", kEntity},
        {"an entity code of 0", "0", "", 0},
        {"no entity", nullptr, "", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("DELETE FROM TBL_ENTIDADE");
        if (c.entity) Sql(std::string("INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO) VALUES (") + c.entity + ", 'E')");
        Hub().ClearRequests();
        LogService().ClearRequests();
        const std::string key = std::string("ent-") + (c.entity ? c.entity : "none") + (*c.query ? "-q" : "");
        auto res = Post(Request(kAna, key), c.query);
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(Count("CHAVE = '" + key + "' AND FUN_CODIGO = 950001"), 1);
        auto notices = Notices();
        if (!c.internalEntity) {
            EXPECT_TRUE(notices.empty());
            auto lines = LogLinesWith("UpdateProtocol-xvSocket.SendMessage");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("Nenhuma entidade cadastrada."), std::string::npos) << lines[0];
            continue;
        }
        ASSERT_EQ(notices.size(), 1u);
        if (*c.internalEntity > 0) EXPECT_EQ(notices[0]["internalEntity"], *c.internalEntity);
        else EXPECT_FALSE(notices[0].contains("internalEntity")) << notices[0].dump();
    }
}

TEST_F(ChangeRequests, ListsAndDeletesAnnounceNothing) {
    ASSERT_EQ(Post(Request(kAna, "ler"))->status, 200);
    ASSERT_EQ(WaitNotices(1).size(), 1u);
    Hub().ClearRequests();
    auto list = ApiClient()->Get(kBase + "?chave=ler");
    ASSERT_EQ(list->status, 200) << list->body;
    EXPECT_EQ(Body(list)["data"]["modelArray"].size(), 1u);
    auto removed = ApiClient()->Delete(kBase + "?chave=ler");
    ASSERT_EQ(removed->status, 200) << removed->body;
    EXPECT_EQ(Count("CHAVE = 'ler'"), 0);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ChangeRequests, AStoppedHubChangesNoAnswer) {
    // A port where nothing listens: bound, never listening, closed at the end.
    const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&addr), &len), 0);

    auto up = Post(Request(kAna, "hub-up"));
    ASSERT_EQ(WaitNotices(1).size(), 1u);
    TServerSettings::HubPort = ntohs(addr.sin_port);
    auto down = Post(Request(kAna, "hub-down"));
    Notices();  // every attempt has run
    TServerSettings::HubPort = Hub().Port();
    ::close(closed);

    ASSERT_EQ(up->status, 200);
    ASSERT_EQ(down->status, 200) << down->body;
    json a = Body(up), b = Body(down);
    a["data"].erase("id");
    b["data"].erase("id");
    a["data"].erase("chave");
    b["data"].erase("chave");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Count("CHAVE = 'hub-down'"), 1);
    EXPECT_FALSE(LogLinesWith("TXvSocket.SendMessage").empty());
}

// ---- a portal token ------------------------------------------------------------------------------

namespace {

std::string PortalToken(int employee) {
    json subject = {{"status", true},
                    {"data", {{"modelArray", json::array({{{"funCodigo", employee}, {"funNome", "Teste"}}})}}},
                    {"accessRouterUser", "orvanePYX"}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0 / 24, false, "", subject.dump());
}

std::unique_ptr<httplib::Client> PortalClient(int employee) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(30, 0);
    c->set_default_headers({{"Authorization", "Bearer " + PortalToken(employee)}});
    return c;
}

int64_t IdOf(const std::string& key) {
    return TLibFunctionsDatabase::newConnection()
        ->GetValueFromSql("SELECT ID FROM SOLICITACOES_ALTERACAO_WEB WHERE CHAVE = '" + key + "'")["ID"]
        .ToInt64();
}

}  // namespace

TEST_F(ChangeRequests, APortalTokenReachesItsOwnEmployeesRequestsOnly) {
    ASSERT_EQ(Post(Request(kAna, "daana"))->status, 200);
    ASSERT_EQ(Post(Request(kBruno, "dobruno"))->status, 200);
    auto ana = PortalClient(kAna);

    // Lists: Ana's rows, whatever the filter asks for.
    for (const std::string query : {"", "?funCodigo=950002", "?chave=dobruno"}) {
        auto list = ana->Get(kBase + query);
        ASSERT_EQ(list->status, 200) << query << " " << list->body;
        json rows = Body(list)["data"].is_object() ? Body(list)["data"].value("modelArray", json::array()) : json::array();
        for (auto& row : rows) EXPECT_EQ(row["funCodigo"], kAna) << query;
        EXPECT_EQ(rows.size(), query.empty() ? 1u : 0u) << query << " " << list->body;
    }

    // Saves: for another employee, alone or in a batch, 401 and nothing written; over another's id, refused.
    struct Case {
        const char* name;
        json body;
        int status;
    } cases[] = {
        {"another employee", Request(kBruno, "ana-por-bruno"), 401},
        {"a batch naming another employee",
         json{{"modelArray", json::array({Request(kAna, "ana-lote"), Request(kBruno, "ana-por-bruno")})}}, 401},
        {"another employee's id", [] {
             json j = Request(kAna, "ana-por-bruno");
             j["id"] = IdOf("dobruno");
             return j;
         }(), 400},
        {"her own", Request(kAna, "ana-propria"), 200},
    };
    for (auto& c : cases) {
        auto res = ana->Post(kBase, c.body.dump(), "application/json");
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << " " << res->body;
    }
    EXPECT_EQ(Count("CHAVE IN ('ana-por-bruno', 'ana-lote')"), 0);
    EXPECT_EQ(Count("CHAVE = 'dobruno' AND FUN_CODIGO = 950002"), 1);
    EXPECT_EQ(Count("CHAVE = 'ana-propria' AND FUN_CODIGO = 950001"), 1);

    // Deletes: Bruno's row stays whatever the keys select, and a delete that removed nothing is refused,
    // not answered as a success.
    for (const std::string query : {"?chave=dobruno", "?funCodigo=950002", "?chave=nenhuma"}) {
        auto res = ana->Delete(kBase + query);
        ASSERT_TRUE(res) << query;
        EXPECT_EQ(res->status, 400) << query << " " << res->body;
        EXPECT_EQ(Body(res)["status"], false) << query;
        EXPECT_NE(res->body.find("Nenhum registro foi exclu"), std::string::npos) << query << " " << res->body;
    }
    EXPECT_EQ(Count("CHAVE = 'dobruno'"), 1);
    auto own = ana->Delete(kBase + "?chave=daana");
    ASSERT_EQ(own->status, 200) << own->body;
    EXPECT_EQ(Body(own)["data"], "Registro excluido com sucesso.");
    EXPECT_EQ(Count("CHAVE = 'daana'"), 0);
    // Another token's delete that matches no row keeps its answer.
    auto none = ApiClient()->Delete(kBase + "?chave=nenhuma");
    ASSERT_EQ(none->status, 200) << none->body;
    EXPECT_EQ(Body(none)["data"], "Registro excluido com sucesso.");
}
