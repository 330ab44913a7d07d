// TBlobField: a blob column of an in-memory dataset, as a framework model's blob member refers to it. The
// framework DAO fills such a member with its dataset's field object of the column (not a copy): it reads
// the dataset's current row, and the DAO that filled it owns it, so it stays valid while that DAO lives.
// A model declares the member with NB_REFERENCE(TBlobField, NAME).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/db/DataSet.h"

#include <string>

class TBlobField : public TMetaObject {
    NB_CLASS(TBlobField, NoTable().Unit("RadOzar.BlobFieldClass"))
public:
    TBlobField(const platform::db::TMemDataSet& ADataSet, int AIndex) : FDataSet(&ADataSet), FIndex(AIndex) {}

    platform::db::TField Field() const { return FDataSet->Fields(FIndex); }
    const std::string& FieldName() const { return Field().FieldName(); }
    // Whether the current row holds NULL (or the dataset is past its rows).
    bool IsNull() const { return FDataSet->Eof() || Field().IsNull(); }
    // The content of the current row as bytes; empty for NULL.
    std::string AsString() const { return IsNull() ? std::string() : Field().AsString(); }
    const platform::db::TMemDataSet& DataSet() const { return *FDataSet; }
    int Index() const { return FIndex; }

private:
    const platform::db::TMemDataSet* FDataSet;
    int FIndex;
};
