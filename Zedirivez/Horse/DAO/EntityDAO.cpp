#include "Zedirivez/Horse/DAO/EntityDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/DAO/RefusedColumn.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"
#include "platform/web/AnswerBudget.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// Reads the rest of an open query on a thread of its own, a batch of rows at a time, while the request's
// thread makes the answer of the rows before: the database's time and the answer's writing overlap. The
// reader runs ahead of the writer by at most `ahead` batches (those read and not taken, and the one being
// read), so that what the list holds stays bounded; it waits only when the writer is that far behind. The
// cursor is used by the reader alone once it has started. Finishing stops it after a read under way, then
// lets the cursor and its connection go.
class TReadAhead {
public:
    TReadAhead(IConnection::TRowsFetch fetch, int batch, int ahead)
        : fetch_(std::move(fetch)), batch_(batch), ahead_(std::max(1, ahead)) {}
    ~TReadAhead() { Finish(); }
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Starts reading; the first batch read is the one after the rows the cursor gave already.
    void Start() {
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    // Waits for the next batch and puts it in `into` (whose rows go back to the reader for reuse); false
    // once no row follows it. A failed read raises here, on the request's thread.
    bool Take(platform::db::TMemDataSet& into) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty(); });
        TBatch batch = std::move(ready_.front());
        ready_.pop_front();
        spare_ = std::move(into);
        into = std::move(batch.rows);
        --inFlight_;
        lock.unlock();
        changed_.notify_all();
        if (batch.error) std::rethrow_exception(batch.error);
        return batch.more;
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        fetch_ = nullptr;
    }

private:
    struct TBatch {
        platform::db::TMemDataSet rows;
        bool more = false;
        std::exception_ptr error;
    };

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || inFlight_ < ahead_; });
            if (stop_) return;
            ++inFlight_;
            TBatch batch;
            batch.rows = std::move(spare_);
            lock.unlock();
            try {
                batch.more = fetch_(batch.rows, batch_);
            } catch (...) {
                batch.error = std::current_exception();  // raised again by Take
                batch.more = false;
            }
            const bool more = batch.more;
            lock.lock();
            ready_.push_back(std::move(batch));
            changed_.notify_all();
            if (!more) return;
        }
    }

    IConnection::TRowsFetch fetch_;
    const int batch_;
    const int ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TBatch> ready_;
    platform::db::TMemDataSet spare_;  // the rows of a batch written already, for the next read
    int inFlight_ = 0;                 // batches read or being read, not taken
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace


void TEntityDAO::setObjectcs(TModelBase* AModel, IConnectionPtr Aconnection, TRequestRef Areq) {
    // Without a model of the caller's, the DAO owns one.
    FOwnedModel = AModel ? nullptr : FClass->Create();
    Fmodel = AModel ? AModel : FOwnedModel.get();
    setObjectcs(std::move(Aconnection), Areq);
}

void TEntityDAO::setObjectcs(IConnectionPtr Aconnection, TRequestRef Areq) {
    Fconnection = std::move(Aconnection);
    FRequest = Areq;
    if (!Fmodel) return;
    if (Areq.IsLive()) Fmodel->SetQueryFilter(&Areq.live->Query().Dictionary());
    else if (Areq.IsSnapshot()) Fmodel->SetQueryFilter(&Areq.snapshot->query);
    Fmodel->SetHashCode(Areq);
}

std::string TEntityDAO::doGetSelectList() { return Fmodel->getSelect(""); }

std::string TEntityDAO::doGetSelectSave() { return Fmodel->getDDLSave("", ""); }

std::string TEntityDAO::doGetSelectDelete() {
    std::string where = TLibFunctionsDatabase::getFilter(Fmodel->GetMeta(), QueryKeys(), false);
    return Fmodel->getDDLDelete(where);
}

bool TEntityDAO::doList(TModelListBase& AList) { return ExecuteList(AList, true); }

bool TEntityDAO::doSimpleList(TModelListBase& AList, bool AForceCTR) { return ExecuteList(AList, AForceCTR); }

TModelBase* TEntityDAO::doSave() {
    // A value that no statement can hold is refused here, before anything runs.
    const std::string statement = doGetSelectSave();
    try {
        auto ds = Fconnection->GetDataSet(statement, true);
        auto& rows = ds->DataSet();
        if (!rows.IsEmpty()) {
            rows.First();
            TDAOFunctions::FillRecord(*Fmodel, rows);
        }
        return Fmodel;
    } catch (const platform::db::EDatabaseError& e) {
        // The statement, with its values, is for the log only, and redacted there.
        TLibFunctions::PrintLogs(Tlogs{"[TEntityDAO.doSave]", e.what(), RedactStatement(statement)}, true);
        throw EDatabaseFieldError(e.what(), RefusedField(e.what()));
    }
}

std::string TEntityDAO::RefusedField(const std::string& AMessage) const {
    const TModelMeta& meta = Fmodel->GetMeta();
    if (!meta.HasTableName) return "";
    std::vector<TWrittenValue> values;
    for (auto& f : meta.Fields) {
        if (f.JsonName.empty() || !f.Props) continue;
        TWrittenValue v;
        v.Column = f.Column();
        const TValue value = f.Get(*Fmodel);
        if (f.IsInteger() && value.RawInt() != kNoValue) {
            v.Kind = TWrittenValue::TKind::Integer;
            v.Integer = value.RawInt();
        } else if (f.Kind == TFieldKind::String && f.Props->FieldSubType == fstString) {
            v.Kind = TWrittenValue::TKind::Text;
            v.Text = value.RawText();
        }
        values.push_back(std::move(v));
    }
    const std::string column = RefusedColumn(*Fconnection, meta.TableName, AMessage, values);
    if (column.empty()) return "";
    for (auto& f : meta.Fields)
        if (SameText(f.Column(), column) && !f.JsonName.empty()) return f.JsonName;
    return "";
}

