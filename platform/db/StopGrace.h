// Closing records during a stop: once the stop's time has come, transactions neither begin nor run further
// statements (see CancelOperationsAt), except on a thread inside a TStopGraceScope, whose statements each
// still get the stop's grace. Work that records how another ended (a background run's closing record) runs
// inside one. Scopes nest.
#pragma once

namespace platform::db {

class TStopGraceScope {
public:
    TStopGraceScope();
    ~TStopGraceScope();
    TStopGraceScope(const TStopGraceScope&) = delete;
    TStopGraceScope& operator=(const TStopGraceScope&) = delete;

    static bool Active();
};

}  // namespace platform::db
