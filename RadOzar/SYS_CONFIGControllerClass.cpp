/*
 * Loads, saves, deletes and searches configuration entries and their items through two framework
 * groups, each made of a model, a list and a DAO. Clear registers the typed fields with the base
 * class, which then keeps them in step with its slots. Entry reads and single item reads by ID go
 * through the base class; the other item reads call the item DAO directly and hand the result to
 * SetLoadedObject, which stores it and decides the answer. Item writes act on the current item, so
 * the list writes first put an item into that slot. The DAO fields must exist, through
 * Clear(true), before an item is read.
 */
#include "RadOzar/SYS_CONFIGControllerClass.h"

#include "RadOzar/RadOzarStrings.h"
#include "platform/text/TextUtil.h"

#include <memory>

using platform::text::Upper;

namespace {

// Group indexes in the base class's slot table. The destructor counts through them from 0, so they
// must stay consecutive.
constexpr int32_t kEntry = 0;
constexpr int32_t kItem = 1;

// Turns a text into an SQL string literal; the where clauses for SIGLA and NIVEL below are built
// with it.
std::string Quoted(const std::string& AText) { return TRadOzarStrings::FormatFieldStr(AText, TTypeSTRField::tsfStringQuotedSQL); }

}  // namespace

TSYS_CONFIG_Controller::TSYS_CONFIG_Controller(IConnectionPtr AConnection, TWindowHandle AHandle)
    : TRadOzarController(AConnection, AHandle) {
    // The base constructor ran its own Clear; register and create this controller's groups now.
    Clear(true);
    // Runs after Clear(true) because the DAO fields are null until then and an earlier call would
    // reach only the base class. The base constructor was given a copy, so the parameter can be
    // moved here.
    SetConnection(std::move(AConnection));
}

// Releases the groups first and then re-registers their slots with null field addresses. The order
// matters: while the base Clear runs, the slots still lead to the typed fields.
TSYS_CONFIG_Controller::~TSYS_CONFIG_Controller() {
    // The qualified call bypasses this class's own Clear, which would register the field addresses
    // again.
    TRadOzarController::Clear(false);
    // The mirroring fields die with this object: the base destructor must not write them.
    for (int32_t i = 0; i < Count(); ++i) {
        // Index 0 gets the entry classes and any other index the item classes, so a third group
        // would need its own case here and in the two calls below.
        ListMVCInsertSlot(i, TMVCType::mvcModel, i == kEntry ? TSYS_CONFIG::Meta() : TSYS_CONFIG_ITEM::Meta(), nullptr);
        ListMVCInsertSlot(i, TMVCType::mvcModelList,
                          i == kEntry ? TSYS_CONFIG_List::Meta() : TSYS_CONFIG_ITEM_List::Meta(), nullptr);
        ListMVCInsertSlot(i, TMVCType::mvcDAO, i == kEntry ? TSYS_CONFIG_DAO::Meta() : TSYS_CONFIG_ITEM_DAO::Meta(),
                          nullptr);
    }
}

// Passes the connection on to the DAOs that already exist. The null checks allow a call at a time
// when the groups have not been created.
void TSYS_CONFIG_Controller::SetConnection(IConnectionPtr AConnection) {
    TRadOzarController::SetConnection(AConnection);
    if (FSYS_CONFIG_DAO) FSYS_CONFIG_DAO->SetConnection(AConnection);
    if (FSYS_CONFIG_ITEM_DAO) FSYS_CONFIG_ITEM_DAO->SetConnection(AConnection);
}

