// TReportStatement: one statement a report DAO runs, as the DAO lists it for the tests that hold its names
// against the database's catalogue: its text as the DAO builds it (of sample arguments; a ":NAME" marker
// stays, to be bound as a text), and what is read of its rows: the model whose fields the rows fill by
// column name (TDAOFunctions), or the columns read by name; and the fields of that model that no column of
// its rows fills, which stay empty.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

#include <string>
#include <vector>

struct TReportStatement {
    std::string Name;
    std::string Sql;
    const TModelMeta* Fills = nullptr;
    std::vector<std::string> Reads = {};
    std::vector<std::string> Leaves = {};
};
