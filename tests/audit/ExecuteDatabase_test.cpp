// The SQL execute route against the Firebird test server: what other servers run here, awaited and in the
// background (a protocol record, then a hub notice), and what it refuses. Rows of these tests have ids
// beginning "EXEC-" or made by the server.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/executeDatabase.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "tests/audit/AuditPeers.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::LogLinesWith;
using testing_support::LogService;
using testing_support::Sql;

namespace {

const char* const kRoute = "/api/v1/nimbrel/execute/";

std::map<std::string, TValue> Row(const std::string& id) { return audit_tests::ProtocolRow(id); }

httplib::Result Execute(const std::string& type, const std::string& sql, const std::string& useSocket = "",
                        json extra = json::object(), httplib::Headers headers = {}) {
    json body = json::object();
    body["command"] = TTextCodec::EncodeBase64(sql);
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
    if (type != "<none>") headers.emplace("type", type);
    if (!useSocket.empty()) headers.emplace("useSocket", useSocket);
    return ApiClient()->Post(kRoute, headers, body.dump(), "application/json");
}

// Lets every background run, and the notices they queued, finish.
void Drain() {
    horse::TWorkerPools::Pool(TExecuteDatabase::kPool).WaitIdle();
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
}

bool HasNoticeFor(const std::string& id) {
    for (auto& r : LogService().Requests())
        if (r.path == "/" && r.body.find(id) != std::string::npos) return true;
    return false;
}

class ExecuteRoute : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Sql("DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID STARTING WITH 'EXEC-'"); }
    void SetUp() override {
        Sql("UPDATE OR INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS, CHECKED) VALUES ('EXEC-T1', 7, 0) MATCHING (ID)");
    }
};

}  // namespace

// ---- the execute route ------------------------------------------------------------------------------

TEST_F(ExecuteRoute, AnAwaitedStatementAndQueryRun) {
    auto res = Execute("edtExecute", "INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS) VALUES ('EXEC-T0', 8)");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], "Comando executado com sucesso.");
    EXPECT_EQ(Row("EXEC-T0")["STATUS"].ToInt64(), 8);

    res = Execute("edtopen", "SELECT ID, STATUS FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], json::parse(R"([{"id":"EXEC-T1","status":7}])"));

    res = Execute("EDTOPEN", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'", "false",
                  {{"exportFieldsTypes", true}});
    ASSERT_EQ(res->status, 200) << res->body;
    json rows = Body(res)["data"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].contains("fieldTypes"));
    EXPECT_EQ(rows[1]["id"], "EXEC-T1");

    // The statement is logged as its length and digest, never as its text.
    EXPECT_TRUE(LogLinesWith("EXEC-T0").empty());
    EXPECT_FALSE(LogLinesWith("[TExecuteDatabase.doAwait]").empty());
}

TEST_F(ExecuteRoute, NonAsciiStatementsKeepTheirCharacters) {
    const std::string utf8 = "SELECT 'ação' AS T FROM RDB$DATABASE";
    const std::string latin1 = TTextCodec::Utf8ToLatin1(utf8);
    for (const std::string& sql : {utf8, latin1}) {
        auto res = Execute("edtOpen", sql);
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(Body(res)["data"][0]["t"], "ação");
    }
}

TEST_F(ExecuteRoute, RefusedCallsAnswer400AndRunNothing) {
    Sql("UPDATE OR INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS) VALUES ('EXEC-keep', 1) MATCHING (ID)");
    struct TCase {
        std::string type, sql, useSocket;
        json body;
        std::string error;
    };
    const std::string del = "DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-keep'";
    const std::vector<TCase> cases = {
        {"<none>", del, "", json::object(), "\"type\""},
        {"", del, "", json::object(), "\"type\""},
        {"edtNone", del, "", json::object(), "\"type\""},
        {"edtDrop", del, "", json::object(), "\"type\""},
        {"edtExecute", del, "yes", json::object(), "useSocket"},
        {"edtExecute", del, "", {{"command", "DELETE FROM X"}}, "Codificação inválida"},
        {"edtExecute", del, "", {{"command", 12}}, "command"},
        {"edtOpen", del, "", json::object(), "SELECT"},
        {"edtOpen", "EXECUTE PROCEDURE CRIA_CAMPOS_TABELA('TBL_PROTOCOLO_REQUISICOES','X','DM_VC00500')", "", json::object(),
         "SELECT"},
        {"edtExecute", "SELEC 1", "", json::object(), ""},
    };
    for (const auto& c : cases) {
        auto res = Execute(c.type, c.sql, c.useSocket, c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << c.type << " " << c.sql << " " << res->body;
        json body = Body(res);
        EXPECT_EQ(body["status"], false);
        EXPECT_EQ(body["data"], "Falha ao executar o commando") << res->body;
        EXPECT_NE(body.value("error", "").find(c.error), std::string::npos) << c.type << ": " << res->body;
    }
    EXPECT_EQ(Row("EXEC-keep")["STATUS"].ToInt64(), 1);
    auto x = TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TBL_PROTOCOLO_REQUISICOES' AND "
        "RDB$FIELD_NAME = 'X'");
    EXPECT_EQ(x["N"].ToInt64(), 0);
}

