/*
 * Streams the rows of one query out of an open Firebird cursor, batch by batch. OpenRows prepares
 * and checks the statement, then opens the cursor; Fetch copies rows into a dataset of the
 * caller's until the batch is full or the cursor runs out. The cursor runs in the attachment's
 * transaction when one is open, otherwise in one started for it, and End finishes only the latter.
 * The attachment must outlive the rows object, which keeps plain pointers to it.
 */
#include "platform/db/firebird/Attachment.h"

#include "platform/db/SelectOnly.h"
#include "platform/db/firebird/Deadline.h"
#include "platform/db/firebird/Status.h"

using namespace Firebird;

namespace platform::db {

struct TFbRows::TImpl {
    TFbAttachment* owner = nullptr;
    TFbAttachment::TImpl* att = nullptr;
    // Set only when OpenRows started the transaction itself, and then equal to t; a borrowed
    // transaction leaves it null, so End does not touch it.
    ITransaction* own = nullptr;
    ITransaction* t = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IResultSet* cursor = nullptr;
    TMemDataSet fields;  // the fields, without rows
    std::vector<fb::TColumn> cols;
    std::vector<unsigned char> outBuf;

    // Releases the statement's objects and ends its own transaction: committed once the rows were read
    // whole, rolled back otherwise.
    void End(bool commit) {
        // Needs att, which OpenRows sets before anything can fail. Every handle is nulled once
        // given up, so the destructor's call after an earlier End does nothing.
        fb::TStatus status(att->lib->master);
        auto quietly = [](auto&& step) {
            try {
                step();
                return true;
            } catch (const FbException&) {
                return false;
            }
        };
        // A successful close gives up the cursor's reference, so release is for a failed close
        // only.
        if (cursor && !quietly([&] { cursor->close(&status); })) cursor->release();
        cursor = nullptr;
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt) stmt->release();
        outMeta = inMeta = nullptr;
        stmt = nullptr;
        if (own) {
            const bool ended = commit ? quietly([&] { own->commit(&status); }) : quietly([&] { own->rollback(&status); });
            // A failed commit is followed by a rollback; the handle is merely released when that
            // fails too.
            if (!ended && !(commit && quietly([&] { own->rollback(&status); }))) own->release();
            own = nullptr;
        }
    }
};

TFbRows::TFbRows() : impl_(std::make_unique<TImpl>()) {}

TFbRows::~TFbRows() {
    if (impl_) impl_->End(false);
}

// Returns whether the cursor is still open, not whether rows were read. With max 100 and 200 rows
// in all, two calls return true and a third returns false with an empty dataset.
bool TFbRows::Fetch(TMemDataSet& into, int max) {
    // A dataset of an earlier batch keeps its fields and gives its rows' room to the new rows.
    if (into.FieldDefs() == impl_->fields.FieldDefs()) {
        into.SetTruncated(false);
    } else {
        into.Clear();
        for (auto& f : impl_->fields.FieldDefs()) into.AddField(f);
    }
    int read = 0;
    // However the batch ends (its end, the cursor's, a failure), the dataset holds the rows read in it.
    struct TKeep {
        TMemDataSet& into;
        int& read;
        ~TKeep() {
            into.TruncateRows(read);
            into.First();
        }
    } keep{into, read};
    // Tested after keep exists, so a call past the end still clears the previous batch's rows.
    if (!impl_->cursor) return false;
    TFbAttachment::TImpl& a = *impl_->att;
    fb::TStatus status(a.lib->master);
    fb::TOperationDeadline deadline(a.lib->master, a.att, impl_->owner->params_.StatementTimeoutSeconds);
    try {
        while (read < max) {
            if (impl_->cursor->fetchNext(&status, impl_->outBuf.data()) != IStatus::RESULT_OK) {
                impl_->End(true);
                break;
            }
            // With 100 rows left from the last batch, reading 120 overwrites 100 and appends 20;
            // reading 40 overwrites 40 and keep drops the other 60.
            if (read < into.RecordCount()) a.ReadRowInto(&status, impl_->t, impl_->cols, impl_->outBuf.data(), into.Row(read));
            else into.AppendRow(a.ReadRow(&status, impl_->t, impl_->cols, impl_->outBuf.data()));
            // Counted only once the row is complete, so keep cuts off a row whose reading failed
            // halfway.
            ++read;
        }
        return impl_->cursor != nullptr;
    } catch (const FbException& e) {
        std::string message =
            deadline.Message(fb::FormatStatus(a.lib->util, e.getStatus()), impl_->owner->timedOut_);
        impl_->owner->hadFailure_ = true;
        impl_->End(false);
        throw EDatabaseError(message);
    }
}

std::unique_ptr<TFbRows> TFbAttachment::OpenRows(const std::string& sql, const std::vector<TValue>& params) {
    std::unique_ptr<TFbRows> rows(new TFbRows());
    TFbRows::TImpl& r = *rows->impl_;
    // From here on r holds each handle as soon as it is obtained, which lets End clean up after a
    // failure at any step.
    r.owner = this;
    r.att = impl_.get();
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        const bool readOnly = impl_->CheckReadOnly(sql);
        r.t = impl_->tra;
        if (r.t) fb::RefuseAfterStop();
        if (!r.t) r.t = r.own = impl_->Start(&status, params_.LockTimeoutSeconds, readOnly);
        std::string wireSql = impl_->ToWire(sql);
        r.stmt = impl_->att->prepare(&status, r.t, static_cast<unsigned>(wireSql.size()), wireSql.c_str(), SQL_DIALECT_V6,
                                     IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = r.stmt->getType(&status);
        // A plain SELECT always passes; SELECT FOR UPDATE passes only outside a TSelectOnlyScope.
        if (type != isc_info_sql_stmt_select && (TSelectOnlyScope::Active() || type != isc_info_sql_stmt_select_for_upd))
            throw EDatabaseError("Somente consultas (SELECT) podem ser executadas nesta operação");
        std::vector<unsigned char> inBuf;
        r.inMeta = impl_->BuildInput(&status, r.stmt, r.t, params, inBuf);
        r.outMeta = r.stmt->getOutputMetadata(&status);
        // Needs the prepared statement and its output metadata, and must come before openCursor so
        // that a refused read never yields a row.
        impl_->JudgeRead(&status, r.stmt, r.t, r.outMeta, sql);
        impl_->DescribeOutput(&status, r.outMeta, r.fields);
        r.cols = fb::Columns(&status, r.outMeta);
        r.outBuf.resize(r.outMeta->getMessageLength(&status));
        r.cursor = r.stmt->openCursor(&status, r.t, r.inMeta, r.inMeta ? inBuf.data() : nullptr, r.outMeta, 0);
        return rows;
    } catch (const FbException& e) {
        std::string message = deadline.Message(fb::FormatStatus(impl_->lib->util, e.getStatus()), timedOut_);
        hadFailure_ = true;
        r.End(false);
        throw EDatabaseError(message);
    } catch (...) {
        // Refusals such as the one for the statement type leave here unchanged, without setting
        // hadFailure_.
        r.End(false);
        throw;
    }
}

}  // namespace platform::db
