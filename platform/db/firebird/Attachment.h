// The state of an attachment, shared by the files that implement TFbAttachment, TFbRows and TFbPrepared:
// the attachment itself (Attachment.cpp) and the messages of its statements, parameters in and rows out
// (Messages.cpp).
#pragma once

#include "platform/db/Firebird.h"
#include "platform/db/firebird/CharSets.h"
#include "platform/db/firebird/Columns.h"
#include "platform/db/firebird/Library.h"

#include <firebird/Interface.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::db {

struct TFbAttachment::TImpl {
    fb::TFbLibrary* lib = nullptr;
    Firebird::IAttachment* att = nullptr;
    Firebird::ITransaction* tra = nullptr;  // the explicit transaction, when one is open
    std::string wire;                       // iconv name of the connection's text
    int reuseDepth = 0;                     // ReuseStatements
    std::unordered_map<std::string, Firebird::IStatement*> kept;  // wire text -> statement, while reuse is on
    std::unordered_set<std::string> seen;  // texts run once while reuse is on: kept from their second run

    void ReleaseKept() noexcept;
    // Whether the statement of a text prepared now is kept: a text is kept from its second run on, so that
    // texts run once (a value written into the text) do not take the room of those that repeat.
    bool Keeps(const std::string& text);
    static constexpr size_t kSeenTexts = 1024;

    std::string ToWire(const std::string& s) const { return fb::Convert(s, "UTF-8", wire); }
    std::string FromWire(const std::string& s) const { return fb::Convert(s, wire, "UTF-8"); }

    // Whether the calling thread is inside a TSelectOnlyScope. There, what a read-only transaction would still
    // let change is refused before it reaches the server, and so is any statement while the explicit
    // (read-write) transaction is open: both raise EDatabaseError.
    bool CheckReadOnly(const std::string& sql) const;
    // Inside a TWithheldColumnsScope: judges the prepared statement (its plan, the origins of its answer's
    // columns `meta`, what the catalogue records of the objects it uses) and refuses it (EWithheldColumn)
    // before its first row is read when it could return a withheld value or let one decide its rows
    // (WithheldReadRefusal). Runs in the statement's transaction `t` (ReadJudge.cpp).
    void JudgeRead(Firebird::ThrowStatusWrapper* st, Firebird::IStatement* stmt, Firebird::ITransaction* t,
                   Firebird::IMessageMetadata* meta, const std::string& sql);
    // The rows of a catalogue query of the judge, its parameters bound.
    std::vector<std::vector<TValue>> CatalogueRows(Firebird::ThrowStatusWrapper* st, Firebird::ITransaction* t,
                                                   const std::string& sql, const std::vector<TValue>& params);
    // A new transaction, owned by the caller; a read-only one when asked.
    Firebird::ITransaction* Start(Firebird::ThrowStatusWrapper* st, int lockTimeout, bool readOnly = false);

    std::string ReadBlob(Firebird::ThrowStatusWrapper* st, Firebird::ITransaction* t, ISC_QUAD* id);
    ISC_QUAD WriteBlob(Firebird::ThrowStatusWrapper* st, Firebird::ITransaction* t, const std::string& bytes);

    // Builds the input message of the parameters over the statement's own description.
    Firebird::IMessageMetadata* BuildInput(Firebird::ThrowStatusWrapper* st, Firebird::IStatement* stmt,
                                           Firebird::ITransaction* t, const std::vector<TValue>& params,
                                           std::vector<unsigned char>& buffer);
    // Replaces the fields of `ds` (and drops its rows) with those of an output message.
    void DescribeOutput(Firebird::ThrowStatusWrapper* st, Firebird::IMessageMetadata* meta, TMemDataSet& ds);

    std::vector<TValue> ReadRow(Firebird::ThrowStatusWrapper* st, Firebird::ITransaction* t,
                                const std::vector<fb::TColumn>& cols, const unsigned char* buf);
    // The same into a row of values already there, whose texts keep their room: a cursor read a batch at
    // a time refills the rows of the batch before.
    void ReadRowInto(Firebird::ThrowStatusWrapper* st, Firebird::ITransaction* t, const std::vector<fb::TColumn>& cols,
                     const unsigned char* buf, std::vector<TValue>& row);

    // A text of the connection's encoding made the value's UTF-8 text. ASCII, and any text of a UTF-8
    // connection, is the same in both (as Convert has it) and goes in as it is.
    void AssignFromWire(TValue& v, const char* text, size_t len) const;
};

}  // namespace platform::db
