#include "Zedirivez/Horse/DAO/EntityDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/DAO/RefusedColumn.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"
#include "platform/web/AnswerBudget.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// Reads the next piece of an open query on a thread of its own while the request's thread writes the piece
// before it, so that the database's time and the answer's writing overlap. The cursor is used by one
// thread at a time: the helper reads only between Start and Take. Finishing waits for a read under way,
// then lets the cursor and its connection go.
class TReadAhead {
public:
    TReadAhead(IConnection::TRowsFetch fetch, int piece) : fetch_(std::move(fetch)), piece_(piece) {}
    ~TReadAhead() { Finish(); }
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Begins reading the next piece.
    void Start() {
        {
            std::lock_guard lock(mutex_);
            reading_ = true;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        else changed_.notify_all();
    }
    // Waits for the piece begun last and puts it in `into`; false once no row follows it. A failed read
    // raises here, on the request's thread.
    bool Take(platform::db::TMemDataSet& into) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !reading_; });
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        std::swap(into, spare_);
        return more_;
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
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || reading_; });
            if (!reading_) return;
            lock.unlock();
            bool more = false;
            std::exception_ptr error;
            try {
                more = fetch_(spare_, piece_);
            } catch (...) {
                error = std::current_exception();  // raised again by Take
            }
            lock.lock();
            more_ = more;
            error_ = error;
            reading_ = false;
            changed_.notify_all();
        }
    }

    IConnection::TRowsFetch fetch_;
    const int piece_;
    platform::db::TMemDataSet spare_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reading_ = false;
    bool more_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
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

const std::map<std::string, std::string>* TEntityDAO::QueryKeys() const {
    if (FRequest.IsLive()) return &FRequest.live->Query().Dictionary();
    if (FRequest.IsSnapshot()) return &FRequest.snapshot->query;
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
    // What the list holds at once: one piece of rows and the models made of them, and, when it is longer,
    // the next piece being read.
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
    // A list longer than a piece is written while it is sent: its rows are read from the open cursor a
    // piece at a time, each row made a model for the text that holds it. The next piece is read while the
    // one before it is written.
    const TModelMeta* cls = FClass;
    auto ahead = std::make_shared<TReadAhead>(std::move(fetch), piece);
    bool reading = false;
    AList.SetPendingRows(rows->RecordCount(), [cls, rows, ahead, more, reading, columns = TDAOFunctions::Columns(*cls, *rows)](
                                                  TModelListBase& into, int max) mutable {
        for (int n = 0; n < max; ++n) {
            if (rows->Eof()) {
                if (!more) return false;
                if (!reading) ahead->Start();
                more = ahead->Take(*rows);
                reading = false;
                if (rows->IsEmpty()) return more = false;
            }
            if (more && !reading) {
                ahead->Start();
                reading = true;
            }
            auto model = cls->Create();
            TDAOFunctions::FillRecord(*model, *rows, columns);
            into.Add(std::move(model));
            rows->Next();
        }
        if (!more && rows->Eof()) ahead->Finish();  // the cursor and the connection go once read
        return more || !rows->Eof();
    });
    return true;
}
