/*
 * Prepares commands that return no rows so they can be run many times, and rewrites named
 * parameters into the positional ones Firebird takes. BindNamedParams produces the SQL and the
 * order of its values, Prepare compiles SQL into a TFbPrepared, and Execute runs it with one set
 * of values. Prepare and Execute both use the attachment's open transaction or, without one, a
 * transaction of their own that they commit before returning.
 */
#include "platform/db/firebird/Attachment.h"

#include "platform/db/SelectOnly.h"
#include "platform/db/SqlScan.h"
#include "platform/db/firebird/Deadline.h"
#include "platform/db/firebird/Status.h"
#include "platform/text/TextUtil.h"

#include <cctype>

using namespace Firebird;

namespace platform::db {

struct TFbPrepared::TStatement {
    // Released by the destructor of TFbPrepared, not by this struct.
    IStatement* stmt = nullptr;
};

namespace {

const char* const kSelectOnlyRefusal = "Somente consultas (SELECT) podem ser executadas nesta operação";

// Does nothing when own is null, and nulls it afterwards so a second call is harmless. A failed
// rollback is swallowed, because this runs while another error is being handled.
void RollbackOwn(ThrowStatusWrapper* st, ITransaction*& own) {
    if (!own) return;
    try {
        own->rollback(st);
    } catch (const FbException&) {
        own->release();
    }
    own = nullptr;
}

}  // namespace

std::unique_ptr<TFbPrepared> TFbAttachment::Prepare(const std::string& sql) {
    fb::TStatus status(impl_->lib->master);
    fb::TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    ITransaction* own = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // Frees only what is still held: the body nulls each pointer once it is released, committed or
    // handed over.
    auto abandon = [&] {
        if (outMeta) outMeta->release();
        if (stmt) stmt->release();
        outMeta = nullptr;
        stmt = nullptr;
        RollbackOwn(&status, own);
    };
    return fb::Guarded(deadline, impl_->lib->util, timedOut_, hadFailure_, abandon, [&] {
        if (TSelectOnlyScope::Active()) throw EDatabaseError(kSelectOnlyRefusal);
        ITransaction* t = impl_->tra;
        if (t) fb::RefuseAfterStop();
        if (!t) t = own = impl_->Start(&status, params_.LockTimeoutSeconds);
        const std::string wireSql = impl_->ToWire(sql);
        stmt = impl_->att->prepare(&status, t, static_cast<unsigned>(wireSql.size()), wireSql.c_str(), SQL_DIALECT_V6,
                                   IStatement::PREPARE_PREFETCH_METADATA);
        outMeta = stmt->getOutputMetadata(&status);
        const unsigned outCount = outMeta->getCount(&status);
        outMeta->release();
        outMeta = nullptr;
        const unsigned type = stmt->getType(&status);
        // The column count also catches commands that return values without being a SELECT, such
        // as INSERT with RETURNING.
        if (outCount > 0 || type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd)
            throw EDatabaseError("Somente comandos sem resultado podem ser preparados para várias execuções");
        // The transaction was needed only to prepare; the statement outlives it and runs in
        // whatever transaction Execute uses.
        if (own) {
            own->commit(&status);
            own = nullptr;
        }
        auto statement = std::make_unique<TFbPrepared::TStatement>();
        // The holder is allocated first, so if that fails stmt is still set and abandon releases
        // it.
        statement->stmt = stmt;
        stmt = nullptr;
        return std::unique_ptr<TFbPrepared>(new TFbPrepared(*this, std::move(statement)));
    });
}

// Keeps a reference to the attachment, which must therefore outlive the prepared statement.
TFbPrepared::TFbPrepared(TFbAttachment& att, std::unique_ptr<TStatement> statement)
    : att_(att), statement_(std::move(statement)) {}

TFbPrepared::~TFbPrepared() {
    if (statement_ && statement_->stmt) statement_->stmt->release();
}

int TFbPrepared::Execute(const std::vector<TValue>& params) {
    TFbAttachment::TImpl& impl = *att_.impl_;
    fb::TStatus status(impl.lib->master);
    fb::TOperationDeadline deadline(impl.lib->master, impl.att, att_.params_.StatementTimeoutSeconds);
    ITransaction* own = nullptr;
    IMessageMetadata* inMeta = nullptr;
    auto abandon = [&] {
        if (inMeta) inMeta->release();
        inMeta = nullptr;
        RollbackOwn(&status, own);
    };
    return fb::Guarded(deadline, impl.lib->util, att_.timedOut_, att_.hadFailure_, abandon, [&] {
        // Checked again here, since a select-only scope may have been opened after Prepare.
        if (TSelectOnlyScope::Active()) throw EDatabaseError(kSelectOnlyRefusal);
        ITransaction* t = impl.tra;
        if (t) fb::RefuseAfterStop();
        // Without an open transaction each call commits by itself: three calls make three
        // transactions.
        if (!t) t = own = impl.Start(&status, att_.params_.LockTimeoutSeconds);
        std::vector<unsigned char> inBuf;
        inMeta = impl.BuildInput(&status, statement_->stmt, t, params, inBuf);
        // No output buffer is passed, because Prepare refused statements with output columns.
        statement_->stmt->execute(&status, t, inMeta, inMeta ? inBuf.data() : nullptr, nullptr, nullptr);
        const long long n = statement_->stmt->getAffectedRecords(&status);
        if (inMeta) inMeta->release();
        inMeta = nullptr;
        if (own) {
            own->commit(&status);
            own = nullptr;
        }
        // A negative count is reported as 0.
        return n < 0 ? 0 : static_cast<int>(n);
    });
}

// Replaces each known :name with '?' and lists the names in order of appearance, repeats included.
// With names {"id"}, "a = :id OR b = :ID" becomes "a = ? OR b = ?" and order becomes {"ID", "ID"},
// so the caller must supply one value per entry and look names up in upper case.
std::string TFbAttachment::BindNamedParams(const std::string& sql, const std::vector<std::string>& names,
                                           std::vector<std::string>& order) {
    std::vector<std::string> wanted;
    for (auto& n : names) wanted.push_back(text::Upper(n));
    std::string out;
    order.clear();
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (size_t end = SqlNonCodeEnd(sql, i); end != std::string::npos) {
            // A stretch that SqlNonCodeEnd reports as not code is copied whole, so a colon inside
            // it is never taken for a parameter.
            out.append(sql, i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_') &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == ':'))) {
            // A colon right after a letter, a digit or another colon does not get here, so
            // "::name" is copied unchanged.
            size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '$')) ++j;
            std::string name = text::Upper(sql.substr(i + 1, j - i - 1));
            bool known = false;
            for (auto& w : wanted) known = known || w == name;
            if (known) {
                out += '?';
                order.push_back(name);
            } else {
                // A name the caller did not list keeps its colon and its spelling.
                out.append(sql, i, j - i);
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace platform::db