bool TEntityDAO::doDelete() {
    std::string statement = doGetSelectDelete();
    return Fconnection->ExecuteSql(statement) > 0;
}

const std::map<std::string, std::string>* TEntityDAO::QueryKeysOf(TRequestRef ARequest) {
    if (ARequest.IsLive()) return &ARequest.live->Query().Dictionary();
    if (ARequest.IsSnapshot()) return &ARequest.snapshot->query;
    return nullptr;
}

std::string TEntityDAO::RedactStatement(const std::string& statement) const {
    std::vector<std::string> secret;
    for (auto& f : Fmodel->GetMeta().Fields)
        if (f.WriteOnly) secret.push_back(f.Column());
    return TSqlText::Redact(statement, secret);
}

bool TEntityDAO::ExecuteList(TModelListBase& AList, bool paged) {
    const std::string select = doGetSelectList();
    const std::string statement =
        paged ? " SELECT " + TLibFunctionsDatabase::getpaginateHeader(FRequest, true, false) + " TMP.* FROM (" + select +
                    ") TMP "
              : select;
    if (AList.AllowsPendingRows()) return ExecuteListInPieces(AList, select, statement, paged);
    auto ds = Fconnection->GetDataSet(statement, true);
    auto& rows = ds->DataSet();
    if (rows.IsEmpty()) return false;
    // The rows, and the models that take their place, are held until the answer is written: they count in
    // the budget of answers in flight (about a value and its text per field), so that a list finding no
    // room is refused before it builds its models.
    horse::TAnswerBudget::Cover(horse::TAnswerBudget::Share() +
                                static_cast<size_t>(rows.RecordCount()) * (rows.FieldCount() * 48 + 64));
    rows.First();
    if (paged) {
        int count = rows.FindField("QTD_REGISTROS");
        if (count >= 0) TLibFunctionsDatabase::getpaginateCount(FRequest, rows.Fields(count).AsInteger());
        else TLibFunctionsDatabase::getpaginateCount(FRequest, *Fconnection, "*", select, "");
    }
    TDAOFunctions::FillList(AList, *FClass, rows);
    return true;
}

bool TEntityDAO::ExecuteListInPieces(TModelListBase& AList, const std::string& select, const std::string& statement,
                                     bool paged) {
    const int piece = TModelListBase::PieceRows();
    IConnection::TRowsFetch fetch = Fconnection->OpenRows(statement);
    auto rows = std::make_shared<platform::db::TMemDataSet>();
    bool more = fetch(*rows, piece);
    if (rows->IsEmpty()) return false;
    // What the list holds at once: one piece of rows (and the models of a list this short), and, when it is
    // longer, up to a piece more read ahead of the writing.
    const size_t pieceBytes = static_cast<size_t>(rows->RecordCount()) * (rows->FieldCount() * 48 + 64);
    horse::TAnswerBudget::Cover(horse::TAnswerBudget::Share() + (more ? 2 : 1) * pieceBytes);
    rows->First();
    if (paged) {
        int count = rows->FindField("QTD_REGISTROS");
        if (count >= 0) TLibFunctionsDatabase::getpaginateCount(FRequest, rows->Fields(count).AsInteger());
        else TLibFunctionsDatabase::getpaginateCount(FRequest, *Fconnection, "*", select, "");
    }
    if (!more) {
        TDAOFunctions::FillList(AList, *FClass, *rows);
        return true;
    }
    // A list longer than a piece is written while it is sent: the rest of its rows is read from the open
    // cursor in batches of a quarter of a piece, at most a piece of them ahead of the writing, while the
    // rows before are written. Each row is written straight from its values, as the model made of it would
    // write itself; a row with a value that goes into its member through its text is made that model.
    const TModelMeta* cls = FClass;
    const int batch = std::max(1, piece / 4);
    auto ahead = std::make_shared<TReadAhead>(std::move(fetch), batch, (piece + batch - 1) / batch);
    std::shared_ptr<const TModelBase> prototype = cls->Create();
    bool started = false;
    AList.SetPendingText(rows->RecordCount(), [cls, rows, ahead, more, started, prototype, memo = TLibRtti::TTextMemo(),
                                               columns = TDAOFunctions::Columns(*cls, *rows)](
                                                  std::string& out, bool& first, int max) mutable {
        if (more && !started) {
            ahead->Start();
            started = true;
        }
        for (int n = 0; n < max; ++n) {
            if (rows->Eof()) {
                if (!more) break;
                more = ahead->Take(*rows);
                if (rows->Eof()) {
                    more = false;
                    break;
                }
            }
            if (!first) out += ',';
            first = false;
            if (!TDAOFunctions::AppendRecordJson(out, *prototype, *rows, columns, memo)) {
                auto model = cls->Create();
                TDAOFunctions::FillRecord(*model, *rows, columns);
                TLibRtti::AppendObjectJson(out, *model, &memo);
            }
            rows->Next();
        }
        if (!more && rows->Eof()) ahead->Finish();  // the cursor and the connection go once read
        return more || !rows->Eof();
    });
    return true;
}
