// TEntityDAO: a model's SQL run on the request's own connection, by the model's metadata alone: the paged,
// counted list, the save (its RETURNING row copied back into the model) and the delete by the request's
// query keys. One class serves every model; TBaseDAO<TModel, TList> is its typed face.
//
// A DAO lives for one operation of one request. It is bound to a model (a new one of its class, owned, when
// none is given), the connection and the request object (a live request or a snapshot), whose query keys
// become the model's filter and whose headers carry the paging. An entity may derive its own DAO and
// replace the list statement or the operations.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/interfaces/connection.h"
#include "platform/db/DataSet.h"

#include <map>
#include <memory>
#include <string>

// The database's refusal of a save: the database's own message (never the statement), led by the JSON name
// of the field it is about when the database names the column or the table's columns tell which value does
// not fit. Field is that name, or empty.
class EDatabaseFieldError : public platform::db::EDatabaseError {
public:
    EDatabaseFieldError(const std::string& AMessage, std::string AField)
        : platform::db::EDatabaseError(AField.empty() ? AMessage : AField + ": " + AMessage), FField(std::move(AField)) {}
    const std::string& Field() const { return FField; }

private:
    std::string FField;
};

class TEntityDAO {
public:
    explicit TEntityDAO(const TModelMeta& AClass) : FClass(&AClass) {}
    virtual ~TEntityDAO() = default;

    void setObjectcs(TModelBase* AModel, IConnectionPtr Aconnection, TRequestRef Areq);
    void setObjectcs(IConnectionPtr Aconnection, TRequestRef Areq);

    const TModelMeta& ModelClass() const { return *FClass; }
    TRequestRef getHashCode() const { return FRequest; }
    TModelBase* getModel() const { return Fmodel; }
    IConnection& Connection() const { return *Fconnection; }

    virtual std::string doGetSelectList();
    std::string doGetSelectSave();
    std::string doGetSelectDelete();

    // The paged list into AList; false, with AList untouched, when no row matched.
    virtual bool doList(TModelListBase& AList);
    // The list paged and counted only when AForceCTR is set.
    bool doSimpleList(TModelListBase& AList, bool AForceCTR);

    virtual TModelBase* doSave();
    virtual bool doDelete();

    // The query keys of a request (a live one's or a detached copy's); null for none.
    static const std::map<std::string, std::string>* QueryKeysOf(TRequestRef ARequest);

protected:
    const std::map<std::string, std::string>* QueryKeys() const { return QueryKeysOf(FRequest); }
    // The statement as it may be logged: values of write-only and secret columns are '***'.
    std::string RedactStatement(const std::string& statement) const;
    // The JSON name of the field a database refusal of the save is about, or empty (see EDatabaseFieldError).
    std::string RefusedField(const std::string& AMessage) const;
    bool ExecuteList(TModelListBase& AList, bool paged);
    // The same for a list that may keep its rows pending: read from the cursor a piece at a time.
    bool ExecuteListInPieces(TModelListBase& AList, const std::string& select, const std::string& statement, bool paged);

    const TModelMeta* FClass;
    IConnectionPtr Fconnection;
    TRequestRef FRequest;
    TModelBase* Fmodel = nullptr;
    std::unique_ptr<TModelBase> FOwnedModel;
};