TEST_F(ExecuteRoute, APortalTokenIsRefused) {
    json subject = {{"status", true}, {"data", {{"modelArray", {{{"funCodigo", 1}}}}}},
                    {"accessRouterUser", "orvanePYX"}, {"entCodigo", 1}};
    const std::string token = THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    json body = {{"command", TTextCodec::EncodeBase64("SELECT 1 FROM RDB$DATABASE")}};
    auto res = client.Post(kRoute, {{"Authorization", "Bearer " + token}, {"type", "edtOpen"}}, body.dump(),
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    res = client.Post(kRoute, {{"type", "edtOpen"}}, body.dump(), "application/json");
    EXPECT_EQ(res->status, 401);
}

TEST_F(ExecuteRoute, ReadsAreNotAuditedAndStatementsAre) {
    horse::TWorkerPools::Pool("audit").WaitIdle();
    audit_tests::Gateway().ClearRequests();
    EXPECT_EQ(Execute("edtOpen", "SELECT 1 AS N FROM RDB$DATABASE")->status, 200);
    EXPECT_EQ(Execute("edtExecute", "UPDATE TBL_PROTOCOLO_REQUISICOES SET CHECKED = 1 WHERE ID = 'EXEC-none'")->status, 200);
    auto records = audit_tests::AuditRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["header"]["type"], "edtExecute");
    EXPECT_EQ(records[0]["urlHorse"], kRoute);
}

TEST_F(ExecuteRoute, ABackgroundRunAnswersItsRecordAndEndsItWithANotice) {
    auto res = Execute("edtExecute", "UPDATE TBL_PROTOCOLO_REQUISICOES SET CHECKED = 5 WHERE ID = 'EXEC-T1'", "TRUE", json::object(),
                       {{"alias", "lote"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json data = Body(res)["data"];
    const std::string id = data["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}"))) << id;
    EXPECT_EQ(data["status"], 0);
    EXPECT_FALSE(data["dataInicio"].get<std::string>().empty());

    auto notices = audit_tests::WaitNotices(1, id);
    ASSERT_EQ(notices.size(), 1u);
    // The hub's message document: the variant travels as a number there.
    EXPECT_NE(notices[0].dump().find("lote"), std::string::npos) << notices[0].dump();
    Drain();
    auto row = Row(id);
    EXPECT_EQ(row["STATUS"].ToInt64(), 2);
    EXPECT_EQ(row["RESPONSE_CONTENT"].AsText(), "Comando executado com sucesso.");
    EXPECT_EQ(row["TOKEN"].AsText(), "***");
    EXPECT_EQ(row["REQUEST_CONTENT"].AsText().find(testing_support::AdminToken()), std::string::npos);
    EXPECT_EQ(Row("EXEC-T1")["CHECKED"].ToInt64(), 5);
}

TEST_F(ExecuteRoute, BackgroundFailuresEndTheRecordWithStatus4) {
    struct TCase {
        std::string type, sql;
        std::string message;
    };
    const std::vector<TCase> cases = {
        {"edtExecute", "UPDATE NO_SUCH_TABLE SET A = 1", "NO_SUCH_TABLE"},
        {"edtNone", "SELECT 1 FROM RDB$DATABASE", "\"type\""},
        {"edtOpen", "DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'", "SELECT"},
    };
    for (const auto& c : cases) {
        auto res = Execute(c.type, c.sql, "true");
        ASSERT_EQ(res->status, 200) << res->body;
        const std::string id = Body(res)["data"]["id"];
        EXPECT_EQ(audit_tests::WaitNotices(1, id).size(), 1u);
        Drain();
        auto row = Row(id);
        EXPECT_EQ(row["STATUS"].ToInt64(), 4) << c.sql;
        EXPECT_NE(row["RESPONSE_CONTENT"].AsText().find(c.message), std::string::npos) << row["RESPONSE_CONTENT"].AsText();
    }
    EXPECT_EQ(Row("EXEC-T1")["STATUS"].ToInt64(), 7);
}

TEST_F(ExecuteRoute, ABackgroundQueryKeepsItsRowsAndIgnoreSocketSilencesTheNotice) {
    auto res = Execute("edtOpen", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'", "true",
                       {{"ignoresocket", true}});
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string id = Body(res)["data"]["id"];
    Drain();
    auto row = Row(id);
    EXPECT_EQ(row["STATUS"].ToInt64(), 2);
    json envelope = json::parse(row["RESPONSE_CONTENT"].AsText());
    EXPECT_EQ(envelope["status"], true);
    EXPECT_EQ(envelope["data"], json::parse(R"([{"id":"EXEC-T1"}])"));
    EXPECT_FALSE(HasNoticeFor(id));
}
