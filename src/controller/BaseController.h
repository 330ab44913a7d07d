// TBaseController<TList, TModel, TDAO, TSelf>: the list (GET), save (POST, one row or a "modelArray" batch in
// one transaction) and delete (DELETE) endpoints of an HR table, answered in the envelope.
//
// Saves and deletes run in a TTransaction: every failure rolls the work back before the answer, and a
// commit that the database refuses is answered as a database failure (400 "Falha ao requisitar o Banco"
// with the translated message), never as a success.
//
// Class methods only. An entity's controller derives from one instance, passes itself as TSelf and names
// its BasePath and ClassName; its hooks (ValidateSave, BeforeSave, AfterSave, ValidateDelete, BeforeDelete,
// AfterDelete, onException) are found through TSelf, so an entity that declares one of them with the same
// signature replaces the base's.
// The request argument of the hooks is a live request, a snapshot or nothing (calls from other code).
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"

#include <memory>
#include <optional>
#include <string>

template <class TList, class TModel, class TDAO, class TSelf>
class TBaseController {
public:
    // ---- hooks (replaced by an entity's own) ----
    static TReturnError ValidateSave(TRequestRef, TModel&, IConnection&) { return Fresh(); }
    static TReturnError ValidateDelete(TRequestRef) { return Fresh(); }
    static void BeforeSave(TRequestRef, TModel&, IConnection&) {}
    static void BeforeDelete(TRequestRef, IConnection&) {}
    static void AfterSave(TRequestRef, TModel&, IConnection&) {}
    static TReturnError AfterDelete(TRequestRef, TModel&, IConnection&) { return Fresh(); }
    static void onException(TRequestRef, TModel*, IConnection&) {}

    // ---- operations other code calls too ----
    static IConnectionPtr makeConnection(TRequestRef req) {
        if (req.IsLive()) return TLibFunctionsDatabase::newConnection(*req.live);
        if (req.IsSnapshot()) return TLibFunctionsDatabase::newConnection(*req.snapshot);
        return TLibFunctionsDatabase::newConnection();
    }

    static std::unique_ptr<TDAO> makeDAO(TModel* AModel, IConnectionPtr AConnection, TRequestRef Areq) {
        auto dao = std::make_unique<TDAO>();
        dao->setObjectcs(AModel, std::move(AConnection), Areq);
        return dao;
    }

    // The filtered, paged list; nullptr when no row matched.
    static std::unique_ptr<TList> list(TRequestRef req, IConnectionPtr AConnection) {
        if (!AConnection) AConnection = makeConnection(req);
        TModel model;
        return makeDAO(&model, AConnection, req)->doList();
    }

    static std::unique_ptr<TList> listNoPaginate(TRequestRef req, IConnectionPtr AConnection) {
        if (!AConnection) AConnection = makeConnection(req);
        TModel model;
        return makeDAO(&model, AConnection, req)->doSimpleList(false);
    }

    // Validates and saves one model; failures come back in the result, never raised.
    static TReturnError save(TRequestRef req, TModel& AModel, IConnectionPtr AConnection) {
        TReturnError result = TLibRtti::ValidateRequired(AModel);
        if (result.status) result = TSelf::ValidateSave(req, AModel, *AConnection);
        if (!result.status) return result;
        try {
            auto dao = makeDAO(&AModel, AConnection, req);
            TSelf::BeforeSave(req, AModel, *AConnection);
            dao->doSave();
            TSelf::AfterSave(req, AModel, *AConnection);
        } catch (const std::exception& e) {
            result.status = false;
            result.add(nullptr, "", e.what());
        }
        return result;
    }

