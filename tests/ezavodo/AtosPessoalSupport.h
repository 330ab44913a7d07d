// What the personnel-acts test programs share: the eZavodo credentials of their settings, the fake
// eZavodo of the program, and single values of the test database.
#pragma once

#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/FakeEzavodo.h"
#include "tests/fakes/ServerFixture.h"

#include <string>
#include <vector>

namespace testing_support {

inline const char* const kApCodigoAcesso = "12345678901234";
inline const char* const kApSenha = "s3nh@#12";
inline const char* const kApFail = "Não foi possível enviar o evento para o sistema eZavodo.";

inline TFakeEzavodo& Ezv() {
    static auto* fake = new TFakeEzavodo();
    return *fake;
}

inline int Count(const std::string& sql) {
    auto row = TLibFunctionsDatabase::newConnection()->GetValueFromSql(sql);
    return std::stoi(row.begin()->second.AsText());
}

inline std::string Text(const std::string& sql) {
    auto row = TLibFunctionsDatabase::newConnection()->GetValueFromSql(sql);
    return row.begin()->second.IsNull() ? "<null>" : row.begin()->second.AsText();
}

// The fake eZavodo and the database as a family's run starts from: unit 42 of entity 1 with its tokens in
// production, no submissions, control rows or submission logs.
inline void ResetFamilyRun() {
    TServerSettings::Ambiente = 0;
    TEzavodoConfigControllerClass::ClearCache();
    Ezv().Clear();
    Ezv().Credentials(kApCodigoAcesso, kApSenha);
    Ezv().Unit("42", "tok-prod-42");
    Sql("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = 42");
    Sql("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES "
        "(42, 'Unidade 42', 'tok-homo-42', 'tok-prod-42', 0)");
    for (const char* table : {"EZAVODO_REMESSA", "EZAVODO_REMESSA_CTR", "EZAVODO_REMESSA_LOG", "PYX_ENTIDADE_SEFIP"})
        Sql(std::string("DELETE FROM ") + table);
    Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '42')");
}

// What the run sent to eZavodo, logins left out.
inline std::vector<TEzavodoCall> EzavodoPosts() {
    std::vector<TEzavodoCall> out;
    for (auto& c : Ezv().Calls())
        if (c.path != "/autenticacao/login") out.push_back(c);
    return out;
}

}  // namespace testing_support
