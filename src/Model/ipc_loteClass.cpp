/*
 * Grows the owned lists of a batch detail and writes them as nested JSON. The add methods append
 * an empty model and return its index, which the caller uses to fill it. Writing runs from the
 * list of details down to each batch, then to its items and deductions.
 */
#include "src/Model/ipc_loteClass.h"

int TIpcLoteDetalhe::addIpcItemDotacaoArray() {
    FipcItemDotacaoArray.push_back(std::make_unique<TIpcItemDotacao>());
    // The index is the new size less one: with two items present, the third gets 2. Clearing the
    // array makes earlier indexes invalid.
    return static_cast<int>(FipcItemDotacaoArray.size()) - 1;
}

int TIpcLoteDetalhe::addIpcItemDotacaoDescontoArray() {
    FipcItemDotacaoDescontoArray.push_back(std::make_unique<TIpcItemDotacaoDesconto>());
    return static_cast<int>(FipcItemDotacaoDescontoArray.size()) - 1;
}

TJSONValue TIpcLoteDetalhe::ToJSONWithoutItems() const {
    TJSONValue out = TLibRtti::ObjectToJson(*this);
    out["paginacao"] = nullptr;
    // The key stays present as null; ToJSON replaces it with the real array, which is [] when
    // there are no items.
    out["ipcItemDotacaoArray"] = nullptr;
    TJSONValue deductions = TJSONValue::array();
    for (const auto& m : FipcItemDotacaoDescontoArray) deductions.push_back(TLibRtti::ObjectToJson(*m));
    out["ipcItemDotacaoDescontoArray"] = std::move(deductions);
    return out;
}

TJSONValue TIpcLoteDetalhe::ToJSON() const {
    TJSONValue out = ToJSONWithoutItems();
    TJSONValue items = TJSONValue::array();
    for (const auto& m : FipcItemDotacaoArray) items.push_back(TLibRtti::ObjectToJson(*m));
    out["ipcItemDotacaoArray"] = std::move(items);
    return out;
}

int TIpcLoteDetalheClass::addIpcLoteDetalheArray() {
    FipcLoteDetalheArray.push_back(std::make_unique<TIpcLoteDetalhe>());
    return static_cast<int>(FipcLoteDetalheArray.size()) - 1;
}

TJSONValue TIpcLoteDetalheClass::ToJSONObject() const {
    TJSONValue details = TJSONValue::array();
    for (const auto& d : FipcLoteDetalheArray) details.push_back(d->ToJSON());
    TJSONValue out = TJSONValue::object();
    out["ipcLoteDetalheArray"] = std::move(details);
    out["cocCodigoPadrao"] = FcocCodigoPadrao;
    out["empDataPadrao"] = FempDataPadrao;
    return out;
}