    static TReturnError DeleteRegister(TRequestRef req, TModel* AModel, IConnectionPtr AConnection, bool AControlaTransacao) {
        TReturnError result = Fresh();
        if (!AConnection) AConnection = makeConnection(req);
        std::optional<TTransaction> transaction;
        if (AControlaTransacao) transaction.emplace(*AConnection);
        try {
            result = TSelf::ValidateDelete(req);
            if (result.status) {
                TModel owned;
                TModel& model = AModel ? *AModel : owned;
                auto dao = makeDAO(&model, AConnection, req);
                TSelf::BeforeDelete(req, *AConnection);
                dao->doDelete();
                TSelf::AfterDelete(req, model, *AConnection);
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

    // ---- handlers ----
    static void doList(horse::THorseRequest& req, horse::THorseResponse& res) {
        try {
            auto result = TSelf::list(req, nullptr);
            if (result) res.SendJsonText(result->EnvelopeText(req, true)).Status(200);
            else res.Send(TReturnDefault::getReturn(req, true, static_cast<const TJsonSerializable*>(nullptr), "")).Status(200);
        } catch (const std::exception& e) {
            TLibFunctions::PrintLogs(Tlogs{"[" + Title(".doList]"), e.what()}, TServerSettings::ShowLogs);
            res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", e.what())).Status(400);
        }
    }

    static void doSave(horse::THorseRequest& req, horse::THorseResponse& res) {
        const TJSONValue* body = req.JsonBody();
        if (!body || !body->is_object()) {
            res.Send(TReturnDefault::getReturn(false, "",
                                               "Corpo da requisicao ausente ou nao e um objeto JSON. Envie o corpo em JSON "
                                               "com o cabecalho Content-Type: application/json."))
                .Status(400);
            return;
        }
        try {
            auto batch = body->find("modelArray");
            IConnectionPtr connection = makeConnection(req);
            if (batch != body->end() && batch->is_array()) {
                SaveBatch(req, res, *batch, connection);
                return;
            }
            TTransaction transaction(*connection);
            TModel model;
            TLibRtti::FillFromJson(model, *body);
            TReturnError result = TSelf::save(req, model, connection);
            if (result.status) {
                transaction.Commit();
                TModelSerializable answer(model);
                res.Send(TReturnDefault::getReturn(req, true, &answer, "")).Status(200);
            } else {
                transaction.Rollback();
                TLibFunctions::PrintLogs(Tlogs{Title(".doSave"), result.error()}, true);
                res.Send(TReturnDefault::getReturn(false, result.error(), "Falha ao Atualizar o registro")).Status(400);
            }
        } catch (const ECommitError& e) {
            TLibFunctions::PrintLogs(Tlogs{Title(".doSave"), e.what()}, true);
            AnswerDatabaseFailure(res, e);
        } catch (const std::exception& e) {
            // The transaction, when there was one, has rolled back.
            TLibFunctions::PrintLogs(Tlogs{Title(".doSave"), e.what()}, true);
            res.Send(TReturnDefault::getReturn(false, "", e.what())).Status(400);
        }
    }

    static void doDelete(horse::THorseRequest& req, horse::THorseResponse& res) {
        try {
            TReturnError result = TSelf::DeleteRegister(req, nullptr, nullptr, true);
            if (result.status)
                res.Send(TReturnDefault::getReturn(true, "Registro excluido com sucesso.", "")).Status(200);
            else
                res.Send(TReturnDefault::getReturn(false, result.error(), "Falha ao excluir o registro.")).Status(400);
        } catch (const ECommitError& e) {
            TLibFunctions::PrintLogs(Tlogs{"[" + Title(".doDelete]"), e.what()}, TServerSettings::ShowLogs);
            AnswerDatabaseFailure(res, e);
        } catch (const std::exception& e) {
            TLibFunctions::PrintLogs(Tlogs{"[" + Title(".doDelete]"), e.what()}, TServerSettings::ShowLogs);
            res.Send(TReturnDefault::getReturn(false, e.what(), "Falha ao excluir o registro.")).Status(400);
        }
    }

    // GET, POST and DELETE "/" under the entity's base path.
    static void RegisterRoutes(const std::string& ABasePath) {
        horse::THorseGroup(ABasePath).Get("/", TSelf::doList).Post("/", TSelf::doSave).Delete("/", TSelf::doDelete);
    }

    // The entity's pages of the API document.
    static void registerSwagger(const std::string& ABasePath) {
        TSwaggerDoc::RegisterEntity(ABasePath, TModel::Meta());
    }

    // The entity's pages and routes under its TSelf::BasePath.
    static void Registry() {
        registerSwagger(TSelf::BasePath);
        RegisterRoutes(TSelf::BasePath);
    }

private:
    static std::string Title(const char* suffix) {
        std::string title = TSelf::ClassName();
        title.append(suffix);
        return title;
    }

    static TReturnError Fresh() {
        TReturnError r;
        r.New();
        return r;
    }

    static void AnswerDatabaseFailure(horse::THorseResponse& res, const std::exception& e) {
        res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", e.what())).Status(400);
    }

    static void SaveBatch(horse::THorseRequest& req, horse::THorseResponse& res, const TJSONValue& items,
                          IConnectionPtr connection) {
        TList saved;
        TTransaction transaction(*connection);
        TReturnError result = Fresh();
        result.status = false;
        TModel* last = nullptr;
        auto itemText = [&saved] { return "{\"item\":" + std::to_string(saved.Count()) + "}"; };
        try {
            for (auto& item : items) {
                auto model = std::make_unique<TModel>();
                last = model.get();
                saved.Add(std::move(model));
                TLibRtti::FillFromJson(*last, item);
                result = TSelf::save(req, *last, connection);
                if (!result.status) break;
            }
            if (result.status) {
                transaction.Commit();
                // The items are models now: the body's tree goes before the answer is written.
                req.SetJsonBody(std::nullopt);
                res.SendJsonText(saved.EnvelopeText(req, true)).Status(200);
                return;
            }
            TSelf::onException(req, last, *connection);
            transaction.Rollback();
            TLibFunctions::PrintLogs(Tlogs{Title(".doSave"), result.error()}, true);
            res.Send(TReturnDefault::getReturn(false, result.error(), itemText())).Status(400);
        } catch (const ECommitError& e) {
            TSelf::onException(req, last, *connection);
            TLibFunctions::PrintLogs(Tlogs{Title(".doSave"), e.what()}, true);
            AnswerDatabaseFailure(res, e);
        } catch (const std::exception& e) {
            TSelf::onException(req, last, *connection);
            transaction.Rollback();
            TLibFunctions::PrintLogs(Tlogs{Title(".doSave"), e.what()}, true);
            res.Send(TReturnDefault::getReturn(false, e.what(), itemText())).Status(400);
        }
    }
};
