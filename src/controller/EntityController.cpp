#include "src/controller/EntityController.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"

#include <optional>
#include <stdexcept>

namespace {

TReturnError Fresh() {
    TReturnError r;
    r.New();
    return r;
}

std::string Title(const TEntity& AEntity, const char* suffix) { return std::string(AEntity.ClassName) + suffix; }

void AnswerDatabaseFailure(horse::THorseResponse& res, const std::exception& e) {
    res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", e.what())).Status(400);
}

const TEntityHooks kFamilyHooks;

const char* const kPortalNothingDeleted =
    "Nenhum registro foi excluído: o token do portal do servidor exclui somente registros do seu próprio servidor.";

// Whether the request works as a token of the employee portal.
bool WorksAsPortal(TRequestRef req) {
    if (!req.IsLive()) return false;
    const TVerifiedToken* verified = TVerifiedToken::Of(*req.live);
    return verified && TPortalSubject::IsPortal(TAccessToken::Subject(verified->claims));
}

// The committed models, to the entity's hook; a hook that raises anyway is logged, the answer stands.
void AfterCommit(const TEntity& AEntity, TRequestRef req, TModelBase& AModel) {
    try {
        AEntity.Hook().AfterCommit(req, AModel);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".AfterCommit"), e.what()}, true);
    }
}

// Saves the items of a batch in one transaction. `items` is the body's array: unless the entity's hooks
// read the body while saving, each item is emptied once it is a model.
void SaveBatch(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res, TJSONValue& items,
               IConnectionPtr connection) {
    const TModelMeta& model = AEntity.Model();
    const TEntityHooks& hooks = AEntity.Hook();
    TModelListBase saved;
    TTransaction transaction(*connection);
    TReturnError result = Fresh();
    result.status = false;
    TModelBase* last = nullptr;
    auto itemText = [&saved] { return "{\"item\":" + std::to_string(saved.Count()) + "}"; };
    // The body's text has been parsed into the tree and nothing after this reads it.
    const bool releaseBody = !hooks.ReadsBodyWhileSaving();
    if (releaseBody) req.SetBody(std::string());
    try {
        for (auto& item : items) {
            auto created = model.Create();
            last = created.get();
            saved.Add(std::move(created));
            TLibRtti::FillFromJson(*last, item);
            if (releaseBody) item = TJSONValue();
            result = TEntityController::save(AEntity, req, *last, connection);
            if (!result.status) break;
        }
        if (result.status) {
            transaction.Commit();
            for (int i = 0; i < saved.Count(); ++i) AfterCommit(AEntity, req, saved.Item(i));
            // The items are models now: the body's tree goes before the answer is written.
            req.SetJsonBody(std::nullopt);
            // A long batch's answer is written while it is sent, each model let go once written.
            saved.SendEnvelope(req, res, true);
            return;
        }
        hooks.onException(req, last, *connection);
        transaction.Rollback();
        TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".doSave"), result.error()}, true);
        res.Send(TReturnDefault::getReturn(false, result.error(), itemText())).Status(400);
    } catch (const ECommitError& e) {
        hooks.onException(req, last, *connection);
        TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".doSave"), e.what()}, true);
        AnswerDatabaseFailure(res, e);
    } catch (const std::exception& e) {
        hooks.onException(req, last, *connection);
        transaction.Rollback();
        TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".doSave"), e.what()}, true);
        res.Send(TReturnDefault::getReturn(false, e.what(), itemText())).Status(400);
    }
}

}  // namespace

// ---- hooks ----------------------------------------------------------------------------------------

TReturnError TEntityHooks::ValidateSave(TRequestRef, TModelBase&, IConnection&) const { return Fresh(); }
TReturnError TEntityHooks::ValidateDelete(TRequestRef) const { return Fresh(); }
TReturnError TEntityHooks::AfterDelete(TRequestRef, TModelBase&, IConnection&) const { return Fresh(); }

std::unique_ptr<TEntityDAO> TEntityHooks::NewDAO(const TEntity& AEntity) const {
    return std::make_unique<TEntityDAO>(AEntity.Model());
}

const TEntityHooks& TEntity::Hook() const { return Hooks ? *Hooks : kFamilyHooks; }

// ---- operations -----------------------------------------------------------------------------------

