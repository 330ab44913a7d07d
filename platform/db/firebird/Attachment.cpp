/*
 * Opens one Firebird attachment and runs statements on it, in the explicit transaction when one is
 * open and otherwise in one of their own that ends with the statement. Execute carries the main
 * path: text checks, transaction, prepare or reuse, parameters, judgement of the prepared read,
 * rows, commit. The server calls of the public methods run under a TOperationDeadline, except the
 * attach itself, and Firebird failures come out as EDatabaseError, while Ping answers false and
 * the destructor swallows them. The thread's select-only depth is also kept here, and decides
 * whether a statement's own transaction is read-only.
 */
#include "platform/db/firebird/Attachment.h"

#include "platform/db/SelectOnly.h"
#include "platform/db/SqlScan.h"
#include "platform/db/WithheldColumns.h"
#include "platform/db/firebird/Deadline.h"
#include "platform/db/firebird/Status.h"

using namespace Firebird;

namespace platform::db {

// Releasing a statement may call the server, so both callers set up a deadline first.
void TFbAttachment::TImpl::ReleaseKept() noexcept {
    for (auto& [text, stmt] : kept) stmt->release();
    kept.clear();
    seen.clear();
}

bool TFbAttachment::TImpl::Keeps(const std::string& text) {
    if (reuseDepth <= 0 || kept.size() >= TFbAttachment::kReusedStatements) return false;
    // The first run of a text puts it in `seen` and answers false; the second takes it out and
    // answers true, and the caller then stores the statement in `kept`.
    if (seen.erase(text) > 0) return true;
    // A full set is emptied rather than trimmed, which bounds its memory; the texts forgotten need
    // two more runs to be kept.
    if (seen.size() >= kSeenTexts) seen.clear();
    seen.insert(text);
    return false;
}

bool TFbAttachment::TImpl::CheckReadOnly(const std::string& sql) const {
    // Judged before the select-only test, so it also holds for statements outside a
    // TSelectOnlyScope.
    if (const auto* withheld = TWithheldColumnsScope::Active())
        if (const std::string column = SqlNamedWithheldColumn(sql, withheld->Columns); !column.empty())
            throw EWithheldColumn(WithheldColumnMessage(column));
    if (!TSelectOnlyScope::Active()) return false;
    if (const std::string hazard = SqlReadOnlyHazard(sql); !hazard.empty())
        throw EDatabaseError("Consulta recusada: " + hazard + " não é permitido em uma consulta somente de leitura");
    // A statement run now would join that read-write transaction instead of a read-only one of its
    // own.
    if (tra)
        throw EDatabaseError("Consulta somente de leitura recusada: há uma transação de escrita aberta na conexão");
    return true;
}

ITransaction* TFbAttachment::TImpl::Start(ThrowStatusWrapper* st, int lockTimeout, bool readOnly) {
    IXpbBuilder* tpb = lib->util->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
    try {
        tpb->insertTag(st, readOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(st, isc_tpb_read_committed);
        // With read committed, rec_version reads the latest committed version of a row that
        // another transaction is changing, instead of waiting for that transaction.
        tpb->insertTag(st, isc_tpb_rec_version);
        tpb->insertTag(st, isc_tpb_wait);
        // Seconds to wait on a lock. With zero or less no limit is set, and the wait lasts until
        // the other transaction ends or the server finds a deadlock.
        if (lockTimeout > 0) tpb->insertInt(st, isc_tpb_lock_timeout, lockTimeout);
        ITransaction* t = att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        tpb->dispose();
        return t;
    } catch (...) {
        tpb->dispose();
        throw;
    }
}

std::string TFbAttachParams::AttachString() const {
    if (Embedded) return Database;
    // Host "db1", port 3050 and database "/dados/x.fdb" give "db1/3050:/dados/x.fdb".
    return Host + "/" + std::to_string(Port) + ":" + Database;
}

TFbAttachment::TFbAttachment(const TFbAttachParams& params) : params_(params), impl_(std::make_unique<TImpl>()) {
    // The library and the wire encoding come first: the status needs the library's master, and
    // ToWire converts the user name and password with `wire`.
    impl_->lib = &fb::Library(params.ClientLibrary);
    impl_->wire = fb::WireEncoding(params.CharSet);
    fb::TStatus status(impl_->lib->master);
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = impl_->lib->util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, impl_->ToWire(params.UserName).c_str());
        dpb->insertString(&status, isc_dpb_password, impl_->ToWire(params.Password).c_str());
        if (!params.Role.empty()) dpb->insertString(&status, isc_dpb_sql_role_name, params.Role.c_str());
        if (!params.CharSet.empty()) dpb->insertString(&status, isc_dpb_lc_ctype, params.CharSet.c_str());
        if (params.ConnectTimeoutSeconds > 0) dpb->insertInt(&status, isc_dpb_connect_timeout, params.ConnectTimeoutSeconds);
        std::string target = params.AttachString();
        impl_->att = impl_->lib->provider->attachDatabase(&status, target.c_str(), dpb->getBufferLength(&status),
                                                          dpb->getBuffer(&status));
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        throw EDatabaseError(fb::FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

TFbAttachment::~TFbAttachment() {
    if (!impl_ || !impl_->att) return;
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    // Statements go first, then the transaction, then the attachment they belong to. An explicit
    // transaction still open is rolled back, not committed. No Firebird error may leave a
    // destructor, so where a call fails the interface is just released.
    impl_->ReleaseKept();
    try {
        if (impl_->tra) {
            impl_->tra->rollback(&status);
            impl_->tra = nullptr;
        }
    } catch (const FbException&) {
        if (impl_->tra) impl_->tra->release();
        impl_->tra = nullptr;
    }
    try {
        impl_->att->detach(&status);
    } catch (const FbException&) {
        impl_->att->release();
    }
    impl_->att = nullptr;
}

bool TFbAttachment::InTransaction() const { return impl_->tra != nullptr; }

void TFbAttachment::ReuseStatements(bool on) {
    if (on) {
        ++impl_->reuseDepth;
    } else if (impl_->reuseDepth > 0 && --impl_->reuseDepth == 0 && !impl_->kept.empty()) {
        fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
        impl_->ReleaseKept();
    }
}

void TFbAttachment::StartTransaction() {
    if (impl_->tra) throw EDatabaseError("Já existe uma transação ativa nesta conexão");
    // Asked before anything is sent, so a refusal leaves no transaction behind and does not set
    // hadFailure_.
    fb::RefuseAfterStop();
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        impl_->tra = impl_->Start(&status, params_.LockTimeoutSeconds);
    } catch (const FbException& e) {
        hadFailure_ = true;
        throw EDatabaseError(deadline.Message(fb::FormatStatus(impl_->lib->util, e.getStatus()), timedOut_));
    }
}

void TFbAttachment::Commit() {
    // Without an explicit transaction there is nothing to do: the statements run outside one were
    // committed by Execute.
    if (!impl_->tra) return;
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        impl_->tra->commit(&status);
        impl_->tra = nullptr;
    } catch (const FbException& e) {
        // A refused commit leaves the transaction open; its owner rolls it back.
        hadFailure_ = true;
        throw EDatabaseError(deadline.Message(fb::FormatStatus(impl_->lib->util, e.getStatus()), timedOut_));
    }
}

void TFbAttachment::Rollback() {
    if (!impl_->tra) return;
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        impl_->tra->rollback(&status);
        impl_->tra = nullptr;
    } catch (const FbException& e) {
        hadFailure_ = true;
        // Unlike Commit, a failed rollback gives the transaction up, so that InTransaction turns
        // false and the owner is not left with one it cannot end.
        impl_->tra->release();
        impl_->tra = nullptr;
        throw EDatabaseError(deadline.Message(fb::FormatStatus(impl_->lib->util, e.getStatus()), timedOut_));
    }
}

