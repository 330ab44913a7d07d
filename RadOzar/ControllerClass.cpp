/*
 * Keeps an indexed list of triples (model, model list, DAO) and runs loading, saving, deleting and
 * record navigation on them. ListMVCInsertSlot registers a slot's class, ListMVCCreate builds the
 * object from it, and the database operations then ask the triple's DAO for data and put a clone
 * of the result into the model or list slot. They need a DAO in the triple and raise without one.
 * These operations and ListMVCUpdate pass the index through ResolveIndex first; the other ListMVC
 * methods take it as given.
 */
#include "RadOzar/ControllerClass.h"

#include "RadOzar/RttiClass.h"

#include <stdexcept>

namespace {

[[noreturn]] void IndexError(int32_t AIndex) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
}

// A null object and an unknown or unreadable property all give 0. AFound tells these cases from a
// property that really holds 0.
int32_t IntProperty(const TMetaObject* AObject, const std::string& AName, bool& AFound) {
    AFound = false;
    if (!AObject) return 0;
    TRttiProperty p = TRTTIUtils::FindProperty(AObject->GetMeta(), AName);
    if (!p || !p.IsReadable()) return 0;
    AFound = true;
    const TMetaValue v = p.GetValue(*AObject);
    return static_cast<int32_t>(v.Value().ToInt64());
}

}  // namespace

TRadOzarController::TRadOzarController(IConnectionPtr AConnection, TWindowHandle AHandle) {
    TRadOzarController::Initialize(std::move(AConnection), AHandle);
}

TRadOzarController::~TRadOzarController() { TRadOzarController::Finalize(); }

void TRadOzarController::Initialize(IConnectionPtr AConnection, TWindowHandle AHandle) {
    // Set before Clear(true), because that recreates the DAOs and initializes them with
    // Connection(). This is a copy, so AConnection can still be moved from below.
    FConnection = AConnection;
    Clear(true);
    FHandle = AHandle;
    SetConnection(std::move(AConnection));
    FModelDefault = 0;
}

void TRadOzarController::Finalize() { Clear(false); }

void TRadOzarController::Clear(bool ARecreate) {
    // Freeing empties the slots but keeps the triples and their registered classes, so the count
    // holds for both loops and the second can rebuild the objects. Within a triple the DAO goes
    // last, since a model's blob member may refer to a field object which that DAO owns.
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        ListMVCFree(i, TMVCType::mvcModel);
        ListMVCFree(i, TMVCType::mvcModelList);
        ListMVCFree(i, TMVCType::mvcDAO);
    }
    if (!ARecreate) return;
    for (int32_t i = 0; i < n; ++i) {
        ListMVCCreate(i, TMVCType::mvcModel);
        ListMVCCreate(i, TMVCType::mvcModelList);
        ListMVCCreate(i, TMVCType::mvcDAO);
    }
}

TClassMVC& TRadOzarController::Triple(int32_t AIndex) {
    if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
    return *FListMVC[static_cast<size_t>(AIndex)];
}

TObjectMVC* TRadOzarController::Slot(int32_t AIndex, TMVCType AMVCType) {
    // An index past the end gives null, which the callers take as nothing to do: with two triples,
    // freeing index 5 is silently ignored. The view and controller kinds have no slot and also
    // give null.
    if (FListMVC.empty() || AIndex >= Count()) return nullptr;
    TClassMVC& t = Triple(AIndex);  // a negative index on a non-empty list raises
    switch (AMVCType) {
        case TMVCType::mvcModel: return &t.FModel;
        case TMVCType::mvcModelList: return &t.FModelList;
        case TMVCType::mvcDAO: return &t.FDAO;
        default: return nullptr;
    }
}

bool TRadOzarController::ListMVCInsertSlot(int32_t AIndex, TMVCType AMVCType, const TModelMeta& AClass,
                                           std::function<void(TMetaObject*)> APointerLocal) {
    if (AIndex < 0 || AIndex > Count()) throw std::out_of_range("Argument out of range");
    // An index equal to the count appends a triple, while a smaller one reuses the triple there.
    // Three calls with index 0 and different kinds therefore fill in one triple. An object already
    // in the slot stays until it is replaced or freed.
    if (AIndex == Count()) FListMVC.insert(FListMVC.begin() + AIndex, std::make_unique<TClassMVC>());
    if (TObjectMVC* s = Slot(AIndex, AMVCType)) {
        // The address is kept, so AClass must outlive the slot's use of it.
        s->FClass = &AClass;
        s->FPointerLocal = std::move(APointerLocal);
    }
    return true;
}

TMetaObject* TRadOzarController::ListMVCGet(int32_t AIndex, TMVCType AMVCType) {
    TObjectMVC* s = Slot(AIndex, AMVCType);
    return s ? s->FInstance.get() : nullptr;
}

