// TSYS_CONFIG_Controller: the framework controller of the configuration tables. Group 0 holds the current
// entry, entry list and entry DAO; group 1 the current item, item list and item DAO. Every read replaces
// its group's current model or list with a copy of what was read, or with a fresh empty one when nothing
// was; the item reads answer True only for an item with ID above zero (a model) or a list with items.
//
// GetItemBySigla answers an object owned by the list that was searched, valid only as long as that list
// (for the controller's own SYS_CONFIG_ITEM_List: until the next item-list read); the current entry or
// item becomes a copy of the match, so no field of the controller ever points into a list.
// One caller and one thread; errors of the DAOs pass through unchanged.
#pragma once

#include "RadOzar/ControllerClass.h"
#include "RadOzar/SYS_CONFIGClass.h"

#include <cstdint>
#include <string>
#include <vector>

class TRadOzarExDict;

// The controller's own level enumeration: the same values as TTypeNivel.
enum class TTypeNivelController { ttnSYSTEM, ttnAPP, ttnMODULE, ttnSESSION, ttnUSER };

class TSYS_CONFIG_Controller : public TRadOzarController {
public:
    explicit TSYS_CONFIG_Controller(IConnectionPtr AConnection = nullptr, TWindowHandle AHandle = 0);
    ~TSYS_CONFIG_Controller() override;

    void SetConnection(IConnectionPtr AConnection) override;
    void Clear(bool ARecreate) override;

    TSYS_CONFIG* SYS_CONFIG_Model() const { return FSYS_CONFIG_Model; }
    TSYS_CONFIG_List* SYS_CONFIG_List() const { return FSYS_CONFIG_List; }
    TSYS_CONFIG_ITEM* SYS_CONFIG_ITEM_Model() const { return FSYS_CONFIG_ITEM_Model; }
    TSYS_CONFIG_ITEM_List* SYS_CONFIG_ITEM_List() const { return FSYS_CONFIG_ITEM_List; }
    TSYS_CONFIG_DAO* SYS_CONFIG_DAO() const { return FSYS_CONFIG_DAO; }
    TSYS_CONFIG_ITEM_DAO* SYS_CONFIG_ITEM_DAO() const { return FSYS_CONFIG_ITEM_DAO; }

    // ---- entries ----
    bool LoadBySigla(const std::string& ASigla);
    bool LoadListBySigla(const std::string& ASigla);
    bool LoadListByIDMaster(int32_t AID);
    bool LoadListByNivel(TTypeNivelController ANivel);

    // ---- items ----
    bool LoadItem(int32_t AID);
    bool LoadItemByWhere(const TRecSysConfigItemParams& AParams);
    bool LoadItemByWhere(const std::string& AWhere, const std::string& ASigla, const std::string& AProp,
                         TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    bool LoadItemBySigla(const TRecSysConfigItemParams& AParams);
    bool LoadItemBySigla(const std::string& ASigla, const std::string& AProp, TDateTime ACompetencia,
                         int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    // A second read with contract, user and entity -1 when the first finds nothing and not all three are below 0.
    bool LoadItemByIDMaster(TRecSysConfigItemParams AParams);
    bool LoadItemByIDMaster(int32_t AIDMaster, const std::string& ASigla, const std::string& AProp,
                            TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    bool LoadListItemByWhere(const TRecSysConfigItemParams& AParams);
    bool LoadListItemByWhere(const std::string& AWhere, const std::string& ASigla, const std::string& AProp,
                             TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    bool LoadListItemBySigla(const TRecSysConfigItemParams& AParams);
    bool LoadListItemBySigla(const TRecSysConfigItemParams& AParams, const std::vector<std::string>& ASiglas);
    bool LoadListItemBySigla(const std::string& ASigla, const std::string& AProp, TDateTime ACompetencia,
                             int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    bool LoadListItemBySigla(const std::vector<std::string>& ASiglas, const std::string& AProp, TDateTime ACompetencia,
                             int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    bool LoadListItemByIDUser(TRecSysConfigItemParams AParams);
    bool LoadListItemByIDUser(int32_t AIDUser, const std::string& ASigla, const std::string& AProp,
                              TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    bool LoadListItemByIDMaster(TRecSysConfigItemParams AParams);
    bool LoadListItemByIDMaster(int32_t AIDMaster, const std::string& ASigla, const std::string& AProp,
                                TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);

    // ---- item writes ----
    bool SaveItem();
    bool DeleteItem();
    bool SaveListItem();
    bool DeleteListItem();
    bool DeleteListItemByIDEntidade(int32_t AIDEntidade);
    void ClearDuplicateListItem();

    // ---- searches in memory ----
    TSYS_CONFIG* GetItemBySigla(const std::string& ASigla, TSYS_CONFIG_List* AList);
    TSYS_CONFIG_ITEM* GetItemBySigla(const std::string& ASigla, TSYS_CONFIG_ITEM_List* AList, bool ASiglaIsProp);
    static TSYS_CONFIG_ITEM* GetItemModel(TMetaObject* AObject) { return static_cast<TSYS_CONFIG_ITEM*>(AObject); }

    // ---- version hooks: no behaviour of their own ----
    virtual bool UpdateVersaoVinculo() { return false; }
    virtual bool eZavodoUpdateVersion(const std::string& /*AVersion*/) { return false; }
    virtual TRadOzarExDict* eZavodoValidate() { return nullptr; }

private:
    bool SetLoadedObject(int32_t AIndex, TMVCType AMVCType, const TMetaObject* AObject);
    bool SetLoadedModel(int32_t AIndex, const TMetaObject* AObject);
    bool SetLoadedList(int32_t AIndex, const TMetaObject* AObject);

    TSYS_CONFIG* FSYS_CONFIG_Model = nullptr;
    TSYS_CONFIG_List* FSYS_CONFIG_List = nullptr;
    TSYS_CONFIG_DAO* FSYS_CONFIG_DAO = nullptr;
    TSYS_CONFIG_ITEM* FSYS_CONFIG_ITEM_Model = nullptr;
    TSYS_CONFIG_ITEM_List* FSYS_CONFIG_ITEM_List = nullptr;
    TSYS_CONFIG_ITEM_DAO* FSYS_CONFIG_ITEM_DAO = nullptr;
};
