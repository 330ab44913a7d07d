// What the personnel-acts test programs share: the eZavodo credentials of their settings, the fake
// eZavodo of the program, and single values of the test database.
#pragma once

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/fakes/FakeEzavodo.h"

#include <string>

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

}  // namespace testing_support
