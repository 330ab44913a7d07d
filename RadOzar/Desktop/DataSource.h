// TDataSource: the binding of an in-memory dataset to the controls that edit its fields. A bound control
// carries the dynamic properties "DataSource" (this object) and "DataField" (a field name), as data-aware
// controls publish them; the data source keeps its bound controls (its field data links) and the state of
// the dataset: browsing, editing the current row, inserting (the current row is the new one) or setting a
// search key. Main thread only.
#pragma once

#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class TDataSource : public QObject {
public:
    enum class TState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

    explicit TDataSource(platform::db::TMemDataSet* ADataSet = nullptr, QObject* AParent = nullptr)
        : QObject(AParent), DataSet(ADataSet) {}

    platform::db::TMemDataSet* DataSet;
    TState State = TState::dsBrowse;

    // Whether the dataset is in edit or insert state.
    bool Editing() const { return DataSet && (State == TState::dsEdit || State == TState::dsInsert); }
    // Binds the control to the field: its "DataSource" and "DataField" properties, and a link of this source.
    void Link(QWidget* AControl, const std::string& AFieldName);
    // The bound controls that still exist.
    std::vector<QWidget*> Links() const;
    // The field's value in the current row, from text as the field's type reads it (Brazilian numbers and
    // dates; an empty text is NULL). A text the field's type cannot read raises std::invalid_argument.
    void SetFieldText(int AField, const std::string& AText);

    // The data source a control is bound to, or nullptr.
    static TDataSource* Of(const QWidget* AControl);

private:
    std::vector<QPointer<QWidget>> FLinks;
};
