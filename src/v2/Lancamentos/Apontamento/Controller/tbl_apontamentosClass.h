// The time entries over REST, under "api/v2/nimbrel/pyx/lancamentos".
//
// "/tbl_apontamentos/": the family's list, save and delete of TBL_APONTAMENTOS with two rules on top:
//   - an entry whose contract has a monthly payroll for the entry's start month is neither saved nor
//     deleted (400, error {"path": "validation"}), nor is a stored entry of such a month saved over; a
//     delete is refused whole when any entry it selects lies in such a month;
//   - deleting entries undoes what they produced, in the delete's transaction: an absence entry's absence
//     row goes once no entry outside the delete uses it; an overtime entry's month row is recounted without
//     the deleted entries.
// "/apontamentos/...": the month's entries ("/:ano/:mes"), the lookups (one handler for all, DAO/
// LookupsClass.h), the daily allowances ("/diarias", "/diarias/complementar/:ano"), the movement import
// (POST "/") and the delete of one entry (DELETE "/:id").
//
// The movement import, {"movimentos": [{"matricula", "competencia" "MM/YYYY", "apontamentos": [entries]}]},
// works as the token's database user, one transaction per movement (committed before the next starts): for
// each entry it completes a missing period from the quantity (hours.minutes, ending at the last instant of
// the competence month), refuses periods after the end of the contract, updates the stored entry of the
// same contract, type, start and end instead of adding one, writes the absence row (types 0-2) or recounts
// the month's overtime row (other types), and saves the entry linked to that row. The first failure rolls
// back the movement it is in and answers 400; movements committed before it stay.
#pragma once

#include "src/controller/EntityController.h"
#include "src/v2/Lancamentos/Apontamento/Model/tbl_apontamentosClass.h"

#include <set>
#include <string>

class TTblApontamentosControllerV2Class : public TEntityHooks {
public:
    static const TTblApontamentosControllerV2Class& Hooks();
    static std::string GetBasePath() { return "api/v2/nimbrel/pyx/lancamentos"; }

    TReturnError ValidateSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const override;
    TReturnError ValidateDelete(TRequestRef req) const override;
    void BeforeDelete(TRequestRef req, IConnection& AConnection) const override;
    void RegisterMoreRoutes(const TEntity& AEntity) const override;
    // The time entries are documented under the controller's base path (tag "lancamentos").
    std::string DocumentBasePath(const TEntity&) const override { return GetBasePath(); }
    // The API document's entries of the routes RegisterMoreRoutes adds.
    static void RegisterSwagger(const TEntity& AEntity);

    // The payroll check of one entry: a fresh result, or status false with the "validation" item.
    static TReturnError ValidateFolhaGerada(const TTblApontamentosModelClass& AModel, IConnection& AConnection);
    // Rebuilds the entry's month row of TBL_CONTR_HEXTRA (type 1) for the entry's type, counting the entry
    // when AIncluir and leaving out the stored entries of AExcluidos, and links the entry to the row.
    static void SaveHoraExtra(TRequestRef req, IConnection& AConnection, TTblApontamentosModelClass& AModel,
                              int AMatricula, bool AIncluir, const std::set<int>& AExcluidos = {});
    // The whole minutes of the stored entries of the entry's contract, type and start month, the entry
    // itself and AExcluidos left out.
    static long long GetMinutosApontados(IConnection& AConnection, const TTblApontamentosModelClass& AModel,
                                         int AMatricula, const std::set<int>& AExcluidos = {});

    // The movement import (POST ".../apontamentos/").
    static void doImport(horse::THorseRequest& req, horse::THorseResponse& res);
};
