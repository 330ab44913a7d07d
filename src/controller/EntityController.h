// The HR tables' endpoints, by one controller for every table: each table is an entity (TEntity) of the
// route registration list, made of its base path, its model class (the metadata), the controller class
// name that log lines carry and, where the table has them, its hooks.
//
// TEntityController serves an entity: the list (GET), the save (POST, one row or a "modelArray" batch in
// one transaction) and the delete (DELETE) under its base path, answered in the envelope, and the entity's
// pages of the API document. Saves and deletes run in a TTransaction: every failure rolls the work back
// before the answer, and a commit that the database refuses is answered as a database failure (400 "Falha
// ao requisitar o Banco" with the translated message), never as a success.
//
// TEntityHooks: what a table may add to the family's behaviour. The family's hooks do nothing (the
// validations answer a fresh, positive result); a table with hooks of its own derives from it and names its
// instance in its entity. The request argument of the hooks is a live request, a snapshot or nothing
// (calls from other code).
#pragma once

#include "Zedirivez/Horse/DAO/EntityDAO.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/ReturnError.h"
#include "platform/web/HorseTypes.h"

#include <memory>
#include <string>

struct TEntity;

class TEntityHooks {
public:
    virtual ~TEntityHooks() = default;

    virtual TReturnError ValidateSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const;
    virtual TReturnError ValidateDelete(TRequestRef req) const;
    virtual void BeforeSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const {}
    virtual void BeforeDelete(TRequestRef req, IConnection& AConnection) const {}
    virtual void AfterSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const {}
    // The POST handler's transaction committed with AModel saved in it: once per saved model, in order,
    // and never after a rollback. It must not raise (the answer is a success by then). A table that gives it
    // work says so in UsesModelsAfterCommit.
    virtual void AfterCommit(TRequestRef req, TModelBase& AModel) const {}
    // Whether AfterCommit does anything. When it does not, a batch of more rows than a piece of a long answer
    // keeps each saved row as the text its answer carries instead of its model, so that the models go as soon
    // as they are saved.
    virtual bool UsesModelsAfterCommit() const { return false; }
    // Whether the POST may save at all, asked before anything is read or written; a refusal has answered.
    virtual bool AdmitSave(horse::THorseRequest& req, horse::THorseResponse& res) const { return true; }
    virtual TReturnError AfterDelete(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const;
    // Whether the hooks read the request's body while a batch is saved. When none does, each item of the
    // body's tree goes as soon as it is a model, so that a large batch never holds the whole tree and all
    // its models at once.
    virtual bool ReadsBodyWhileSaving() const { return false; }
    // A batch failed at AModel (nullptr before its first item).
    virtual void onException(TRequestRef req, TModelBase* AModel, IConnection& AConnection) const {}
    // The DAO of an operation, not yet bound; the family's runs the model's own statements.
    virtual std::unique_ptr<TEntityDAO> NewDAO(const TEntity& AEntity) const;
    // Routes of the table's own, registered after the family's three.
    virtual void RegisterMoreRoutes(const TEntity& AEntity) const {}
    // The base path whose last part tags the table's operations in the API document: the table's own, unless
    // its controller documents the table under another.
    virtual std::string DocumentBasePath(const TEntity& AEntity) const;
};

struct TEntity {
    const char* BasePath;                    // "api/v2/nimbrel/pyx/tbl_faltas"
    const TModelMeta& (*Model)();            // the model class's metadata
    const char* ClassName;                   // the controller's name in log lines
    const TEntityHooks* Hooks = nullptr;     // nullptr: the family's

    const TEntityHooks& Hook() const;
};

// An HR table of the registration (kRegistrations, src/RegisterRouters.cpp): its path under api/v2/nimbrel/pyx/,
// model class and the controller name of its log lines, and the hooks of a table with rules of its own.
#define NB_ENTITY(table, model, controller) \
    TEntity { "api/v2/nimbrel/pyx/" table, &model::Meta, controller, nullptr }
#define NB_ENTITY_HOOKS(table, model, controller, hooks) \
    TEntity { "api/v2/nimbrel/pyx/" table, &model::Meta, controller, hooks }

class TEntityController {
public:
    // ---- operations other code calls too ----
    static IConnectionPtr makeConnection(TRequestRef req);
    static std::unique_ptr<TEntityDAO> makeDAO(const TEntity& AEntity, TModelBase* AModel, IConnectionPtr AConnection,
                                               TRequestRef Areq);

    // The filtered, paged list into AList; false when no row matched.
    static bool list(const TEntity& AEntity, TRequestRef req, IConnectionPtr AConnection, TModelListBase& AList);
    static bool listNoPaginate(const TEntity& AEntity, TRequestRef req, IConnectionPtr AConnection,
                               TModelListBase& AList);

    // Validates and saves one model; failures come back in the result, never raised.
    static TReturnError save(const TEntity& AEntity, TRequestRef req, TModelBase& AModel, IConnectionPtr AConnection);

    // Deletes the rows that the request's query keys select; with AControlaTransacao in a transaction of
    // its own. Failures other than a refused validation are raised. A delete that removes nothing is a
    // success, except for a token of the employee portal, whose delete is then refused (nothing of its own
    // employee's was selected).
    static TReturnError DeleteRegister(const TEntity& AEntity, TRequestRef req, TModelBase* AModel,
                                       IConnectionPtr AConnection, bool AControlaTransacao);

    // ---- handlers ----
    static void doList(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res);
    static void doSave(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res);
    static void doDelete(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res);

    // GET, POST and DELETE "/" under the entity's base path, then the entity's own routes. The entity
    // must outlive the routes.
    static void RegisterRoutes(const TEntity& AEntity);
    // The entity's pages of the API document.
    static void registerSwagger(const TEntity& AEntity);
    // The entity's pages and routes.
    static void Registry(const TEntity& AEntity);
};
