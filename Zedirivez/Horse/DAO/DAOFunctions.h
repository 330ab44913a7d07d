// TDAOFunctions: the current row of a dataset copied into a model whose fields are named after the
// columns, each value converted by the field's kind; NULL integers become the no-value marker.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/lib/LibRtti.h"
#include "platform/db/DataSet.h"

#include <memory>
#include <string>
#include <vector>

class TDAOFunctions {
public:
    // The column of each field of the class in the dataset (-1 where none), and a row filled by them.
    static std::vector<int> Columns(const TModelMeta& AClass, const platform::db::TMemDataSet& ADataSet);
    static void FillRecord(TModelBase& ARecord, const platform::db::TMemDataSet& ADataSet, const std::vector<int>& AColumns);
    static void FillRecord(TModelBase& ARecord, const platform::db::TMemDataSet& AClientDataSet);
    static void FillField(const platform::db::TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField);
    // The field from the column at `AIndex` of the current row. Values whose conversion is plain (any value
    // into a text member as its text, an integer into an integer member, a number or a date into a date or
    // decimal member) go straight in; the others go through the column's text, as the data-access components
    // convert them (FillFieldByText), which the plain ways give the same result as.
    static void FillFieldAt(const platform::db::TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField,
                            int AIndex);
    static void FillFieldByText(const platform::db::TMemDataSet& ADataSet, TModelBase& AObject,
                                const TFieldMeta& AField, int AIndex);
    // The answer's text of the model FillRecord makes of the current row (as TLibRtti::AppendObjectJson
    // writes it), written from the row's values without making the model; `APrototype` is a new model of
    // the class, whose members stand for those that no column fills. False, with nothing written, when the
    // class is not written member by member or a value of the row goes into its member through its text:
    // that row's model is the caller's to make.
    static bool AppendRecordJson(std::string& out, const TModelBase& APrototype, const platform::db::TMemDataSet& ADataSet,
                                 const std::vector<int>& AColumns, TLibRtti::TTextMemo& AMemo);

    // One new model of the class per row, from the current row to the end, added to the list.
    static void FillList(TModelListBase& AList, const TModelMeta& AClass, platform::db::TMemDataSet& ADataSet);

    // One new model per row, from the current row to the end.
    template <class T>
    static std::vector<std::unique_ptr<T>> FillArray(platform::db::TMemDataSet& ADataSet) {
        std::vector<std::unique_ptr<T>> out;
        out.reserve(static_cast<size_t>(ADataSet.RecordCount()));
        const std::vector<int> columns = Columns(T::Meta(), ADataSet);
        for (; !ADataSet.Eof(); ADataSet.Next()) {
            auto model = std::make_unique<T>();
            FillRecord(*model, ADataSet, columns);
            out.push_back(std::move(model));
        }
        return out;
    }
};
