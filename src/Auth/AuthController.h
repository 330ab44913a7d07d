// TAuthController: the application users of TBL_USUARIO: the login's password check, the user row a token
// is built from (by login or by code), and the row a newly created database login must have.
//
// The user row has the columns USER_ID, USER_NAME ("S3" + LOGIN without "#": the database login), USER_ACCESS
// and PASSKEY (the database password).
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/interfaces/connection.h"

#include <cstdint>
#include <string>

class TAuthController {
public:
    static bool ValidateUser(const std::string& AUserName, const std::string& APassword, IConnection& AConnection);
    // The user row of a login; Akey becomes its own inverted hex form.
    static IDataSetPtr ValidateDataUser(const std::string& AUserName, std::string& Akey, IConnection& AConnection);
    // An access token for the user with code AId; empty when there is none.
    static std::string AuthWithId(const std::string& AId, IConnection& AConnection);
    // Writes the application user row of a database login just created (when needed).
    static bool oncreateUser(const TUserParams& AUserParams);
    // Whether the user row with code AUserId is enabled, has the administrator flag (ADM = 1) and belongs to
    // the database login ADatabaseUser (its USER_NAME, letter case aside).
    static bool IsAdministrator(int32_t AUserId, const std::string& ADatabaseUser, IConnection& AConnection);
    static std::string GetHexa(const std::string& AText);
    static std::string Inverte(const std::string& AText);
    static std::string GetHexaTostring(const std::string& AText);
    // Hook of the technicians' login; it does nothing.
    static void DoIsUserOrvane(std::string& AUserName, std::string& APassword) {}
};
