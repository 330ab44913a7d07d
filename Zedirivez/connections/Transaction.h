// TTransaction: one transaction of a connection, as an object. It starts when it is made and rolls back
// when it ends without a commit, so that an exception or an early return never leaves work half done.
// Commit raises ECommitError, with the database's message, when the database refuses the commit; the
// transaction is rolled back by then and nothing of it is written. A failed commit is a failed request.
//
// While an isolation transaction is open on the connection, the object owns nothing: the work belongs to
// the isolation transaction, and Commit and Rollback leave it alone.
#pragma once

#include "Zedirivez/interfaces/connection.h"

class ECommitError : public platform::db::EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TTransaction {
public:
    // Starts the transaction; raises the database's failure.
    explicit TTransaction(IConnection& AConnection);
    ~TTransaction() { Rollback(); }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // Raises ECommitError when the database refuses; a second commit, or one after Rollback, is a
    // programming error (std::logic_error).
    void Commit();
    // Rolls back now when the transaction is still open. A failure is logged, not raised: the link is
    // then broken and its owner closes it.
    void Rollback() noexcept;
    // Whether the transaction is this object's own (no isolation transaction was open).
    bool Owned() const { return FState != TState::NotOwned; }

private:
    enum class TState { Open, Ended, NotOwned };
    IConnection& FConnection;
    TState FState = TState::NotOwned;
};
