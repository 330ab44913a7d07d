#include "src/controller/EntityController.h"
#include "src/controller/EntityDocument.h"

#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"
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

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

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

// The answer's text of a batch's saved rows, each row written as its model writes itself once it is saved,
// kept in pieces of a few hundred rows: a wide table's row is far smaller as text than as a model (an
// employee's, with most of its texts empty: 1.8 kB against 2.8 kB).
class TSavedRowsText {
public:
    void Add(const TModelBase& AModel) {
        if (FPieces.empty() || FPieces.back().Ends.size() == kRowsPerPiece) {
            if (!FPieces.empty()) FPieces.back().Text.shrink_to_fit();
            FPieces.emplace_back();
            // Room for the piece at once, from the rows written so far.
            if (FRows > 0) FPieces.back().Text.reserve(FBytes / FRows * kRowsPerPiece + FBytes / FRows);
        }
        TPiece& piece = FPieces.back();
        TLibRtti::AppendObjectJson(piece.Text, AModel, &FMemo);
        FBytes += piece.Text.size() - (piece.Ends.empty() ? 0 : piece.Ends.back());
        piece.Ends.push_back(piece.Text.size());
        ++FRows;
    }
    int Rows() const { return static_cast<int>(FRows); }
    // The list's pending text: the rows in their order, each piece let go once written.
    TModelListBase::TWritePiece Writer() {
        auto pieces = std::make_shared<std::deque<TPiece>>(std::move(FPieces));
        auto row = std::make_shared<size_t>(0);  // of the first piece, the next row to write
        return [pieces, row](std::string& out, bool& first, int max) {
            for (int n = 0; n < max && !pieces->empty(); ++n) {
                TPiece& piece = pieces->front();
                const size_t from = *row == 0 ? 0 : piece.Ends[*row - 1];
                if (!first) out += ',';
                first = false;
                out.append(piece.Text, from, piece.Ends[*row] - from);
                if (++*row == piece.Ends.size()) {
                    pieces->pop_front();
                    *row = 0;
                }
            }
            return !pieces->empty();
        };
    }

private:
    static constexpr size_t kRowsPerPiece = 256;
    struct TPiece {
        std::string Text;           // the rows' objects, one after the other
        std::vector<size_t> Ends;   // where each row's object ends
    };
    std::deque<TPiece> FPieces;
    TLibRtti::TTextMemo FMemo;
    size_t FRows = 0, FBytes = 0;
};

// Saves the items of a batch in one transaction. `items` is the body's array: unless the entity's hooks
// read the body while saving, each item is emptied once it is a model. A batch of more rows than a piece of
// a long answer keeps the saved rows as their answer's text (TSavedRowsText), unless the hooks use the
// models after the commit.
void SaveBatch(const TEntity& AEntity, horse::THorseRequest& req, horse::THorseResponse& res, TJSONValue& items,
               IConnectionPtr connection) {
    const TModelMeta& model = AEntity.Model();
    const TEntityHooks& hooks = AEntity.Hook();
    const bool asText =
        !hooks.UsesModelsAfterCommit() && items.size() > static_cast<size_t>(TModelListBase::PieceRows());
    TModelListBase saved;
    TSavedRowsText savedText;
    std::unique_ptr<TModelBase> current;  // the row being saved, when the saved ones are kept as text
    int count = 0;
    TTransaction transaction(*connection);
    TReturnError result = Fresh();
    result.status = false;
    TModelBase* last = nullptr;
    auto itemText = [&count] { return "{\"item\":" + std::to_string(count) + "}"; };
    // The body's text has been parsed into the tree and nothing after this reads it but the audit record.
    const bool releaseBody = !hooks.ReadsBodyWhileSaving();
    if (releaseBody) ReleaseBodyText(req);
    try {
        for (auto& item : items) {
            auto created = model.Create();
            last = created.get();
            if (asText) current = std::move(created);
            else saved.Add(std::move(created));
            ++count;
            TLibRtti::FillFromJson(*last, item);
            if (releaseBody) item = TJSONValue();
            result = TEntityController::save(AEntity, req, *last, connection);
            if (!result.status) break;
            if (asText) savedText.Add(*last);
        }
        if (result.status) {
            transaction.Commit();
            for (int i = 0; i < saved.Count(); ++i) AfterCommit(AEntity, req, saved.Item(i));
            // The items are models or text now: the body's tree goes before the answer is written.
            req.SetJsonBody(std::nullopt);
            current.reset();
            if (asText) saved.SetPendingText(savedText.Rows(), savedText.Writer());
            // A long batch's answer is written while it is sent, each model or piece let go once written.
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

std::string TEntityHooks::DocumentBasePath(const TEntity& AEntity) const { return AEntity.BasePath; }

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
    entity_document::DescribeDates();
    TSwaggerDoc::RegisterEntity(AEntity.BasePath, AEntity.Model(), entity_document::Example(AEntity.BasePath),
                                entity_document::SaveEffects(AEntity.BasePath),
                                TSwaggerDoc::TagOf(AEntity.Hook().DocumentBasePath(AEntity)));
}

void TEntityController::Registry(const TEntity& AEntity) {
    registerSwagger(AEntity);
    RegisterRoutes(AEntity);
}
