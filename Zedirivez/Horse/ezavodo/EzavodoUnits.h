// The management units a caller may name: those that PYX_ENTIDADE_SEFIP gives the entity of the caller's
// token. The routes of the eZavodo group (the personnel-acts sends and cancellation, the login, the planning
// sends, the general services) are guarded (TEzavodoUnits::Guarded): the guard reads the caller and checks the
// unit of the path once; a refused unit is answered by the guard itself, in the route's own failure form (its
// TUnitRefusal), and the handler never runs for it. No context holds a refused unit. The saves and deletes of the
// units' eZavodo configuration check the units of their rows.
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/default.h"
#include "Zedirivez/types/report.h"
#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct TWebSocketAddressee;

// What a send of an eZavodo route works as, read and checked once by the route's guard (TEzavodoUnits::Guard)
// and handed down the run: the subject of the verified token, its entity and user, the unit the route names
// (one of the entity's: a refused unit makes no context), the records its query names, and the login the run's
// connections are opened with. A background run keeps a copy of it; nothing in it is checked again.
struct TEzavodoContext {
    nlohmann::ordered_json Subject;
    int32_t Entity = 0;
    int32_t User = 0;
    // The unit the route names, checked; empty for a route that names none.
    std::string Unit;
    // The records the route's query names: its "id" and its reference "ref", as they came (none when absent).
    std::optional<std::string> Id;
    std::optional<std::string> Ref;
    // The login of the run's connections; none when it could not be read, and then why not.
    std::optional<TConnectionParams> Connection;
    std::string ConnectionFailure;
    // The version of the route's group ("v2", "v3"; empty for a route of one version).
    std::string Version;
    // Whom a background run's progress notices go to, read once from the request's copy (none: each notice
    // reads the copy, and logs why it cannot).
    std::shared_ptr<const TWebSocketAddressee> Hub;
};

// How a route answers a refused unit (ARefusal: kForeignUnit, or why the check failed): its own failure text and
// envelope. The guard answers with it in place of the handler.
using TUnitRefusal =
    std::function<void(horse::THorseRequest& Req, horse::THorseResponse& Res, const std::string& ARefusal)>;

class TEzavodoUnits {
public:
    static constexpr const char* kForeignUnit = "Unidade gestora não pertence à entidade do usuário.";

    // Raises kForeignUnit unless AUnit is one of the units of the entity of the request's token
    // (TAccessToken::EntityOf); a request without such a token, and an empty unit, are refused too. The look-up
    // runs on AConnection, or on one of the server's own account when none is given.
    static void CheckUnit(TRequestRef ARequest, const std::string& AUnit, const IConnectionPtr& AConnection = nullptr);
    static void CheckUnit(TRequestRef ARequest, const std::string& AUnit, IConnection& AConnection);
    // The same for the entity AEntity (0 or less: none).
    static void CheckUnitOf(int32_t AEntity, const std::string& AUnit, IConnection& AConnection);
    // Raises kForeignUnit unless every row that ASelect (a SELECT whose rows have the unit's code in AColumn)
    // gives is of a unit of the entity of the request's token; no row at all passes.
    // The guard of a send: reads the request's subject and login and checks AUnit once against the subject's
    // entity (on a connection of the server's own account); a refusal is logged under ATitle and raised.
    static TEzavodoContext Guard(horse::THorseRequest& Req, const std::string& AUnit, const std::string& ATitle);
    // The guard of a route of the eZavodo group: builds the context of the request once (Guard; the unit is the
    // route parameter AUnitParam, none when empty: nothing is checked), keeps it on the request for Of, and runs
    // AHandler. A refused unit is answered by ARefuse, and AHandler does not run.
    static horse::THorseHandler Guarded(std::string AUnitParam, std::string AVersion, horse::THorseHandler AHandler,
                                        TUnitRefusal ARefuse);
    // Guarded behind a slot of eZavodo's workers, for the routes of version 2 that wait on eZavodo on the
    // request's worker (login, planning, general services).
    static horse::THorseHandler Route(std::string AUnitParam, horse::THorseHandler AHandler, TUnitRefusal ARefuse);
    // The refusal of the routes whose failures read getReturn (false, the message, AFailure) with status 400.
    static TUnitRefusal Refusal(std::string AFailure);
    // The context the guard kept on Req. A request that reached its handler by no guard gets one now, with the
    // unit of its "codigo_ug", "codigoUG" or "codigoug" parameter, so that its unit is still checked once: a
    // refused unit raises the refusal. Here a call gets whom it acts for: the eZavodo client is handed this
    // context and reads nothing of the request for it.
    static std::shared_ptr<const TEzavodoContext> Of(horse::THorseRequest& Req);
    static void Keep(horse::THorseRequest& Req, std::shared_ptr<const TEzavodoContext> AContext);
    // The context of a background run: AContext with the login of the request's copy (as a copy works: its
    // kept token, not checked again, and its "sistema" header read as a copy's) and the addressee of its notices.
    static TEzavodoContext ForCopy(const TEzavodoContext& AContext, TRequestContent& ACopy);
    // How many units CheckUnit has checked since the start (tests: a request checks its unit once).
    static uint64_t Checks();
    static void CheckUnitsOf(TRequestRef ARequest, const std::string& ASelect, const std::string& AColumn,
                             IConnection& AConnection);
};
