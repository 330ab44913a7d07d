// The server program stopped by SIGTERM while requests and a background run are in flight, on the Firebird
// test server: a list waiting for the accounting server, a 20,000-item batch save waiting on a row lock in
// the middle of its transaction, and a background SQL run waiting on another lock. Within StopTimeout the
// list ends with its answer, the save and the run are cancelled and rolled back (the batch is all there or
// not at all), and the program exits 0. The batches are of the year 2043 and entity 5.
#include "tests/fakes/FakeAccountingBatches.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/db/Firebird.h"
#include "platform/text/BrFormat.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using json = nlohmann::ordered_json;
using platform::db::TFbAttachment;
using platform::db::TMemDataSet;
using platform::db::TValue;
using TClock = std::chrono::steady_clock;

using testing_support::UnusedPort;

namespace {

const char* const kAccessKey = "chave-de-acesso-do-teste-de-parada";
const int kStopTimeout = 3;

std::string Token() {
    TAuthSettings::AccessKey = kAccessKey;
    TAuthSettings::RefreshKey = "outra-chave";
    json sub = {{"index", "1"},
                {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                {"key", TLibSystemSecurity::EncodeBase31(testing_support::TestEnv("NIMBREL_TEST_FB_PASSWORD"))},
                {"entCodigo", 1},
                {"accessRouterUser", "orvanePYX"}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
}

int Count(TFbAttachment& db, const std::string& sql) {
    TMemDataSet rows;
    db.Query("SELECT COUNT(*) AS N FROM " + sql, {}, rows);
    return rows.FieldByName("N").AsInteger();
}

// Polls (the monitoring tables have no event) until a statement of another attachment that contains `text`
// is active, at most `seconds`.
bool StatementRuns(TFbAttachment& db, const std::string& text, int seconds = 30) {
    for (auto until = TClock::now() + std::chrono::seconds(seconds); TClock::now() < until;) {
        TMemDataSet rows;
        db.Query("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                 "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING ?",
                 {TValue::Text(text)}, rows);
        if (rows.FieldByName("N").AsInteger() > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Holds the accounting server's answer until released.
struct TGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool arrived = false, open = false;
    void Pass() {
        std::unique_lock lock(mutex);
        arrived = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(30), [this] { return open; });
    }
    bool WaitArrived() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [this] { return arrived; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// The server program on its own port, with its console read until it says it listens.
class TServerProcess {
public:
    explicit TServerProcess(const testing_support::TTempDir& dir) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string exe = NIMBREL_SERVER_EXE, flag = "--config-dir", cfg = dir.Path(), pflag = "--product-dir",
                    product = dir.Path() + "product";
        char* argv[] = {exe.data(), flag.data(), cfg.data(), pflag.data(), product.data(), nullptr};
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        fd_ = out[0];
    }
    ~TServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    pid_t Pid() const { return pid_; }
    const std::string& Console() const { return console_; }

    // Reads the console until `text` appears or it ends, at most `seconds`.
    bool WaitFor(const std::string& text, int seconds) {
        for (auto until = TClock::now() + std::chrono::seconds(seconds); console_.find(text) == std::string::npos;) {
            if (!ReadSome(until)) return false;
        }
        return true;
    }
    // Waits for the program's end (its output closed, then its status), at most `seconds`; the exit code, or
    // -1 when it did not exit in time or ended by a signal.
    int WaitExit(int seconds) {
        const auto until = TClock::now() + std::chrono::seconds(seconds);
        while (ReadSome(until)) {
        }
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (TClock::now() >= until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    // False at the end of the output or when the time is up.
    bool ReadSome(TClock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
        if (left <= 0 || fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        console_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = 0;
    int fd_ = -1;
    std::string console_;
};

// Polls (no event tells it) until a connection to the port is refused, at most `seconds`.
bool ListenerClosed(int port, int seconds) {
    for (auto until = TClock::now() + std::chrono::seconds(seconds); TClock::now() < until;) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool refused = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
        ::close(s);
        if (refused) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

httplib::Headers Period() {
    return {{"exercicio", "2043"}, {"competencia", "3"}, {"entidade", "5"}, {"idusuario", "77"},
            {"Authorization", "Bearer " + Token()}};
}

json BatchBody(int items) {
    json list = json::array();
    for (int n = 1; n <= items; ++n)
        list.push_back({{"cditem", n}, {"competencia", 3}, {"entCodigo", 5}, {"codReduzido", 910},
                        {"subElemento", "5"}, {"historico", "folha de março"}, {"valor", 125.25}, {"mesContabil", 3}});
    return {{"cdlote", 50}, {"idsistema", 3}, {"ano", 2043}, {"tplote", 1}, {"dtinicio", "01/03/2043"},
            {"dtfim", "2043-03-31"}, {"vltotal", 777.77}, {"qtdtotal", items}, {"situacao", 0},
            {"ipcItemDotacaoArray", list}};
}

}  // namespace

TEST(StopUnderLoad, RequestsInFlightEndCleanlyAndTheProgramExitsZero) {
    ASSERT_FALSE(testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE").empty())
        << "the test script starts Firebird (scripts/test.sh)";
    TFbAttachment db(testing_support::TestServerAttachParams(5, 30));
    const std::string year = " WHERE ANO = 2043";
    for (const char* table : {"IPC_LOTE", "IPC_ITEM_DOTACAO"}) db.Execute(std::string("DELETE FROM ") + table + year);
    // Batch 50 with three items: the save replaces them; 51: the background run's row; 52: what the list shows.
    for (int batch : {50, 51, 52})
        db.Execute("INSERT INTO IPC_LOTE (CDLOTE, IDSISTEMA, ANO, TPLOTE, SITUACAO, MES_CONTABIL, ENT_CODIGO, VLTOTAL) "
                   "VALUES (?, 3, 2043, 1, 0, 3, 5, 100)",
                   {TValue::Int(batch)});
    for (auto [batch, item] : std::vector<std::pair<int, int>>{{50, 1}, {50, 2}, {50, 3}, {52, 1}})
        db.Execute("INSERT INTO IPC_ITEM_DOTACAO (CDLOTE, IDSISTEMA, ANO, TPLOTE, CDITEM, COMPETENCIA, ENT_CODIGO, "
                   "VALOR, MES_CONTABIL, HISTORICO) VALUES (?, 3, 2043, 1, ?, 3, 5, 10, 3, 'antigo')",
                   {TValue::Int(batch), TValue::Int(item)});

    TGate gate;
    testing_support::TFakeHttpPeer accounting, logService;
    accounting.Handle(testing_support::TFakeAccountingBatches::kPath, [&gate](const httplib::Request&, httplib::Response& res) {
        gate.Pass();
        res.set_content(R"({"status":true,"data":[]})", "application/json");
    });
    db.Execute("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 1");
    db.Execute("INSERT INTO ENTIDADE_NIMBREL (ID, ID_SISTEMA, SRV_CODIGO, IP, PORTA) VALUES (9141, 1, 4, '127.0.0.1', ?)",
               {TValue::Int(accounting.Port())});

    // The locks the save and the run will wait on, held until the program has ended.
    TFbAttachment blocker(testing_support::TestServerAttachParams(5, 30));
    blocker.StartTransaction();
    blocker.Execute("UPDATE IPC_ITEM_DOTACAO SET HISTORICO = 'preso' WHERE ANO = 2043 AND CDLOTE = 50 AND CDITEM = 2");
    blocker.Execute("UPDATE IPC_LOTE SET VLTOTAL = 1 WHERE ANO = 2043 AND CDLOTE = 51");

    testing_support::TTempDir dir;
    const int port = UnusedPort();
    const std::string cs = testing_support::TestEnv("NIMBREL_TEST_FB_HOST") + "/" +
                           testing_support::TestEnv("NIMBREL_TEST_FB_PORT") + ":" +
                           testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE") + "|3";
    dir.Write("log/NIMBREL.BKP", "");
    dir.Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" + cs + "\r\n");
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nusePool=1\r\nport=" + std::to_string(port) +
                                  "\r\nLogServicePort=" + std::to_string(logService.Port()) +
                                  "\r\nHubPort=" + std::to_string(logService.Port()) + "\r\nTokenAccessKey=" + kAccessKey +
                                  "\r\nTokenRefreshKey=outra-chave\r\nStopTimeout=" + std::to_string(kStopTimeout) + "\r\n");
    setenv("NIMBREL_DB_ADMIN_PASSWORD", testing_support::TestEnv("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);
    TServerProcess server(dir);
    ASSERT_GT(server.Pid(), 0);
    ASSERT_TRUE(server.WaitFor("Server rodando na porta " + std::to_string(port), 60)) << server.Console();

    auto client = [port] {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_read_timeout(60, 0);
        c->set_write_timeout(60, 0);
        return c;
    };
    const std::string base = "/api/v1/nimbrel/pyx/ipc/lote";
    auto save = std::async(std::launch::async, [&] {
        return client()->Post(base, Period(), BatchBody(20000).dump(), "application/json");
    });
    ASSERT_TRUE(StatementRuns(db, "DELETE FROM IPC_ITEM_DOTACAO")) << "the save never waited on the locked item";

    const std::string run = "UPDATE IPC_LOTE SET VLTOTAL = 2 WHERE ANO = 2043 AND CDLOTE = 51";
    auto started = client()->Post("/api/v1/nimbrel/execute/",
                                  {{"type", "edtExecute"}, {"useSocket", "true"}, {"Authorization", "Bearer " + Token()}},
                                  json{{"command", TTextCodec::EncodeBase64(run)}, {"ignoresocket", true}}.dump(),
                                  "application/json");
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 200) << started->body;
    const std::string protocol = json::parse(started->body)["data"].value("id", "");
    ASSERT_FALSE(protocol.empty()) << started->body;
    ASSERT_TRUE(StatementRuns(db, run)) << "the background run never waited on the locked batch";

    auto list = std::async(std::launch::async, [&] { return client()->Get(base, Period()); });
    ASSERT_TRUE(gate.WaitArrived()) << "the list never asked the accounting server";

    const auto stopAt = TClock::now();
    ASSERT_EQ(kill(server.Pid(), SIGTERM), 0);
    // Once the listener is closed the stop is under way: the list, still waiting, may end now.
    const bool closed = ListenerClosed(port, 10);
    gate.Open();
    EXPECT_TRUE(closed) << "the server went on accepting connections";

    const int exitCode = server.WaitExit(kStopTimeout + 15);
    const double took = std::chrono::duration<double>(TClock::now() - stopAt).count();
    EXPECT_EQ(exitCode, 0) << server.Console();
    EXPECT_LT(took, kStopTimeout + 5) << "the stop took " << took << " s";
    EXPECT_NE(server.Console().find("- Stopping Server"), std::string::npos) << server.Console();

    // The list ended with its whole answer.
    auto listed = list.get();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200) << listed->body;
    json listBody = json::parse(listed->body, nullptr, false);
    ASSERT_TRUE(listBody.is_object()) << listed->body;
    // One line per item of the period, as committed: the save in flight shows nothing of its own.
    std::vector<int> listedBatches;
    for (auto& line : listBody["data"]["ipcLoteArray"]) listedBatches.push_back(line["cdlote"].get<int>());
    EXPECT_EQ(listedBatches, (std::vector<int>{50, 50, 50, 52})) << listed->body;
    // The save: a whole answer of its failure, or the connection closed without one.
    auto saved = save.get();
    if (saved) {
        EXPECT_EQ(saved->status, 400) << saved->body;
        EXPECT_TRUE(json::parse(saved->body, nullptr, false).is_object()) << saved->body;
        EXPECT_NE(saved->body.find("O servidor está parando"), std::string::npos) << saved->body;
    }

    blocker.Rollback();
    // All of the batch or none of it: here none, since its transaction was cut off.
    const int items = Count(db, "IPC_ITEM_DOTACAO WHERE ANO = 2043 AND CDLOTE = 50");
    const int newItems = Count(db, "IPC_ITEM_DOTACAO WHERE ANO = 2043 AND CDLOTE = 50 AND "
                                   "HISTORICO <> 'antigo'");
    const int newHeader = Count(db, "IPC_LOTE WHERE ANO = 2043 AND CDLOTE = 50 AND VLTOTAL = 777.77");
    EXPECT_TRUE((items == 3 && newItems == 0 && newHeader == 0) || (items == 20000 && newItems == 20000 && newHeader == 1))
        << items << " items, " << newItems << " new, header " << newHeader;
    EXPECT_EQ(items, 3);
    // The background run was cancelled: its change is not there and its record tells that it failed.
    EXPECT_EQ(Count(db, "IPC_LOTE WHERE ANO = 2043 AND CDLOTE = 51 AND VLTOTAL = 2"), 0);
    TMemDataSet record;
    db.Query("SELECT STATUS, RESPONSE_CONTENT FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = ?", {TValue::Text(protocol)}, record);
    ASSERT_EQ(record.RecordCount(), 1);
    EXPECT_EQ(record.FieldByName("STATUS").AsInteger(), 4);
    EXPECT_NE(record.FieldByName("RESPONSE_CONTENT").AsString().find("O servidor está parando"), std::string::npos)
        << record.FieldByName("RESPONSE_CONTENT").AsString();

    for (const char* table : {"IPC_LOTE", "IPC_ITEM_DOTACAO"}) db.Execute(std::string("DELETE FROM ") + table + year);
    db.Execute("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 1");
}

// A log service and an audit gateway that accept connections and never answer: every post to them waits for
// its time-out. With 1,000 request lines queued for the one and three records for the other, SIGTERM still
// ends the program within StopTimeout; the lines it could not post are written to the console and the
// records to a file of unsent records.
TEST(StopUnderLoad, AHangingLogServiceAndAuditGatewayHoldNoStop) {
    ASSERT_FALSE(testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE").empty())
        << "the test script starts Firebird (scripts/test.sh)";
    const int hanging = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(hanging, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(hanging, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(hanging, 1024), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(hanging, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int logPort = ntohs(addr.sin_port);

    testing_support::TTempDir dir;
    const int port = UnusedPort();
    const std::string cs = testing_support::TestEnv("NIMBREL_TEST_FB_HOST") + "/" +
                           testing_support::TestEnv("NIMBREL_TEST_FB_PORT") + ":" +
                           testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE") + "|3";
    dir.Write("log/NIMBREL.BKP", "");
    dir.Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" + cs + "\r\n");
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nShowLogs=1\r\nport=" + std::to_string(port) +
                                  "\r\nLogServicePort=" + std::to_string(logPort) + "\r\nHubPort=" +
                                  std::to_string(UnusedPort()) + "\r\nAuditGatewayUrl=http://127.0.0.1:" +
                                  std::to_string(logPort) + "/api/v2/logs/audit\r\nTokenAccessKey=" + kAccessKey +
                                  "\r\nTokenRefreshKey=outra-chave\r\nStopTimeout=" + std::to_string(kStopTimeout) + "\r\n");
    setenv("NIMBREL_DB_ADMIN_PASSWORD", testing_support::TestEnv("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);
    TServerProcess server(dir);
    ASSERT_GT(server.Pid(), 0);
    ASSERT_TRUE(server.WaitFor("Server rodando na porta " + std::to_string(port), 60)) << server.Console();
    // The console is read to the end from here on, so that a full pipe never holds the server.
    auto exited = std::async(std::launch::async, [&server] { return server.WaitExit(600); });

    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    for (int c = 0; c < 10; ++c)
        callers.emplace_back([port, &answered] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30, 0);
            for (int n = 0; n < 100; ++n) {
                auto res = client.Get("/checkStatus", {{"User-Agent", "parada-" + std::to_string(n)}});
                if (res && res->status == 200) ++answered;
            }
        });
    for (auto& t : callers) t.join();
    ASSERT_EQ(answered.load(), 1000);
    httplib::Client audited("127.0.0.1", port);
    for (int n = 0; n < 3; ++n) {
        auto res = audited.Post("/api/v1/nimbrel/checkVersion", {{"Authorization", "Bearer " + Token()}},
                                json{{"name", "registro-" + std::to_string(n)}, {"version", "1"}, {"idSistema", "3"}}.dump(),
                                "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }

    const auto stopAt = TClock::now();
    ASSERT_EQ(kill(server.Pid(), SIGTERM), 0);
    const bool ended = exited.wait_for(std::chrono::seconds(kStopTimeout + 5)) == std::future_status::ready;
    const double took = std::chrono::duration<double>(TClock::now() - stopAt).count();
    if (!ended) kill(server.Pid(), SIGKILL);
    const int exitCode = exited.get();
    ::close(hanging);
    ASSERT_TRUE(ended) << "the stop took more than " << kStopTimeout + 5 << " s";
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(took, kStopTimeout + 5) << "the stop took " << took << " s";
    // The request lines that were not posted are on the console, the last one among them.
    const std::string& console = server.Console();
    EXPECT_NE(console.find("AGENT: parada-99"), std::string::npos) << console.substr(console.size() > 4000 ? console.size() - 4000 : 0);
    // The audit records, in the order they were made.
    std::string unsent;
    for (auto& entry : std::filesystem::directory_iterator(dir.Path() + "log"))
        if (entry.path().filename().string().rfind("audit-unsent-", 0) == 0) unsent += dir.Read("log/" + entry.path().filename().string());
    const size_t first = unsent.find("registro-0"), second = unsent.find("registro-1"), third = unsent.find("registro-2");
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos && third != std::string::npos && first < second &&
                second < third)
        << unsent;
    EXPECT_EQ(std::count(unsent.begin(), unsent.end(), '\n'), 3) << unsent;
}

// The audit trail across stops and crashes, the gateway away (a port where nothing listens) and then back:
// the records of a run that stopped (its unsent file) and those spooled by a run killed with SIGKILL are posted
// at the next start with the gateway there, oldest first, with the server's own credential; a start killed
// while it posts them goes on at the next start from the record under way. Only the record in memory at the
// kill (the one being posted: AuditQueueLimit 1) may be lost.
TEST(StopUnderLoad, AuditRecordsOnDiskArriveAfterAKillAtTheNextStart) {
    ASSERT_FALSE(testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE").empty())
        << "the test script starts Firebird (scripts/test.sh)";
    testing_support::TTempDir dir;
    testing_support::TFakeHttpPeer logService;
    const std::string cs = testing_support::TestEnv("NIMBREL_TEST_FB_HOST") + "/" +
                           testing_support::TestEnv("NIMBREL_TEST_FB_PORT") + ":" +
                           testing_support::TestEnv("NIMBREL_TEST_FB_DATABASE") + "|3";
    dir.Write("log/NIMBREL.BKP", "");
    dir.Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" + cs + "\r\n");
    setenv("NIMBREL_DB_ADMIN_PASSWORD", testing_support::TestEnv("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);
    const std::string credential = "Bearer credencial-do-servidor";
    int port = 0;
    auto start = [&](const std::string& gateway, bool withCredential) {
        port = UnusedPort();
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nport=" + std::to_string(port) +
                                      "\r\nLogServicePort=" + std::to_string(logService.Port()) + "\r\nHubPort=" +
                                      std::to_string(logService.Port()) + "\r\nAuditGatewayUrl=" + gateway +
                                      "/api/v2/logs/audit\r\nAuditQueueLimit=1\r\nTokenAccessKey=" + kAccessKey +
                                      "\r\nTokenRefreshKey=outra-chave\r\nStopTimeout=" + std::to_string(kStopTimeout) +
                                      (withCredential ? "\r\nAuditGatewayToken=" + credential : std::string()) + "\r\n");
        auto server = std::make_unique<TServerProcess>(dir);
        EXPECT_TRUE(server->WaitFor("Server rodando na porta " + std::to_string(port), 60)) << server->Console();
        return server;
    };
    auto post = [&](const std::string& name) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        auto res = client.Post("/api/v1/nimbrel/checkVersion", {{"Authorization", "Bearer " + Token()}},
                               json{{"name", name}, {"version", "1"}, {"idSistema", "3"}}.dump(), "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    };
    auto unsentFiles = [&] {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(dir.Path() + "log"))
            if (entry.path().filename().string().rfind("audit-", 0) == 0) names.push_back(entry.path().filename().string());
        return names;
    };
    const std::string away = "http://127.0.0.1:" + std::to_string(UnusedPort());

    // A run that stops: its records go to an unsent file.
    {
        auto server = start(away, false);
        for (int n = 0; n < 3; ++n) post("primeira-" + std::to_string(n));
        ASSERT_EQ(kill(server->Pid(), SIGTERM), 0);
        EXPECT_EQ(server->WaitExit(kStopTimeout + 15), 0) << server->Console();
    }
    ASSERT_FALSE(unsentFiles().empty());
    // A run without the server's credential leaves them waiting, says so, and is killed with its records spooled.
    {
        auto server = start(away, false);
        EXPECT_TRUE(server->WaitFor("AuditGatewayToken", 10)) << server->Console();
        EXPECT_NE(server->Console().find("o gateway de auditoria está atrasado"), std::string::npos) << server->Console();
        for (int n = 0; n < 5; ++n) post("segunda-" + std::to_string(n));
        ASSERT_EQ(kill(server->Pid(), SIGKILL), 0);
        server->WaitExit(10);
    }

    // The gateway is back: it takes two records, then holds the third until released, and the run is killed.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> arrived, credentials;
    bool holding = true;
    testing_support::TFakeHttpPeer gateway;
    gateway.Handle("/api/v2/logs/audit/", [&](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex);
        const json record = json::parse(req.body, nullptr, false);
        const std::string name = record.is_object() && record["body"].is_object() ? record["body"].value("name", "") : "";
        arrived.push_back(name);
        credentials.push_back(req.get_header_value("Authorization"));
        cv.notify_all();
        if (arrived.size() == 3) cv.wait_for(lock, std::chrono::seconds(60), [&] { return !holding; });
        res.status = 201;
        res.set_content("{}", "application/json");
    });
    auto waitArrived = [&](size_t count) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrived.size() >= count; });
    };
    {
        auto server = start(gateway.BaseUrl(), true);
        EXPECT_TRUE(waitArrived(3)) << server->Console();
        ASSERT_EQ(kill(server->Pid(), SIGKILL), 0);
        server->WaitExit(10);
    }
    std::vector<std::string> before;
    {
        std::lock_guard lock(mutex);
        before = arrived;
        holding = false;
        cv.notify_all();
    }
    EXPECT_EQ(before, (std::vector<std::string>{"primeira-0", "primeira-1", "primeira-2"}));

    // The next start posts the rest, from the record that was under way.
    const std::vector<std::string> all = {"primeira-0", "primeira-1", "primeira-2", "segunda-1",
                                          "segunda-2",  "segunda-3",  "segunda-4"};
    {
        auto server = start(gateway.BaseUrl(), true);
        EXPECT_TRUE(waitArrived(all.size() + 1)) << server->Console();
        // The server takes the last answer in a moment: the status route is asked until it tells so.
        httplib::Client client("127.0.0.1", port);
        json audit;
        for (auto until = TClock::now() + std::chrono::seconds(10); TClock::now() < until;) {
            auto status = client.Get("/checkStatus");
            ASSERT_TRUE(status);
            audit = json::parse(status->body)["data"]["auditoria"];
            if (audit["atrasado"] == false) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(audit["atrasado"], false) << audit;
        EXPECT_EQ(audit["bytesDeExecucoesAnteriores"], 0) << audit;
        ASSERT_EQ(kill(server->Pid(), SIGTERM), 0);
        EXPECT_EQ(server->WaitExit(kStopTimeout + 15), 0) << server->Console();
    }
    std::lock_guard lock(mutex);
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), all.begin() + 2, all.end());
    EXPECT_EQ(arrived, expected);
    for (auto& c : credentials) EXPECT_EQ(c, credential);
    EXPECT_TRUE(unsentFiles().empty()) << unsentFiles().front();
}
