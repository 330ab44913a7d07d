// Firebird attachments through the client library's OO API, the library loaded at run time.
//
// TFbAttachment is one physical connection, used by one thread at a time. Statements are sent as they
// are written (no macro or escape processing). Outside an explicit transaction every statement runs in a
// transaction of its own, committed at once (a query: after its rows are read). Text is UTF-8 here and
// converted from and to the connection's character set (ISO8859_1 when none is given) at this boundary.
// Failures throw EDatabaseError with the server's message, lines separated by "\n".
#pragma once

#include "platform/db/DataSet.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {

// The stop of the process: from `at` on, every operation on any attachment that still runs is cancelled as
// when its own deadline passes (it fails with "O servidor está parando..."), and one started shortly before
// or after gets a second, enough for a rollback or a closing record. From then on no transaction begins and
// an open one runs no further statement (it fails the same way and is rolled back by its owner), so a long
// run of short statements ends too. ClearOperationsStop lifts it.
void CancelOperationsAt(std::chrono::steady_clock::time_point at);
// The embedded engine's lock files in `folder` (made, mode 0700) instead of the system's, which a user
// outside the firebird group may not write: FIREBIRD_LOCK, unless the environment names one already. Call
// before the client library is first loaded, while no other thread reads the environment.
void UseEngineLockFolder(const std::string& folder);
void ClearOperationsStop();

struct TFbAttachParams {
    std::string ClientLibrary;  // path of libfbclient; empty: "libfbclient.so.2"
    bool Embedded = false;      // attach the database file through the embedded engine (no host)
    std::string Host = "127.0.0.1";
    int Port = 3050;
    std::string Database;
    std::string UserName;
    std::string Password;
    std::string Role;
    std::string CharSet;
    int ConnectTimeoutSeconds = 10;
    int LockTimeoutSeconds = 30;
    // The longest one operation (a statement with its rows, a commit, a ping) may take; 0: no limit. When
    // it passes, the operation is cancelled through the attachment and, if the server does not answer even
    // that, the connection is closed from this side; the operation fails with EDatabaseError.
    int StatementTimeoutSeconds = 120;

    // "host/port:database", or the database alone for the embedded engine.
    std::string AttachString() const;
};

class TFbAttachment;

// The rows of a query read a batch at a time while its cursor stays open. It holds its statement and
// transaction (its own, read-committed, unless the attachment's explicit one is open) until the rows end,
// a fetch fails or it is destroyed; it must not outlive its attachment.
class TFbRows {
public:
    ~TFbRows();
    TFbRows(const TFbRows&) = delete;
    TFbRows& operator=(const TFbRows&) = delete;
    // Replaces `into` with the fields and the next rows, at most `max`; false once no row follows them.
    bool Fetch(TMemDataSet& into, int max);

    struct TImpl;

private:
    friend class TFbAttachment;
    TFbRows();
    std::unique_ptr<TImpl> impl_;
};
class TFbPrepared;

class TFbAttachment {
public:
    explicit TFbAttachment(const TFbAttachParams& params);
    ~TFbAttachment();
    TFbAttachment(const TFbAttachment&) = delete;
    TFbAttachment& operator=(const TFbAttachment&) = delete;

    const TFbAttachParams& Params() const { return params_; }

    // The explicit transaction. A commit the server refuses raises and leaves the transaction open, to be
    // rolled back; a failed rollback raises and drops the transaction (the link is then suspect).
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs a statement; positional parameters bind "?" markers in order. Returns the rows affected.
    // A statement with a result (a SELECT, or RETURNING) fills `result` when one is given.
    int Execute(const std::string& sql, const std::vector<TValue>& params = {}, TMemDataSet* result = nullptr,
                int maxRows = 300000);
    // While reuse is on (a count: each ReuseStatements(true) wants its ReuseStatements(false)), Execute keeps
    // the statement of a text from its second run on, up to kReusedStatements texts, and runs it again for
    // the same text instead of preparing it anew; the last ReuseStatements(false) releases them. For a run
    // that repeats a few texts many times (one statement per parent row); a text run once is not kept, and a
    // kept statement goes when it fails.
    void ReuseStatements(bool on);
    static constexpr size_t kReusedStatements = 64;
    // Prepares a statement without a result (an INSERT, UPDATE or DELETE) for many runs; see TFbPrepared.
    std::unique_ptr<TFbPrepared> Prepare(const std::string& sql);
    // Runs a query and reads its rows (at most maxRows) into `result`.
    void Query(const std::string& sql, const std::vector<TValue>& params, TMemDataSet& result, int maxRows = 300000);

    // Opens a query's cursor, its rows to be read a batch at a time; positional parameters bind "?" markers
    // in order. Raises as Execute does, also when the statement is not a query.
    std::unique_ptr<TFbRows> OpenRows(const std::string& sql, const std::vector<TValue>& params = {});

    // True when the server answers.
    bool Ping();
    // Whether a failure since the last check may have broken the link.
    bool HadFailure() const { return hadFailure_; }
    void ClearFailure() { hadFailure_ = false; }
    // Whether an operation passed its deadline: the link may be closed or its server stalled; not reused.
    bool TimedOut() const { return timedOut_; }

    // Replaces ":NAME" markers of the given names (outside literals, quoted names and comments) by "?" and
    // returns the names in the order they appear.
    static std::string BindNamedParams(const std::string& sql, const std::vector<std::string>& names,
                                       std::vector<std::string>& order);

    struct TImpl;

private:
    friend class TFbRows;
    friend class TFbPrepared;
    TFbAttachParams params_;
    std::unique_ptr<TImpl> impl_;
    bool hadFailure_ = false;
    bool timedOut_ = false;
};

// A statement prepared once on an attachment and run many times: positional parameters bind its "?"
// markers in order. Each run goes in the attachment's explicit transaction when one is open, else in one of
// its own. It must be released before its attachment.
class TFbPrepared {
public:
    ~TFbPrepared();
    TFbPrepared(const TFbPrepared&) = delete;
    TFbPrepared& operator=(const TFbPrepared&) = delete;

    // Runs the statement; returns the rows affected.
    int Execute(const std::vector<TValue>& params);

private:
    friend class TFbAttachment;
    struct TStatement;
    TFbPrepared(TFbAttachment& att, std::unique_ptr<TStatement> statement);

    TFbAttachment& att_;
    std::unique_ptr<TStatement> statement_;
};

// Security service of a server: users managed through the services API (servers that lack SQL user
// management).
class TFbServiceManager {
public:
    // Attaches to "host/port:service_mgr" as the given login.
    TFbServiceManager(const std::string& clientLibrary, const std::string& hostAndPort, const std::string& user,
                      const std::string& password);
    ~TFbServiceManager();
    bool UserExists(const std::string& userName);
    void AddUser(const std::string& userName, const std::string& password, const std::string& firstName);

    struct TImpl;

private:
    std::unique_ptr<TImpl> impl_;
};

}  // namespace platform::db