IConnectionPtr TEntityController::makeConnection(TRequestRef req) {
    if (req.IsLive()) return TLibFunctionsDatabase::newConnection(*req.live);
    if (req.IsSnapshot()) return TLibFunctionsDatabase::newConnection(*req.snapshot);
    return TLibFunctionsDatabase::newConnection();
}

std::unique_ptr<TEntityDAO> TEntityController::makeDAO(const TEntity& AEntity, TModelBase* AModel,
                                                       IConnectionPtr AConnection, TRequestRef Areq) {
    auto dao = AEntity.Hook().NewDAO(AEntity);
    dao->setObjectcs(AModel, std::move(AConnection), Areq);
    return dao;
}

bool TEntityController::list(const TEntity& AEntity, TRequestRef req, IConnectionPtr AConnection,
                             TModelListBase& AList) {
    if (!AConnection) AConnection = makeConnection(req);
    auto model = AEntity.Model().Create();
    return makeDAO(AEntity, model.get(), AConnection, req)->doList(AList);
}

bool TEntityController::listNoPaginate(const TEntity& AEntity, TRequestRef req, IConnectionPtr AConnection,
                                       TModelListBase& AList) {
    if (!AConnection) AConnection = makeConnection(req);
    auto model = AEntity.Model().Create();
    return makeDAO(AEntity, model.get(), AConnection, req)->doSimpleList(AList, false);
}

TReturnError TEntityController::save(const TEntity& AEntity, TRequestRef req, TModelBase& AModel,
                                     IConnectionPtr AConnection) {
    const TEntityHooks& hooks = AEntity.Hook();
    TReturnError result = Fresh();
    auto failed = [&result](const std::string& AField, const std::string& AMessage) {
        result.status = false;
        result.add(nullptr, AField, AMessage);
        return result;
    };
    try {
        // Building the values checks them too: a number that no statement can hold fails here, before any runs.
        result = TLibRtti::ValidateRequired(AModel);
    } catch (const ESqlValueRange& e) {
        return failed(e.Field(), e.what());
    }
    if (result.status) result = hooks.ValidateSave(req, AModel, *AConnection);
    if (!result.status) return result;
    try {
        auto dao = makeDAO(AEntity, &AModel, AConnection, req);
        hooks.BeforeSave(req, AModel, *AConnection);
        dao->doSave();
        hooks.AfterSave(req, AModel, *AConnection);
    } catch (const ESqlValueRange& e) {
        failed(e.Field(), e.what());
    } catch (const EDatabaseFieldError& e) {
        failed(e.Field(), e.what());
    } catch (const std::exception& e) {
        failed("", e.what());
    }
    return result;
}

TReturnError TEntityController::DeleteRegister(const TEntity& AEntity, TRequestRef req, TModelBase* AModel,
                                               IConnectionPtr AConnection, bool AControlaTransacao) {
    const TEntityHooks& hooks = AEntity.Hook();
    TReturnError result = Fresh();
    if (!AConnection) AConnection = makeConnection(req);
    std::optional<TTransaction> transaction;
    if (AControlaTransacao) transaction.emplace(*AConnection);
    try {
        result = hooks.ValidateDelete(req);
        if (result.status) {
            std::unique_ptr<TModelBase> owned;
            if (!AModel) {
                owned = AEntity.Model().Create();
                AModel = owned.get();
            }
            auto dao = makeDAO(AEntity, AModel, AConnection, req);
            hooks.BeforeDelete(req, *AConnection);
            const bool deleted = dao->doDelete();
            // A portal token deletes only its own employee's rows: when nothing was deleted, the rows its
            // keys select were none or another's, and that is no success.
            if (!deleted && WorksAsPortal(req)) {
                result.status = false;
                result.add(nullptr, "", kPortalNothingDeleted);
                if (transaction) transaction->Rollback();
                return result;
            }
            hooks.AfterDelete(req, *AModel, *AConnection);
            if (transaction) transaction->Commit();
        } else if (transaction) {
            transaction->Rollback();
        }
    } catch (const ECommitError&) {
        throw;  // rolled back already; the caller answers it as a database failure
    } catch (const std::exception& e) {
        result.status = false;
        result.Ferror = e.what();
        if (transaction) transaction->Rollback();
        throw;
    }
    return result;
}

