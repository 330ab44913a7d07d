// The management units a caller may name: those that PYX_ENTIDADE_SEFIP gives the entity of the caller's
// token. Every route that names a unit (the personnel-acts sends, the login, the planning sends and the
// cancellations, the saves and deletes of the units' eZavodo configuration) checks it before it reads a payload, writes a row or calls eZavodo.
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/report.h"

#include <string>

class TEzavodoUnits {
public:
    static constexpr const char* kForeignUnit = "Unidade gestora não pertence à entidade do usuário.";

    // Raises kForeignUnit unless AUnit is one of the units of the entity of the request's token
    // (TAccessToken::EntityOf); a request without such a token, and an empty unit, are refused too. The look-up
    // runs on AConnection, or on one of the server's own account when none is given.
    static void CheckUnit(TRequestRef ARequest, const std::string& AUnit, const IConnectionPtr& AConnection = nullptr);
    static void CheckUnit(TRequestRef ARequest, const std::string& AUnit, IConnection& AConnection);
    // Raises kForeignUnit unless every row that ASelect (a SELECT whose rows have the unit's code in AColumn)
    // gives is of a unit of the entity of the request's token; no row at all passes.
    static void CheckUnitsOf(TRequestRef ARequest, const std::string& ASelect, const std::string& AColumn,
                             IConnection& AConnection);
};
