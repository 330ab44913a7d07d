// The eZavodo client: the login and its key cache, the exchange every other call goes through, the local
// record of each accepted submission, the reader of repository files that payloads carry, and the route
// group "api/v2/nimbrel/ezavodo".
//
// Login cache: one entry per management unit whose login eZavodo accepted (its key, the time that login
// started and the environment of the token used), MaxUnits at most (the oldest login makes room), under a
// lock; a send takes the key of its own unit only. A failed login records nothing. A key is renewed when
// it is empty, two whole hours after the unit's last login, and once when eZavodo answers 401.
//
// Whom a call acts for is its context (TEzavodoContext, as the route's guard read and checked it:
// TEzavodoUnits::Of): the unit whose key it uses, the entity whose last login it falls back to, the user its
// record keeps. A context that names no unit works as the unit of the last login that succeeded for its
// entity; without one it fails as a unit without configuration does. The request a call is handed is only
// what its audit record describes (none: a record of no request); nothing of whom it acts for is read from it.
//
// Failures of eZavodo reach callers as exceptions whose message is eZavodo's error object as compact JSON,
// "[TCE] " before its "mensagem", the documents' Base64 contents removed. Bodies and answers are logged
// only while ShowLogs is on, with credentials and file contents written "***" and cut to a limit.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "Zedirivez/types/report.h"
#include "Zedirivez/interfaces/connection.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

struct TEzavodoContext;

// eZavodo accepted a submission, but its local record could not be saved: the message carries eZavodo's
// receipt (its submission number and registration code) and the database's reason.
class EEzavodoAcceptedNotSaved : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TEzavodoConfigControllerClass {
public:
    static std::string GetBasePath() { return "api/v2/nimbrel/ezavodo"; }
    // The base address of the server's environment (0 production, 1 homologation).
    static std::string GetBaseURL();

    // Logs in as the context's unit (or its entity's last) and returns eZavodo's login answer; raises with the
    // failure's message.
    static nlohmann::ordered_json doAuth(const TEzavodoContext& AContext);

    // The exchange for a call whose answer is an accepted record: a list of one result, whose
    // IdControleInterno is the local EZAVODO_REMESSA row written for it (0 when none was), as the context's
    // user. ARequest: what the audit record of the exchange describes.
    static TEzavodoRetornoList send(const TEzavodoContext& AContext, TRequestRef ARequest, TRecSendRequest Aparams,
                                    bool AShowBody);
    // The same for a caller that posts many at once: AExchanged runs once the exchange ended and its body
    // was let go (before the submission is recorded; not when the exchange failed), and ASaving is the
    // server's connection that records the submission, one of the caller's, instead of one from the pool.
    static TEzavodoRetornoList send(const TEzavodoContext& AContext, TRequestRef ARequest, TRecSendRequest Aparams,
                                    bool AShowBody, const std::function<void()>& AExchanged,
                                    const IConnectionPtr& ASaving);
    // The exchange with the answer as JSON (the answer object of a 200 or 201); raises the error text.
    static nlohmann::ordered_json sendJson(const TEzavodoContext& AContext, TRequestRef ARequest,
                                           TRecSendRequest AParams, bool AShowBody);
    // The typed face for other answer models (each with a static FromJson).
    template <class TModel>
    static TEzavodoList<TModel> sendAs(const TEzavodoContext& AContext, TRequestRef ARequest, TRecSendRequest AParams,
                                       bool AShowBody) {
        TEzavodoList<TModel> list;
        list.Items.push_back(TModel::FromJson(sendJson(AContext, ARequest, std::move(AParams), AShowBody)));
        return list;
    }

    // Writes the local record of an accepted result with IdRemessaOnline above 0, as the context's user, and
    // sets its IdControleInterno; a failure is logged and raised as EEzavodoAcceptedNotSaved.
    static void SaveRemessa(const TEzavodoContext& AContext, TEzavodoRetorno& AResult, int AAmbiente,
                            const IConnectionPtr& AConnection = nullptr);

    // The Base64 text of a file of the product's repository, named relative to it ("\" or "/") or by a full
    // name under it; raises "O Arquivo informado não é válido" for an empty name, a missing file, a file over
    // MaxFileBytes, or a name that leaves the repository (a full name elsewhere, a drive letter, "..", a
    // link outside).
    static std::string FileToBase64(const std::string& Afile);
    static std::string FileToBase64(const std::string& ARoot, const std::string& Afile);
    // The checks of FileToBase64 without the read: the file's canonical full name under the repository.
    static std::string RepositoryFile(const std::string& Afile);
    static std::string RepositoryFile(const std::string& ARoot, const std::string& Afile);
    static inline uint64_t MaxFileBytes = 64ull << 20;

    // eZavodo's error answer as the text callers receive.
    static std::string NormalizeError(const std::string& AAnswer);
    // A body or answer text as logs and audit records may show it: credentials, CPF numbers and bank
    // accounts "***", file contents ("arquivo") left out.
    static std::string RedactText(const std::string& AText);

    // The unit's entry of the login cache (for tests and diagnostics): its key's presence, not the key.
    static bool HasKey(const std::string& AUnit);
    // Forgets every cached login.
    static void ClearCache();
    // Moves a unit's last login back by AHours (tests of the renewal rule).
    static void AgeLogin(const std::string& AUnit, int AHours);
    // The units in the cache, and the unit of the last login that succeeded for an entity (tests and
    // diagnostics).
    static size_t CachedUnits();
    static std::string LastUnit(int32_t AEntity);
    static inline size_t MaxUnits = 256;

    // Stamps AIdRemessa on the rows of each table that match its clause and have none yet, table by table;
    // the first failure (a table name that is no identifier, a refused statement) is logged and raised,
    // the tables stamped before it stay stamped.
    static void setIdRemessa(IConnection& AConnection, int AIdRemessa, int AexeAno, int AEntCodigo,
                             const TRecIdRemessaDados& ADados);

    // Route handler of GET "/auth/:codigoUG": the login as a unit of the token's entity (TEzavodoUnits).
    static void Auth(horse::THorseRequest& Req, horse::THorseResponse& Res);

    // The routes of the group, in order: the configuration's list, save and delete (the entity family's,
    // handed in by the product as ConfigRoutes), the login, then the submission and general-service routes.
    static void Registry();
    static inline void (*ConfigRoutes)() = nullptr;
    // The login route's entry in the API document (called by Registry after the configuration routes).
    static void SwaggerPathMehotd();
};