void TRadOzarController::ListMVCSet(int32_t AIndex, TMVCType AMVCType, const TMetaObject* AObject) {
    TObjectMVC* s = Slot(AIndex, AMVCType);
    // Storing the slot's own object again changes nothing; cloning it would destroy the instance
    // that the caller's pointer refers to.
    if (!s || (s->FInstance && s->FInstance.get() == AObject)) return;
    // The caller keeps AObject. The clone is made before the old instance is released, so a
    // failure in Clone leaves the slot as it was.
    std::unique_ptr<TMetaObject> copy = TRTTIUtils::Clone(AObject);
    s->FInstance = std::move(copy);
    s->Publish();
}

void TRadOzarController::ListMVCFree(int32_t AIndex, TMVCType AMVCType) {
    TObjectMVC* s = Slot(AIndex, AMVCType);
    if (!s) return;
    s->FInstance.reset();
    s->Publish();
}

void TRadOzarController::ListMVCCreate(int32_t AIndex, TMVCType AMVCType) {
    TObjectMVC* s = Slot(AIndex, AMVCType);
    if (!s) return;
    // Comes before the class check, so a slot without a registered class ends up empty instead of
    // keeping its old object.
    ListMVCFree(AIndex, AMVCType);
    if (!s->FClass) return;
    s->FInstance = TRTTIUtils::CreateObject(*s->FClass);
    // Runs before Initialize, so at this point the object exists but is not yet initialized.
    s->Publish();
    if (AMVCType == TMVCType::mvcModel) {
        if (auto* model = dynamic_cast<IModel*>(s->FInstance.get())) model->Initialize();
    } else if (AMVCType == TMVCType::mvcDAO) {
        if (auto* dao = dynamic_cast<IDAO*>(s->FInstance.get())) dao->Initialize(Connection());
    }
}

void TRadOzarController::ListMVCUpdate(int32_t AIndex, TMVCType AMVCType, const TMetaObject* AObject) {
    AIndex = ResolveIndex(AIndex);
    if (AObject) ListMVCSet(AIndex, AMVCType, AObject);
    else ListMVCCreate(AIndex, AMVCType);
}

int32_t TRadOzarController::GetValidIDByProperty(int32_t AIndex, int32_t AID, const std::string& APropertyName) {
    // A positive AID wins; otherwise the current model's property is used. With AID 0 and a model
    // whose property is 7 the result is 7, and without a model it is 0.
    if (AID > 0) return AID;
    bool found = false;
    return IntProperty(ListMVCGet(AIndex, TMVCType::mvcModel), APropertyName, found);
}

TRadOzarDAOBase& TRadOzarController::DAOOf(int32_t AIndex) {
    TClassMVC& t = Triple(AIndex);
    // The cast gives null both for an empty slot and for an object of another class, so both raise
    // the same error. An index out of range has already raised in Triple.
    auto* dao = dynamic_cast<TRadOzarDAOBase*>(t.FDAO.FInstance.get());
    if (!dao) throw std::runtime_error("Nenhum DAO criado para o índice " + std::to_string(AIndex) + ".");
    return *dao;
}

TMetaObject* TRadOzarController::ModelOf(int32_t AIndex) { return Triple(AIndex).FModel.FInstance.get(); }

// A null result replaces the old model with a newly created one, so the previous record does not
// linger after a load that found nothing. The slot gets a clone, and AModel itself is destroyed on
// return.
void TRadOzarController::StoreModel(int32_t AIndex, std::unique_ptr<TMetaObject> AModel) {
    if (AModel) ListMVCSet(AIndex, TMVCType::mvcModel, AModel.get());
    else ListMVCCreate(AIndex, TMVCType::mvcModel);
}

bool TRadOzarController::Load(int32_t AIndex, int32_t AID, const std::string& AIDFieldName) {
    AIndex = ResolveIndex(AIndex);
    // Must be read before StoreModel replaces the model that may supply the id.
    const int32_t id = GetValidIDByProperty(AIndex, AID, AIDFieldName);
    std::unique_ptr<TMetaObject> model = DAOOf(AIndex).LoadObject(id);
    const bool loaded = model != nullptr;
    StoreModel(AIndex, std::move(model));
    bool found = false;
    // Success needs both an object from the DAO and a positive id in the stored model. When the id
    // is 0 or missing the result is false, yet the model stays in the slot.
    return loaded && IntProperty(ModelOf(AIndex), AIDFieldName, found) > 0;
}

