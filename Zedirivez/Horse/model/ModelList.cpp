#include "Zedirivez/Horse/model/ModelList.h"

#include "Zedirivez/lib/LibRtti.h"

#include <stdexcept>

namespace {

TJSONValue PagingJson(const TPaginacao* p) {
    if (!p) return nullptr;
    return {{"total", p->Ftotal}, {"page", p->Fpage}};
}

}  // namespace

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
            TLibRtti::TDateTexts dates;
            for (auto& m : FModelArray) {
                if (!first) out += ',';
                first = false;
                TLibRtti::AppendObjectJson(out, *m, &dates);
            }
            out += ']';
        },
        "");
}

void TModelListBase::AddFromJson(const TModelMeta& AClass, const TJSONValue& body) {
    if (!body.is_object() || !body.contains("modelArray") || !body["modelArray"].is_array())
        throw std::runtime_error("O corpo da requisição não traz \"modelArray\"");
    for (auto& item : body["modelArray"]) {
        auto m = AClass.Create();
        TLibRtti::FillFromJson(*m, item);
        Add(std::move(m));
    }
}
