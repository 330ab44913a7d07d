// The after-response step: runs after the rest of the chain and the route, on the finished answer.
//
// Column projection: a GET answered 200 or 201 whose query has the key "[r0]" or "[r1]" keeps, in each
// row of a listed answer (an envelope whose "data" is an object whose first member, after a model list's
// "paginacao", is the array of rows),
// only the columns named by the values of the query keys beginning "[R" (any case): JSON paths within a
// row, nested members separated by ".", array items as "[n]"; each kept column is a member named by its
// path. "paginacao" stays inside "data" after the rows. Any other answer is left unchanged.
//
// Audit trigger: a PUT, POST or DELETE answered 200 or 201 is handed to the audit forwarding with module
// "SERVIDOR", unless the request has the header "fromNode", its path contains "rabbit", or it is a
// read-only run of the SQL execute endpoint (header "type" edtOpen). Neither step ever changes the status
// of an answer; an exception of the route passes on untouched.
#pragma once

#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

void AfterResponseMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);

// Whether the audit trigger hands the request to the audit forwarding when it is answered 200 or 201 (known
// before the route runs: its method, headers and path, and a configured gateway).
bool AuditedIfDone(const horse::THorseRequest& Req);

// For a route that has read what it needs of the body's text (it parsed it): the text goes, but for the
// first bytes the audit record keeps when the request will be audited.
void ReleaseBodyText(horse::THorseRequest& Req);

// Runs before the route: while the audit spool is at its bound (TAuditQueue::Refusing), a request that would
// be audited is refused before anything is done, 503 with Retry-After (TAuditSettings::SpoolRetryAfter),
// rather than done without its record. Every other request passes.
void AuditSpoolGuard(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);

// The envelope with its rows cut to the columns (the projection's rule); false, and the envelope left
// alone, when it is not a listed answer.
bool ProjectColumns(nlohmann::ordered_json& AEnvelope, const std::vector<std::string>& AColumns);