// Registers the slots before the base Clear, which works on what is registered. Handing over the
// address of each field lets the base class update the typed pointer when it creates or replaces
// the object in that slot.
void TSYS_CONFIG_Controller::Clear(bool ARecreate) {
    ListMVCInsert(kEntry, TMVCType::mvcModel, TSYS_CONFIG::Meta(), &FSYS_CONFIG_Model);
    ListMVCInsert(kEntry, TMVCType::mvcModelList, TSYS_CONFIG_List::Meta(), &FSYS_CONFIG_List);
    ListMVCInsert(kEntry, TMVCType::mvcDAO, TSYS_CONFIG_DAO::Meta(), &FSYS_CONFIG_DAO);
    ListMVCInsert(kItem, TMVCType::mvcModel, TSYS_CONFIG_ITEM::Meta(), &FSYS_CONFIG_ITEM_Model);
    ListMVCInsert(kItem, TMVCType::mvcModelList, TSYS_CONFIG_ITEM_List::Meta(), &FSYS_CONFIG_ITEM_List);
    ListMVCInsert(kItem, TMVCType::mvcDAO, TSYS_CONFIG_ITEM_DAO::Meta(), &FSYS_CONFIG_ITEM_DAO);
    TRadOzarController::Clear(ARecreate);
}

// ---- current-instance rule ----

bool TSYS_CONFIG_Controller::SetLoadedModel(int32_t AIndex, const TMetaObject* AObject) {
    // Stores a single read result and tells whether it counts as found. A null result still
    // replaces the current model, with an empty one, so data from an earlier read cannot be taken
    // for the new answer.
    if (!AObject) {
        ListMVCCreate(AIndex, TMVCType::mvcModel);
        return false;
    }
    ListMVCSet(AIndex, TMVCType::mvcModel, AObject);
    // The slot has been replaced by now even when the answer is false: a model with ID 0 becomes
    // the current one and yet reports not found.
    if (AIndex == kEntry) return static_cast<const TSYS_CONFIG*>(AObject)->ID() > 0;
    if (AIndex == kItem) return static_cast<const TSYS_CONFIG_ITEM*>(AObject)->ID() > 0;
    return false;
}

// The list counterpart of SetLoadedModel: null gives a fresh empty list, and an empty list is
// stored but answers false.
bool TSYS_CONFIG_Controller::SetLoadedList(int32_t AIndex, const TMetaObject* AObject) {
    if (!AObject) {
        ListMVCCreate(AIndex, TMVCType::mvcModelList);
        return false;
    }
    ListMVCSet(AIndex, TMVCType::mvcModelList, AObject);
    // Both list classes are counted through their common base TObjectList, so one cast serves the
    // two groups.
    if (AIndex == kEntry || AIndex == kItem) return static_cast<const TObjectList*>(AObject)->Count() > 0;
    return false;
}

// Sends a read result to the model or list rule; for another slot type, such as a DAO, it stores
// nothing and answers false.
bool TSYS_CONFIG_Controller::SetLoadedObject(int32_t AIndex, TMVCType AMVCType, const TMetaObject* AObject) {
    if (AMVCType == TMVCType::mvcModel) return SetLoadedModel(AIndex, AObject);
    if (AMVCType == TMVCType::mvcModelList) return SetLoadedList(AIndex, AObject);
    return false;
}

// ---- entries ----

bool TSYS_CONFIG_Controller::LoadBySigla(const std::string& ASigla) {
    return LoadByWhere(kEntry, "SIGLA = " + Quoted(ASigla), "");
}
bool TSYS_CONFIG_Controller::LoadListBySigla(const std::string& ASigla) {
    return LoadListByWhere(kEntry, "SIGLA = " + Quoted(ASigla), "");
}
bool TSYS_CONFIG_Controller::LoadListByIDMaster(int32_t AID) {
    return LoadListByWhere(kEntry, "ID_SYS_CONFIG = " + std::to_string(AID), "");
}
bool TSYS_CONFIG_Controller::LoadListByNivel(TTypeNivelController ANivel) {
    // The cast relies on TTypeNivelController keeping the order that GetNivel expects: ttnMODULE,
    // for example, is passed as 2. The column is compared with the text GetNivel returns, not with
    // the number.
    return LoadListByWhere(kEntry, "NIVEL = " + Quoted(TSYS_CONFIG::GetNivel(static_cast<int32_t>(ANivel))), "");
}

