/*
 * Connects the server's product hooks to the code that carries them out. Install registers one
 * object, and each override passes its arguments on to a static method of the routing, parameter,
 * storage or authentication classes. The object holds no state of its own.
 */
#include "app/Product.h"

#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "src/Auth/AuthController.h"
#include "src/RegisterRouters.h"
#include "src/checkParams.h"
#include "src/middleware/localStorage.h"
#include "src/v2/Controller/ezavodo_configClass.h"

void TNimbrelProduct::Install() {
    // Static, so the object outlives this call and a repeated Install hands over the same one.
    static TNimbrelProduct product;
    TServerProduct::Use(product);
    // Only the address is stored here; Routes is not run at this point.
    TEzavodoConfigControllerClass::ConfigRoutes = &ezavodo_config::Routes;
}

void TNimbrelProduct::setConfigSystem() { TRegisterRouters::setConfigSystem(); }
void TNimbrelProduct::Registry() { TRegisterRouters::Registry(); }
void TNimbrelProduct::AfterStart() { TRegisterRouters::AfterStart(); }
void TNimbrelProduct::OnDestroy() { TRegisterRouters::OnDestroy(); }
void TNimbrelProduct::CheckParams() { TCheckParams::Start(); }
void TNimbrelProduct::SetRequestData(horse::THorseRequest& Req) { TIntenalSetStorage::setData(Req); }

bool TNimbrelProduct::ValidateUser(const std::string& AUserName, const std::string& APassword, IConnection& AConnection) {
    return TAuthController::ValidateUser(AUserName, APassword, AConnection);
}

// Akey is a non-const reference, so the callee can change the caller's text.
IDataSetPtr TNimbrelProduct::ValidateDataUser(const std::string& AUserName, std::string& Akey, IConnection& AConnection) {
    return TAuthController::ValidateDataUser(AUserName, Akey, AConnection);
}

std::string TNimbrelProduct::AuthWithId(const std::string& AId, IConnection& AConnection) {
    return TAuthController::AuthWithId(AId, AConnection);
}

bool TNimbrelProduct::oncreateUser(const TUserParams& AUserParams) { return TAuthController::oncreateUser(AUserParams); }

// With no return value, the outcome comes back through the two references, which the callee may
// rewrite in place.
void TNimbrelProduct::DoIsUserOrvane(std::string& AUserName, std::string& APassword) {
    TAuthController::DoIsUserOrvane(AUserName, APassword);
}

bool TNimbrelProduct::IsAdministrator(int32_t AUserId, const std::string& ADatabaseUser, IConnection& AConnection) {
    return TAuthController::IsAdministrator(AUserId, ADatabaseUser, AConnection);
}
