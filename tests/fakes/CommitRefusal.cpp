/*
 * Builds the SQL for both halves of a refused commit: a trigger that tests a context variable, and
 * the call that sets it.
 */
#include "tests/fakes/CommitRefusal.h"

namespace testing_support {

void InstallCommitRefusal(IConnection& admin) {
    // The exception comes first because the trigger's body names it.
    admin.ExecuteSql(std::string("CREATE OR ALTER EXCEPTION NBT_COMMIT_RECUSADO '") + kCommitRefusedText + "'");
    admin.ExecuteSql(
        "CREATE OR ALTER TRIGGER NBT_RECUSA_COMMIT ACTIVE ON TRANSACTION COMMIT AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'NBT_RECUSAR_COMMIT') = '1') THEN EXCEPTION NBT_COMMIT_RECUSADO; END");
}

// A USER_TRANSACTION variable ends with its transaction, so the next one starts unmarked.
std::string RefuseCommitCall() { return "RDB$SET_CONTEXT('USER_TRANSACTION', 'NBT_RECUSAR_COMMIT', '1')"; }

std::string RefuseCommitSql() { return "SELECT " + RefuseCommitCall() + " AS X FROM RDB$DATABASE"; }

}  // namespace testing_support
