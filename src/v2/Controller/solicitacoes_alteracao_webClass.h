// The change requests of the employee portal: the family's list, save and delete, and a notice to the
// messaging hub for every change request saved.
//
// The notice goes to the group of this installation's entity under the alias "alteracaoCadastral" and
// carries the whole POST body as its message. It is built when the row is written (the internal entity
// is the first row of the entities' list, read in the save's own transaction) and handed to the hub
// client only once the save's transaction has committed: a save that rolls back, a whole batch included,
// announces nothing. A notice that cannot be built (no entity, no entity code) is logged and dropped;
// the save and its answer stay as they are.
//
// A portal token saves change requests of its own employee only: a body (or any element of a batch)
// naming another employee is answered 401 before anything is read or written, and a save over the id of
// another employee's request is refused like any failed validation (the batch rolls back).
#pragma once

#include "src/controller/EntityController.h"

#include <nlohmann/json.hpp>

#include <string>

class TSolicitacoesAlteracaoWebControllerClass : public TEntityHooks {
public:
    static const TSolicitacoesAlteracaoWebControllerClass& Hooks();

    void AfterSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const override;
    // Each saved request's notice carries the whole body: the batch keeps it while it saves.
    bool ReadsBodyWhileSaving() const override { return true; }
    void AfterCommit(TRequestRef req, TModelBase& AModel) const override;
    bool UsesModelsAfterCommit() const override { return true; }
    bool AdmitSave(horse::THorseRequest& req, horse::THorseResponse& res) const override;
    TReturnError ValidateSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const override;

    // The notice for a body text: the entity code of this installation and the internal entity (left out
    // when it is 0 or less).
    static nlohmann::ordered_json Notice(const std::string& ABody, int AEntCodigo, int AInternalEntity);
};
