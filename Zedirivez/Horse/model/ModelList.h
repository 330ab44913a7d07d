// TModelList<T>: the typed list of models that list routes answer and batch saves receive, written as
// JSON {"paginacao", "modelArray"}. The paging object is never created by the list: paging travels in
// the request's headers and the envelope writes it.
#pragma once

#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <stdexcept>
#include <vector>

class TPaginacao {
public:
    int32_t Ftotal = 0;
    int32_t Fpage = 0;
};

template <class T>
class TModelList : public TJsonSerializable {
public:
    using TModelArray = std::vector<std::unique_ptr<T>>;

    int Count() const { return static_cast<int>(FModelArray.size()); }
    T& model(int Aindex) const {
        if (Aindex < 0 || Aindex >= Count()) throw std::out_of_range("Índice fora da lista: " + std::to_string(Aindex));
        return *FModelArray[static_cast<size_t>(Aindex)];
    }
    int TotalPage() const { return Fpaginacao ? Fpaginacao->Ftotal : 0; }
    TPaginacao* GetPaginacao() const { return Fpaginacao.get(); }
    void SetPaginacao(std::unique_ptr<TPaginacao> p) { Fpaginacao = std::move(p); }
    void setModelArray(TModelArray Value) { FModelArray = std::move(Value); }
    TModelArray& ModelList() { return FModelArray; }
    const TModelArray& ModelList() const { return FModelArray; }
    void Add(std::unique_ptr<T> m) { FModelArray.push_back(std::move(m)); }

    TJSONValue ToJSONObject() const override {
        TJSONValue obj = TJSONValue::object();
        if (Fpaginacao) obj["paginacao"] = {{"total", Fpaginacao->Ftotal}, {"page", Fpaginacao->Fpage}};
        else obj["paginacao"] = nullptr;
        TJSONValue arr = TJSONValue::array();
        for (auto& m : FModelArray) arr.push_back(TLibRtti::ObjectToJson(*m));
        obj["modelArray"] = std::move(arr);
        return obj;
    }

    // The answer envelope around this list (as TReturnDefault::getReturn writes it), written model by
    // model so that a long list never exists as one JSON tree.
    std::string EnvelopeText(TRequestRef ARequest, bool AStatus) const {
        TJSONValue obj = TJSONValue::object();
        if (Fpaginacao) obj["paginacao"] = {{"total", Fpaginacao->Ftotal}, {"page", Fpaginacao->Fpage}};
        else obj["paginacao"] = nullptr;
        obj["modelArray"] = nullptr;
        return TReturnDefault::getReturnText(
            ARequest, AStatus, std::move(obj), "modelArray",
            [this](std::string& out) {
                out += '[';
                bool first = true;
                for (auto& m : FModelArray) {
                    if (!first) out += ',';
                    first = false;
                    TJSONValue item = TLibRtti::ObjectToJson(*m);
                    TReturnDefault::AppendJson(out, item);
                }
                out += ']';
            },
            "");
    }

    // A batch body {"modelArray": [...]} turned into models; raises when it has no such array.
    static std::unique_ptr<TModelList<T>> FromJson(const TJSONValue& body) {
        if (!body.is_object() || !body.contains("modelArray") || !body["modelArray"].is_array())
            throw std::runtime_error("O corpo da requisição não traz \"modelArray\"");
        auto list = std::make_unique<TModelList<T>>();
        for (auto& item : body["modelArray"]) {
            auto m = std::make_unique<T>();
            TLibRtti::FillFromJson(*m, item);
            list->Add(std::move(m));
        }
        return list;
    }

private:
    std::unique_ptr<TPaginacao> Fpaginacao;
    TModelArray FModelArray;
};