// ---- items ----

bool TSYS_CONFIG_Controller::LoadItem(int32_t AID) { return Load(kItem, AID); }

bool TSYS_CONFIG_Controller::LoadItemByWhere(const TRecSysConfigItemParams& AParams) {
    // The DAO's result belongs to this function and is freed on return, which is why the slot must
    // take a copy. The other direct DAO reads below follow the same pattern.
    std::unique_ptr<TSYS_CONFIG_ITEM> model = FSYS_CONFIG_ITEM_DAO->LoadByWhere(AParams);
    return SetLoadedObject(kItem, TMVCType::mvcModel, model.get());
}

bool TSYS_CONFIG_Controller::LoadItemByWhere(const std::string& AWhere, const std::string& ASigla,
                                             const std::string& AProp, TDateTime ACompetencia, int32_t AIDContrato,
                                             int32_t AIDUsuario, int32_t AIDEntidade) {
    // The single item reads pass false as the last argument, while the list reads pass true; keep
    // that difference when adding an overload.
    return LoadItemByWhere(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        AWhere, ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade, -1, true, true, false));
}

bool TSYS_CONFIG_Controller::LoadItemBySigla(const TRecSysConfigItemParams& AParams) { return LoadItemByWhere(AParams); }

bool TSYS_CONFIG_Controller::LoadItemBySigla(const std::string& ASigla, const std::string& AProp,
                                             TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario,
                                             int32_t AIDEntidade) {
    return LoadItemBySigla(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        "", ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade, -1, true, true, false));
}

// Tries the given contract, user and entity first, then the general case. With contract 5 and the
// other two at -1, a miss leads to a second read with all three at -1; if all three were negative
// from the start, the first miss is final. The parameters are taken by value, so the caller's
// record keeps its values.
bool TSYS_CONFIG_Controller::LoadItemByIDMaster(TRecSysConfigItemParams AParams) {
    bool result = LoadItemByWhere(AParams);
    if (!result && !(AParams.IDContrato < 0 && AParams.IDUsuario < 0 && AParams.IDEntidade < 0)) {
        AParams.IDContrato = -1;
        AParams.IDUsuario = -1;
        AParams.IDEntidade = -1;
        // Replaces the empty model that the failed first read left in the slot.
        result = LoadItemByWhere(AParams);
    }
    return result;
}

bool TSYS_CONFIG_Controller::LoadItemByIDMaster(int32_t AIDMaster, const std::string& ASigla, const std::string& AProp,
                                                TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario,
                                                int32_t AIDEntidade) {
    // Goes straight to LoadItemByWhere, so this form reads once and does not fall back to the
    // general case.
    return LoadItemByWhere(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        "ID_SYS_CONFIG = " + std::to_string(AIDMaster), ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario,
        AIDEntidade, -1, true, true, false));
}

bool TSYS_CONFIG_Controller::LoadListItemByWhere(const TRecSysConfigItemParams& AParams) {
    std::unique_ptr<TSYS_CONFIG_ITEM_List> list = FSYS_CONFIG_ITEM_DAO->LoadListByWhere(AParams);
    return SetLoadedObject(kItem, TMVCType::mvcModelList, list.get());
}

bool TSYS_CONFIG_Controller::LoadListItemByWhere(const std::string& AWhere, const std::string& ASigla,
                                                 const std::string& AProp, TDateTime ACompetencia, int32_t AIDContrato,
                                                 int32_t AIDUsuario, int32_t AIDEntidade) {
    return LoadListItemByWhere(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        AWhere, ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade, -1, true, true, true));
}

// Uses the DAO's own list search by sigla, unlike the single item form, which is the same as
// LoadItemByWhere.
bool TSYS_CONFIG_Controller::LoadListItemBySigla(const TRecSysConfigItemParams& AParams) {
    std::unique_ptr<TSYS_CONFIG_ITEM_List> list = FSYS_CONFIG_ITEM_DAO->LoadListBySigla(AParams);
    return SetLoadedObject(kItem, TMVCType::mvcModelList, list.get());
}

