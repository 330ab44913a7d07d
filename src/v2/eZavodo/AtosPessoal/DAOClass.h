// The DAO bases of the personnel-acts families.
//
// TAtosPessoalDAOBase: the entity DAO (bound with setObjectcs to the record model, the run's connection
// and the request) plus the run record FParams and the three operations the send calls:
//   GetList             the records to send (a new list the caller owns), or none; a failure raises with
//                       its message. It may set FParams.DAO.TotalRegistros and, for a package, hand its
//                       finish model (owned by the list) as FParams.SetObjects.ModelEnd.
//   UpdateJSONByVersion the payload for an eZavodo version (the base leaves it as it is).
//   UpdateIDRemessa     marks FParams.DAO.Model as accepted under FParams.DAO.RemessaID (the base: nothing).
//   PrepareSend, AfterSend  around each post, with FParams.DAO.Model set (the base: nothing): a family that
//                       reads an item's content only when it is posted reads it before and lets it go after.
//   BeforeSend, ReleaseSend around each record's post (the base: nothing); ReleaseSend runs also when it
//                       failed.
//   PostsAtOnce         how many records of a run without a package may be posted at once (the base: 1). A DAO
//                       that answers more keeps no state between a record's PrepareSend and its AfterSend, and
//                       its BeforeSend, ReleaseSend and UpdateJSONByVersion may run on other threads at once,
//                       each for its own record; it marks an accepted record with UpdateIDRemessaOn, on the
//                       thread that posted it, instead of UpdateIDRemessa.
//   ReadNext            a list read while it is sent: once every record of the list was posted, adds the next
//                       one to it and answers true, or false when none follows (the base: false).
// A family is its DAO (these three), its payload classes and its descriptor (TAtosPessoalFamily).
// TSBAtosPessoalDAO: the framework DAO of the submission tables.
#pragma once

#include "RadOzar/DAOClass.h"
#include "Zedirivez/Horse/DAO/EntityDAO.h"
#include "src/v2/eZavodo/AtosPessoal/ConstantsClass.h"
#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

#include <memory>
#include <stdexcept>

class TEZAVODO_REMESSA_CTR_Writer;

class TAtosPessoalDAOBase : public TEntityDAO {
public:
    explicit TAtosPessoalDAOBase(const TModelMeta& AModelClass) : TEntityDAO(AModelClass) {}

    virtual std::unique_ptr<TModelListBase> GetList() { return nullptr; }
    virtual nlohmann::ordered_json UpdateJSONByVersion(nlohmann::ordered_json AJSON, TeZavodoVersion) { return AJSON; }
    virtual void UpdateIDRemessa() {}
    virtual void PrepareSend() {}
    virtual void AfterSend() {}
    // Around the post of each record: what it reads only for its post, and lets go right after.
    virtual void BeforeSend(TModelBase&) {}
    virtual void ReleaseSend(TModelBase&) noexcept {}
    virtual bool ReadNext(TModelListBase&) { return false; }
    virtual size_t PostsAtOnce() const { return 1; }
    // UpdateIDRemessa for a record posted at once with others: AParams names the record (DAO.Model), its
    // remessa (DAO.RemessaID) and the connection of the posting thread, AWriter that thread's statements. It
    // runs on several threads at once and keeps nothing in the DAO. A DAO that posts one at a time has none.
    virtual void UpdateIDRemessaOn(const TRecParamsAtosPessoal&, TEZAVODO_REMESSA_CTR_Writer&) const {
        throw std::logic_error("UpdateIDRemessaOn: a DAO that posts one record at a time");
    }

    TRecParamsAtosPessoal FParams;
};

template <class TModel, class TList = TAtosPessoalModelList<TModel>>
class TAtosPessoalDAO : public TAtosPessoalDAOBase {
public:
    TAtosPessoalDAO() : TAtosPessoalDAOBase(TModel::Meta()) {}
};

template <class TModel, class TList>
class TSBAtosPessoalDAO : public TRadOzarDAO<TModel, TList> {
public:
    using TRadOzarDAO<TModel, TList>::TRadOzarDAO;
};
