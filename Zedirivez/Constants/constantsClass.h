// Records shared by the server's parts: the database user handed to the application-user writer.
#pragma once

#include <cstdint>
#include <string>

struct TUserParams {
    int32_t ID = 0;
    std::string User;
    std::string password;  // a credential: never logged
    bool ativo = false;
    bool UserOrvane = false;
    std::string email;
    std::string cpf;
};
