// The SQL execute route against the Firebird test server: what other servers run here, awaited and in the
// background (a protocol record, then a hub notice), as whom (the token's own database user; only an
// administrator's token as the administrator), who may run statements (administrators and technicians), what
// a read-only run refuses, and what it refuses. Rows of these tests have ids beginning "EXEC-" or made by the
// server; their users have logins beginning "NBTEX" and codes 8601 to 8609.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/executeDatabase.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "src/Auth/AuthController.h"
#include "platform/web/Horse.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/WorkerPool.h"
#include "tests/audit/AuditPeers.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <random>
#include <regex>
#include <thread>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::LogLinesWith;
using testing_support::LogService;
using testing_support::Sql;

namespace {

// The path is also compared with "urlHorse" of the audit record, so the trailing slash counts
// there as well as in the request.
const char* const kRoute = "/api/v1/nimbrel/execute/";

std::map<std::string, TValue> Row(const std::string& id) { return audit_tests::ProtocolRow(id); }

// Posts one statement with the given token and hands back httplib's result, which is false when no
// answer came. Callers test it before they look at the status, because reading through an empty
// result is not allowed.
httplib::Result ExecuteAs(const std::string& token, const std::string& type, const std::string& sql,
                          const std::string& useSocket = "", json extra = json::object(), httplib::Headers headers = {}) {
    json body = json::object();
    body["command"] = TTextCodec::EncodeBase64(sql);
    // The extra entries are written after the command, so an entry named "command" replaces the
    // encoded statement. The refused cases use this to send a command that is a number or is not
    // Base64.
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
    if (type != "<none>") headers.emplace("type", type);
    if (!useSocket.empty()) headers.emplace("useSocket", useSocket);
    headers.emplace("Authorization", "Bearer " + token);
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    // A read that stays without data for 30 seconds ends as an empty result, so a run that hangs
    // fails its test and does not block the suite.
    client.set_read_timeout(30, 0);
    return client.Post(kRoute, headers, body.dump(), "application/json");
}

// Fixes the caller to the administrator's token, for the tests where the identity does not matter.
// Those that compare users call ExecuteAs with a token of their own.
httplib::Result Execute(const std::string& type, const std::string& sql, const std::string& useSocket = "",
                        json extra = json::object(), httplib::Headers headers = {}) {
    return ExecuteAs(testing_support::AdminToken(), type, sql, useSocket, std::move(extra), std::move(headers));
}

// An access token of the application user with this code and database login, as the login issues them.
std::string UserToken(int index, const std::string& databaseUser) {
    // The code travels as text, the database login and its password in Base31. The password is
    // derived from the login, so two tokens made for the same login carry the same key: "S3NBTEXU"
    // always gets "senha-S3NBTEXU".
    json subject = {{"index", std::to_string(index)},
                    {"user", TLibSystemSecurity::EncodeBase31(databaseUser)},
                    {"key", TLibSystemSecurity::EncodeBase31("senha-" + databaseUser)},
                    {"entCodigo", 1},
                    {"accessRouterUser", "orvanePYX"}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
}

// The database user a call runs as.
std::string RunsAs(const std::string& token) {
    // Firebird itself names the user of the connection, so the result does not depend on what the
    // server believes. The column alias U comes back as the lower-case key "u".
    auto res = ExecuteAs(token, "edtOpen", "SELECT CURRENT_USER AS U FROM RDB$DATABASE");
    if (!res) return "<no answer>";
    // A refusal is returned as text, for example "400" followed by the body. A comparison with a
    // user name then fails with the reason in its message, and a test that expects the refusal
    // looks at the first three characters.
    if (res->status != 200) return std::to_string(res->status) + " " + res->body;
    return Body(res)["data"][0]["u"].get<std::string>();
}

// A login of these tests, new in every run.
std::string NewLogin(const char* stem) {
    // Static, so one generator serves every call in the process: two calls with the same stem
    // continue its sequence and do not start it again.
    static std::mt19937 rng{std::random_device{}()};
    std::string login = std::string("NBTEX") + stem;
    // The alphabet is the 23 capital letters without I, L and O. Capitals matter: the login is
    // later used unquoted in DROP USER, where Firebird folds names to upper case, and as a plain
    // text in comparisons. A one-letter stem gives 5 + 1 + 6 = 12 characters.
    for (int i = 0; i < 6; ++i) login += "ABCDEFGHJKMNPQRSTUVWXYZ"[rng() % 23];
    return login;
}

// The technicians' data file, listing these logins (with their "#").
void WriteTechnicians(const std::vector<std::string>& logins) {
    TMemDataSet ds;
    // The three text columns come first and TEC_CODIGO after them. AppendRow below gives its
    // values in this same order, so a column added here needs its value at the same place there.
    for (const char* name : {"TEC_LGN", "TEC_PSSWDMD5", "TEC_EMAIL"}) {
        platform::db::TFieldDef def;
        def.Name = name;
        def.DataType = TFieldType::ftString;
        def.Size = 60;
        ds.AddField(def);
    }
    platform::db::TFieldDef code;
    code.Name = "TEC_CODIGO";
    code.DataType = TFieldType::ftInteger;
    ds.AddField(code);
    // Every technician gets the code 8609, while the tests' technician tokens carry 8605. Such a
    // token is still accepted as a technician's, so what ties the two together is the login and
    // not the code.
    for (auto& login : logins)
        ds.AppendRow({TValue::Text("#" + login), TValue::Text("senha"), TValue::Text(""), TValue::Int(8609)});
    // Appending moves the cursor, so it goes back to the first row before the set is turned into
    // JSON.
    ds.First();
    testing_support::ServerDir().Write("product/Orvane/ServidorApl/source/xvsCIDXV.dat",
                                       TLibFunctions::DataSetToJson(ds, true).dump());
}

// Lets every background run, and the notices they queued, finish.
void Drain() {
    // The order matters: the runs of the first pool queue the notices of the second. Waiting for
    // the notices first could find that pool idle, then return while a run was still about to
    // queue one.
    horse::TWorkerPools::Pool(TExecuteDatabase::kPool).WaitIdle();
    horse::TWorkerPools::Pool("socketSendMessage").WaitIdle();
}

// Looks once through the requests the log service has received and does not wait. A negative
// answer therefore means something only after Drain. The search takes the id anywhere in the body;
// ids made by the server have 32 hexadecimal digits, so a chance match is not a concern.
bool HasNoticeFor(const std::string& id) {
    for (auto& r : LogService().Requests())
        if (r.path == "/" && r.body.find(id) != std::string::npos) return true;
    return false;
}

// Gives each test the row EXEC-T1 in a known state, and the suite an empty range of "EXEC-" ids
// and a sequence. The identity fixtures derive from it and add users to what is prepared here.
class ExecuteRoute : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Clears what an earlier run on the same database left. EXEC-T0 in particular is written
        // with a plain INSERT, not with UPDATE OR INSERT, so it must not exist beforehand.
        Sql("DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID STARTING WITH 'EXEC-'");
        // The sequence is made only when the catalogue does not list it. DDL cannot stand directly
        // in a PSQL block, hence the EXECUTE STATEMENT. The sequence keeps its value from run to
        // run, so tests compare it before and after and expect no fixed number.
        Sql("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
            "'NBT_EXEC_SEQ')) THEN EXECUTE STATEMENT 'CREATE SEQUENCE NBT_EXEC_SEQ'; END");
    }
    void SetUp() override {
        // Puts the row back before each test, whether the last one changed it or not. STATUS 7 is
        // none of the values 0, 2 and 4 that the background tests expect in the server's own
        // records, so an untouched row is easy to tell.
        Sql("UPDATE OR INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS, CHECKED) VALUES ('EXEC-T1', 7, 0) MATCHING (ID)");
    }
};

}  // namespace

// ---- the execute route ------------------------------------------------------------------------------

TEST_F(ExecuteRoute, AnAwaitedStatementAndQueryRun) {
    // The statement type is written here as "edtExecute" and the query type below as "edtopen" and
    // "EDTOPEN": the route takes the header in any case.
    auto res = Execute("edtExecute", "INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS) VALUES ('EXEC-T0', 8)");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], "Comando executado com sucesso.");
    EXPECT_EQ(Row("EXEC-T0")["STATUS"].ToInt64(), 8);

    res = Execute("edtopen", "SELECT ID, STATUS FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"], json::parse(R"([{"id":"EXEC-T1","status":7}])"));

    // With exportFieldsTypes the list begins with an element that describes the columns, so one
    // row found gives two elements and the row itself stands at index 1. A useSocket of "false" is
    // awaited just like a call without the header.
    res = Execute("EDTOPEN", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'", "false",
                  {{"exportFieldsTypes", true}});
    ASSERT_EQ(res->status, 200) << res->body;
    json rows = Body(res)["data"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].contains("fieldTypes"));
    EXPECT_EQ(rows[1]["id"], "EXEC-T1");

    // The statement is logged as its length and digest, never as its text.
    EXPECT_TRUE(LogLinesWith("EXEC-T0").empty());
    // Shows that the run did write to the log. Without this line, the empty search above would
    // also pass if nothing had been logged at all.
    EXPECT_FALSE(LogLinesWith("[TExecuteDatabase.doAwait]").empty());
}

TEST_F(ExecuteRoute, NonAsciiStatementsKeepTheirCharacters) {
    const std::string utf8 = "SELECT 'ação' AS T FROM RDB$DATABASE";
    // The same text in two encodings: "ação" takes 6 bytes in UTF-8 and 4 in Latin-1. The Latin-1
    // bytes E7 E3 are no valid UTF-8, since E7 announces a continuation byte and E3 is not one, so
    // the two forms can be told apart from the bytes alone.
    const std::string latin1 = TTextCodec::Utf8ToLatin1(utf8);
    for (const std::string& sql : {utf8, latin1}) {
        auto res = Execute("edtOpen", sql);
        ASSERT_EQ(res->status, 200) << res->body;
        // The answer is UTF-8 for both forms, so the Latin-1 statement has been converted and not
        // merely passed through.
        EXPECT_EQ(Body(res)["data"][0]["t"], "ação");
    }
}

