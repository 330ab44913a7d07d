// TModelListBase: the list of models that list routes answer and batch saves receive, written as JSON
// {"paginacao", "modelArray"}; it owns its models, which are of one class. The paging object is never
// created by the list: paging travels in the request's headers and the envelope writes it.
//
// TModelList<T>: the same list for code that knows the models' class; it adds only typed access.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <vector>

class TPaginacao {
public:
    int32_t Ftotal = 0;
    int32_t Fpage = 0;
};

class TModelListBase : public TJsonSerializable {
public:
    using TItems = std::vector<std::unique_ptr<TModelBase>>;

    int Count() const { return static_cast<int>(FModelArray.size()); }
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

    // Adds the models of a batch body {"modelArray": [...]}, each a new model of the class filled from its
    // item; raises when the body has no such array, or for the first item that does not convert.
    void AddFromJson(const TModelMeta& AClass, const TJSONValue& body);

private:
    std::unique_ptr<TPaginacao> Fpaginacao;
    TItems FModelArray;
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
