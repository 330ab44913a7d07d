// The deadlines of the operations on attachments, and the stop of the process that cuts them short.
//
// A watch thread follows the operations that run. When one passes its deadline it is cancelled
// (fb_cancel_raise: a live server stops the statement and the attachment stays usable); when the server does
// not answer even that (a stalled or stopped server), the connection is closed from this side
// (fb_cancel_abort) after a grace period, so that the waiting call returns.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/firebird/Status.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <string>

namespace platform::db::fb {

// What cut an operation short.
enum class TDeadlineCut { None, Deadline, Stop };

// One watched operation on an attachment, for the life of the object; `seconds` <= 0: no deadline of its own
// (only the stop's, when one is set). Without an attachment nothing is watched.
class TOperationDeadline {
public:
    TOperationDeadline(Firebird::IMaster* master, Firebird::IAttachment* att, int seconds);
    ~TOperationDeadline() { End(); }
    TOperationDeadline(const TOperationDeadline&) = delete;
    TOperationDeadline& operator=(const TOperationDeadline&) = delete;

    // Stops watching; true when a deadline had passed and the operation was cancelled.
    bool End();
    // The failure to report: the deadline's when it passed (and `timedOut` is set), else the server's own
    // message.
    std::string Message(const std::string& serverMessage, bool& timedOut);

private:
    uint64_t id_ = 0;
    int seconds_;
    TDeadlineCut cut_ = TDeadlineCut::None;
};

// Once the stop's time has come, a transaction's work ends: no new one begins and an open one runs no further
// statement (a run of many short statements would otherwise go on, each within its grace), so its owner
// rolls it back. Statements with a transaction of their own, and all inside a TStopGraceScope, keep the grace.
// Raises EDatabaseError then.
void RefuseAfterStop();

// Runs one operation of an attachment. A server failure marks the attachment (and, past the deadline, as
// timed out) and becomes EDatabaseError, the deadline's message when it passed; on any failure `abandon`
// first releases what the operation holds.
template <class Abandon, class Operation>
auto Guarded(TOperationDeadline& deadline, Firebird::IUtil* util, bool& timedOut, bool& hadFailure, Abandon& abandon,
             Operation operation) {
    try {
        return operation();
    } catch (const Firebird::FbException& e) {
        std::string message = deadline.Message(FormatStatus(util, e.getStatus()), timedOut);
        hadFailure = true;
        abandon();
        throw EDatabaseError(message);
    } catch (...) {
        abandon();
        throw;
    }
}

}  // namespace platform::db::fb
