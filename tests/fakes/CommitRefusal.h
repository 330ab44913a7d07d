// A commit that the Firebird test server refuses, on demand: a database trigger on transaction commit
// raises the exception NBT_COMMIT_RECUSADO in a transaction that has run RefuseCommitSql(). Other
// transactions commit as usual, so the trigger may stay in the test database.
#pragma once

#include "Zedirivez/interfaces/connection.h"

#include <string>

namespace testing_support {

// Creates (or replaces) the exception and the trigger; the connection must be the administrator's.
void InstallCommitRefusal(IConnection& admin);

// A statement that marks the transaction it runs in: its commit is refused.
std::string RefuseCommitSql();
// The same mark as a PSQL expression, for triggers of a test's own.
std::string RefuseCommitCall();

// A text of the exception's message, found in the database's report of the refusal.
inline const char* const kCommitRefusedText = "Commit recusado pelo banco de testes";

}  // namespace testing_support
