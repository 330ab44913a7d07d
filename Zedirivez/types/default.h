// TConnectionParams: the record that describes one database connection.
#pragma once

#include <cstdint>
#include <string>

// Plain data: the enums choose driver, database manager and protocol, and the record carries them
// with the address, credentials, pooling choice and user details.
enum class TDriverConnection { dcFireDAC, dcDBX };
enum class TManagerDataBase { mdbFirbird, mdbMySql };
enum class TProtocolConnection { pcTcpIp, pcLocal };

struct TConnectionParams {
    TDriverConnection DriverConnection = TDriverConnection::dcFireDAC;
    TManagerDataBase ManagerDataBase = TManagerDataBase::mdbFirbird;
    std::string UserName;
    std::string Password;  // a credential: never logged
    TProtocolConnection Protocol = TProtocolConnection::pcTcpIp;
    std::string Host;
    // Firebird's usual port; choosing mdbMySql does not change it, so set the port as well.
    int32_t Port = 3050;
    std::string Database;
    std::string PathVendorLib;
    std::string charSet;
    std::string Role;
    bool usePool = false;
    int32_t UserId = 0;
    bool UserAtivo = false;
    bool UserOrvane = false;
    std::string UserCpf;
    std::string UserEmail;
};
