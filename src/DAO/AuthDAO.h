// TAuthDAO: the queries and the row write of the application users, over a connection it is given.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/interfaces/connection.h"

#include <cstdint>
#include <string>

class TAuthDAO {
public:
    explicit TAuthDAO(IConnection& Aconnection) : Fconnection(Aconnection) {}
    bool ValidateUser(const std::string& AUserName, const std::string& APassword);
    IDataSetPtr ValidateDataUser(const std::string& AUserName);
    IDataSetPtr DataUserById(const std::string& Aid);
    // The user row (as DataUserById) of an enabled administrator with that code; empty when there is none.
    IDataSetPtr AdministratorById(int32_t AId);
    bool oncreateUser(const TUserParams& AUserParams);

private:
    IConnection& Fconnection;
};
