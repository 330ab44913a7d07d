// The configuration tables: TSYS_CONFIG (an entry of SYS_CONFIG: a code and a level) owning the list of
// its items, TSYS_CONFIG_ITEM (a row of SYS_CONFIG_ITEM, plus the property index, code and value that the
// item read of SP_SYS_CONFIG_ITEM gives in PROP_ID, PROP_SIGLA and PROP_VALOR), their owning lists, the
// level words and the two DAOs.
//
// TSYS_CONFIG_ITEM_DAO reads items through SP_SYS_CONFIG_ITEM joined to SYS_CONFIG_ITEM (one row per
// property). Values reach the statement only as literals of TRadOzarStrings::FormatFieldStr; a code or
// property that is empty, and a competence, contract, user or entity of zero or below, go as NULL. Every
// load answers a new model or list that the caller owns, or nullptr when the read has no row (a list read
// never answers an empty list). After filling, ID, PROP_ID, ID_ENTIDADE and ID_CONTRATO holding 0 (a NULL
// column) become -1. Read errors come again as plain std::runtime_error with the same message.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "RadOzar/DAOClass.h"
#include "RadOzar/ModelClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A public field whose name is its query column as it is (no "F" in front): the DAO fills it from the
// read's alias of that name and never writes it.
#define SYSCFG_PUBLIC_FIELD_(type, name, counter)                                                              \
    type name = ::model_detail::Initial<type>(PublicField);                                                      \
    static constexpr ::model_detail::TFieldLine NbField(::model_detail::TFieldSlot<counter - NbFirstSlot>) {    \
        return {#name, TMemberRef(static_cast<type TMetaObject::*>(&Self::name)), nullptr, PublicField,         \
                ::model_detail::SubTypeOf<type>(), nullptr};                                                     \
    }
#define SYSCFG_PUBLIC_FIELD(type, name) SYSCFG_PUBLIC_FIELD_(type, name, __COUNTER__)

enum class TTypeNivel { ttnSYSTEM, ttnAPP, ttnMODULE, ttnSESSION, ttnUSER };

