// TModelListBase: the list of models that list routes answer and batch saves receive, written as JSON
// {"paginacao", "modelArray"}; it owns its models, which are of one class. The paging object is never
// created by the list: paging travels in the request's headers and the envelope writes it.
//
// TModelList<T>: the same list for code that knows the models' class; it adds only typed access.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPaginacao {
public:
    int32_t Ftotal = 0;
    int32_t Fpage = 0;
};

class TModelListBase : public TJsonSerializable {
public:
    using TItems = std::vector<std::unique_ptr<TModelBase>>;

    int Count() const { return static_cast<int>(FModelArray.size()) + FPendingCount; }
    // The model at a zero-based index; raises "Índice fora da lista: N" outside the list.
    TModelBase& Item(int Aindex) const;
    int TotalPage() const { return Fpaginacao ? Fpaginacao->Ftotal : 0; }
    TPaginacao* GetPaginacao() const { return Fpaginacao.get(); }
    void SetPaginacao(std::unique_ptr<TPaginacao> p) { Fpaginacao = std::move(p); }
    TItems& ModelList() { return FModelArray; }
    const TItems& ModelList() const { return FModelArray; }
    void Add(std::unique_ptr<TModelBase> m) { FModelArray.push_back(std::move(m)); }

    TJSONValue ToJSONObject() const override;

    // The answer envelope around this list (as TReturnDefault::getReturn writes it), written model by
    // model so that a long list never exists as one JSON tree.
    std::string EnvelopeText(TRequestRef ARequest, bool AStatus) const;

    // Rows of the list not made models yet. A list route that writes its answer with EnvelopePieces lets a
    // long list keep them so (AllowPendingRows): the rows are read a piece at a time while the answer is
    // sent, each becomes a model only for the piece of text that holds it, instead of every row, model and
    // the whole text at once. `fill` adds up to `max` models to `into` and returns whether rows remain.
    using TFillPiece = std::function<bool(TModelListBase& into, int max)>;
    void AllowPendingRows(bool allow) { FAllowPending = allow; }
    bool AllowsPendingRows() const { return FAllowPending; }
    void SetPendingRows(int count, TFillPiece fill);
    // The same for rows that write their own text, as the models made of them would write themselves,
    // without being made models: `write` appends the objects of up to `max` rows to `out`, each after a
    // "," unless `first` (no object written yet, which it then clears), and returns whether rows remain.
    using TWritePiece = std::function<bool(std::string& out, bool& first, int max)>;
    void SetPendingText(int count, TWritePiece write);
    bool HasPendingRows() const { return FPendingCount > 0; }
    // Rows read from the database at a time for such a list (512); a list of no more is made whole.
    static int PieceRows();
    static void SetPieceRows(int rows);

    // The same text as EnvelopeText, made a piece at a time while it is sent (models and pending rows a few
    // hundred at a time, each model let go once written); the list's models and pending rows move into the
    // producer.
    std::function<bool(std::string& out)> EnvelopePieces(TRequestRef ARequest, bool AStatus);
    // The same for any envelope: `data` as getReturn writes it, its member `arrayName` being the models and
    // then the rows `fill` gives or `write` writes (none when both are empty), each model let go once written.
    static std::function<bool(std::string& out)> ModelsPieces(TRequestRef ARequest, bool AStatus, TJSONValue data,
                                                              const std::string& arrayName, TItems models,
                                                              TFillPiece fill = nullptr, TWritePiece write = nullptr);

    // Answers the list in its envelope with status 200: a list with pending rows, or of more models than a
    // piece, is written while it is sent (EnvelopePieces); a shorter one whole (EnvelopeText).
    void SendEnvelope(TRequestRef ARequest, horse::THorseResponse& ARes, bool AStatus);

    // Adds the models of a batch body {"modelArray": [...]}, each a new model of the class filled from its
    // item; raises when the body has no such array, or for the first item that does not convert.
    void AddFromJson(const TModelMeta& AClass, const TJSONValue& body);

private:
    std::unique_ptr<TPaginacao> Fpaginacao;
    TItems FModelArray;
    bool FAllowPending = false;
    int FPendingCount = 0;
    TFillPiece FFillPiece;
    TWritePiece FWritePiece;
};

template <class T>
class TModelList : public TModelListBase {
public:
    using TModelArray = std::vector<std::unique_ptr<T>>;

    T& model(int Aindex) const { return static_cast<T&>(Item(Aindex)); }
    void Add(std::unique_ptr<T> m) { TModelListBase::Add(std::move(m)); }
    void setModelArray(TModelArray Value) {
        ModelList().clear();
        for (auto& m : Value) TModelListBase::Add(std::move(m));
    }

    // A batch body {"modelArray": [...]} turned into models; raises when it has no such array.
    static std::unique_ptr<TModelList<T>> FromJson(const TJSONValue& body) {
        auto list = std::make_unique<TModelList<T>>();
        list->AddFromJson(T::Meta(), body);
        return list;
    }
};
