// Route groups and guards of the server whose behaviour is not served yet: each registers its routes or
// checks when its part of the server lands; until then the call adds nothing and the guard lets every
// request through.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "platform/web/HorseTypes.h"

#include <string>

class THorseAuth {
public:
    static void Registry() {}
};

class TWebSocketMessage {
public:
    static void Registry() {}
};

class TExecuteDatabase {
public:
    static void Registry() {}
};

class TServerHorseAuthorization {
public:
    // Writes the application user row of a database user just created; nothing to write yet.
    static void oncreateUser(const TUserParams&) {}
    // The access-token check of protected paths; tokens are taken as read until it lands.
    static bool AutenticateToken(const std::string&) { return true; }
    static void Authorization(horse::THorseRequest&, horse::THorseResponse&, const horse::TNextProc& Next) { Next(); }
};

class THorseGuardian {
public:
    static inline std::string ServiceName;
    static void Registry() {}
    static void doStartGuardian() {}
};
