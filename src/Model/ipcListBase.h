// TIpcArrayList<T>: a list of the batch models that owns them, with its paging block, written as JSON
// {"<array member>": [the models]} (the envelope adds the request's paging block).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <string>
#include <vector>

template <class T>
class TIpcArrayList : public TJsonSerializable {
public:
    explicit TIpcArrayList(std::string AArrayName) : FArrayName(std::move(AArrayName)) {}

    std::vector<std::unique_ptr<T>>& Array() { return FArray; }
    const std::vector<std::unique_ptr<T>>& Array() const { return FArray; }
    T& Model(int Aindex) const { return *FArray.at(static_cast<size_t>(Aindex)); }
    int Count() const { return static_cast<int>(FArray.size()); }
    // Total pages of the paging block; nothing sets it, so it is 0.
    int TotalPage() const { return FTotalPage; }

    TJSONValue ToJSONObject() const override {
        TJSONValue items = TJSONValue::array();
        for (const auto& m : FArray) items.push_back(TLibRtti::ObjectToJson(*m));
        TJSONValue out = TJSONValue::object();
        out[FArrayName] = std::move(items);
        return out;
    }

private:
    std::string FArrayName;
    std::vector<std::unique_ptr<T>> FArray;
    int FTotalPage = 0;
};