// ---- handlers -------------------------------------------------------------------------------------

void TEntityController::doList(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        TModelListBase rows;
        rows.AllowPendingRows(true);
        if (!list(AEntity, req, nullptr, rows)) {
            res.Send(TReturnDefault::getReturn(req, true, static_cast<const TJsonSerializable*>(nullptr), "")).Status(200);
        } else {
            rows.SendEnvelope(req, res, true);
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[" + Title(AEntity, ".doList]"), e.what()}, TServerSettings::ShowLogs);
        res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", e.what())).Status(400);
    }
}

void TEntityController::doSave(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res) {
    const TJSONValue* body = req.JsonBody();
    if (!body || !body->is_object()) {
        res.Send(TReturnDefault::getReturn(false, "",
                                           "Corpo da requisicao ausente ou nao e um objeto JSON. Envie o corpo em JSON "
                                           "com o cabecalho Content-Type: application/json."))
            .Status(400);
        return;
    }
    try {
        if (!AEntity.Hook().AdmitSave(req, res)) return;
        TJSONValue& editable = *req.EditJsonBody();
        auto batch = editable.find("modelArray");
        IConnectionPtr connection = makeConnection(req);
        if (batch != editable.end() && batch->is_array()) {
            SaveBatch(AEntity, req, res, *batch, connection);
            return;
        }
        TTransaction transaction(*connection);
        auto model = AEntity.Model().Create();
        TLibRtti::FillFromJson(*model, *body);
        TReturnError result = save(AEntity, req, *model, connection);
        if (result.status) {
            transaction.Commit();
            AfterCommit(AEntity, req, *model);
            TModelSerializable answer(*model);
            res.Send(TReturnDefault::getReturn(req, true, &answer, "")).Status(200);
        } else {
            transaction.Rollback();
            TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".doSave"), result.error()}, true);
            res.Send(TReturnDefault::getReturn(false, result.error(), "Falha ao Atualizar o registro")).Status(400);
        }
    } catch (const ECommitError& e) {
        TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".doSave"), e.what()}, true);
        AnswerDatabaseFailure(res, e);
    } catch (const std::exception& e) {
        // The transaction, when there was one, has rolled back.
        TLibFunctions::PrintLogs(Tlogs{Title(AEntity, ".doSave"), e.what()}, true);
        res.Send(TReturnDefault::getReturn(false, "", e.what())).Status(400);
    }
}

void TEntityController::doDelete(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        TReturnError result = DeleteRegister(AEntity, req, nullptr, nullptr, true);
        if (result.status)
            res.Send(TReturnDefault::getReturn(true, "Registro excluido com sucesso.", "")).Status(200);
        else
            res.Send(TReturnDefault::getReturn(false, result.error(), "Falha ao excluir o registro.")).Status(400);
    } catch (const ECommitError& e) {
        TLibFunctions::PrintLogs(Tlogs{"[" + Title(AEntity, ".doDelete]"), e.what()}, TServerSettings::ShowLogs);
        AnswerDatabaseFailure(res, e);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[" + Title(AEntity, ".doDelete]"), e.what()}, TServerSettings::ShowLogs);
        res.Send(TReturnDefault::getReturn(false, e.what(), "Falha ao excluir o registro.")).Status(400);
    }
}

// ---- registration ---------------------------------------------------------------------------------

void TEntityController::RegisterRoutes(const TEntity& AEntity) {
    const TEntity* entity = &AEntity;
    horse::THorseGroup(AEntity.BasePath)
        .Get("/", [entity](horse::THorseRequest& req, horse::THorseResponse& res) { doList(*entity, req, res); })
        .Post("/", [entity](horse::THorseRequest& req, horse::THorseResponse& res) { doSave(*entity, req, res); })
        .Delete("/", [entity](horse::THorseRequest& req, horse::THorseResponse& res) { doDelete(*entity, req, res); });
    AEntity.Hook().RegisterMoreRoutes(AEntity);
}

void TEntityController::registerSwagger(const TEntity& AEntity) {
    TSwaggerDoc::RegisterEntity(AEntity.BasePath, AEntity.Model());
}

void TEntityController::Registry(const TEntity& AEntity) {
    registerSwagger(AEntity);
    RegisterRoutes(AEntity);
}
