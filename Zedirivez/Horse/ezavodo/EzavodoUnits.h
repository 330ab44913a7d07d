// The management units a caller may name: those that PYX_ENTIDADE_SEFIP gives the entity of the caller's
// token. Every route that names a unit (the personnel-acts sends, the login, the planning sends and the
// cancellations, the saves and deletes of the units' eZavodo configuration) checks it before it reads a payload, writes a row or calls eZavodo.
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/default.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// What a send of an eZavodo route works as, read and checked once by the route's guard (TEzavodoUnits::Guard)
// and handed down the run: the subject of the verified token, its entity and user, the unit the route names
// and the verdict on it, the records its query names, and the login the run's connections are opened with. A background run keeps a copy
// of it; nothing in it is checked again.
struct TEzavodoContext {
    nlohmann::ordered_json Subject;
    int32_t Entity = 0;
    int32_t User = 0;
    std::string Unit;
    // Why the unit is refused (kForeignUnit, or the look-up's failure); empty when it is one of the entity's.
    std::string Refusal;
    // The records the route's query names: its "id" and its reference "ref", as they came (none when absent).
    std::optional<std::string> Id;
    std::optional<std::string> Ref;
    // The login of the run's connections; none when it could not be read, and then why not.
    std::optional<TConnectionParams> Connection;
    std::string ConnectionFailure;
};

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
    // entity (on a connection of the server's own account); a refusal is logged under ATitle and kept in the
    // context, not raised.
    static TEzavodoContext Guard(horse::THorseRequest& Req, const std::string& AUnit, const std::string& ATitle);
    // The context of a background run: AContext with the login of the request's copy (as a copy works: its
    // kept token, not checked again, and its "sistema" header read as a copy's).
    static TEzavodoContext ForCopy(const TEzavodoContext& AContext, const TRequestContent& ACopy);
    // How many units CheckUnit has checked since the start (tests: a request checks its unit once).
    static uint64_t Checks();
    static void CheckUnitsOf(TRequestRef ARequest, const std::string& ASelect, const std::string& AColumn,
                             IConnection& AConnection);
};
