// A guard for read-only runs: while a TSelectOnlyScope lives on a thread, every statement that thread
// sends through a Firebird attachment runs in a read-only transaction of its own and must be one that the
// server reports, once prepared, as a plain SELECT; any other statement (DML, DDL, EXECUTE PROCEDURE,
// SELECT ... FOR UPDATE) is refused with EDatabaseError before it runs, and what runs (a selectable EXECUTE
// BLOCK, a procedure) cannot write a row. What a read-only transaction still allows is refused before the
// statement reaches the server, from its code (SqlReadOnlyHazard: GEN_ID, NEXT VALUE FOR, WITH LOCK,
// EXECUTE STATEMENT), and so is a statement on an attachment whose explicit (read-write) transaction is
// open. Scopes nest.
#pragma once

namespace platform::db {

class TSelectOnlyScope {
public:
    TSelectOnlyScope();
    ~TSelectOnlyScope();
    TSelectOnlyScope(const TSelectOnlyScope&) = delete;
    TSelectOnlyScope& operator=(const TSelectOnlyScope&) = delete;

    // Whether the calling thread is inside a scope.
    static bool Active();
};

}  // namespace platform::db
