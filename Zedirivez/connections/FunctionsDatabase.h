// TLibFunctionsDatabase: connection parameters from the server's settings and a request's bearer token,
// and new connections opened as the request's database user.
//
// A request with a bearer token works as the token's user (role SUBADMIN, ISO8859_1 on Firebird 3 and
// 5; always the administrator on Firebird 2); work without a token runs as the administrator. A token
// whose subject cannot be read is refused.
#pragma once

#include "Zedirivez/connections/DataBaseClass.h"
#include "Zedirivez/types/UserInfo.h"
#include "Zedirivez/types/default.h"
#include "Zedirivez/types/report.h"

#include <memory>
#include <string>

enum class TCommandLineOptionsType { cloHost, cloPort, cloPath };

class TLibFunctionsDatabase {
public:
    // The administrator connection, opened.
    static std::shared_ptr<TDatabase> newConnection();
    static std::shared_ptr<TDatabase> newConnection(TRequestContent& Req);
    static std::shared_ptr<TDatabase> newConnection(THorseRequest& Req);

    static TConnectionParams LoadFileIni(const std::string& AToken);
    static TUserInfo GetUserInfo(const std::string& AToken, bool AdecriptUser);
    static std::string GetPassWordDatabase(int AIdSistema, bool AFirebird3);
    static std::string ExtractCommandLineDatabase(const std::string& ACommandLine, TCommandLineOptionsType AType);

private:
    static std::shared_ptr<TDatabase> Open(const TConnectionParams& params);
};