bool TSYS_CONFIG_Controller::LoadListItemBySigla(const TRecSysConfigItemParams& AParams,
                                                 const std::vector<std::string>& ASiglas) {
    std::unique_ptr<TSYS_CONFIG_ITEM_List> list = FSYS_CONFIG_ITEM_DAO->LoadListBySigla(AParams, ASiglas);
    return SetLoadedObject(kItem, TMVCType::mvcModelList, list.get());
}

bool TSYS_CONFIG_Controller::LoadListItemBySigla(const std::string& ASigla, const std::string& AProp,
                                                 TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario,
                                                 int32_t AIDEntidade) {
    return LoadListItemBySigla(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        "", ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade, -1, true, true, true));
}

bool TSYS_CONFIG_Controller::LoadListItemBySigla(const std::vector<std::string>& ASiglas, const std::string& AProp,
                                                 TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario,
                                                 int32_t AIDEntidade) {
    std::unique_ptr<TSYS_CONFIG_ITEM_List> list =
        FSYS_CONFIG_ITEM_DAO->LoadListBySigla(ASiglas, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade);
    return SetLoadedObject(kItem, TMVCType::mvcModelList, list.get());
}

bool TSYS_CONFIG_Controller::LoadListItemByIDUser(TRecSysConfigItemParams AParams) {
    // The user filter is only a default: with an empty Where and IDUsuario 7 it becomes
    // "USU_CODIGO = 7", while a Where set by the caller is kept and the user is not added to it.
    if (AParams.Where.empty()) AParams.Where = "USU_CODIGO = " + std::to_string(AParams.IDUsuario);
    return LoadListItemByWhere(AParams);
}

bool TSYS_CONFIG_Controller::LoadListItemByIDUser(int32_t AIDUser, const std::string& ASigla, const std::string& AProp,
                                                  TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario,
                                                  int32_t AIDEntidade) {
    // AIDUser goes into the where clause and AIDUsuario into the parameters, so the two may
    // differ. Since Where is already filled, the record overload leaves it as it is.
    return LoadListItemByIDUser(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        "USU_CODIGO = " + std::to_string(AIDUser), ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade,
        -1, true, true, true));
}

bool TSYS_CONFIG_Controller::LoadListItemByIDMaster(TRecSysConfigItemParams AParams) {
    // Same default rule as for the user: IDMaster is used here only when the caller gave no Where.
    if (AParams.Where.empty()) AParams.Where = "ID_SYS_CONFIG = " + std::to_string(AParams.IDMaster);
    return LoadListItemByWhere(AParams);
}

bool TSYS_CONFIG_Controller::LoadListItemByIDMaster(int32_t AIDMaster, const std::string& ASigla,
                                                    const std::string& AProp, TDateTime ACompetencia,
                                                    int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade) {
    return LoadListItemByIDMaster(TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
        "ID_SYS_CONFIG = " + std::to_string(AIDMaster), ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario,
        AIDEntidade, -1, true, true, true));
}

// ---- item writes ----

bool TSYS_CONFIG_Controller::SaveItem() { return Save(kItem); }
bool TSYS_CONFIG_Controller::DeleteItem() { return Delete(kItem, 0); }

// Saves the items of the current list one after another through the current item slot, so the last
// item of the list ends up as the current one. True means the loop came to its end, also for a
// missing or empty list; the results of the single saves are not passed on.
bool TSYS_CONFIG_Controller::SaveListItem() {
    TSYS_CONFIG_ITEM_List* list = FSYS_CONFIG_ITEM_List;
    for (int32_t i = 0; list && i < list->Count(); ++i) {
        // Save acts on the current item, so the list item has to be placed in the slot first.
        ListMVCSet(kItem, TMVCType::mvcModel, &list->Items(i));
        Save(kItem);
    }
    return true;
}