bool TRadOzarController::LoadSQL(int32_t AIndex, const std::string& ASQL) {
    AIndex = ResolveIndex(AIndex);
    std::unique_ptr<TMetaObject> model = DAOOf(AIndex).LoadSQLObject(ASQL);
    const bool loaded = model != nullptr;
    StoreModel(AIndex, std::move(model));
    bool found = false;
    return loaded && IntProperty(ModelOf(AIndex), "ID", found) > 0;
}

bool TRadOzarController::LoadByWhere(int32_t AIndex, const std::string& AWhere, const std::string& AOrderBy) {
    AIndex = ResolveIndex(AIndex);
    TRadOzarDAOBase& dao = DAOOf(AIndex);
    // The DAO is fetched first, so a missing one raises with the old model intact. From here on
    // the slot is empty, and it stays so if the query throws.
    ListMVCFree(AIndex, TMVCType::mvcModel);
    std::unique_ptr<TMetaObject> model = dao.LoadByWhereObject(AWhere, AOrderBy);
    const bool loaded = model != nullptr;
    StoreModel(AIndex, std::move(model));
    bool found = false;
    return loaded && IntProperty(ModelOf(AIndex), "ID", found) > 0;
}

bool TRadOzarController::LoadListByWhere(int32_t AIndex, const std::string& AWhere, const std::string& AOrderBy) {
    AIndex = ResolveIndex(AIndex);
    std::unique_ptr<TObjectList> list = DAOOf(AIndex).LoadListByWhereObject(AWhere, AOrderBy);
    // An empty list is still stored but reports false; a null one is replaced by a newly created
    // list.
    const bool loaded = list && list->Count() > 0;
    if (list) ListMVCSet(AIndex, TMVCType::mvcModelList, list.get());
    else ListMVCCreate(AIndex, TMVCType::mvcModelList);
    return loaded;
}

bool TRadOzarController::LoadListSQL(int32_t AIndex, const std::string& ASQL) {
    AIndex = ResolveIndex(AIndex);
    std::unique_ptr<TObjectList> list = DAOOf(AIndex).LoadListSQLObject(ASQL);
    const bool loaded = list && list->Count() > 0;
    if (list) ListMVCSet(AIndex, TMVCType::mvcModelList, list.get());
    else ListMVCCreate(AIndex, TMVCType::mvcModelList);
    return loaded;
}

bool TRadOzarController::Delete(int32_t AIndex, int32_t AID) {
    AIndex = ResolveIndex(AIndex);
    TRadOzarDAOBase& dao = DAOOf(AIndex);
    // Without a positive AID the current model's ID is used. If that is not positive either, the
    // DAO is not called and the result is false. The model stays in its slot after a deletion.
    if (AID < 1) {
        bool found = false;
        const int32_t id = IntProperty(ModelOf(AIndex), "ID", found);
        if (found) AID = id;
    }
    return AID >= 1 ? dao.Delete(AID) : false;
}

bool TRadOzarController::Save(int32_t AIndex, const std::string& AMatching) {
    AIndex = ResolveIndex(AIndex);
    TRadOzarDAOBase& dao = DAOOf(AIndex);
    TMetaObject* model = ModelOf(AIndex);
    if (!model) throw std::runtime_error("Nenhum modelo para gravar no índice " + std::to_string(AIndex) + ".");
    // The DAO receives the slot's own object, not a clone.
    return dao.Save(*model, AMatching);
}

void TRadOzarController::First(int32_t AIndex) {
    AIndex = ResolveIndex(AIndex);
    StoreModel(AIndex, DAOOf(AIndex).LoadFirstObject());
}

void TRadOzarController::Last(int32_t AIndex) {
    AIndex = ResolveIndex(AIndex);
    StoreModel(AIndex, DAOOf(AIndex).LoadLastObject());
}

void TRadOzarController::Next(int32_t AIndex, int32_t AID) {
    AIndex = ResolveIndex(AIndex);
    std::unique_ptr<TMetaObject> model = DAOOf(AIndex).LoadNextObject(GetValidIDByProperty(AIndex, AID, "ID"));
    // When the DAO gives no next record, the last one is loaded, so stepping past the end does not
    // leave a blank model. Last resolves the index a second time, so ResolveIndex must leave a
    // resolved index unchanged.
    if (model) StoreModel(AIndex, std::move(model));
    else Last(AIndex);
}

void TRadOzarController::Prior(int32_t AIndex, int32_t AID) {
    AIndex = ResolveIndex(AIndex);
    std::unique_ptr<TMetaObject> model = DAOOf(AIndex).LoadPriorObject(GetValidIDByProperty(AIndex, AID, "ID"));
    // Mirrors Next: stepping before the beginning loads the first record.
    if (model) StoreModel(AIndex, std::move(model));
    else First(AIndex);
}
