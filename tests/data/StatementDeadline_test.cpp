// Operation deadlines of the Firebird layer against the real test server: a statement that runs too long is
// cancelled and the attachment stays usable; with the server's process stopped, a statement on an open
// attachment, a commit and a new attachment all fail within their deadlines instead of waiting for it.
#include "platform/db/Firebird.h"
#include "platform/db/StopGrace.h"
#include "platform/db/Pool.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

using platform::db::EDatabaseError;
using platform::db::TFbAttachment;
using platform::db::TFbAttachParams;
using platform::db::TMemDataSet;

namespace {

TFbAttachParams TestServer(int statementSeconds) { return testing_support::TestServerAttachParams(2, statementSeconds); }

std::string Env(const char* name) { return testing_support::TestEnv(name); }

// Stops the test server's process for the life of the object (SIGSTOP, then SIGCONT).
class TStoppedServer {
public:
    TStoppedServer() {
        std::ifstream in(Env("NIMBREL_TEST_FB_PIDFILE"));
        in >> pid_;
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }
    ~TStoppedServer() {
        if (pid_ > 0) kill(pid_, SIGCONT);
    }
    bool Stopped() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fails with the deadline's message within `limit` seconds.
template <typename F>
void ExpectDeadline(F&& operation, double limit, const char* what) {
    const auto t0 = std::chrono::steady_clock::now();
    try {
        operation();
        ADD_FAILURE() << what << " succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("não respondeu"), std::string::npos) << what << ": " << e.what();
    }
    EXPECT_LT(SecondsSince(t0), limit) << what;
}

class StatementDeadline : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Env("NIMBREL_TEST_FB_DATABASE").empty()) << "the test script starts Firebird (scripts/test.sh)";
    }
};

}  // namespace

TEST_F(StatementDeadline, ALongStatementIsCancelledAndTheAttachmentStaysUsable) {
    TFbAttachment att(TestServer(1));
    TMemDataSet rows;
    // Runs for far longer than a second: a cross join of the system fields.
    ExpectDeadline([&] { att.Query("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C", {}, rows); }, 10,
                   "long statement");
    EXPECT_TRUE(att.TimedOut());
    att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
    EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1);
}

TEST_F(StatementDeadline, AStoppedServerFailsOperationsWithinTheirDeadlines) {
    TFbAttachment att(TestServer(1));
    TFbAttachment inTransaction(TestServer(1));
    TMemDataSet rows;
    att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
    inTransaction.StartTransaction();
    inTransaction.Execute("UPDATE RDB$DATABASE SET RDB$DESCRIPTION = RDB$DESCRIPTION WHERE 1 = 0");
    {
        TStoppedServer stopped;
        ASSERT_TRUE(stopped.Stopped());
        // Cancelled at 1 s, then the link closed from this side when the server does not answer that either.
        ExpectDeadline([&] { att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows); }, 8, "statement");
        EXPECT_TRUE(att.TimedOut());
        ExpectDeadline([&] { inTransaction.Commit(); }, 8, "commit");
        // A new attachment gives up after its connect timeout.
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_THROW(TFbAttachment fresh(TestServer(1)), EDatabaseError);
        EXPECT_LT(SecondsSince(t0), 8);
    }
    // Once the server runs again, new attachments work.
    TFbAttachment again(TestServer(1));
    again.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
    EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1);
}

// The process's stop: an operation without a limit of its own is cancelled by it, with a message that says
// so; the attachment stays usable, and an operation begun after the stop's time still gets its grace.
TEST_F(StatementDeadline, TheStopCancelsOperationsWithoutALimitOfTheirOwn) {
    struct TLift {
        ~TLift() { platform::db::ClearOperationsStop(); }
    } lift;
    TFbAttachment att(TestServer(0));
    TMemDataSet rows;
    platform::db::CancelOperationsAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    try {
        att.Query("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C", {}, rows);
        ADD_FAILURE() << "the long statement ran to its end";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("O servidor está parando"), std::string::npos) << e.what();
    }
    EXPECT_LT(SecondsSince(t0), 10);
    att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
    EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1);
}

// Once the stop's time has come, a transaction runs no further statement, however short (a batch of many
// would otherwise go on to its end), and none begins; its rollback and statements with their own
// transaction still run.
TEST_F(StatementDeadline, AfterTheStopsTimeATransactionRunsNoFurtherStatement) {
    struct TLift {
        ~TLift() { platform::db::ClearOperationsStop(); }
    } lift;
    TFbAttachment att(TestServer(0));
    TMemDataSet rows;
    att.StartTransaction();
    att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
    platform::db::CancelOperationsAt(std::chrono::steady_clock::now());
    for (int round = 0; round < 2; ++round) {
        try {
            att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
            ADD_FAILURE() << "a statement ran in the transaction after the stop's time";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("O servidor está parando"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(att.InTransaction());
    att.Rollback();
    EXPECT_THROW(att.StartTransaction(), EDatabaseError);
    EXPECT_FALSE(att.InTransaction());
    {
        // A closing record is written in a transaction with the grace.
        platform::db::TStopGraceScope closing;
        att.StartTransaction();
        att.Query("SELECT 2 AS N FROM RDB$DATABASE", {}, rows);
        EXPECT_EQ(rows.FieldByName("N").AsInteger(), 2);
        att.Commit();
    }
    att.Query("SELECT 1 AS N FROM RDB$DATABASE", {}, rows);
    EXPECT_EQ(rows.FieldByName("N").AsInteger(), 1);
}
