// Which column a database refusal of a write is about, so that the answer can name the field beside the
// database's message (and never show the statement with its values).
#pragma once

#include "Zedirivez/interfaces/connection.h"

#include <cstdint>
#include <string>
#include <vector>

// One value the write put into a column of the table.
struct TWrittenValue {
    std::string Column;
    enum class TKind { Integer, Text, Other } Kind = TKind::Other;
    int64_t Integer = 0;  // Kind Integer
    std::string Text;     // Kind Text (UTF-8)
};

// The column (as the table spells it) that the message names as "TABLE"."COLUMN"; else, when the message
// tells of a text too long or a number too large, the first value that its column of ATable cannot hold
// (read from the database's own column list through AConnection); empty when nothing tells. A failure to
// read the column list is logged and gives empty.
std::string RefusedColumn(IConnection& AConnection, const std::string& ATable, const std::string& AMessage,
                          const std::vector<TWrittenValue>& AValues);