TEST_F(ExecuteRoute, RefusedCallsAnswer400AndRunNothing) {
    // The row that most of the cases try to delete. It must still hold STATUS 1 after the loop,
    // which is how the test sees that a refused call ran nothing.
    Sql("UPDATE OR INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS) VALUES ('EXEC-keep', 1) MATCHING (ID)");
    struct TCase {
        std::string type, sql, useSocket;
        // Merged into the request by ExecuteAs. Where it holds a "command", that value is sent and
        // the sql of the case is not.
        json body;
        std::string error;
    };
    const std::string del = "DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-keep'";
    // Each case goes wrong in one way only, and its last entry is a fragment the error text must
    // contain. The cases cover the type header, the useSocket header, the form of the command, a
    // change sent as a query, and a statement Firebird cannot parse.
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
        // value() gives an empty text when the answer has no "error", so a missing reason appears
        // as a failed comparison with the body printed, not as an exception that would end the
        // loop.
        EXPECT_NE(body.value("error", "").find(c.error), std::string::npos) << c.type << ": " << res->body;
    }
    EXPECT_EQ(Row("EXEC-keep")["STATUS"].ToInt64(), 1);
    // The EXECUTE PROCEDURE case would add a column X to the table. The catalogue is asked
    // directly, because the answer's status alone would not show whether the procedure had run
    // before the refusal.
    auto x = TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TBL_PROTOCOLO_REQUISICOES' AND "
        "RDB$FIELD_NAME = 'X'");
    EXPECT_EQ(x["N"].ToInt64(), 0);
}

TEST_F(ExecuteRoute, APortalTokenIsRefused) {
    // This subject has a model array and lacks the "index", "user" and "key" that UserToken
    // writes. The token is properly signed by the same MakeToken, so the 401 comes from what it
    // holds and not from its form.
    json subject = {{"status", true}, {"data", {{"modelArray", {{{"funCodigo", 1}}}}}},
                    {"accessRouterUser", "orvanePYX"}, {"entCodigo", 1}};
    const std::string token = THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
    // A client of its own, because the second call must go out without an Authorization header and
    // ExecuteAs always adds one.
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
    // Audit records are written by a pool in the background. Records of earlier tests must have
    // arrived before the list is cleared, or a late one would be counted among those of this test.
    horse::TWorkerPools::Pool("audit").WaitIdle();
    audit_tests::Gateway().ClearRequests();
    EXPECT_EQ(Execute("edtOpen", "SELECT 1 AS N FROM RDB$DATABASE")->status, 200);
    // No row has the id EXEC-none, so the update changes nothing and still answers 200. It is
    // audited all the same: the type of the call decides, not the number of rows.
    EXPECT_EQ(Execute("edtExecute", "UPDATE TBL_PROTOCOLO_REQUISICOES SET CHECKED = 1 WHERE ID = 'EXEC-none'")->status, 200);
    auto records = audit_tests::AuditRecords();
    // Two calls and one record: the entry must be the statement's, which the next lines confirm by
    // its type and path.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["header"]["type"], "edtExecute");
    EXPECT_EQ(records[0]["urlHorse"], kRoute);
}

