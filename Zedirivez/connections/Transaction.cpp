/*
 * Ties a connection's transaction to one object through its state: Commit and Rollback reach the
 * connection only while it is Open, and a refused commit passes through Rollback before its error
 * is raised.
 */
#include "Zedirivez/connections/Transaction.h"

#include "Zedirivez/lib/LibFunctionsLog.h"

#include <stdexcept>

TTransaction::TTransaction(IConnection& AConnection) : FConnection(AConnection) {
    FState = FConnection.TransactionBegin() ? TState::Open : TState::NotOwned;
}

void TTransaction::Commit() {
    if (FState == TState::NotOwned) return;
    if (FState == TState::Ended) throw std::logic_error("A transação já foi encerrada");
    try {
        FConnection.TransactionCommit();
        FState = TState::Ended;
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // The state is still Open here, so this does reach the connection.
        Rollback();
        throw ECommitError(message);
    }
}

void TTransaction::Rollback() noexcept {
    if (FState != TState::Open) return;
    // Set before the call, so that the destructor does not repeat a rollback that failed.
    FState = TState::Ended;
    try {
        FConnection.TransactionRollback();
    } catch (const std::exception& e) {
        try {
            TLibFunctions::PrintLogs(Tlogs{"[TTransaction.Rollback]", e.what()}, true);
        } catch (...) {
        }
    } catch (...) {
    }
}
