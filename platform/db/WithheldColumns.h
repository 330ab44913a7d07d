// Values that a read must not return to its caller, nor let decide which rows come back: stored passwords,
// keys and tokens (columns, by name), and relations withheld whole (the protocol records of other callers'
// requests and answers). While a TWithheldColumnsScope lives on a thread, every statement that the thread
// sends through a Firebird attachment is judged, and refused with EWithheldColumn:
//   - before it reaches the server, when its code names a withheld column: a word or a quoted name equal to
//     the column's name in any letter case (so also behind an alias, inside an expression, a derived table, a
//     CTE or an EXECUTE BLOCK; literals and comments, which end where Firebird's lexer ends them, are not
//     code, and DT_TROCA_SENHA is not SENHA);
//   - once prepared and before its first row, on what Firebird prepared (WithheldReadRefusal): the relations
//     its plan reads, the origins of its answer's columns, and the catalogue's record of what the views,
//     procedures, functions, packages and computed columns it uses read (RDB$DEPENDENCIES).
// A column is withheld by its name whatever relation names it. Scopes nest; the innermost one holds.
#pragma once

#include "platform/db/DataSet.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {

struct TWithheldColumn {
    std::string Relation;  // as the catalogue spells it, upper case
    std::string Field;
};

// What a scope withholds.
struct TWithheldValues {
    std::vector<TWithheldColumn> Columns;    // by the field's name, whatever relation names it
    std::vector<TWithheldColumn> Relations;  // withheld whole; Field: the column a refusal names
};

class EWithheldColumn : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TWithheldColumnsScope {
public:
    // The values must outlive the scope.
    explicit TWithheldColumnsScope(const TWithheldValues& AValues);
    ~TWithheldColumnsScope();
    TWithheldColumnsScope(const TWithheldColumnsScope&) = delete;
    TWithheldColumnsScope& operator=(const TWithheldColumnsScope&) = delete;

    // The values of the calling thread's innermost scope; null outside every scope.
    static const TWithheldValues* Active();

private:
    const TWithheldValues* previous_;
};

// The withheld column (its field name) that the statement's code names, or an empty text.
std::string SqlNamedWithheldColumn(const std::string& ASql, const std::vector<TWithheldColumn>& AColumns);

// The refusals, with the column's name: what the caller is answered.
std::string WithheldColumnMessage(const std::string& AColumn);

// What Firebird's detailed plan (IStatement::getPlan) says a statement reads: every table, also those read
// through views, derived tables, CTEs, subqueries, computed columns and the statements of an EXECUTE BLOCK
// (Table "NAME"), and the procedures it scans (Procedure "NAME"), whose bodies Firebird 3 does not show.
struct TPlanReads {
    std::vector<std::string> Relations;
    std::vector<std::string> Procedures;
};
TPlanReads PlanReads(const std::string& APlan);

// The names of the statement's code, as Firebird resolves them: words upper-cased (also split at "{" and
// "}", which not every version takes as letters), quoted names as they stand, without trailing blanks.
std::vector<std::string> SqlCodeNames(const std::string& ASql);

// Whether the statement is an EXECUTE BLOCK (its code's first two words).
bool SqlIsExecuteBlock(const std::string& ASql);

// A relation of ARelations beside which the code takes columns it does not name: a star (other than
// COUNT(*)) or a NATURAL join in a query level whose own code names the relation. A query level is the top
// of the statement or a parenthesis that opens with SELECT or WITH (a derived table, a CTE's body, a
// subquery); other parentheses (arguments, joined tables, column lists) belong to the level around them.
// Empty when there is none.
std::string SqlUnnamedColumnsBeside(const std::string& ASql, const std::set<std::string>& ARelations);

// What the judge of a prepared read is told.
struct TReadFacts {
    std::string Sql;
    TPlanReads Plan;
    std::vector<std::pair<std::string, std::string>> Outputs;  // each answer column's origin: relation, field
    // From the catalogue, for the views, procedures, functions and packages that the code names, and the
    // computed columns of the relations the plan reads, with what they use in turn:
    std::vector<std::pair<std::string, std::string>> TaintedObjects;  // an object that reads a withheld value
                                                                      // (or builds statements as it runs),
                                                                      // and the column a refusal names
    std::vector<TWithheldColumn> TaintedComputed;  // computed columns that read a withheld value
    std::set<std::string> ReachedRelations;        // every relation those objects and columns read
};

// The column a refusal names when the read could return a withheld value or let one decide its rows, or an
// empty text when it may run. With W the relations that hold a withheld value (those of the withheld
// columns, the relations withheld whole and those of the tainted computed columns), the read is refused when:
//   1. its code names a withheld column or a tainted computed column;
//   2. a column of its answer comes from one, or from a relation withheld whole;
//   3. its code names a view, procedure, function or package whose body (through what it uses in turn) reads
//      a withheld value, builds a statement as it runs, runs outside the engine or keeps no source;
//   4. its plan reads a relation withheld whole;
//   5. it is an EXECUTE BLOCK whose plan reads a relation of W (its variables carry values past every name);
//   6. its plan reads a relation of W that neither its code names nor a catalogue object of 3 reads;
//   7. beside a relation of W its code takes columns it does not name (SqlUnnamedColumnsBeside).
// A column's value reaches a statement only through a name in the code (1), a star or a natural join over
// the relation at its own level (7), a body kept in the catalogue (3, and computed columns in 1 and 2) or the
// block's own code (5): so whatever the statement computes, filters, joins, orders or groups, no withheld
// value takes part in it. What the plan reads and the code cannot account for is refused (6).
std::string WithheldReadRefusal(const TWithheldValues& AValues, const TReadFacts& AFacts);

}  // namespace platform::db