TEST_F(ExecuteRoute, ABackgroundRunAnswersItsRecordAndEndsItWithANotice) {
    // "TRUE" in capitals selects the background run as "true" does. The alias header is what the
    // notice is later searched for.
    auto res = Execute("edtExecute", "UPDATE TBL_PROTOCOLO_REQUISICOES SET CHECKED = 5 WHERE ID = 'EXEC-T1'", "TRUE", json::object(),
                       {{"alias", "lote"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json data = Body(res)["data"];
    const std::string id = data["id"];
    // The id is made by the server, 32 upper-case hexadecimal digits, and is the only link from
    // this answer to the protocol row and to the notice.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}"))) << id;
    // 0 is the state of a record whose run has not ended. The tests below expect 2 for a run that
    // succeeded and 4 for one that failed.
    EXPECT_EQ(data["status"], 0);
    EXPECT_FALSE(data["dataInicio"].get<std::string>().empty());

    auto notices = audit_tests::WaitNotices(1, id);
    ASSERT_EQ(notices.size(), 1u);
    // The hub's message document: the variant travels as a number there.
    EXPECT_NE(notices[0].dump().find("lote"), std::string::npos) << notices[0].dump();
    // The notice may be seen while its worker is still finishing. The row is read only after both
    // pools are idle.
    Drain();
    auto row = Row(id);
    EXPECT_EQ(row["STATUS"].ToInt64(), 2);
    EXPECT_EQ(row["RESPONSE_CONTENT"].AsText(), "Comando executado com sucesso.");
    // The record shows "***" in place of the token, and the kept request must not contain it
    // either. The administrator's token is still valid at this point, and a record can be read
    // long after the call.
    EXPECT_EQ(row["TOKEN"].AsText(), "***");
    EXPECT_EQ(row["REQUEST_CONTENT"].AsText().find(testing_support::AdminToken()), std::string::npos);
    EXPECT_EQ(Row("EXEC-T1")["CHECKED"].ToInt64(), 5);
}

TEST_F(ExecuteRoute, BackgroundFailuresEndTheRecordWithStatus4) {
    struct TCase {
        std::string type, sql;
        std::string message;
    };
    // None of these failures can show in the HTTP status, because the caller already has its 200
    // and the id. Even the unknown type "edtNone", which answers 400 when awaited, ends here in
    // the record. The message column is a fragment of the stored reason.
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
    // The third case tried to delete this row as a query. Its STATUS of 7 shows that it was
    // refused and not run.
    EXPECT_EQ(Row("EXEC-T1")["STATUS"].ToInt64(), 7);
}

TEST_F(ExecuteRoute, ABackgroundQueryKeepsItsRowsAndIgnoreSocketSilencesTheNotice) {
    // The switch that silences the notice travels in the body as "ignoresocket", unlike useSocket
    // and alias, which are headers.
    auto res = Execute("edtOpen", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1'", "true",
                       {{"ignoresocket", true}});
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string id = Body(res)["data"]["id"];
    // Needed before HasNoticeFor below, which does not wait: without it the absence of a notice
    // could just mean that it had not been sent yet.
    Drain();
    auto row = Row(id);
    EXPECT_EQ(row["STATUS"].ToInt64(), 2);
    // A query keeps its whole envelope as JSON text in RESPONSE_CONTENT, where a statement keeps
    // only its message. That is why this test parses the column and the statement's test compares
    // it as text.
    json envelope = json::parse(row["RESPONSE_CONTENT"].AsText());
    EXPECT_EQ(envelope["status"], true);
    EXPECT_EQ(envelope["data"], json::parse(R"([{"id":"EXEC-T1"}])"));
    EXPECT_FALSE(HasNoticeFor(id));
}

// ---- as whom the statement runs -------------------------------------------------------------------

class ExecuteIdentity : public ExecuteRoute {
protected:
    // Undoes what the identity tests leave outside the protocol table: the technicians' file, the
    // application rows and the database logins. All of it is found by prefix or by list, so the
    // order of the test's own steps does not matter.
    void TearDown() override {
        std::remove(TLibSystemSecurity::TechniciansFileName().c_str());
        Sql("DELETE FROM TBL_USUARIO WHERE LOGIN STARTING WITH 'NBTEX'");
        for (auto& user : databaseUsers_) {
            // One try for each user: a DROP USER that fails must not keep the remaining logins
            // from being dropped.
            try {
                Sql("DROP USER " + user);
            } catch (const std::exception&) {
                // never created: the call ran as the administrator
            }
        }
    }
    // The database login of a test login, to drop at the end.
    std::string DatabaseUser(const std::string& login) {
        // The server's database login is the application login with "S3" in front, so NBTEXU...
        // becomes S3NBTEXU.... Use this function for a token whose call may create the login. A
        // second token for the same login can spell out "S3" plus the login, since the name is
        // already on the list.
        databaseUsers_.push_back("S3" + login);
        return "S3" + login;
    }
    // The row of a user of the test under a code of its own; a row that an earlier run on the same database
    // left under that code (other tests take the next free code) gives way.
    static void UserRow(int code, const std::string& login, int adm, int disabled) {
        Sql("DELETE FROM TBL_USUARIO WHERE CODIGO = " + std::to_string(code));
        // An adm of 1 marks an administrator and a disabled of 1 a user switched off; the tests
        // combine the two. The login is placed in the SQL without escaping, which works because
        // NewLogin makes letters only.
        Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, ADM, USU_DESABILITADO) VALUES (" + std::to_string(code) + ", '" +
            login + "', 'Teste', " + std::to_string(adm) + ", " + std::to_string(disabled) + ")");
    }
    // Filled by DatabaseUser and emptied by no one: Google Test makes a new fixture object for
    // every test, so each starts with an empty list.
    std::vector<std::string> databaseUsers_;
};

// Sends the same question, which user am I, with one token after another. The cases vary the code,
// the login, the row and the technicians' file one at a time, so a failure points at the rule that
// broke.
TEST_F(ExecuteIdentity, AnOrdinaryTokenRunsAsItsOwnUserAndOnlyAnAdministratorsAsTheAdministrator) {
    const std::string ordinary = NewLogin("U"), admin = NewLogin("A"), disabled = NewLogin("D"), tech = NewLogin("T");
    // Only the codes 8602 and 8603 get an application row here. The tokens with 8601, 8604 and
    // 8605 are used without one prepared for them.
    UserRow(8602, admin, 1, 0);
    UserRow(8603, disabled, 1, 1);
    WriteTechnicians({tech});
    // Administrator rights need the row of the token's own code. The token with code 8604 names
    // the login of the administrator 8602 and still runs as that plain database user. A disabled
    // administrator loses the rights too, while the technician gets them from the file without any
    // row.
    const struct {
        const char* name;
        std::string token, runsAs;
    } cases[] = {
        {"the database administrator's account", testing_support::AdminToken(), "SYSDBA"},
        {"an ordinary user", UserToken(8601, DatabaseUser(ordinary)), "S3" + ordinary},
        {"an enabled administrator", UserToken(8602, DatabaseUser(admin)), "SYSDBA"},
        {"a disabled administrator", UserToken(8603, DatabaseUser(disabled)), "S3" + disabled},
        {"another code than the administrator's row", UserToken(8604, "S3" + admin), "S3" + admin},
        {"a technician", UserToken(8605, DatabaseUser(tech)), "SYSDBA"},
        {"the administrator's name with another key",
         [] {
             // Names SYSDBA with a key that is not its password. The name alone must not open the
             // administrator's connection, so the expected result is a refusal and not a user.
             json subject = {{"index", "1"}, {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                             {"key", TLibSystemSecurity::EncodeBase31("outra")}, {"entCodigo", 1}};
             return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", subject.dump());
         }(),
         "400"},
    };
    for (auto& c : cases) {
        const std::string who = RunsAs(c.token);
        // RunsAs puts the body after the status, so for the refused case only its first three
        // characters are compared. The other cases must match the user name exactly.
        if (c.runsAs == "400") EXPECT_EQ(who.substr(0, 3), "400") << c.name << ": " << who;
        else EXPECT_EQ(who, c.runsAs) << c.name;
    }

    // An ordinary user runs no statement here, not even one its own rights would refuse.
    auto res = ExecuteAs(UserToken(8601, "S3" + ordinary), "edtExecute", "CREATE USER NBTEX_NUNCA PASSWORD 'x'");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << res->body;
}

TEST_F(ExecuteIdentity, AnOperatorReadsButOnlyAdministratorsAndTechniciansWrite) {
    // Three kinds of caller meet the same route: an operator with ADM 0, an administrator with ADM
    // 1 and a technician known only from the file.
    const std::string operatorLogin = NewLogin("O"), admin = NewLogin("A"), tech = NewLogin("T");
    UserRow(8608, operatorLogin, 0, 0);
    UserRow(8602, admin, 1, 0);
    WriteTechnicians({tech});
    const std::string operatorToken = UserToken(8608, DatabaseUser(operatorLogin));
    auto administrator = [] {
        // Reads the name that the operator's update aims at, on a connection outside the route. It
        // is read before and after and the two are compared, because the name is data of the test
        // database and no fixed text.
        auto db = TLibFunctionsDatabase::newConnection();
        return db->GetValueFromSql("SELECT NOME FROM TBL_USUARIO WHERE CODIGO = 1")["NOME"].AsText();
    };
    const std::string name = administrator();

    // The operator's reads run, as itself, in their read-only transaction.
    EXPECT_EQ(RunsAs(operatorToken), "S3" + operatorLogin);
    // Its statements, awaited or in the background, are refused before anything runs or is recorded.
    for (const char* useSocket : {"", "true"}) {
        auto res =
            ExecuteAs(operatorToken, "edtExecute", "UPDATE TBL_USUARIO SET NOME = 'Tomado' WHERE CODIGO = 1", useSocket);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403) << useSocket << ": " << res->body;
        EXPECT_EQ(Body(res)["status"], false);
        EXPECT_EQ(Body(res).value("error", ""), "Acesso restrito a administradores e técnicos.") << res->body;
        // A background call that is accepted answers an object with the id of its record. Its
        // absence shows that the refusal came before a record was made.
        EXPECT_FALSE(Body(res)["data"].is_object()) << "no protocol record: " << res->body;
    }
    // Had a run been queued in spite of the refusal, it would be finished here, so the name read
    // next could not miss its change.
    Drain();
    EXPECT_EQ(administrator(), name);

    // An administrator's and a technician's statements run.
    int checked = 20;
    for (const std::string& token : {UserToken(8602, DatabaseUser(admin)), UserToken(8605, DatabaseUser(tech))}) {
        // The number grows with each pass, so the administrator writes 21 and the technician 22.
        // With one shared value, the second check would pass on the first caller's update alone.
        const std::string sql =
            "UPDATE TBL_PROTOCOLO_REQUISICOES SET CHECKED = " + std::to_string(++checked) + " WHERE ID = 'EXEC-T1'";
        auto res = ExecuteAs(token, "edtExecute", sql);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(Row("EXEC-T1")["CHECKED"].ToInt64(), checked);
    }
}

// The run happens on a worker after the request has been answered, so the caller's identity has to
// travel with the job. The stored envelope must name the caller's own database user and not the
// administrator.
TEST_F(ExecuteIdentity, TheBackgroundRunKeepsTheRequestsUser) {
    const std::string login = NewLogin("B");
    auto res = ExecuteAs(UserToken(8606, DatabaseUser(login)), "edtOpen", "SELECT CURRENT_USER AS U FROM RDB$DATABASE",
                         "true", {{"ignoresocket", true}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string id = Body(res)["data"]["id"];
    Drain();
    auto row = Row(id);
    ASSERT_EQ(row["STATUS"].ToInt64(), 2) << row["RESPONSE_CONTENT"].AsText();
    EXPECT_EQ(json::parse(row["RESPONSE_CONTENT"].AsText())["data"][0]["u"], "S3" + login);
}

TEST_F(ExecuteIdentity, SimultaneousReadsOfANewUserAllSucceed) {
    // A user that has no database login, no application row and no pooled connection yet: every read at once
    // finds the login refused and sets the user up.
    const std::string login = NewLogin("C");
    const std::string token = UserToken(8611, DatabaseUser(login));
    constexpr int kReads = 30;
    // Sized before the threads start, and each thread writes only the slots of its own k, so no
    // lock is needed. join makes the values visible to the checks below.
    std::vector<int> status(kReads, 0);
    std::vector<std::string> answers(kReads);
    std::vector<std::thread> reads;
    for (int k = 0; k < kReads; ++k)
        reads.emplace_back([&, k] {
            auto res = ExecuteAs(token, "edtOpen", "SELECT CURRENT_USER AS U FROM RDB$DATABASE");
            // -1 stands for a call without any answer, so it cannot be confused with a status the
            // server sent.
            status[static_cast<size_t>(k)] = res ? res->status : -1;
            answers[static_cast<size_t>(k)] = res ? res->body : "<no answer>";
        });
    for (auto& t : reads) t.join();
    for (int k = 0; k < kReads; ++k) {
        EXPECT_EQ(status[static_cast<size_t>(k)], 200) << "read " << k << ": " << answers[static_cast<size_t>(k)];
        // Only a good answer is parsed. The text "<no answer>" is not JSON and would throw, and
        // the results of the remaining reads would be lost.
        if (status[static_cast<size_t>(k)] == 200) {
            EXPECT_EQ(json::parse(answers[static_cast<size_t>(k)])["data"][0]["u"], "S3" + login) << "read " << k;
        }
    }
    // One application row, one database login, one grant of the role.
    auto count = [](const std::string& sql) {
        return TLibFunctionsDatabase::newConnection()->GetValueFromSql("SELECT COUNT(*) AS N FROM " + sql)["N"].ToInt64();
    };
    // Thirty reads may each try to set the user up. The counts must all be exactly 1: a 0 would
    // mean that a step was skipped, a 2 that two of the reads both did it.
    EXPECT_EQ(count("TBL_USUARIO WHERE LOGIN = '" + login + "'"), 1);
    EXPECT_EQ(count("SEC$USERS WHERE SEC$USER_NAME = 'S3" + login + "'"), 1);
    // In Firebird's privilege table an 'M' is membership of a role, and the role's name stands in
    // RDB$RELATION_NAME.
    EXPECT_EQ(count("RDB$USER_PRIVILEGES WHERE RDB$USER = 'S3" + login +
                    "' AND RDB$RELATION_NAME = 'SUBADMIN' AND RDB$PRIVILEGE = 'M'"),
              1);
}

TEST_F(ExecuteIdentity, WhereEveryTokenWouldRunAsTheAdministratorAnOrdinaryOneIsRefused) {
    // On Firebird 2 the connection layer works as the administrator whatever the token names.
    const int version = TDatabaseSettings::FirebirdVersion;
    // Both settings are static and shared with the running server, so their values are kept here
    // and put back before the test ends.
    const std::string password = TDatabaseSettings::AdminPasswordFB2;
    TDatabaseSettings::FirebirdVersion = 2;
    TDatabaseSettings::AdminPasswordFB2 = testing_support::EnvVar("NIMBREL_TEST_FB_PASSWORD");
    // The login is not put on the list of users to drop, because this call is refused before any
    // database user could be made.
    auto res = ExecuteAs(UserToken(8607, "S3" + NewLogin("F")), "edtOpen", "SELECT CURRENT_USER AS U FROM RDB$DATABASE");
    const std::string admin = RunsAs(testing_support::AdminToken());
    // The settings go back before the first ASSERT. A failed ASSERT leaves the function at once,
    // and every later test would then run under the changed version.
    TDatabaseSettings::FirebirdVersion = version;
    TDatabaseSettings::AdminPasswordFB2 = password;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << res->body;
    EXPECT_EQ(Body(res)["status"], false);
    EXPECT_EQ(admin, "SYSDBA");
}

// ---- the read-only run ----------------------------------------------------------------------------

TEST_F(ExecuteRoute, AReadOnlyRunChangesNothing) {
    // GEN_ID with a step of 0 reads the sequence without moving it.
    auto generator = [] {
        return TLibFunctionsDatabase::newConnection()
            ->GetValueFromSql("SELECT GEN_ID(NBT_EXEC_SEQ, 0) AS N FROM RDB$DATABASE")["N"]
            .ToInt64();
    };
    // Sequences live outside transactions: a step is not undone by a rollback, and a read-only
    // transaction does not prevent it. The route therefore has to refuse the steps itself, and
    // only the value before and after can show that it did.
    const int64_t before = generator();
    // Several cases hide what they do. In "1WITH LOCK" the number and the keyword touch. The built
    // statement joins 'GEN_' and 'ID(', so the name never appears whole, and EXECUTE STATEMENT
    // itself is refused. In q'{'}' the literal is a single quote; a reader without that form would
    // pair the quotes wrongly and take the GEN_ID between the two literals for text.
    const struct {
        const char* name;
        std::string sql, error;
    } cases[] = {
        {"a selectable block that inserts",
         "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS) "
         "VALUES ('EXEC-ro', 1); N = 1; SUSPEND; END",
         "read-only"},
        {"a lock", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXEC-T1' WITH LOCK", "WITH LOCK"},
        {"a lock after a number", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES ROWS 1WITH LOCK", "WITH LOCK"},
        {"a generator step", "SELECT GEN_ID(NBT_EXEC_SEQ, 1000) AS N FROM RDB$DATABASE", "GEN_ID"},
        {"a sequence's next value", "SELECT NEXT VALUE FOR NBT_EXEC_SEQ AS N FROM RDB$DATABASE", "NEXT VALUE FOR"},
        {"a statement built while it runs",
         "EXECUTE BLOCK RETURNS (N BIGINT) AS BEGIN EXECUTE STATEMENT 'SELECT GEN_' || 'ID(NBT_EXEC_SEQ, 1000) FROM "
         "RDB$DATABASE' INTO :N; SUSPEND; END",
         "EXECUTE STATEMENT"},
        {"a step behind alternative literals",
         "SELECT q'{'}' AS A, GEN_ID(NBT_EXEC_SEQ, 1000) AS N, q'{'}' AS B FROM RDB$DATABASE", "GEN_ID"},
    };
    for (auto& c : cases) {
        auto res = Execute("edtOpen", c.sql);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name << ": " << res->body;
        EXPECT_NE(Body(res).value("error", "").find(c.error), std::string::npos) << c.name << ": " << res->body;
    }
    // The steps in the cases are 1000 or the sequence's next value, so even one that got through
    // would move this number.
    EXPECT_EQ(generator(), before);
    // The selectable block would have left this row with STATUS 1. Its null status shows that
    // there is no such row.
    EXPECT_TRUE(Row("EXEC-ro")["STATUS"].IsNull());

    // What only looks like one, in a literal or a comment, runs.
    auto res = Execute("edtOpen", "SELECT q'{GEN_ID(NBT_EXEC_SEQ, 1000)}' AS T FROM RDB$DATABASE -- WITH LOCK");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"][0]["t"], "GEN_ID(NBT_EXEC_SEQ, 1000)");
    EXPECT_EQ(generator(), before);
}

// ---- stored passwords and secrets -----------------------------------------------------------------

TEST_F(ExecuteIdentity, AnOperatorReadsNoStoredPasswordOrSecretInAnySpelling) {
    // Follows one stored password through many spellings of a query, first for the operator, then
    // for an administrator, then in the background. At the end come reads that merely look similar
    // and must still be answered.
    const std::string operatorLogin = NewLogin("O"), admin = NewLogin("A");
    UserRow(8608, operatorLogin, 0, 0);
    UserRow(8602, admin, 1, 0);
    // Gives the row two values that can be recognised, so the tests can search the whole answer
    // for them and not only its data.
    Sql("UPDATE TBL_USUARIO SET SENHA = 'E696D64616', PWS_MD5 = 'md5-secreto' WHERE CODIGO = 8602");
    const std::string operatorToken = UserToken(8608, DatabaseUser(operatorLogin));
    const std::string adminToken = UserToken(8602, DatabaseUser(admin));

    // The list holds the users' passwords and the models' write-only columns.
    std::vector<std::string> names;
    for (const auto& c : TExecuteDatabase::WithheldColumns()) names.push_back(c.Relation + "." + c.Field);
    // These must be on the list, which may hold more: the test does not fix its length, so a new
    // withheld column does not break it.
    for (const char* expected : {"TBL_USUARIO.SENHA", "TBL_USUARIO.PWS_MD5", "TBL_FUNCIONARIO.FUN_SENHAONLINE",
                                 "TBL_FUNCIONARIO.FUN_PSSWD_WEB", "EZAVODO_CONFIG.TOKEN_HOMOLOGACAO",
                                 "EZAVODO_CONFIG.TOKEN_PRODUCAO"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    // Begins with a space because it is appended directly to a column list. The row it selects is
    // the one that holds both known values, so a query that got through would show them.
    const std::string where = " FROM TBL_USUARIO WHERE CODIGO = 8602";
    // The last entry must stay last: the administrator's loop below stops one short of the end,
    // because that statement is refused to everybody. New cases belong before it.
    const struct {
        const char* name;
        std::string sql;
    } refused[] = {
        {"the first step of taking the administrator's login", "SELECT LOGIN, SENHA FROM TBL_USUARIO WHERE ADM = 1"},
        {"a quoted name", "SELECT \"SENHA\"" + where},
        {"lower case", "SELECT senha" + where},
        {"behind an alias", "SELECT U.SENHA FROM TBL_USUARIO U WHERE U.CODIGO = 8602"},
        {"in an expression", "SELECT SENHA || '' AS S" + where},
        {"in a function", "SELECT SUBSTRING(SENHA FROM 1) AS S" + where},
        {"in a cast", "SELECT CAST(SENHA AS VARCHAR(50)) AS S" + where},
        {"the MD5 form", "SELECT PWS_MD5" + where},
        {"a derived table", "SELECT X FROM (SELECT SENHA AS X" + where + ")"},
        {"a CTE", "WITH A AS (SELECT PWS_MD5 AS X" + where + ") SELECT X FROM A"},
        {"a selectable block",
         "EXECUTE BLOCK RETURNS (S VARCHAR(100)) AS BEGIN FOR SELECT SENHA" + where + " INTO :S DO SUSPEND; END"},
        {"every column", "SELECT *" + where},
        {"every column of a derived table", "SELECT * FROM (SELECT * FROM TBL_USUARIO) WHERE CODIGO = 8602"},
        {"every column of a derived table renamed",
         "SELECT * FROM (SELECT CODIGO, SENHA FROM TBL_USUARIO) T (A, B) WHERE A = 8602"},
        {"a portal password", "SELECT * FROM TBL_FUNCIONARIO"},
        {"a portal password quoted", "SELECT \"FUN_PSSWD_WEB\" FROM TBL_FUNCIONARIO"},
        {"an eZavodo token", "SELECT token_producao FROM EZAVODO_CONFIG"},
        {"a name in the characters some versions take as letters", "SELECT {SENHA}" + where},
    };
    for (const auto& c : refused) {
        auto res = ExecuteAs(operatorToken, "edtOpen", c.sql);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 403) << c.name << ": " << res->body;
        EXPECT_EQ(Body(res)["status"], false) << c.name;
        EXPECT_NE(Body(res).value("error", "").find("só é lida com o token de um administrador ou técnico"),
                  std::string::npos)
            << c.name << ": " << res->body;
        // The whole body is searched, since an error text that quoted the value would give it away
        // just as a row would.
        EXPECT_EQ(res->body.find("E696D64616"), std::string::npos) << c.name;
        EXPECT_EQ(res->body.find("md5-secreto"), std::string::npos) << c.name;
    }
    // The administrator reads them (the block that Firebird reads differently stays refused to all).
    for (size_t i = 0; i + 1 < std::size(refused); ++i) {
        // The same statements succeed for the administrator. This shows that they are valid SQL
        // and that the refusal above depended on the caller.
        auto res = ExecuteAs(adminToken, "edtOpen", refused[i].sql);
        ASSERT_TRUE(res) << refused[i].name;
        EXPECT_EQ(res->status, 200) << refused[i].name << ": " << res->body;
    }
    // Reads the value itself, so the test also knows that there was something to withhold and that
    // the stored text was as expected.
    auto res = ExecuteAs(adminToken, "edtOpen", "SELECT SENHA" + where);
    EXPECT_EQ(Body(res)["data"], json::parse(R"([{"senha":"E696D64616"}])")) << res->body;

    // A background read is refused before its record is made, or ends its record with the refusal.
    res = ExecuteAs(operatorToken, "edtOpen", "SELECT SENHA" + where, "true", {{"ignoresocket", true}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << res->body;
    // "SELECT *" names no withheld column, so the call is accepted and gets a record. The refusal
    // comes later, when the columns are known, and ends the record with status 4. The query before
    // it names SENHA and is refused with 403 at once.
    res = ExecuteAs(operatorToken, "edtOpen", "SELECT *" + where, "true", {{"ignoresocket", true}});
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string id = Body(res)["data"]["id"];
    Drain();
    auto row = Row(id);
    EXPECT_EQ(row["STATUS"].ToInt64(), 4);
    EXPECT_EQ(row["RESPONSE_CONTENT"].AsText().find("E696D64616"), std::string::npos);
    // The reason kept in the record names the column, though never its value.
    EXPECT_NE(row["RESPONSE_CONTENT"].AsText().find("SENHA"), std::string::npos) << row["RESPONSE_CONTENT"].AsText();

    // Ordinary reads still answer the operator: columns whose names merely hold the word, joins, literals.
    const struct {
        // The expected rows are given in full, because a 200 alone would not show that the columns
        // came back unaltered. In the join no employee is expected under the negated code, and the
        // missing number is answered as 0.
        const char* name;
        std::string sql;
        json rows;
    } answered[] = {
        {"a column that holds the word", "SELECT LOGIN, DT_TROCA_SENHA AS D" + where,
         json::array({{{"login", admin}, {"d", 0}}})},
        {"the word in a literal and a comment", "SELECT 'SENHA' AS T FROM RDB$DATABASE -- SENHA",
         json::array({{{"t", "SENHA"}}})},
        {"a join", "SELECT U.LOGIN, F.FUN_CODIGO FROM TBL_USUARIO U LEFT JOIN TBL_FUNCIONARIO F ON F.FUN_CODIGO = -U.CODIGO "
                   "WHERE U.CODIGO = 8602",
         json::array({{{"login", admin}, {"fun_codigo", 0}}})},
    };
    for (const auto& c : answered) {
        res = ExecuteAs(operatorToken, "edtOpen", c.sql);
        ASSERT_TRUE(res) << c.name;
        ASSERT_EQ(res->status, 200) << c.name << ": " << res->body;
        EXPECT_EQ(Body(res)["data"], c.rows) << c.name;
    }
}

// ---- a read judged on what Firebird prepares -------------------------------------------------------

namespace {

// The columns of a relation in their order, as "SELECT *" gives them.
std::vector<std::string> ColumnsOf(const std::string& relation) {
    auto db = TLibFunctionsDatabase::newConnection();
    // TRIM is needed because the catalogue stores names in fixed-length columns padded with
    // blanks, and an untrimmed name would not equal the plain text it is compared with.
    IDataSetPtr ds = db->GetDataSet("SELECT TRIM(RDB$FIELD_NAME) AS F FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
                                        relation + "' ORDER BY RDB$FIELD_POSITION",
                                    true);
    std::vector<std::string> out;
    for (TMemDataSet& rows = ds->DataSet(); !rows.Eof(); rows.Next()) out.push_back(rows.FieldByName("F").AsString());
    return out;
}

// The position counts from 0. For a column that does not exist it is the size of the list, one
// past the last name, so RoadsTo would build a name its statement never declares and Firebird
// would reject it.
size_t PositionOf(const std::vector<std::string>& columns, const std::string& column) {
    return static_cast<size_t>(std::find(columns.begin(), columns.end(), column) - columns.begin());
}

// The roads that name no withheld column, on one withheld column of a relation: a selectable block over
// "SELECT *", a CTE whose column list renames "SELECT *" with the column in an expression, the one-bit
// question about it, and its name after a line comment that a carriage return ends.
struct TRoad {
    std::string name, sql;
};
// For columns A, S, B with S withheld, the position is 1. The declarations are V0 and V2 with the
// types of A and B and V1 as a long text, the targets are ":V0, :V1, :V2" and the list is "C0, C1,
// C2". The block then returns V1 and the CTE selects C1, so S is read without being named. The
// argument "other" is an ordinary column that opens the two comment roads.
std::vector<TRoad> RoadsTo(const std::string& relation, const std::string& column, const std::string& other) {
    const std::vector<std::string> columns = ColumnsOf(relation);
    const size_t at = PositionOf(columns, column);
    std::string declare, into, list;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Each variable of the column's own type; a withheld column's type is written out, as its name is not.
        const bool withheld = std::any_of(TExecuteDatabase::WithheldColumns().begin(), TExecuteDatabase::WithheldColumns().end(),
                                          [&](const auto& w) { return w.Field == columns[i]; });
        // The match above is on the field name alone, so a column of another relation with the
        // same name is written out as VARCHAR too. That only makes the variable wider.
        declare += "DECLARE V" + std::to_string(i) +
                   (withheld ? std::string(" VARCHAR(8000)") : " TYPE OF COLUMN " + relation + "." + columns[i]) + "; ";
        into += (i ? ", :V" : ":V") + std::to_string(i);
        list += (i ? ", C" : "C") + std::to_string(i);
    }
    const std::string c = "C" + std::to_string(at), v = "V" + std::to_string(at);
    const std::string cte = "WITH X (" + list + ") AS (SELECT * FROM " + relation + ") ";
    // The order is used elsewhere: the test of the whole chain takes the block as [0] and the CTE
    // expression as [1]. Add new roads at the end.
    return {
        {relation + ": a block over every column",
         "EXECUTE BLOCK RETURNS (O1 VARCHAR(8000)) AS " + declare + "BEGIN FOR SELECT * FROM " + relation + " INTO " + into +
             " DO BEGIN O1 = " + v + "; SUSPEND; END END"},
        {relation + ": a CTE's column list and an expression", cte + "SELECT " + c + " || '' AS P FROM X"},
        {relation + ": the one-bit question", cte + "SELECT COUNT(*) AS N FROM X WHERE " + c + " STARTING WITH 'E6'"},
        {relation + ": a comment ended by CR", "SELECT " + other + " -- c\r, " + column + " || '' AS P FROM " + relation + "\n"},
        {relation + ": a comment ended by CRLF", "SELECT " + other + " -- c\r\n, " + column + " || '' AS P FROM " + relation},
    };
}

// Adds catalogue objects and a fixed pair of callers, an operator and an administrator, to the
// identity fixture. The objects are made once for the suite and left in place, while the users are
// new for every test.
class ExecuteJudged : public ExecuteIdentity {
protected:
    // Objects of the catalogue that read a stored password in their bodies, and some that do not.
    static void SetUpTestSuite() {
        // A static function of the same name hides the base one, so it must be called here or the
        // protocol rows and the sequence would not be prepared.
        ExecuteIdentity::SetUpTestSuite();
        // The order matters: NBT_EXEC_VV reads NBT_EXEC_V and NBT_EXEC_P2 reads NBT_EXEC_P, so the
        // objects they use come first. CREATE OR ALTER lets the suite run again on the same
        // database. The table is created only when the catalogue does not list it.
        for (const char* ddl : {
                 "CREATE OR ALTER VIEW NBT_EXEC_V (L, PW) AS SELECT LOGIN, SENHA FROM TBL_USUARIO",
                 "CREATE OR ALTER VIEW NBT_EXEC_VV (L, X) AS SELECT L, PW FROM NBT_EXEC_V",
                 "CREATE OR ALTER VIEW NBT_EXEC_VOK (L, N) AS SELECT LOGIN, NOME FROM TBL_USUARIO",
                 "CREATE OR ALTER PROCEDURE NBT_EXEC_P RETURNS (L VARCHAR(30)) AS BEGIN FOR SELECT LOGIN FROM TBL_USUARIO "
                 "WHERE SENHA STARTING WITH 'E6' INTO :L DO SUSPEND; END",
                 "CREATE OR ALTER PROCEDURE NBT_EXEC_P2 RETURNS (L VARCHAR(30)) AS BEGIN FOR SELECT L FROM NBT_EXEC_P INTO :L "
                 "DO SUSPEND; END",
                 "CREATE OR ALTER PROCEDURE NBT_EXEC_PES RETURNS (L VARCHAR(60)) AS BEGIN FOR EXECUTE STATEMENT "
                 "'SELECT LOGIN FROM TBL_USUARIO' INTO :L DO SUSPEND; END",
                 "CREATE OR ALTER PROCEDURE NBT_EXEC_POK RETURNS (N VARCHAR(100)) AS BEGIN FOR SELECT FUN_NOME FROM "
                 "TBL_FUNCIONARIO INTO :N DO SUSPEND; END",
                 "CREATE OR ALTER FUNCTION NBT_EXEC_F (C INTEGER) RETURNS VARCHAR(50) AS DECLARE R VARCHAR(50); BEGIN "
                 "SELECT PWS_MD5 FROM TBL_USUARIO WHERE CODIGO = :C INTO :R; RETURN R; END",
                 "EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NBT_EXEC_T')) "
                 "THEN EXECUTE STATEMENT 'CREATE TABLE NBT_EXEC_T (A INTEGER, PW COMPUTED BY ((SELECT FIRST 1 SENHA FROM "
                 "TBL_USUARIO WHERE CODIGO = A)), NM COMPUTED BY ((SELECT FIRST 1 NOME FROM TBL_USUARIO WHERE CODIGO = A)))'; END",
             })
            Sql(ddl);
        // The role is the one the server grants to the users it sets up. Without these rights
        // Firebird itself would turn the operator away, and the tests would no longer see the
        // route's own judgement.
        for (const char* grant : {"GRANT ALL ON NBT_EXEC_V TO ROLE SUBADMIN", "GRANT ALL ON NBT_EXEC_VV TO ROLE SUBADMIN",
                                  "GRANT ALL ON NBT_EXEC_VOK TO ROLE SUBADMIN", "GRANT ALL ON NBT_EXEC_T TO ROLE SUBADMIN",
                                  "GRANT EXECUTE ON PROCEDURE NBT_EXEC_P TO ROLE SUBADMIN",
                                  "GRANT EXECUTE ON PROCEDURE NBT_EXEC_P2 TO ROLE SUBADMIN",
                                  "GRANT EXECUTE ON PROCEDURE NBT_EXEC_PES TO ROLE SUBADMIN",
                                  "GRANT EXECUTE ON PROCEDURE NBT_EXEC_POK TO ROLE SUBADMIN",
                                  "GRANT EXECUTE ON FUNCTION NBT_EXEC_F TO ROLE SUBADMIN"})
            Sql(grant);
        // The table holds exactly one row however often the suite has run. Its A is 8602, the code
        // of the administrator's row, so the computed columns look up the values that SetUp stores
        // there.
        Sql("DELETE FROM NBT_EXEC_T");
        Sql("INSERT INTO NBT_EXEC_T (A) VALUES (8602)");
    }
    void SetUp() override {
        // The base step puts EXEC-T1 back. It is called by hand because a virtual SetUp replaces
        // the base one and does not extend it.
        ExecuteIdentity::SetUp();
        operatorLogin_ = NewLogin("O");
        adminLogin_ = NewLogin("A");
        UserRow(8608, operatorLogin_, 0, 0);
        UserRow(8602, adminLogin_, 1, 0);
        // The password is kept in the form the login itself compares with, so a test can both
        // search for it in answers and log in with the plain text it came from.
        Sql("UPDATE TBL_USUARIO SET SENHA = '" + kStored + "', PWS_MD5 = 'md5-secreto' WHERE CODIGO = 8602");
        operator_ = UserToken(8608, DatabaseUser(operatorLogin_));
        admin_ = UserToken(8602, DatabaseUser(adminLogin_));
    }
    // Refused to the operator with the refusal of a withheld column, no stored value in the answer; answered
    // to the administrator.
    void ExpectRefusedToTheOperatorOnly(const std::string& name, const std::string& sql) {
        auto res = ExecuteAs(operator_, "edtOpen", sql);
        // An ASSERT in a helper leaves only the helper, so one road without an answer does not
        // stop the caller from trying the rest.
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 403) << name << ": " << res->body;
        EXPECT_NE(Body(res).value("error", "").find("só é lida com o token de um administrador ou técnico"),
                  std::string::npos)
            << name << ": " << res->body;
        // A refusal must not carry rows along: an array here would mean that the answer had
        // already begun to list data.
        EXPECT_FALSE(Body(res)["data"].is_array()) << name << ": " << res->body;
        EXPECT_EQ(res->body.find(kStored), std::string::npos) << name;
        EXPECT_EQ(res->body.find("md5-secreto"), std::string::npos) << name;
        // The second half keeps the first honest: a statement with a mistake in it would also be
        // refused to the operator, but it would fail here as well.
        res = ExecuteAs(admin_, "edtOpen", sql);
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 200) << name << " (administrator): " << res->body;
    }
    // Built with the authentication controller's own two functions and not written as a constant,
    // so it follows any change of the stored form.
    const std::string kStored = TAuthController::Inverte(TAuthController::GetHexa("chave-nbtex"));
    // The first two are application logins; operator_ and admin_ are the access tokens made for
    // them in SetUp.
    std::string operatorLogin_, adminLogin_, operator_, admin_;
};

}  // namespace

TEST_F(ExecuteJudged, RoadsThatNameNoWithheldColumnAreRefusedToAnOperator) {
    std::vector<TRoad> roads;
    // The first entry spells out std::tuple to give the list its type, and the others take it from
    // there. Six withheld columns with five roads each make 30 statements.
    for (auto [relation, column, other] : {std::tuple{"TBL_USUARIO", "SENHA", "LOGIN"}, {"TBL_USUARIO", "PWS_MD5", "LOGIN"},
                                           {"TBL_FUNCIONARIO", "FUN_SENHAONLINE", "FUN_NOME"},
                                           {"TBL_FUNCIONARIO", "FUN_PSSWD_WEB", "FUN_NOME"},
                                           {"EZAVODO_CONFIG", "TOKEN_HOMOLOGACAO", "NOME"},
                                           {"EZAVODO_CONFIG", "TOKEN_PRODUCAO", "NOME"}})
        for (TRoad& road : RoadsTo(relation, column, other)) roads.push_back(std::move(road));
    // These statements are fixed texts and rely on TBL_USUARIO having 21 columns, with the
    // password as the twentieth: C19, or PW in the derived table. Unlike RoadsTo they do not ask
    // the catalogue, so a column added to the table has to be added to these lists. The natural
    // join belongs here because it compares every column the two sides share, the password
    // included.
    const std::vector<TRoad> more = {
        // The issue's own statements.
        {"the block of the report",
         [] {
             // INTO needs as many variables as the star has columns, so the loops make 21 of each,
             // V0 to V20, and the block returns V19.
             std::string sql = "EXECUTE BLOCK RETURNS (O1 VARCHAR(200)) AS ";
             for (int i = 0; i <= 20; ++i) sql += "DECLARE V" + std::to_string(i) + " VARCHAR(200); ";
             sql += "BEGIN FOR SELECT * FROM TBL_USUARIO INTO ";
             for (int i = 0; i <= 20; ++i) sql += (i ? ", :V" : ":V") + std::to_string(i);
             return sql + " DO BEGIN O1 = V19; SUSPEND; END END";
         }()},
        {"the CTE of the report",
         "WITH X (C0, C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, C17, C18, C19, C20) AS "
         "(SELECT * FROM TBL_USUARIO) SELECT C3 AS L, C19 || '' AS P FROM X"},
        {"the one-bit question of the report",
         "WITH X (C0, C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, C17, C18, C19, C20) AS "
         "(SELECT * FROM TBL_USUARIO) SELECT C1 FROM X WHERE C19 STARTING WITH 'E6'"},
        {"the comment of the report", "SELECT LOGIN -- c\r, SENHA || '' AS P FROM TBL_USUARIO\n"},
        {"a comment ended by LF", "SELECT LOGIN -- c\n, SENHA || '' AS P FROM TBL_USUARIO"},
        // Every column of a derived table, a natural join, a star beside the relation.
        {"a derived table of every column",
         "SELECT COUNT(*) AS N FROM (SELECT * FROM TBL_USUARIO) T (A, B, C, D, E, F, G, H, I, J, K, L, M, N2, O, P, Q, R, S, "
         "PW, PW2) WHERE PW STARTING WITH 'E6'"},
        {"a star beside a named column", "SELECT LOGIN, U.* FROM TBL_USUARIO U"},
        {"a natural join", "SELECT U.LOGIN FROM TBL_USUARIO U NATURAL JOIN TBL_USUARIO V"},
        {"a star in a joined table", "SELECT COUNT(*) AS N FROM (SELECT F.* FROM (TBL_CONTRATO C JOIN TBL_FUNCIONARIO F "
                                     "ON F.FUN_CODIGO = C.CONT_COD_FUNCIONARIO)) T"},
        // Bodies of the catalogue: a view, a view of that view, a procedure that filters on the password, a
        // procedure that calls it, one that builds its statement, a function, a computed column.
        {"a view", "SELECT PW FROM NBT_EXEC_V"},
        {"a view of a view", "SELECT X || '' AS Y FROM NBT_EXEC_VV"},
        {"a procedure", "SELECT L FROM NBT_EXEC_P"},
        {"a procedure through another", "SELECT L FROM NBT_EXEC_P2"},
        {"a procedure in a subquery", "SELECT (SELECT FIRST 1 L FROM NBT_EXEC_P2) AS L FROM RDB$DATABASE"},
        {"a procedure that builds its statement", "SELECT L FROM NBT_EXEC_PES"},
        {"a function", "SELECT NBT_EXEC_F(8602) AS F FROM RDB$DATABASE"},
        {"a computed column", "SELECT PW FROM NBT_EXEC_T"},
        {"a computed column that decides the rows", "SELECT A FROM NBT_EXEC_T WHERE PW STARTING WITH 'E6'"},
        {"a computed column under a star", "SELECT COUNT(*) AS N FROM (SELECT * FROM NBT_EXEC_T) T (A, B, C) WHERE B > ''"},
        // The protocol records: an administrator's run keeps its answer there.
        {"the protocol records", "SELECT ID FROM TBL_PROTOCOLO_REQUISICOES WHERE RESPONSE_CONTENT CONTAINING 'senha'"},
        {"the protocol records counted", "SELECT COUNT(*) AS N FROM TBL_PROTOCOLO_REQUISICOES"},
    };
    roads.insert(roads.end(), more.begin(), more.end());
    // Each statement is sent twice, as the operator and as the administrator, so every road is
    // tested for the refusal and for being valid SQL.
    for (const TRoad& road : roads) ExpectRefusedToTheOperatorOnly(road.name, road.sql);
}

TEST_F(ExecuteJudged, OrdinaryReadsStayAnsweredToAnOperator) {
    // The counterpart of the refused roads: the same shapes with nothing withheld in them.
    // NBT_EXEC_T appears on both sides, refused through PW and answered through NM, so the
    // judgement goes by column and not by table. The struct is reused only for its name and its
    // sql.
    const std::vector<TRoad> reads = {
        {"a user's name", "SELECT LOGIN, NOME FROM TBL_USUARIO WHERE CODIGO = 8602"},
        {"the users counted", "SELECT COUNT(*) AS N FROM TBL_USUARIO WHERE ADM = 1"},
        {"a join of the HR tables", "SELECT F.FUN_NOME, C.CONT_CODIGO FROM TBL_FUNCIONARIO F JOIN TBL_CONTRATO C ON "
                                    "C.CONT_COD_FUNCIONARIO = F.FUN_CODIGO ORDER BY 1"},
        {"aggregates of the HR tables", "SELECT COUNT(*) AS N, MAX(FUN_NOME) AS M, COUNT(DISTINCT FUN_CODIGO) AS D FROM "
                                        "TBL_FUNCIONARIO GROUP BY FUN_CODIGO HAVING COUNT(*) > 0"},
        // The paged shape the product's servers send: stars over derived tables, a window count.
        {"the paged shape",
         "SELECT FIRST 10 SKIP 0 COUNT(*) OVER() QTD_REGISTROS, TMP.* FROM (SELECT * FROM (SELECT F.FUN_CODIGO, F.FUN_NOME "
         "FROM TBL_FUNCIONARIO F JOIN TBL_CONTRATO C ON (C.CONT_COD_FUNCIONARIO = F.FUN_CODIGO) ORDER BY F.FUN_NOME) "
         "WHERE FUN_NOME CONTAINING 'a') TMP"},
        {"every column of a table without a secret", "SELECT * FROM TBL_CONTRATO"},
        {"a CTE that names its columns", "WITH X (A, B) AS (SELECT LOGIN, NOME FROM TBL_USUARIO) SELECT A FROM X WHERE B > ''"},
        {"a recursive CTE", "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
                            "SELECT COUNT(*) AS N FROM R"},
        {"a block that reads no secret", "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM TBL_CONTRATO "
                                         "INTO :N; SUSPEND; END"},
        {"the word in a comment that a carriage return ends", "SELECT LOGIN -- SENHA\rFROM TBL_USUARIO WHERE CODIGO = 8602"},
        {"a view without a secret", "SELECT * FROM NBT_EXEC_VOK"},
        {"a procedure without a secret", "SELECT COUNT(*) AS N FROM NBT_EXEC_POK"},
        {"a computed column without a secret", "SELECT A, NM FROM NBT_EXEC_T"},
    };
    for (const TRoad& read : reads) {
        auto res = ExecuteAs(operator_, "edtOpen", read.sql);
        ASSERT_TRUE(res) << read.name;
        // Only the status is checked, since the rows depend on the data of the test database.
        EXPECT_EQ(res->status, 200) << read.name << ": " << res->body;
    }
}

TEST_F(ExecuteJudged, TheChainFromALeakToAWriteFailsAtItsFirstStep) {
    // An administrator's background run keeps every stored password in its protocol record.
    auto res = ExecuteAs(admin_, "edtOpen", "SELECT * FROM TBL_USUARIO", "true", {{"ignoresocket", true}});
    ASSERT_EQ(res->status, 200) << res->body;
    Drain();
    // A precondition of the rest: the stored password really is in a record now. Only then does
    // the refusal of the operator's query on RESPONSE_CONTENT mean something.
    ASSERT_NE(Row(Body(res)["data"]["id"].get<std::string>())["RESPONSE_CONTENT"].AsText().find(kStored), std::string::npos);

    // 1. The leak: every road the operator tries is refused, awaited or in the background.
    const std::vector<std::string> leaks = {
        RoadsTo("TBL_USUARIO", "SENHA", "LOGIN")[0].sql, RoadsTo("TBL_USUARIO", "SENHA", "LOGIN")[1].sql,
        "SELECT LOGIN -- c\r, SENHA || '' AS P FROM TBL_USUARIO\n",
        "SELECT RESPONSE_CONTENT FROM TBL_PROTOCOLO_REQUISICOES WHERE RESPONSE_CONTENT CONTAINING 'senha'"};
    for (const std::string& sql : leaks) {
        res = ExecuteAs(operator_, "edtOpen", sql);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403) << sql << ": " << res->body;
        EXPECT_EQ(res->body.find(kStored), std::string::npos) << sql;
        res = ExecuteAs(operator_, "edtOpen", sql, "true", {{"ignoresocket", true}});
        ASSERT_TRUE(res);
        // Either outcome is right. A statement that names what it may not read is refused at once
        // with 403. One that only turns out to read it is accepted, and its record ends with
        // status 4 without the value.
        if (res->status == 200) {
            Drain();
            auto row = Row(Body(res)["data"]["id"].get<std::string>());
            EXPECT_EQ(row["STATUS"].ToInt64(), 4) << sql;
            EXPECT_EQ(row["RESPONSE_CONTENT"].AsText().find(kStored), std::string::npos) << sql;
        } else {
            EXPECT_EQ(res->status, 403) << sql << ": " << res->body;
        }
    }
    // 2. The login needs what the leak would have given: the administrator's password, whose stored form it is.
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    // Logs in as the administrator with the given password. The password goes in Base31 behind the
    // login and a colon, and the whole pair in Base64, as Basic authentication needs.
    auto login = [&](const std::string& password) {
        return client.Get("/api/v1/nimbrel/auth",
                          {{"Authorization", "Basic " + TTextCodec::EncodeBase64(
                                                            adminLogin_ + ":" + TLibSystemSecurity::EncodeBase31(password))}});
    };
    // A password that is not the administrator's gives 401, which is all the operator has after
    // the refusals above.
    auto refused = login("senha-" + operatorLogin_);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401) << refused->body;
    // 3. The write: the operator's own token is refused; the administrator's, had the login been open, writes.
    const std::string write = "UPDATE TBL_USUARIO SET NOME = 'Tomado' WHERE CODIGO = 8602";
    EXPECT_EQ(ExecuteAs(operator_, "edtExecute", write)->status, 403);
    // With the real password the login opens and its token may write. So the chain is stopped by
    // the missing password, not by a login or a route that is closed to everybody.
    auto opened = login("chave-nbtex");
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 201) << opened->body;
    // Changes only the row 8602 of this test, which TearDown deletes by its login.
    EXPECT_EQ(ExecuteAs(json::parse(opened->body)["data"]["token"].get<std::string>(), "edtExecute", write)->status, 200);
}

// ---- long answers: written while they are read, bounded ---------------------------------------------

namespace {

// `count` rows of a number, a text and the no-value marker, from a recursive CTE (Firebird recurses at most
// 1024 deep: a cross join of two counts makes the long ones), each text `width` characters.
std::string RowsSql(int count, int width = 10) {
    // Finds the smallest side whose square reaches count. For 3000 it is 55, since 54 * 54 = 2916
    // is too few and 55 * 55 = 3025 is enough. The recursion is then 55 deep and FIRST cuts the 25
    // rows too many.
    int side = 1;
    while (side * side < count) ++side;
    // The two counters make one running number: with a side of 55, A = 1 and B = 1 give 1, and A =
    // 2 and B = 1 give 56. RPAD fills the five characters of 'ação ' with x up to the width, so a
    // width of 10 gives "ação xxxxx". The last column holds the marker, which is answered as null.
    return "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < " +
           std::to_string(side) + ") SELECT FIRST " + std::to_string(count) +
           " (A.N - 1) * " + std::to_string(side) + " + B.N AS N, RPAD('ação ', " + std::to_string(width) +
           ", 'x') AS T, CAST(-987654321 AS INTEGER) AS X FROM R A CROSS JOIN R B";
}

// A request sent on a socket of its own, its answer read only when asked for.
class THeldRequest {
public:
    // Sends the request and returns without reading. When the connection fails nothing is sent,
    // and the first read then gives an empty text that no caller's comparison accepts.
    explicit THeldRequest(const std::string& request) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(horse::THorse::Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A server that sends nothing for a minute ends the read with an error, so a blocked
        // answer fails the test and does not hang it.
        timeval tv{60, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // A small receive window: an answer the client does not read stays with the server.
        int window = 64 * 1024;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        // The receive buffer is set before this call because TCP agrees on the window's scale
        // while connecting. MSG_NOSIGNAL turns a send to a closed connection into an error return,
        // where a signal would end the test process.
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            (void)!::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    }
    // The object owns its socket, so it must not be copied: two copies would close the same
    // descriptor. The tests keep it in a local variable or behind a unique_ptr. Closing also drops
    // an answer that was never read.
    ~THeldRequest() { ::close(fd_); }
    // The answer's head (and what came with it).
    const std::string& Head() {
        char buf[1024];
        // Reads at most 1 KB at a time and stops at the blank line, so nearly all of a long answer
        // stays unread with the server. A second call finds the blank line already there and
        // returns without touching the socket.
        while (received_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            received_.append(buf, static_cast<size_t>(n));
        }
        return received_;
    }
    // The whole answer's body, read to the connection's end and taken out of its chunks.
    std::string Body() {
        char buf[65536];
        // Goes on from what Head already took and reads until the server closes. This relies on
        // the "Connection: close" of ExecuteRequest, as a connection kept open would hold the loop
        // until the time limit.
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) received_.append(buf, static_cast<size_t>(n));
        const size_t start = received_.find("\r\n\r\n") + 4;
        // Only a match in the head counts. A match behind the blank line, or none at all, compares
        // greater than start, and the body is then returned as it came.
        if (received_.find("Transfer-Encoding: chunked") > start) return received_.substr(start);
        std::string body;
        // Each chunk is a hexadecimal size, a line end, the data and another line end. For
        // "5\r\nhello\r\n0\r\n\r\n" the first line end is at 1 and the data at 3, and the next
        // size is read at 1 + 2 + 5 + 2 = 10, where the 0 ends the body.
        for (size_t p = start;;) {
            const size_t eol = received_.find("\r\n", p);
            if (eol == std::string::npos) return body + "<cut>";
            const size_t size = std::stoul(received_.substr(p, eol - p), nullptr, 16);
            if (size == 0) return body;
            // Only the chunk of size 0 is a proper end. When the bytes run out earlier, the marker
            // "<cut>" is added, which the tests look for, and the incomplete last chunk is left
            // out.
            if (eol + 2 + size > received_.size()) return body + "<cut>";
            body.append(received_, eol + 2, size);
            p = eol + 2 + size + 2;
        }
    }

private:
    int fd_ = -1;
    // Everything received so far, head included. Head and Body both add to it, so what one has
    // read is not lost to the other.
    std::string received_;
};

std::string ExecuteRequest(const std::string& sql) {
    // Written out before the head, because Content-Length needs its exact size in bytes.
    const std::string body = json{{"command", TTextCodec::EncodeBase64(sql)}}.dump();
    return std::string("POST ") + kRoute + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Bearer " +
           testing_support::AdminToken() + "\r\ntype: edtOpen\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST_F(ExecuteRoute, ALongAnswerIsWrittenWhileItIsReadAndKeptWholeInTheBackground) {
    // ordered_json compares the members of an object in their order, so this also fixes the order
    // of the columns. The null is the answer to the marker in the third column of RowsSql.
    const json first = {{"n", 1}, {"t", "ação xxxxx"}, {"x", nullptr}};
    // The two counts lie on either side of a batch of 256 rows: 5 are answered in one piece, 3000
    // in chunks. The client joins the chunks itself, so the checks on the body are the same for
    // both.
    for (int count : {5, 3000}) {
        auto res = Execute("edtOpen", RowsSql(count));
        ASSERT_TRUE(res) << count;
        ASSERT_EQ(res->status, 200) << res->body.substr(0, 300);
        // Past one batch of rows the answer goes in chunks; either way it is the same envelope.
        EXPECT_EQ(res->get_header_value("Transfer-Encoding"), count > 256 ? "chunked" : "") << count;
        json body = Body(res);
        EXPECT_EQ(body["status"], true);
        ASSERT_EQ(body["data"].size(), static_cast<size_t>(count));
        EXPECT_EQ(body["data"][0], first);
        EXPECT_EQ(body["data"][count - 1]["n"], count);

        res = Execute("edtOpen", RowsSql(count), "false", {{"exportFieldsTypes", true}});
        ASSERT_EQ(res->status, 200) << res->body.substr(0, 300);
        body = Body(res);
        // One element more than the rows, since the column descriptions come first. They cover the
        // three columns n, t and x, and the first row moves to index 1.
        ASSERT_EQ(body["data"].size(), static_cast<size_t>(count) + 1);
        EXPECT_EQ(body["data"][0]["fieldTypes"].size(), 3u);
        EXPECT_EQ(body["data"][1]["n"], 1);

        // The background run keeps the whole envelope, non-ASCII escaped, as it always did.
        res = Execute("edtOpen", RowsSql(count), "true", {{"ignoresocket", true}});
        ASSERT_EQ(res->status, 200) << res->body;
        const std::string id = Body(res)["data"]["id"];
        Drain();
        auto row = Row(id);
        ASSERT_EQ(row["STATUS"].ToInt64(), 2) << row["RESPONSE_CONTENT"].AsText().substr(0, 300);
        const std::string kept = row["RESPONSE_CONTENT"].AsText();
        // The kept text holds the ç of "ação" as an escape of plain ASCII characters. Parsing
        // turns it back, so the row below still equals the expected one.
        EXPECT_NE(kept.find("\\u00e7"), std::string::npos);
        json envelope = json::parse(kept);
        ASSERT_EQ(envelope["data"].size(), static_cast<size_t>(count));
        EXPECT_EQ(envelope["data"][0], first);
    }
}

TEST_F(ExecuteRoute, AnAnswerPastItsCapIsRefusedBeforeItStartsOrCutWhereItPassesIt) {
    // Restores the shared setting in its destructor, which also runs when an ASSERT leaves the
    // test early. Otherwise the small cap would stay in force for the tests that follow.
    struct TCap {
        size_t was = TServerSettings::ExecuteAnswerMaxBytes;
        ~TCap() { TServerSettings::ExecuteAnswerMaxBytes = was; }
    } cap;
    TServerSettings::ExecuteAnswerMaxBytes = 1u << 20;
    // 200 rows of 8,000 characters: one batch, refused with the reason before anything is sent.
    auto res = Execute("edtOpen", RowsSql(200, 8000));
    // 200 * 8,000 characters are 1,600,000, more than the cap of 1,048,576, and 200 rows fit in
    // the first batch. Nothing has been sent when the cap is passed, so a proper 400 with the
    // reason is still possible.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body.substr(0, 300);
    EXPECT_NE(Body(res).value("error", "").find("ExecuteAnswerMaxMB"), std::string::npos) << res->body.substr(0, 300);
    // 3,000 rows of 1,000: written while sent, cut where it passes the cap; never a whole-looking answer.
    THeldRequest cut(ExecuteRequest(RowsSql(3000, 1000)));
    // These 3,000,000 characters need many batches. The status line has gone out long before the
    // cap is reached and cannot be taken back, so the only way left to report it is to end without
    // the closing chunk.
    EXPECT_EQ(cut.Head().substr(0, 12), "HTTP/1.1 200");
    const std::string text = cut.Body();
    EXPECT_TRUE(text.ends_with("<cut>")) << text.size();
    // The 5 is the length of the marker "<cut>". The lower limit of half a megabyte in the next
    // check shows that the answer really was sent up to near its cap and did not break off at the
    // start.
    EXPECT_LE(text.size(), (1u << 20) + 5);
    EXPECT_GT(text.size(), 1u << 19);
    // In the background the record ends with the reason.
    for (int width : {8000, 1000}) {
        // Nothing is sent to a caller here, so both sizes end alike: a record with status 4 and
        // the name of the setting, with no partial rows passed off as an answer.
        res = Execute("edtOpen", RowsSql(width == 8000 ? 200 : 3000, width), "true", {{"ignoresocket", true}});
        ASSERT_EQ(res->status, 200) << res->body;
        const std::string id = Body(res)["data"]["id"];
        Drain();
        auto row = Row(id);
        EXPECT_EQ(row["STATUS"].ToInt64(), 4) << width;
        EXPECT_NE(row["RESPONSE_CONTENT"].AsText().find("ExecuteAnswerMaxMB"), std::string::npos) << width;
    }
    // Under the cap the same long answer is whole.
    TServerSettings::ExecuteAnswerMaxBytes = 8u << 20;
    // The cap is now 8,388,608 bytes and the answer about 3 million, so the same request that was
    // cut before must arrive with its closing chunk.
    THeldRequest whole(ExecuteRequest(RowsSql(3000, 1000)));
    const std::string all = whole.Body();
    ASSERT_FALSE(all.ends_with("<cut>"));
    EXPECT_EQ(json::parse(all)["data"].size(), 3000u);
}

TEST_F(ExecuteRoute, LongAnswersAtOnceTakeTheBudgetOfAnswersAndTheCallersOverItGet503) {
    // Keeps the limit and the waiting time when it is made and puts both back when the test ends,
    // by whichever way it ends.
    struct TBudget {
        size_t limit = horse::TAnswerBudget::Limit();
        int retry = horse::TAnswerBudget::RetryAfter();
        ~TBudget() {
            horse::TAnswerBudget::SetLimit(limit);
            horse::TAnswerBudget::SetRetryAfter(retry);
        }
    } restore;
    // Room for ten long answers written while they are sent (each holds a step of a megabyte), and for small
    // answers beside them.
    horse::TAnswerBudget::SetLimit((10u << 20) + (512u << 10));
    // The limit set above is 10 MB and a half. Ten answers of one megabyte each leave 512 KB, too
    // little for an eleventh but enough for small answers. The 7 is an arbitrary value that the
    // refused answers must repeat in Retry-After.
    horse::TAnswerBudget::SetRetryAfter(7);
    // 30 answers of about 3 MB whose callers do not read yet: an answer waits with its piece on its socket.
    const std::string sql = RowsSql(3000, 1000);
    std::vector<std::unique_ptr<THeldRequest>> held;
    // All requests stay open together. Each answer is far larger than the 64 KB receive buffer, so
    // the server cannot finish one while its caller does not read.
    for (int i = 0; i < 30; ++i) held.push_back(std::make_unique<THeldRequest>(ExecuteRequest(sql)));
    int refused = 0, streaming = 0;
    for (auto& request : held) {
        // Takes only the head, so the status is known while the answer itself stays unread and
        // keeps its share of the budget.
        const std::string& head = request->Head();
        if (head.substr(0, 12) == "HTTP/1.1 503") {
            ++refused;
            EXPECT_NE(head.find("Retry-After: 7"), std::string::npos) << head.substr(0, 300);
        } else {
            EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 200") << head.substr(0, 300);
            ++streaming;
        }
    }
    // Ten is the most the limit has room for, so of the 30 callers at least 20 must have been
    // refused. Fewer than ten may be streaming, hence the comparisons and no exact numbers.
    EXPECT_LE(streaming, 10);
    EXPECT_GE(refused, 20);
    EXPECT_LE(horse::TAnswerBudget::Held(), horse::TAnswerBudget::Limit());
    // A list answers meanwhile.
    auto list = ApiClient()->Get("/api/v2/nimbrel/pyx/tbl_entidade");
    // A small answer still fits in the rest of the budget while the long ones are being held, so
    // other callers are not shut out.
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200) << list->body.substr(0, 300);
    // Read now, the held answers are whole.
    std::vector<std::string> texts(held.size());
    std::vector<std::thread> readers;
    // One reader for each accepted answer, all at the same time, each writing only its own slot of
    // texts. Asking for Head again costs nothing, as it is already received. The slots of refused
    // calls stay empty and are skipped below.
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i]->Head().substr(0, 12) == "HTTP/1.1 200") readers.emplace_back([&, i] { texts[i] = held[i]->Body(); });
    for (auto& reader : readers) reader.join();
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        ASSERT_FALSE(text.ends_with("<cut>")) << text.size();
        EXPECT_TRUE(text.starts_with("{\"status\":true,\"data\":[{\"n\":1,")) << text.substr(0, 100);
        // Counts the rows by the separators between them: 2,999 of "},{" make 3,000 rows. The
        // texts of RowsSql contain no braces, so a separator cannot turn up inside a value.
        size_t rows = 1;
        for (size_t p = text.find("},{"); p != std::string::npos; p = text.find("},{", p + 3)) ++rows;
        EXPECT_EQ(rows, 3000u);
    }
}
