// TRadOzarController: the base of the framework's controllers. It keeps a numbered list of
// model-view-controller triples; for each index a model, a model-list and a DAO slot (TObjectMVC), each
// with its registered class, its current instance (owned) and a field of the concrete controller that
// always holds the current instance. Its operations load, save, delete and navigate the model of an
// index through that index's DAO and keep the slots holding copies of what the DAO answered, so no
// slot ever points into an object that the next load frees.
//
// A negative index means ModelDefault. ListMVCGet/Set/Free/Create quietly do nothing (or answer
// nullptr) for an index at or past the count; the DAO-backed operations raise the list's
// "List index out of bounds (N)" for an index without a triple. Freeing a slot also empties the
// controller field that mirrors it. Errors of the DAO and of reflection pass to the caller unchanged.
// One thread at a time.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "RadOzar/DAOClass.h"
#include "RadOzar/MVCInterfacesClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One slot of a triple.
class TObjectMVC {
public:
    std::unique_ptr<TMetaObject> FInstance;
    const TModelMeta* FClass = nullptr;
    // Writes the current instance (or nullptr) into the controller's field.
    std::function<void(TMetaObject*)> FPointerLocal;

    void Publish() {
        if (FPointerLocal) FPointerLocal(FInstance.get());
    }
};

// One triple.
class TClassMVC {
public:
    TObjectMVC FDAO;
    TObjectMVC FModel;
    TObjectMVC FModelList;
};

// Hook arguments of the desktop search dialog.
struct TCallLocalizeParameters {
    std::string Title, Where, OrderBy;
};

class TRadOzarController : public IController {
public:
    TRadOzarController(IConnectionPtr AConnection = nullptr, TWindowHandle AHandle = 0);
    ~TRadOzarController() override;
    TRadOzarController(const TRadOzarController&) = delete;
    TRadOzarController& operator=(const TRadOzarController&) = delete;

    virtual IConnectionPtr Connection() const { return FConnection; }
    virtual void SetConnection(IConnectionPtr AValue) { FConnection = std::move(AValue); }
    TWindowHandle Handle() const { return FHandle; }
    int32_t ModelDefault() const { return FModelDefault; }
    void SetModelDefault(int32_t AValue) { FModelDefault = AValue; }

    void Initialize(IConnectionPtr AConnection, TWindowHandle AHandle) override;
    void Finalize() override;
    // Frees the instances of every index; with ARecreate creates them again.
    virtual void Clear(bool ARecreate);
    virtual void ClearModel() {}
    virtual void CallLocalize(TCallLocalizeParameters& /*AParams*/) {}

    bool Load(int32_t AIndex, int32_t AID) override { return Load(AIndex, AID, "ID"); }
    bool Load(int32_t AIndex, int32_t AID, const std::string& AIDFieldName) override;
    bool Load(const std::string& /*ATable*/, int32_t /*AIndex*/, int32_t /*AID*/) override { return false; }
    bool LoadSQL(int32_t AIndex, const std::string& ASQL) override;
    bool LoadByWhere(int32_t AIndex, const std::string& AWhere, const std::string& AOrderBy) override;
    bool LoadListByWhere(int32_t AIndex, const std::string& AWhere, const std::string& AOrderBy) override;
    bool LoadListSQL(int32_t AIndex, const std::string& ASQL) override;
    virtual bool Delete(int32_t AIndex, int32_t AID);
    virtual bool Delete(const std::string& /*ATable*/, int32_t /*AID*/) { return false; }
    virtual bool Save(int32_t AIndex) { return Save(AIndex, ""); }
    virtual bool Save(int32_t AIndex, const std::string& AMatching);
    virtual void First(int32_t AIndex);
    virtual void Last(int32_t AIndex);
    virtual void Next(int32_t AIndex, int32_t AID);
    virtual void Prior(int32_t AIndex, int32_t AID);
    TRecSearchSelectParams SearchByWhere(const TRecSearchSelectParams& /*AParams*/,
                                         TRadOzarExDict* /*AResultDictionary*/) override {
        return TRecSearchSelectParams();
    }

    // Registers a slot: a new triple at AIndex when it has none (an index past the count raises
    // "Argument out of range"), then the slot's class and the controller field that mirrors it.
    template <class TField>
    bool ListMVCInsert(int32_t AIndex, TMVCType AMVCType, const TModelMeta& AClass, TField** APointerLocal) {
        std::function<void(TMetaObject*)> publish;
        if (APointerLocal)
            publish = [APointerLocal](TMetaObject* AObject) { *APointerLocal = dynamic_cast<TField*>(AObject); };
        return ListMVCInsertSlot(AIndex, AMVCType, AClass, std::move(publish));
    }
    bool ListMVCInsertSlot(int32_t AIndex, TMVCType AMVCType, const TModelMeta& AClass,
                           std::function<void(TMetaObject*)> APointerLocal);
    TMetaObject* ListMVCGet(int32_t AIndex, TMVCType AMVCType);
    // Stores a copy of AObject (nothing when the slot already holds that very object); the caller keeps AObject.
    void ListMVCSet(int32_t AIndex, TMVCType AMVCType, const TMetaObject* AObject);
    void ListMVCFree(int32_t AIndex, TMVCType AMVCType);
    void ListMVCCreate(int32_t AIndex, TMVCType AMVCType);
    // ListMVCSet with AObject, or ListMVCCreate when it is nullptr.
    void ListMVCUpdate(int32_t AIndex, TMVCType AMVCType, const TMetaObject* AObject);
    // AID when above 0, else the index's model's property APropertyName as an integer (0 without one).
    int32_t GetValidIDByProperty(int32_t AIndex, int32_t AID, const std::string& APropertyName);

    int32_t Count() const { return static_cast<int32_t>(FListMVC.size()); }

protected:
    // The DAO of an index (the list's range error for an index without a triple).
    TRadOzarDAOBase& DAOOf(int32_t AIndex);
    TMetaObject* ModelOf(int32_t AIndex);
    int32_t ResolveIndex(int32_t AIndex) const { return AIndex < 0 ? FModelDefault : AIndex; }

private:
    TObjectMVC* Slot(int32_t AIndex, TMVCType AMVCType);
    TClassMVC& Triple(int32_t AIndex);
    // The model slot holds a copy of AModel, or a fresh instance for none.
    void StoreModel(int32_t AIndex, std::unique_ptr<TMetaObject> AModel);

    TWindowHandle FHandle = 0;
    IConnectionPtr FConnection;
    std::vector<std::unique_ptr<TClassMVC>> FListMVC;
    int32_t FModelDefault = 0;
};
