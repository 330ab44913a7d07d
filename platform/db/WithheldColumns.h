// Columns that a read must not return to its caller (stored passwords, keys and tokens). While a
// TWithheldColumnsScope lives on a thread, every statement that the thread sends through a Firebird attachment
// is refused with EWithheldColumn:
//   - before it reaches the server, when its code names a withheld column: a word or a quoted name equal to
//     the column's name in any letter case (so also behind an alias, inside an expression, a derived table, a
//     CTE or an EXECUTE BLOCK; literals and comments are not code, and DT_TROCA_SENHA is not SENHA);
//   - once prepared and before its first row, when a column of its answer comes from a withheld column: the
//     relation and field that the server's description of the answer names ("SELECT *" included).
// A column is withheld by its name whatever relation names it. What the server computes under another name
// inside a view or a procedure is not seen. Scopes nest; the innermost one holds.
#pragma once

#include "platform/db/DataSet.h"

#include <string>
#include <vector>

namespace platform::db {

struct TWithheldColumn {
    std::string Relation;  // as the catalogue spells it, upper case
    std::string Field;
};

class EWithheldColumn : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TWithheldColumnsScope {
public:
    // The columns must outlive the scope.
    explicit TWithheldColumnsScope(const std::vector<TWithheldColumn>& AColumns);
    ~TWithheldColumnsScope();
    TWithheldColumnsScope(const TWithheldColumnsScope&) = delete;
    TWithheldColumnsScope& operator=(const TWithheldColumnsScope&) = delete;

    // The columns of the calling thread's innermost scope; null outside every scope.
    static const std::vector<TWithheldColumn>* Active();

private:
    const std::vector<TWithheldColumn>* previous_;
};

// The withheld column (its field name) that the statement's code names, or an empty text.
std::string SqlNamedWithheldColumn(const std::string& ASql, const std::vector<TWithheldColumn>& AColumns);

// The refusals, with the column's name: what the caller is answered.
std::string WithheldColumnMessage(const std::string& AColumn);

}  // namespace platform::db
