/*
 * Turns a list of models into the JSON answer of a request, and fills such a list from a request
 * body. SendEnvelope chooses between one complete text, which leaves the list as it was, and a
 * function called repeatedly for pieces, which takes the models out of it. Either way
 * TReturnDefault writes the envelope and TLibRtti the models. Rows not yet loaded can be announced
 * with SetPendingRows or SetPendingText; only the piecewise path reads them, so they must be set
 * before SendEnvelope.
 */
#include "Zedirivez/Horse/model/ModelList.h"

#include "Zedirivez/lib/LibRtti.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace {

TJSONValue PagingJson(const TPaginacao* p) {
    if (!p) return nullptr;
    return {{"total", p->Ftotal}, {"page", p->Fpage}};
}

// Atomic because the threshold is shared by the whole process and may be set while requests read
// it.
std::atomic<int> gPieceRows{512};

}  // namespace

int TModelListBase::PieceRows() { return gPieceRows; }
// Zero and negative values become 1, so a list of two rows or more still goes out in pieces.
void TModelListBase::SetPieceRows(int rows) { gPieceRows = rows > 0 ? rows : 1; }

void TModelListBase::SetPendingRows(int count, TFillPiece fill) {
    FPendingCount = count;
    FFillPiece = std::move(fill);
    // A list has at most one source of pending rows: setting either kind drops the other.
    FWritePiece = nullptr;
}

void TModelListBase::SetPendingText(int count, TWritePiece write) {
    FPendingCount = count;
    FWritePiece = std::move(write);
    FFillPiece = nullptr;
}

// Moves the models and the pending source out, so a second call would yield an empty array. The
// paging data stays in the list.
std::function<bool(std::string&)> TModelListBase::EnvelopePieces(TRequestRef ARequest, bool AStatus) {
    TJSONValue obj = TJSONValue::object();
    obj["paginacao"] = PagingJson(Fpaginacao.get());
    obj["modelArray"] = nullptr;
    TFillPiece fill = std::exchange(FFillPiece, nullptr);
    TWritePiece write = std::exchange(FWritePiece, nullptr);
    FPendingCount = 0;
    return ModelsPieces(ARequest, AStatus, std::move(obj), "modelArray", std::exchange(FModelArray, TItems()),
                        std::move(fill), std::move(write));
}

std::function<bool(std::string&)> TModelListBase::ModelsPieces(TRequestRef ARequest, bool AStatus, TJSONValue data,
                                                               const std::string& arrayName, TItems models,
                                                               TFillPiece fill, TWritePiece write) {
    // The envelope is written around an empty array and cut where the array's text goes.
    size_t at = std::string::npos;
    // The callback writes nothing and only notes the offset. If the text has 40 bytes and at is
    // 30, head becomes the first 30 bytes plus '[' and tail becomes ']' plus the last 10.
    const std::string text = TReturnDefault::getReturnText(
        ARequest, AStatus, std::move(data), arrayName, [&at](std::string& out) { at = out.size(); }, "");
    struct TState {
        std::string head, tail;
        TItems models;
        TFillPiece fill;
        TWritePiece write;
        TModelListBase piece;
        TLibRtti::TTextMemo memo;
        size_t written = 0;     // of models
        size_t pieceBytes = 0;  // of the piece before, the room the next one is given at once
        bool started = false;
        bool first = true;
    };
    // Shared, so that copies of the returned function continue from the same position. The
    // function captures no pointer to the list and keeps its own models alive between calls.
    auto st = std::make_shared<TState>();
    if (at != std::string::npos) {
        st->head = text.substr(0, at) + '[';
        st->tail = ']' + text.substr(at);
    }
    st->models = std::move(models);
    st->fill = std::move(fill);
    st->write = std::move(write);
    // Each call appends one piece to out. True asks for another call; false marks the end, though
    // that last call may itself have added text.
    return [st, whole = at != std::string::npos](std::string& out) {
        if (!whole) return false;  // no envelope: an empty answer, as EnvelopeText gives
        constexpr size_t kRowsPerPiece = 256;
        auto writeModels = [&st, &out](TItems& models, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                // The flag lives in the state, not in the call, so the comma also falls between
                // the last row of one piece and the first of the next.
                if (!st->first) out += ',';
                st->first = false;
                TLibRtti::AppendObjectJson(out, *models[i], &st->memo);
                models[i].reset();  // written: the model goes
            }
        };
        const size_t start = out.size();
        // A quarter is added for rows longer than the last ones: after a piece of 1000 bytes, 1250
        // are reserved.
        out.reserve(start + st->pieceBytes + st->pieceBytes / 4);
        if (!st->started) {
            st->started = true;
            out += st->head;
        }
        // The models the list held already, a piece at a time; then its pending rows.
        if (st->written < st->models.size()) {
            // With 600 models held, the pieces carry 256, 256 and 88 rows.
            const size_t to = std::min(st->models.size(), st->written + kRowsPerPiece);
            writeModels(st->models, st->written, to);
            st->written = to;
            st->pieceBytes = out.size() - start;
            // Pending rows start in a piece of their own. Without a pending source, the last held
            // rows fall through and the tail closes the same piece.
            if (to < st->models.size() || st->fill || st->write) return true;
            st->models.clear();
        }
        bool more = false;
        if (st->write) {
            // The writer appends its own text, so it is given first to know whether a comma must
            // precede its first row.
            more = st->write(out, st->first, static_cast<int>(kRowsPerPiece));
        } else if (st->fill) {
            more = st->fill(st->piece, static_cast<int>(kRowsPerPiece));
            writeModels(st->piece.ModelList(), 0, st->piece.ModelList().size());
            // Removes the slots writeModels has emptied; the next pass starts at index 0 and would
            // dereference null pointers there.
            st->piece.ModelList().clear();
        }
        st->pieceBytes = out.size() - start;
        if (more) return true;
        out += st->tail;
        return false;
    };
}

