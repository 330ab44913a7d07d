// TRadOzarModel: the base of every framework model, a plain object whose private fields are the columns
// of one table row (the framework DAO maps them from the class attributes TAttTable and TAttPK and the
// field lines), with two event hooks and a state flag. Its own three members are marked TAttNotFillAuto,
// so that no DAO takes them for columns; they come after a descendant's fields in reflection order.
//
// Life cycle: construction sets the state to msUnknown and runs Initialize, which runs Clear(true):
// ClearLists, then every field to its type's zero value, the events and the state included (so Clear
// also removes the event handlers). Destruction runs Finalize, which runs ClearLists. C++ runs a base
// constructor's virtual calls on the base, so a descendant that overrides Initialize calls it from its
// own constructor.
//
// TRadOzarModel_List<T>: the base of every framework model list, an object list that owns its models,
// with New (a model of its kind, appended and returned; the DAO builds its lists with it). A concrete
// list declares its own table with NB_CLASS_EXTENDS(TFooList, TRadOzarModel_List<TFoo>, NoTable()...).
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/BlobFieldClass.h"
#include "RadOzar/ConstantsClass.h"
#include "RadOzar/MVCInterfacesClass.h"
#include "RadOzar/ObjectListClass.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <cstdint>
#include <memory>

class TRadOzarModel : public TModelBase, public IModel {
    NB_MODEL(TRadOzarModel, NoTable().Unit("RadOzar.ModelClass"))
    NB_MEMBER(TExecuteProcedure, OnAfterFill, TAttNotFillAuto())
    NB_MEMBER(TExecuteProcedure, OnBeforeSave, TAttNotFillAuto())
    NB_MEMBER(TModelState, ModelState, TAttNotFillAuto())

public:
    TRadOzarModel();
    ~TRadOzarModel() override;

    void Clear(bool ARecreate) override;
    void ClearLists() override {}
    void Finalize() override;
    void Initialize() override;

    const TExecuteProcedure& OnAfterFill() const { return FOnAfterFill; }
    void SetOnAfterFill(TExecuteProcedure AValue) { FOnAfterFill = std::move(AValue); }
    const TExecuteProcedure& OnBeforeSave() const { return FOnBeforeSave; }
    void SetOnBeforeSave(TExecuteProcedure AValue) { FOnBeforeSave = std::move(AValue); }
    TModelState ModelState() const { return FModelState; }
    void SetModelState(TModelState AValue) { FModelState = AValue; }
};

template <class T>
class TRadOzarModel_List : public TObjectListOf<T> {
public:
    TRadOzarModel_List() : TObjectListOf<T>(true) {}

    static const TModelMeta& Meta() {
        static const TModelMeta meta = [] {
            TModelMeta m = TObjectListOf<T>::Meta();
            m.ClassName = "TRadOzarModel_List<" + T::Meta().ClassName + ">";
            m.UnitName = "RadOzar.ModelClass";
            m.NewObject = []() -> std::unique_ptr<TMetaObject> { return std::make_unique<TRadOzarModel_List<T>>(); };
            m.Methods.insert(m.Methods.begin(), model_detail::MethodOf("New", &TRadOzarModel_List<T>::NewItem));
            return m;
        }();
        return meta;
    }
    const TModelMeta& GetMeta() const override { return Meta(); }

    T* GetItem(int32_t AIndex) const { return &this->Items(AIndex); }
    // Replaces (and frees) the item at AIndex; a bad index raises the list's range error.
    void SetItem(int32_t AIndex, std::unique_ptr<T> AValue) {
        (void)this->Item(AIndex);
        this->Add(std::move(AValue));
        this->Exchange(AIndex, this->Count() - 1);
        this->Delete(this->Count() - 1);
    }

    // A new model of the list's kind, appended; the list owns it.
    T* New() {
        auto model = std::make_unique<T>();
        T* result = model.get();
        this->Add(std::move(model));
        return result;
    }

private:
    TMetaObject* NewItem() { return New(); }
};