// Works like SaveListItem, with a delete for each item. The ID 0 is the same call DeleteItem
// makes, so the item must be current beforehand. Nothing here takes the items out of the list in
// memory.
bool TSYS_CONFIG_Controller::DeleteListItem() {
    TSYS_CONFIG_ITEM_List* list = FSYS_CONFIG_ITEM_List;
    for (int32_t i = 0; list && i < list->Count(); ++i) {
        ListMVCSet(kItem, TMVCType::mvcModel, &list->Items(i));
        Delete(kItem, 0);
    }
    return true;
}

bool TSYS_CONFIG_Controller::DeleteListItemByIDEntidade(int32_t AIDEntidade) {
    // An entity of 0 or below does nothing and still answers true, so items without a real entity
    // are not matched by accident.
    if (AIDEntidade <= 0) return true;
    TSYS_CONFIG_ITEM_List* list = FSYS_CONFIG_ITEM_List;
    for (int32_t i = 0; list && i < list->Count(); ++i) {
        const TSYS_CONFIG_ITEM& item = list->Items(i);
        // Deletes by explicit ID and leaves the current item slot unset by this loop. The check
        // for ID above 0 is needed because 0 is what DeleteItem passes for the current item. For
        // entity 5, an item with ID 12 is deleted, while one with ID 0 is skipped.
        if (item.ID_ENTIDADE() == AIDEntidade && item.ID() > 0) Delete(kItem, item.ID());
    }
    return true;
}

void TSYS_CONFIG_Controller::ClearDuplicateListItem() {
    if (!FSYS_CONFIG_ITEM_List) return;
    FSYS_CONFIG_ITEM_List->ClearDuplicateListItem();
    // Makes the first remaining item the current one; with an empty list the current item stays as
    // it was.
    if (FSYS_CONFIG_ITEM_List->Count() > 0) ListMVCSet(kItem, TMVCType::mvcModel, &FSYS_CONFIG_ITEM_List->Items(0));
}

// ---- searches ----
// The current entry or item becomes a copy of the match (the slot owns it), so no field of this
// controller points into AList; the answer is AList's own object, valid as long as AList.

TSYS_CONFIG* TSYS_CONFIG_Controller::GetItemBySigla(const std::string& ASigla, TSYS_CONFIG_List* AList) {
    // Resets the current entry before searching, so a miss or a null list leaves an empty entry
    // instead of the previous match.
    ListMVCCreate(kEntry, TMVCType::mvcModel);
    if (!AList) return nullptr;
    // Both sides are put in upper case, so "abc" finds "ABC"; the first match in list order wins.
    const std::string sigla = Upper(ASigla);
    for (int32_t i = 0; i < AList->Count(); ++i) {
        TSYS_CONFIG* entry = &AList->Items(i);
        if (Upper(entry->SIGLA()) == sigla) {
            ListMVCSet(kEntry, TMVCType::mvcModel, entry);
            return entry;
        }
    }
    return nullptr;
}

// Same search over items, with the reset of the current item first. ASiglaIsProp selects the text
// to compare: PROP_SIGLA when true, the item's SIGLA when false.
TSYS_CONFIG_ITEM* TSYS_CONFIG_Controller::GetItemBySigla(const std::string& ASigla, TSYS_CONFIG_ITEM_List* AList,
                                                         bool ASiglaIsProp) {
    ListMVCCreate(kItem, TMVCType::mvcModel);
    if (!AList) return nullptr;
    const std::string sigla = Upper(ASigla);
    for (int32_t i = 0; i < AList->Count(); ++i) {
        TSYS_CONFIG_ITEM* item = &AList->Items(i);
        if (Upper(ASiglaIsProp ? item->PROP_SIGLA : item->SIGLA()) == sigla) {
            ListMVCSet(kItem, TMVCType::mvcModel, item);
            return item;
        }
    }
    return nullptr;
}