void TModelListBase::SendEnvelope(TRequestRef ARequest, horse::THorseResponse& ARes, bool AStatus) {
    // With the initial threshold, 512 rows go as one text and 513 in pieces; pending rows force
    // pieces whatever the count. AStatus only reaches the envelope, as the HTTP status is 200 in
    // both cases.
    if (HasPendingRows() || Count() > PieceRows()) ARes.SendJsonPieces(EnvelopePieces(ARequest, AStatus)).Status(200);
    else ARes.SendJsonText(EnvelopeText(ARequest, AStatus)).Status(200);
}

TModelBase& TModelListBase::Item(int Aindex) const {
    if (Aindex < 0 || Aindex >= Count()) throw std::out_of_range("Índice fora da lista: " + std::to_string(Aindex));
    return *FModelArray[static_cast<size_t>(Aindex)];
}

TJSONValue TModelListBase::ToJSONObject() const {
    TJSONValue obj = TJSONValue::object();
    obj["paginacao"] = PagingJson(Fpaginacao.get());
    TJSONValue arr = TJSONValue::array();
    for (auto& m : FModelArray) arr.push_back(TLibRtti::ObjectToJson(*m));
    obj["modelArray"] = std::move(arr);
    return obj;
}

std::string TModelListBase::EnvelopeText(TRequestRef ARequest, bool AStatus) const {
    TJSONValue obj = TJSONValue::object();
    obj["paginacao"] = PagingJson(Fpaginacao.get());
    obj["modelArray"] = nullptr;
    return TReturnDefault::getReturnText(
        ARequest, AStatus, std::move(obj), "modelArray",
        [this](std::string& out) {
            out += '[';
            bool first = true;
            TLibRtti::TTextMemo memo;
            // The text counts in the budget of answers in flight as it grows, a step at a time: a request
            // whose answer finds no room ends here (EAnswerBudget) instead of growing the heap further.
            constexpr size_t kStep = 1u << 20;
            const size_t rows = horse::TAnswerBudget::Share();  // what the list's rows were covered with
            size_t covered = 0;
            for (auto& m : FModelArray) {
                if (!first) out += ',';
                first = false;
                TLibRtti::AppendObjectJson(out, *m, &memo);
                if (out.size() >= covered + kStep) {
                    covered = out.size();
                    // Asks for one step beyond the present size, so the text has cover until the
                    // next check. At 1,100,000 bytes it covers rows plus 2,148,576, and the next
                    // call comes once the text reaches that size. A text that stays under 1 MiB
                    // makes no call here.
                    horse::TAnswerBudget::Cover(rows + covered + kStep);
                }
            }
            out += ']';
        },
        "");
}

// Appends to what the list already holds. If an item throws while being filled, the ones before it
// remain added.
void TModelListBase::AddFromJson(const TModelMeta& AClass, const TJSONValue& body) {
    if (!body.is_object() || !body.contains("modelArray") || !body["modelArray"].is_array())
        throw std::runtime_error("O corpo da requisição não traz \"modelArray\"");
    for (auto& item : body["modelArray"]) {
        auto m = AClass.Create();
        TLibRtti::FillFromJson(*m, item);
        Add(std::move(m));
    }
}
