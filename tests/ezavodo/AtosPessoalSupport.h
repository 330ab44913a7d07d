// What the personnel-acts test programs share: the eZavodo credentials of their settings, the fake
// eZavodo of the program, and single values of the test database.
#pragma once

#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/FakeEzavodo.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/ServerFixture.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

inline const char* const kApCodigoAcesso = "12345678901234";
inline const char* const kApSenha = "s3nh@#12";
inline const char* const kApFail = "Não foi possível enviar o evento para o sistema eZavodo.";

inline TFakeEzavodo& Ezv() {
    static auto* fake = new TFakeEzavodo();
    return *fake;
}

// The server's settings lines for the fake eZavodo of the program, logs shown. Records are posted one by
// one, so that the posts arrive in the records' order (the test of posts at once sets its own number).
inline std::string EzavodoSettings() {
    return std::string("EzavodoCodigoAcesso=") + kApCodigoAcesso + "\r\nEzavodoSenha=" + kApSenha +
           "\r\nEzavodoUrlProducao=" + Ezv().BaseUrl() + "\r\nShowLogs=1\r\nEzavodoEnviosSimultaneos=1\r\n";
}
// The settings lines of a hub client that retries at once.
inline const char* const kApHubSettings = "HubClientKey=0123456789abcdef0123456789abcdef\r\nHubRetryPause=0\r\n";

inline int Count(const std::string& sql) {
    auto row = TLibFunctionsDatabase::newConnection()->GetValueFromSql(sql);
    return std::stoi(row.begin()->second.AsText());
}

inline std::string Text(const std::string& sql) {
    auto row = TLibFunctionsDatabase::newConnection()->GetValueFromSql(sql);
    return row.begin()->second.IsNull() ? "<null>" : row.begin()->second.AsText();
}

// The route of a family's send for `AUnit`, the query string (with its "?") appended.
inline std::string FamilyRoute(const std::string& AVersion, const std::string& AResource, const std::string& AQuery,
                               const std::string& AUnit = "42") {
    return "/api/" + AVersion + "/nimbrel/ezavodo/pyx/atospessoal/" + AResource + "/enviar/" + AUnit + AQuery;
}

using TSqlValues = std::vector<std::pair<std::string, std::string>>;  // column -> SQL literal

// An INSERT of a sample row from (column, SQL literal) pairs.
inline std::string InsertSql(const std::string& ATable, const TSqlValues& AValues) {
    std::string columns, literals;
    for (auto& [c, v] : AValues) {
        columns += (columns.empty() ? "" : ", ") + c;
        literals += (literals.empty() ? "" : ", ") + v;
    }
    return "INSERT INTO " + ATable + " (" + columns + ") VALUES (" + literals + ")";
}
inline void InsertRow(const std::string& ATable, const TSqlValues& AValues) { Sql(InsertSql(ATable, AValues)); }

// The fake eZavodo with nothing received, the settings' credentials and unit 42's production token.
inline void ResetFake() {
    Ezv().Clear();
    Ezv().Credentials(kApCodigoAcesso, kApSenha);
    Ezv().Unit("42", "tok-prod-42");
}

// The fake eZavodo and the database as a run starts from: unit 42 with its tokens in production, no
// submissions, control rows or submission logs.
inline void ResetEzavodoRun() {
    TServerSettings::Ambiente = 0;
    TEzavodoConfigControllerClass::ClearCache();
    ResetFake();
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 42");
    Sql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
        "(42, 'Unidade 42', 'tok-homo-42', 'tok-prod-42', 0)");
    for (const char* table : {"EZAVODO_REMESSA", "EZAVODO_REMESSA_CTR", "EZAVODO_REMESSA_LOG"})
        Sql(std::string("DELETE FROM ") + table);
}

// As ResetEzavodoRun, unit 42 being of entity 1 and the family's sample tables empty.
inline void ResetFamilyRun(std::span<const char* const> ASampleTables = {}) {
    ResetEzavodoRun();
    Sql("DELETE FROM PYX_ENTIDADE_SEFIP");
    Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '42')");
    for (const char* table : ASampleTables) Sql(std::string("DELETE FROM ") + table);
}

// The log service's record of requests cleared once the log lines of the previous run are delivered.
inline void ClearLogRequests() {
    horse::TWorkerPools::Pool("log").WaitIdle();
    LogService().ClearRequests();
}

// Requests a family's route refuses before it reads or posts anything, and the "data" of the answer.
struct TRefusedRequest {
    const char* name;
    std::string query;
    bool foreignUnit;  // unit 42 moved to entity 2
    std::string data;
};
inline std::vector<TRefusedRequest> RefusedRequests(const std::string& ABadId, const std::string& AEmptyWindow) {
    return {
        {"no ref", "", false, "Parâmetros inválidos"},
        {"month 13", "?ref=20251315", false, "Parâmetros inválidos"},
        {"id not an integer", "?ref=20250115&id=" + ABadId, false, "'" + ABadId + "' is not a valid integer value"},
        {"another entity's unit", "?ref=20250115", true, "Unidade gestora não pertence à entidade do usuário."},
        {"nothing in the window", AEmptyWindow, false, "Nenhum registro encontrado."},
    };
}

// What the run sent to eZavodo, logins left out.
inline std::vector<TEzavodoCall> EzavodoPosts() {
    std::vector<TEzavodoCall> out;
    for (auto& c : Ezv().Calls())
        if (c.path != "/autenticacao/login") out.push_back(c);
    return out;
}

}  // namespace testing_support
