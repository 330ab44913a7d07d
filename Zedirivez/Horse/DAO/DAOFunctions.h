// TDAOFunctions: the current row of a dataset copied into a model whose fields are named after the
// columns, each value converted by the field's kind; NULL integers become the no-value marker.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "platform/db/DataSet.h"

#include <memory>
#include <vector>

class TDAOFunctions {
public:
    static void FillRecord(TModelBase& ARecord, const platform::db::TMemDataSet& AClientDataSet);
    static void FillField(const platform::db::TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField);

    // One new model of the class per row, from the current row to the end, added to the list.
    static void FillList(TModelListBase& AList, const TModelMeta& AClass, platform::db::TMemDataSet& ADataSet);

    // One new model per row, from the current row to the end.
    template <class T>
    static std::vector<std::unique_ptr<T>> FillArray(platform::db::TMemDataSet& ADataSet) {
        std::vector<std::unique_ptr<T>> out;
        out.reserve(static_cast<size_t>(ADataSet.RecordCount()));
        for (; !ADataSet.Eof(); ADataSet.Next()) {
            auto model = std::make_unique<T>();
            FillRecord(*model, ADataSet);
            out.push_back(std::move(model));
        }
        return out;
    }
};
