// A guard for read-only runs: while a TSelectOnlyScope lives on a thread, every statement that thread
// sends through a Firebird attachment must be one that the server reports, once prepared, as a plain
// SELECT. Any other statement (DML, DDL, EXECUTE PROCEDURE, EXECUTE BLOCK, SELECT ... WITH LOCK) is
// refused with EDatabaseError before it runs. Scopes nest.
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