namespace {
// A depth rather than a flag, so that leaving an inner scope does not end the outer one; scopes on
// other threads are not affected.
thread_local int gSelectOnlyDepth = 0;
}  // namespace

TSelectOnlyScope::TSelectOnlyScope() { ++gSelectOnlyDepth; }
TSelectOnlyScope::~TSelectOnlyScope() { --gSelectOnlyDepth; }
bool TSelectOnlyScope::Active() { return gSelectOnlyDepth > 0; }

int TFbAttachment::Execute(const std::string& sql, const std::vector<TValue>& params, TMemDataSet* result, int maxRows) {
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    ITransaction* own = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IResultSet* cursor = nullptr;
    const std::string* keptText = nullptr;  // the key of a statement kept for reuse
    // The pointers are cleared so that a second call releases nothing twice. A kept statement is
    // left alone, as `kept` still holds it.
    auto cleanup = [&] {
        if (cursor) cursor->release();
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt && !keptText) stmt->release();
        cursor = nullptr;
        outMeta = inMeta = nullptr;
        stmt = nullptr;
    };
    // After a failure: the statement's objects are released and the statement's own transaction undone;
    // a kept statement is not run again.
    auto abandon = [&] {
        if (keptText) {
            // keptText points at the key inside the map, so it is dropped together with the entry;
            // cleanup then sees a statement no longer kept and releases it.
            impl_->kept.erase(*keptText);
            keptText = nullptr;
        }
        cleanup();
        // In the explicit transaction nothing is undone here; its owner decides.
        if (!own) return;
        try {
            own->rollback(&status);
        } catch (const FbException&) {
            own->release();
        }
    };
    return fb::Guarded(deadline, impl_->lib->util, timedOut_, hadFailure_, abandon, [&] {
        // Comes before the transaction and the prepare, so a refused text costs no call to the
        // server.
        const bool readOnly = impl_->CheckReadOnly(sql);
        ITransaction* t = impl_->tra;
        if (t) fb::RefuseAfterStop();
        if (!t) t = own = impl_->Start(&status, params_.LockTimeoutSeconds, readOnly);
        std::string wireSql = impl_->ToWire(sql);
        if (impl_->reuseDepth > 0) {
            if (auto it = impl_->kept.find(wireSql); it != impl_->kept.end()) {
                stmt = it->second;
                // The address of the map's own key, which stays valid when the map grows.
                keptText = &it->first;
            }
        }
        if (!stmt) {
            stmt = impl_->att->prepare(&status, t, static_cast<unsigned>(wireSql.size()), wireSql.c_str(),
                                       SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
            // Kept before its first execution; should that fail, abandon takes it out again. The
            // text is moved into the map, so wireSql must not be used after this.
            if (impl_->Keeps(wireSql)) keptText = &impl_->kept.emplace(std::move(wireSql), stmt).first->first;
        }
        std::vector<unsigned char> inBuf;
        inMeta = impl_->BuildInput(&status, stmt, t, params, inBuf);
        outMeta = stmt->getOutputMetadata(&status);
        unsigned outCount = outMeta->getCount(&status);
        unsigned type = stmt->getType(&status);
        // Select-only scopes accept the plain select type alone: a SELECT ... FOR UPDATE has
        // another type and is refused here.
        if (TSelectOnlyScope::Active() && type != isc_info_sql_stmt_select)
            throw EDatabaseError("Somente consultas (SELECT) podem ser executadas nesta operação");
        // Judged at every execution, also for a reused statement, because the scope may differ
        // from the one in which it was prepared.
        impl_->JudgeRead(&status, stmt, t, outMeta, sql);
        int affected = 0;
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
            TMemDataSet scratch;
            TMemDataSet& ds = result ? *result : scratch;
            impl_->DescribeOutput(&status, outMeta, ds);
            const std::vector<fb::TColumn> cols = fb::Columns(&status, outMeta);
            std::vector<unsigned char> outBuf(outMeta->getMessageLength(&status));
            cursor = stmt->openCursor(&status, t, inMeta, inMeta ? inBuf.data() : nullptr, outMeta, 0);
            while (cursor->fetchNext(&status, outBuf.data()) == IStatus::RESULT_OK) {
                // Tested after a row has been fetched, so the mark means that more rows exist.
                // With maxRows 2, a third row is dropped and sets it; an answer of exactly 2 rows
                // does not.
                if (ds.RecordCount() >= maxRows) {
                    ds.SetTruncated(true);
                    break;
                }
                ds.AppendRow(impl_->ReadRow(&status, t, cols, outBuf.data()));
            }
            cursor->close(&status);
            // A close that succeeds also releases the cursor, so cleanup must not release it
            // again.
            cursor = nullptr;
            affected = ds.RecordCount();
            ds.First();
        } else {
            std::vector<unsigned char> outBuf(outCount ? outMeta->getMessageLength(&status) : 0);
            stmt->execute(&status, t, inMeta, inMeta ? inBuf.data() : nullptr, outCount ? outMeta : nullptr,
                          outCount ? outBuf.data() : nullptr);
            if (result) {
                impl_->DescribeOutput(&status, outMeta, *result);
                // Output without a cursor is at most one row, such as the values of an INSERT ...
                // RETURNING.
                if (outCount)
                    result->AppendRow(impl_->ReadRow(&status, t, fb::Columns(&status, outMeta), outBuf.data()));
                result->First();
            }
            long long n = stmt->getAffectedRecords(&status);
            affected = n < 0 ? 0 : static_cast<int>(n);
        }
        cleanup();
        if (own) {
            // `own` is cleared only after the commit returns, so that abandon still finds a
            // transaction whose commit failed and rolls it back.
            own->commit(&status);
            own = nullptr;
        }
        return affected;
    });
}

void TFbAttachment::Query(const std::string& sql, const std::vector<TValue>& params, TMemDataSet& result, int maxRows) {
    Execute(sql, params, &result, maxRows);
}

bool TFbAttachment::Ping() {
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        impl_->att->ping(&status);
        // A failure is only answered: neither hadFailure_ nor timedOut_ is touched here, and the
        // caller decides what to do with the connection.
        return true;
    } catch (const FbException&) {
        return false;
    }
}

}  // namespace platform::db
