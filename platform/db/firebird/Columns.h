// The output columns of a statement: where and how each lies in the message buffer.
#pragma once

#include <firebird/Interface.h>

#include <vector>

namespace platform::db::fb {

// Where and how one output column lies in the message buffer, read from the metadata once per statement.
struct TColumn {
    unsigned type = 0;  // without the nullable bit
    int scale = 0;
    int subType = 0;
    unsigned charSet = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// The columns of an output message.
std::vector<TColumn> Columns(Firebird::ThrowStatusWrapper* st, Firebird::IMessageMetadata* meta);

}  // namespace platform::db::fb