class TSYS_CONFIG_ITEM : public TRadOzarModel {
    NB_MODEL_EXTENDS(TSYS_CONFIG_ITEM, TRadOzarModel,
                     NoTable().Unit("RadOzar.Model.SYS_CONFIGClass").Attributes(TAttTable("SYS_CONFIG_ITEM"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(int32_t, ID_SYS_CONFIG, NoFlags)
    NB_FIELD_ATT(int32_t, ID_CONTRATO, NoFlags, TAttNullID())
    NB_FIELD_ATT(int32_t, ID_USUARIO, NoFlags, TAttNullID())
    NB_FIELD_ATT(int32_t, ID_ENTIDADE, NoFlags, TAttNullID())
    NB_FIELD_ATT(int32_t, USU_CODIGO, NoFlags, TAttNullID())
    NB_FIELD(std::string, SIGLA, NoFlags)
    NB_FIELD(std::string, VALOR, NoFlags)
    NB_FIELD(std::string, NOME, NoFlags)
    NB_FIELD(std::string, DESCRICAO, NoFlags)
    NB_FIELD_AS(double, VALIDADE_INICIO, NoFlags, fstDate)
    NB_FIELD_AS(double, VALIDADE_FIM, NoFlags, fstDate)
    NB_FIELD(std::string, DOCUMENTACAO_TECNICA, NoFlags)
    NB_FIELD(std::string, SETUP, NoFlags)
    SYSCFG_PUBLIC_FIELD(int32_t, PROP_ID)
    SYSCFG_PUBLIC_FIELD(std::string, PROP_SIGLA)
    SYSCFG_PUBLIC_FIELD(std::string, PROP_VALOR)

public:
    int32_t ID() const { return FID; }
    void SetID(int32_t AValue) { FID = AValue; }
    int32_t ID_SYS_CONFIG() const { return FID_SYS_CONFIG; }
    void SetID_SYS_CONFIG(int32_t AValue) { FID_SYS_CONFIG = AValue; }
    int32_t ID_CONTRATO() const { return FID_CONTRATO; }
    void SetID_CONTRATO(int32_t AValue) { FID_CONTRATO = AValue; }
    int32_t ID_USUARIO() const { return FID_USUARIO; }
    void SetID_USUARIO(int32_t AValue) { FID_USUARIO = AValue; }
    int32_t ID_ENTIDADE() const { return FID_ENTIDADE; }
    void SetID_ENTIDADE(int32_t AValue) { FID_ENTIDADE = AValue; }
    int32_t USU_CODIGO() const { return FUSU_CODIGO; }
    void SetUSU_CODIGO(int32_t AValue) { FUSU_CODIGO = AValue; }
    const std::string& SIGLA() const { return FSIGLA; }
    void SetSIGLA(const std::string& AValue) { FSIGLA = AValue; }
    const std::string& VALOR() const { return FVALOR; }
    void SetVALOR(const std::string& AValue) { FVALOR = AValue; }
    const std::string& NOME() const { return FNOME; }
    void SetNOME(const std::string& AValue) { FNOME = AValue; }
    const std::string& DESCRICAO() const { return FDESCRICAO; }
    void SetDESCRICAO(const std::string& AValue) { FDESCRICAO = AValue; }
    TDateTime VALIDADE_INICIO() const { return FVALIDADE_INICIO; }
    void SetVALIDADE_INICIO(TDateTime AValue) { FVALIDADE_INICIO = AValue; }
    TDateTime VALIDADE_FIM() const { return FVALIDADE_FIM; }
    void SetVALIDADE_FIM(TDateTime AValue) { FVALIDADE_FIM = AValue; }
    const std::string& DOCUMENTACAO_TECNICA() const { return FDOCUMENTACAO_TECNICA; }
    void SetDOCUMENTACAO_TECNICA(const std::string& AValue) { FDOCUMENTACAO_TECNICA = AValue; }
    const std::string& SETUP() const { return FSETUP; }
    void SetSETUP(const std::string& AValue) { FSETUP = AValue; }

    static TSYS_CONFIG_ITEM* GetModel(TMetaObject* Sender) { return static_cast<TSYS_CONFIG_ITEM*>(Sender); }
};

template <class T>
class TSysConfigListOf : public TRadOzarModel_List<T> {
public:
    int32_t GetIndexByID(int32_t AID) const {
        for (int32_t i = 0; i < this->Count(); ++i)
            if (this->Items(i).ID() == AID) return i;
        return -1;
    }
    T* GetItemByID(int32_t AID) const {
        const int32_t i = GetIndexByID(AID);
        return i < 0 ? nullptr : this->GetItem(i);
    }
    bool DeleteByID(int32_t AID) {
        const int32_t i = GetIndexByID(AID);
        if (i < 0) return false;
        this->Delete(i);
        return true;
    }
};

class TSYS_CONFIG_ITEM_List : public TSysConfigListOf<TSYS_CONFIG_ITEM> {
    NB_CLASS_EXTENDS(TSYS_CONFIG_ITEM_List, TRadOzarModel_List<TSYS_CONFIG_ITEM>,
                     NoTable().Unit("RadOzar.Model.SYS_CONFIGClass"))
public:
    // The first item whose PROP_SIGLA equals AProp upper-cased (an exact comparison); -1 when none.
    int32_t GetIndexByProp(const std::string& AProp) const;
    TSYS_CONFIG_ITEM* GetItemByProp(const std::string& AProp) const;
    bool DeleteByProp(const std::string& AProp);
    // Sorts by ID and keeps one item of each ID above the no-ID -1 (the first of a run of equal IDs after
    // the sort); items with ID -1 all stay.
    void ClearDuplicateListItem();

    static TSYS_CONFIG_ITEM_List* GetModel(TMetaObject* Sender) { return static_cast<TSYS_CONFIG_ITEM_List*>(Sender); }
};

class TSYS_CONFIG : public TRadOzarModel {
    NB_MODEL_EXTENDS(TSYS_CONFIG, TRadOzarModel,
                     NoTable().Unit("RadOzar.Model.SYS_CONFIGClass").Attributes(TAttTable("SYS_CONFIG"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(int32_t, ID_SYS_CONFIG, NoFlags)
    NB_FIELD(std::string, NOME, NoFlags)
    NB_FIELD(std::string, NIVEL, NoFlags)
    NB_FIELD(std::string, SIGLA, NoFlags)
    NB_FIELD_AS(double, VALIDADE_INICIO, NoFlags, fstDate)
    NB_FIELD_AS(double, VALIDADE_FIM, NoFlags, fstDate)
    NB_FIELD(std::string, DOCUMENTACAO_TECNICA, NoFlags)
    NB_FIELD(std::string, SETUP, NoFlags)
    NB_FIELD(int32_t, REF_ITEMS, NoFlags)
    // The entry's own items; not a column (reads, saves and clones leave it out).
    NB_MEMBER(std::unique_ptr<TSYS_CONFIG_ITEM_List>, SYS_CONFIG_ITEM_List, TAttNotFillAuto())

public:
    TSYS_CONFIG() { Clear(true); }

    // The base Clear, then a new empty item list whatever ARecreate is.
    void Clear(bool ARecreate) override;
    // The base ClearLists, then the item list freed.
    void ClearLists() override;

    TSYS_CONFIG_ITEM_List* SYS_CONFIG_ITEM_List() const { return FSYS_CONFIG_ITEM_List.get(); }

    int32_t ID() const { return FID; }
    void SetID(int32_t AValue) { FID = AValue; }
    int32_t ID_SYS_CONFIG() const { return FID_SYS_CONFIG; }
    void SetID_SYS_CONFIG(int32_t AValue) { FID_SYS_CONFIG = AValue; }
    const std::string& SIGLA() const { return FSIGLA; }
    void SetSIGLA(const std::string& AValue) { FSIGLA = AValue; }
    const std::string& NOME() const { return FNOME; }
    void SetNOME(const std::string& AValue) { FNOME = AValue; }
    const std::string& NIVEL() const { return FNIVEL; }
    void SetNIVEL(const std::string& AValue) { FNIVEL = AValue; }
    TDateTime VALIDADE_INICIO() const { return FVALIDADE_INICIO; }
    void SetVALIDADE_INICIO(TDateTime AValue) { FVALIDADE_INICIO = AValue; }
    TDateTime VALIDADE_FIM() const { return FVALIDADE_FIM; }
    void SetVALIDADE_FIM(TDateTime AValue) { FVALIDADE_FIM = AValue; }
    const std::string& DOCUMENTACAO_TECNICA() const { return FDOCUMENTACAO_TECNICA; }
    void SetDOCUMENTACAO_TECNICA(const std::string& AValue) { FDOCUMENTACAO_TECNICA = AValue; }
    const std::string& SETUP() const { return FSETUP; }
    void SetSETUP(const std::string& AValue) { FSETUP = AValue; }
    int32_t REF_ITEMS() const { return FREF_ITEMS; }
    void SetREF_ITEMS(int32_t AValue) { FREF_ITEMS = AValue; }

    // The level word; an ordinal (its lowest byte) outside 1..4 gives "SYSTEM".
    static std::string GetNivel(TTypeNivel ANivel);
    static std::string GetNivel(int32_t ANivel);
    // "APP", "MODULE", "SESSION", "USER" compared exactly; any other text is ttnSYSTEM.
    static TTypeNivel GetNivel(const std::string& ANivel);

    static TSYS_CONFIG* GetModel(TMetaObject* Sender) { return static_cast<TSYS_CONFIG*>(Sender); }
};

class TSYS_CONFIG_List : public TSysConfigListOf<TSYS_CONFIG> {
    NB_CLASS_EXTENDS(TSYS_CONFIG_List, TRadOzarModel_List<TSYS_CONFIG>, NoTable().Unit("RadOzar.Model.SYS_CONFIGClass"))
public:
    static TSYS_CONFIG_List* GetModel(TMetaObject* Sender) { return static_cast<TSYS_CONFIG_List*>(Sender); }
};

using TSYS_CONFIG_DAOBase = TRadOzarDAO<TSYS_CONFIG, TSYS_CONFIG_List>;
class TSYS_CONFIG_DAO : public TSYS_CONFIG_DAOBase {
    NB_CLASS_EXTENDS(TSYS_CONFIG_DAO, TSYS_CONFIG_DAOBase, NoTable().Unit("RadOzar.DAO.SYS_CONFIGClass"))
public:
    explicit TSYS_CONFIG_DAO(IConnectionPtr AConnection = nullptr) : TSYS_CONFIG_DAOBase(std::move(AConnection)) {}
};

using TSYS_CONFIG_ITEM_DAOBase = TRadOzarDAO<TSYS_CONFIG_ITEM, TSYS_CONFIG_ITEM_List>;
class TSYS_CONFIG_ITEM_DAO : public TSYS_CONFIG_ITEM_DAOBase {
    using TBase = TSYS_CONFIG_ITEM_DAOBase;
    NB_CLASS_EXTENDS(TSYS_CONFIG_ITEM_DAO, TSYS_CONFIG_ITEM_DAOBase, NoTable().Unit("RadOzar.DAO.SYS_CONFIGClass"))
public:
    explicit TSYS_CONFIG_ITEM_DAO(IConnectionPtr AConnection = nullptr) : TBase(std::move(AConnection)) {}

    using TBase::LoadByWhere;
    using TBase::LoadListByWhere;

    static TRecSysConfigItemParams GetRecSysConfigItemParams(const std::string& AWhere, const std::string& ASigla,
                                                             const std::string& AProp, TDateTime ACompetencia,
                                                             int32_t AIDContrato, int32_t AIDUsuario,
                                                             int32_t AIDEntidade, int32_t AIDMaster, bool AIgnoreEmpty,
                                                             bool ATestStartEndSeparator, bool AGetList);
    // The item read statement of a record.
    static std::string BuildSysConfigItemSQL(const TRecSysConfigItemParams& AParams);

    std::unique_ptr<TSYS_CONFIG_ITEM> LoadByWhere(const TRecSysConfigItemParams& AParams);
    std::unique_ptr<TSYS_CONFIG_ITEM> LoadByWhere(const std::string& AWhere, const std::string& ASigla,
                                                  const std::string& AProp, TDateTime ACompetencia, int32_t AIDContrato,
                                                  int32_t AIDUsuario, int32_t AIDEntidade);
    std::unique_ptr<TSYS_CONFIG_ITEM> LoadBySigla(const std::string& ASigla, const std::string& AProp,
                                                  TDateTime ACompetencia, int32_t AIDContrato, int32_t AIDUsuario,
                                                  int32_t AIDEntidade);
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListByWhere(const TRecSysConfigItemParams& AParams);
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListByWhere(const std::string& AWhere, const std::string& ASigla,
                                                           const std::string& AProp, TDateTime ACompetencia,
                                                           int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListBySigla(const TRecSysConfigItemParams& AParams);
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListBySigla(const std::string& ASigla, const std::string& AProp,
                                                           TDateTime ACompetencia, int32_t AIDContrato,
                                                           int32_t AIDUsuario, int32_t AIDEntidade);
    // One list read per code in order, the rows' clones gathered; nullptr when no code yields a row.
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListBySigla(TRecSysConfigItemParams AParams,
                                                           const std::vector<std::string>& ASiglas);
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListBySigla(const std::vector<std::string>& ASiglas,
                                                           const std::string& AProp, TDateTime ACompetencia,
                                                           int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade);
    std::unique_ptr<TSYS_CONFIG_ITEM_List> LoadListByIDMaster(int32_t AID);
    bool DeleteByIDMaster(int32_t AID);

private:
    static void ApplyNoIDRule(TSYS_CONFIG_ITEM& AItem);
};
