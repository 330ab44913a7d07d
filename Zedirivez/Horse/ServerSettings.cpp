// The server's settings table: every key of the server's section of "Vidazori.ini", once.
#include "Zedirivez/Horse/ServerSettings.h"

#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/HorseGuardian.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/middlewares/LoginThrottle.h"
#include "Zedirivez/Horse/service/JwksValidator.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/Integracao/Tolm/Config.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/http/HttpClient.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <climits>

#ifndef NIMBREL_SWAGGER_UI_DIR
// Keeps the code compiling when the build does not name a Swagger UI folder. The value is used in
// one place, the DefaultOf of SwaggerUiDir, which hands it to InstalledData as the second argument
// beside the installed folder's name. A build that defines the macro itself takes precedence
// because of the #ifndef, so the definition has to come from the compiler's command line or from a
// header included above.
#define NIMBREL_SWAGGER_UI_DIR ""
#endif

namespace {

// The highest TCP port, 2^16 - 1. It bounds port, LogServicePort and HubPort, each with a minimum
// of 1, so 1 and 65535 are both accepted as bounds. The holder of port narrows the number to int,
// which loses nothing within this range.
constexpr long long kSettingsPorts = 65535;
// The ceiling for settings limited by the size of an int rather than by a sensible maximum: the
// watchdog intervals, the protocol test's period and rounds, and the two eZavodo timeouts. Read as
// milliseconds, 2147483647 is a little under 25 days. A holder that stores such a value in an int
// cannot overflow while the bound is kept.
constexpr long long kSettingsMaxInt = INT_MAX;
// An hour counted in seconds, so it can be used as it stands only where the setting is in seconds.
// HubRetryPause is in milliseconds and takes kSettingsHour * 1000, which is 3600000;
// DatabaseStatementTimeout and LoginFailureWindow allow a whole day with 24 * kSettingsHour, which
// is 86400. A new row has to scale it to its own unit.
constexpr long long kSettingsHour = 3600;

// A list of names separated by ",", each trimmed and in lower case; empty items left out.
std::vector<std::string> TrustedHostList(const std::string& AText) {
    // Order and duplicates are kept as written: " A.com, ,b.org,a.com" gives a.com, b.org, a.com.
    // Blank text gives an empty list. The holder of JwksTrustedHosts assigns the result over the
    // whole earlier list, so a new text replaces the hosts rather than adding to them.
    std::vector<std::string> out;
    size_t i = 0;
    // Each pass takes the text from i up to the next comma. For "a,b", whose size is 3, the first
    // pass takes [0,1) and moves i to 2, the second takes [2,3) and moves i to 4, which ends the
    // loop. When i equals the size, after a trailing comma or for empty text, substr still accepts
    // the position and gives an empty item. Beyond the size it would throw, and the condition
    // rules that out.
    while (i <= AText.size()) {
        size_t c = AText.find(',', i);
        // The last item has no comma after it, so the end of the text stands in for one. Without
        // this line the loop would not end: npos + 1 wraps round to 0, and the scan would start
        // again from the first item.
        if (c == std::string::npos) c = AText.size();
        // Trimming comes before the test for emptiness, so an item made of spaces alone is dropped
        // as well. Host names do not depend on case, and the lower-case form gives each host one
        // spelling in the list. Only the ends are trimmed; a space inside an item stays.
        std::string item = platform::text::Lower(platform::text::Trim(AText.substr(i, c - i)));
        // JoinedHosts relies on this list holding no empty item, since it decides where to put a
        // comma by whether its output is still empty.
        if (!item.empty()) out.push_back(item);
        i = c + 1;
    }
    return out;
}

// The reading half of the JwksTrustedHosts holder, the counterpart of TrustedHostList. It gives
// the list in its normal form and not the text that was set: " A.com , b.org" is read back as
// "a.com,b.org". Parsing that result again yields the same list, so a value read here can be
// written back unchanged. An empty list gives empty text.
std::string JoinedHosts() {
    std::string out;
    // The comma goes before every host but the first, so no separator is left at the end: after
    // a.com, adding b.org appends ",b.org".
    for (const std::string& host : TJwksValidator::TrustedHosts) out += (out.empty() ? "" : ",") + host;
    return out;
}

}  // namespace

// Callers share one table and get a constant reference to it, so they may keep pointers to its
// rows until the program's statics are destroyed. A row ties a key to its bounds, its default and
// a Holder, which reaches the live variable in both directions: the two lambdas given to
// IntoNumber for port store a number and read it back. The rows themselves do not change when a
// setting does; the current value lives behind the Holder, not in the table.
const std::vector<TSetting>& ServerSettings() {
    // The lambda runs on the first call, and the language makes concurrent first callers wait
    // until it is done; if it throws, the next call builds the table anew. The DefaultOf functions
    // are stored here but not run, so they see the state at the time they are called.
    // PeerWorkersTotal depends on this: with 64 worker threads it gives 32, and with 1 it gives
    // max(1, 0) = 1, so HttpWorkerThreads has to be set before its default is asked for.
    static const std::vector<TSetting> table = [] {
        // Designated initialisers must follow the order in which TSetting declares its fields, so
        // a row with Holder before Type does not compile. Where Default is a phrase, as in
        // PeerWorkersTotal, DeveloperMarker and SwaggerUiDir, DefaultOf supplies the real value.
        // Port's DefaultOf reads the variable its Holder writes, so after 8080 is stored it
        // answers 8080. SavePlace is independent of row order: aplicarCustomizacao stands fifth
        // but has place 3. Rows marked Secret name an environment variable and carry no Default;
        // keep both when adding one.
        std::vector<TSetting> t = {
            // The product's keys, in the order they are read; the desktop writes the first six back before a
            // start, in the order of their places, and on a development machine Ambiente and customPath.
            // A port of 0 or less is ignored and the default kept; one above the last port stops the start.
            {.Key = "port", .Meaning = "the HTTP port", .Default = "20030", .Type = TSettingType::Integer, .Min = 1,
             .Max = kSettingsPorts, .OutOfBounds = TOutOfBounds::BelowIsDefault,
             .Holder = IntoNumber([](long long v) { TSystemIdentity::HttpPort = static_cast<int>(v); },
                                  [] { return static_cast<long long>(TSystemIdentity::HttpPort.load()); }),
             .RangeName = "portas", .DefaultOf = [] { return std::to_string(TSystemIdentity::HttpPort.load()); },
             .SavePlace = 1},
            {.Key = "ShowLogs", .Meaning = "1: log lines are shown on the console or in the main form", .Default = "0",
             .Type = TSettingType::Flag, .Holder = Into(TServerSettings::ShowLogs), .SavePlace = 2},
            {.Key = "useSwagger", .Meaning = "1: the API page and its document are served", .Default = "0",
             .Type = TSettingType::Flag, .Holder = Into(TServerSettings::useSwagger), .SavePlace = 4},
            {.Key = "usePool", .Meaning = "1: database connections come from the pool", .Default = "1",
             .Type = TSettingType::Flag, .Holder = Into(TServerSettings::usePool), .SavePlace = 5},
            {.Key = "aplicarCustomizacao", .Meaning = "1: the start-up job applies the customisation of `customPath`",
             .Default = "0", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::aplicarCustomizacao), .SavePlace = 3},
            {.Key = "AutoStartGuardian", .Meaning = "1: the watchdog of the companion update service is armed at start",
             .Default = "1", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::AutoStartGuardian), .SavePlace = 6},
            // 1 homologation, any other value production (0); a machine that is not a development machine
            // runs in production whatever the file says (Tserver::initializeVars).
            {.Key = "Ambiente", .Meaning = "0 production, 1 homologation", .Default = "0", .Type = TSettingType::Integer,
             .Min = 0, .Max = 1, .OutOfBounds = TOutOfBounds::IsDefault, .Holder = Into(TServerSettings::Ambiente),
             .SavePlace = 7, .DevelopmentOnly = true},
            {.Key = "customPath", .Meaning = "the customisation database", .Holder = Into(TServerSettings::customPath),
             .SavePlace = 8, .DevelopmentOnly = true},
            // Peers on this machine, the CORS origins and the listener.
            {.Key = "LogServiceHost", .Meaning = "the host of the local log service", .Default = "127.0.0.1",
             .Holder = Into(TServerSettings::LogServiceHost)},
            {.Key = "LogServicePort", .Meaning = "the port of the local log service", .Default = "20096",
             .Type = TSettingType::Integer, .Min = 1, .Max = kSettingsPorts, .Holder = Into(TServerSettings::LogServicePort)},
            {.Key = "HubHost", .Meaning = "the host of the messaging hub", .Default = "127.0.0.1",
             .Holder = Into(TServerSettings::HubHost)},
            {.Key = "HubPort", .Meaning = "the port of the messaging hub", .Default = "20096", .Type = TSettingType::Integer,
             .Min = 1, .Max = kSettingsPorts, .Holder = Into(TServerSettings::HubPort)},
            {.Key = "HubClientKey", .Meaning = "the key the messaging hub expects in every message",
             .Env = "NIMBREL_HUB_CLIENT_KEY", .Secret = true, .Holder = Into(TServerSettings::HubClientKey)},
            {.Key = "HubCallbackUser", .Meaning = "the user name of the hub's Basic credentials on `/api/v1/nimbrel/wsReceive`",
             .Env = "NIMBREL_HUB_CALLBACK_USER", .Holder = Into(TServerSettings::HubCallbackUser)},
            {.Key = "HubQueueLimit", .Meaning = "the most notices waiting for the hub", .Default = "1000",
             .Type = TSettingType::Integer, .Min = 1, .Max = 1000000, .Holder = Into(TServerSettings::HubQueueLimit)},
            {.Key = "HubRetryPause", .Meaning = "milliseconds before a failed post to the hub is tried again", .Default = "3000",
             .Type = TSettingType::Milliseconds, .Min = 0, .Max = kSettingsHour * 1000, .Holder = Into(TServerSettings::HubRetryPauseMs)},
            {.Key = "CorsAllowedOrigins", .Meaning = "the origins that CORS answers allow", .Default = "*",
             .Holder = Into(TServerSettings::CorsAllowedOrigins)},
            {.Key = "ListenAddress", .Meaning = "the address the server listens on", .Default = "0.0.0.0",
             .Holder = Into(TServerSettings::ListenAddress), .BlankIsDefault = true},
            {.Key = "HttpConnectionsPerAddress", .Meaning = "the most connections one client address holds open at once",
             .Default = "256", .Type = TSettingType::Integer, .Min = 0, .Max = 1000,
             .Holder = Into(TServerSettings::HttpConnectionsPerAddress)},
            {.Key = "HttpWorkerThreads", .Meaning = "threads that serve requests", .Default = "64", .Type = TSettingType::Integer,
             .Min = 1, .Max = 1024, .Holder = Into(TServerSettings::HttpWorkerThreads)},
            {.Key = "HttpHeadTimeout", .Meaning = "seconds a client has to send a request's head", .Default = "10",
             .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour, .Holder = Into(TServerSettings::HttpHeadTimeout)},
            {.Key = "HttpBodyTimeout", .Meaning = "seconds a client has to send a request's body, once its head has come",
             .Default = "60", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::HttpBodyTimeout)},
            {.Key = "HttpBodyMinRate", .Meaning = "the least average rate of a request's body", .Default = "500",
             .Type = TSettingType::Integer, .Min = 0, .Max = 10 << 20, .Holder = Into(TServerSettings::HttpBodyMinRate)},
            {.Key = "StopTimeout", .Meaning = "seconds a stop gives the requests in flight and the background runs to end",
             .Default = "10", .Type = TSettingType::Seconds, .Min = 0, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::StopTimeoutSeconds)},
            {.Key = "LogLimit", .Meaning = "the most bytes of a log line after its prefix", .Default = "4096",
             .Type = TSettingType::Integer, .Min = 256, .Max = 1 << 20, .Holder = Into(TLogSettings::LogLimit)},
            // Memory, outside peers and archives.
            {.Key = "AnswerMemoryBudgetMB", .Meaning = "the most megabytes of answers that requests hold at once",
             .Default = "512", .Type = TSettingType::Integer, .Min = 0, .Max = 1 << 20,
             .Holder = Into(TServerSettings::AnswerMemoryBudgetMB)},
            {.Key = "AnswerBudgetRetryAfter", .Meaning = "the seconds of the `Retry-After` of a request the budget refuses",
             .Default = "5", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::AnswerBudgetRetryAfter)},
            {.Key = "PeerAnswerMaxMB", .Meaning = "the most megabytes of an answer read from an outside peer without a limit of its own",
             .Default = "16", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = IntoNumber([](long long v) { platform::THttpClient::SetDefaultAnswerLimit(static_cast<size_t>(v)); },
                                  [] { return static_cast<long long>(platform::THttpClient::DefaultAnswerLimit()); })},
            {.Key = "SystemsAnswerMaxMB", .Meaning = "the most megabytes of an answer read from the servers of other systems",
             .Default = "64", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TServerSettings::SystemsAnswerMaxBytes)},
            {.Key = "TolmAnswerMaxMB",
             .Meaning = "the most megabytes of an answer read from the supplier registry or the sanctions service", .Default = "64",
             .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096, .Holder = Into(TServerSettings::TolmAnswerMaxBytes)},
            {.Key = "ExecuteAnswerMaxMB",
             .Meaning = "the most megabytes of one answer of the SQL route's queries",
             .Default = "64", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TServerSettings::ExecuteAnswerMaxBytes)},
            {.Key = "RepositoryPartMaxMB",
             .Meaning = "the most megabytes of each part of a repository file that the legacy application server sends",
             .Default = "64", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096, .Holder = Into(TXvServer::FilePartMaxBytes)},
            {.Key = "PeerWorkers", .Meaning = "the most HTTP workers that requests waiting on one outside peer hold at once",
             .Default = "16", .Type = TSettingType::Integer, .Min = 0, .Max = 1024, .Holder = Into(TServerSettings::PeerWorkers)},
            {.Key = "PeerWorkersTotal",
             .Meaning = "the most HTTP workers that requests waiting on any outside peer hold at once, all peers together",
             .Default = "half of `HttpWorkerThreads`", .Type = TSettingType::Integer, .Min = 1, .Max = 1024,
             .Holder = Into(TServerSettings::PeerWorkersTotal),
             .DefaultOf = [] { return std::to_string(std::max(1, TServerSettings::HttpWorkerThreads / 2)); }},
            {.Key = "ServiceStateCacheSeconds",
             .Meaning = "seconds the state of the local log service's unit that `/checkStatus` reports is kept", .Default = "5",
             .Type = TSettingType::Seconds, .Min = 0, .Max = kSettingsHour, .Holder = Into(TServerSettings::ServiceStateCacheSeconds)},
            {.Key = "PeerBusyRetryAfter",
             .Meaning = "the seconds of the `Retry-After` of a request refused for want of peer workers", .Default = "5",
             .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour, .Holder = Into(TServerSettings::PeerBusyRetryAfter)},
            {.Key = "ZipMaxExtractMB", .Meaning = "the most megabytes that the entries of a ZIP archive may hold once extracted",
             .Default = "1024", .Type = TSettingType::Megabytes, .Min = 1, .Max = 1 << 20,
             .Holder = Into(TServerSettings::ZipMaxExtractBytes)},
            {.Key = "ZipMaxExtractRatio", .Meaning = "the most times its compressed data that a ZIP archive may grow to once extracted",
             .Default = "100", .Type = TSettingType::Integer, .Min = 1, .Max = 1000000,
             .Holder = Into(TServerSettings::ZipMaxExtractRatio)},
            {.Key = "FilesRepositoryDir", .Meaning = "the folder under which the framework writes a stored document to a file",
             .Holder = Into(TServerSettings::FilesRepositoryDir)},
            {.Key = "FilesTempDir", .Meaning = "the folder under which the framework writes a passing file",
             .Holder = Into(TServerSettings::FilesTempDir)},
            {.Key = "GatewayUrl", .Meaning = "the product family's API gateway to the servers of other systems",
             .Holder = Into(TServerSettings::GatewayUrl)},
            // The watchdog and the protocol test (tests make them short).
            {.Key = "GuardianQuickInterval", .Meaning = "milliseconds from arming the watchdog to its check of the update service",
             .Default = "5000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseGuardian::QuickIntervalMs)},
            {.Key = "GuardianInterval", .Meaning = "milliseconds from the end of one check of the watchdog to its next",
             .Default = "500000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseGuardian::IntervalMs)},
            {.Key = "ProtocolTestPeriod", .Meaning = "milliseconds between the updates of a `/testProtocol` record",
             .Default = "5000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseAuth::ProtocolTestPeriodMs)},
            {.Key = "ProtocolTestMaxRounds", .Meaning = "the most updates one `/testProtocol` test makes", .Default = "720",
             .Type = TSettingType::Integer, .Min = 1, .Max = kSettingsMaxInt, .Holder = Into(THorseAuth::ProtocolTestMaxRounds)},
            // The data layer.
            {.Key = "FirebirdClientFB2", .Meaning = "the client library for Firebird 2 servers", .Default = "libfbclient.so.2",
             .Holder = Into(TDatabaseSettings::ClientLibraryFB2)},
            {.Key = "FirebirdClientFB3", .Meaning = "the client library for Firebird 3 servers", .Default = "libfbclient.so.2",
             .Holder = Into(TDatabaseSettings::ClientLibraryFB3)},
            {.Key = "FirebirdClientFB5", .Meaning = "the client library for Firebird 5 servers", .Default = "libfbclient.so.2",
             .Holder = Into(TDatabaseSettings::ClientLibraryFB5)},
            {.Key = "DatabaseAdminPassword", .Meaning = "the SYSDBA password on Firebird 3 and 5 servers",
             .Env = "NIMBREL_DB_ADMIN_PASSWORD", .Secret = true, .Holder = Into(TDatabaseSettings::AdminPasswordFB3)},
            {.Key = "DatabaseAdminPasswordFB2", .Meaning = "the SYSDBA password on Firebird 2 servers",
             .Env = "NIMBREL_DB_ADMIN_PASSWORD_FB2", .Secret = true, .Holder = Into(TDatabaseSettings::AdminPasswordFB2)},
            {.Key = "DatabaseEmbedded", .Meaning = "1: the database file is attached through the embedded engine", .Default = "0",
             .Type = TSettingType::Flag, .Holder = Into(TDatabaseSettings::Embedded)},
            {.Key = "DatabaseConnectTimeout", .Meaning = "seconds an attachment to the database may take", .Default = "10",
             .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour, .Holder = Into(TDatabaseSettings::ConnectTimeoutSeconds)},
            {.Key = "DatabaseLockTimeout", .Meaning = "seconds a transaction waits for a record another transaction holds",
             .Default = "30", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TDatabaseSettings::LockTimeoutSeconds)},
            {.Key = "DatabaseStatementTimeout", .Meaning = "seconds one statement (with its rows), commit or ping may take",
             .Default = "120", .Type = TSettingType::Seconds, .Min = 1, .Max = 24 * kSettingsHour,
             .Holder = Into(TDatabaseSettings::StatementTimeoutSeconds)},
            {.Key = "CheckMaquinaUrl", .Meaning = "the development-machine check service",
             .Holder = Into(TLegacySettings::CheckServiceUrl)},
            // The audit gateway.
            {.Key = "AuditGatewayUrl", .Meaning = "the full address of the audit gateway's resource in production",
             .Holder = Into(TAuditSettings::GatewayUrl)},
            {.Key = "AuditGatewayUrlHomologacao", .Meaning = "the full address of the audit gateway's resource in homologation",
             .Holder = Into(TAuditSettings::GatewayUrlHomologacao)},
            {.Key = "AuditQueueLimit", .Meaning = "the most audit records waiting for the gateway in memory", .Default = "100",
             .Type = TSettingType::Integer, .Min = 1, .Max = 1000000, .Holder = Into(TAuditSettings::QueueLimit)},
            {.Key = "AuditQueueMB", .Meaning = "the most megabytes of audit records waiting for the gateway in memory",
             .Default = "4", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096, .Holder = Into(TAuditSettings::QueueBytes)},
            {.Key = "AuditSpoolMB", .Meaning = "the most megabytes of the audit spool file on disk", .Default = "1024",
             .Type = TSettingType::Megabytes, .Min = 1, .Max = 1048576, .Holder = Into(TAuditSettings::SpoolBytes)},
            {.Key = "AuditSpoolRetryAfter", .Meaning = "the `Retry-After` of a request refused at the spool's bound",
             .Default = "30", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TAuditSettings::SpoolRetryAfter)},
            {.Key = "AuditGatewayToken", .Meaning = "the server's own Authorization value for the audit gateway",
             .Env = "NIMBREL_AUDIT_GATEWAY_TOKEN", .Secret = true, .Holder = Into(TAuditSettings::GatewayToken)},
            {.Key = "AuditAnswerMaxMB",
             .Meaning = "the most megabytes of a request's body and of an answer that an audit record keeps whole", .Default = "1",
             .Type = TSettingType::Megabytes, .Min = 1, .Max = 1024, .Holder = Into(TAuditSettings::AnswerMaxBytes)},
            // eZavodo.
            {.Key = "EzavodoCodigoAcesso", .Meaning = "the server's eZavodo access code (14 digits)",
             .Env = "NIMBREL_EZAVODO_CODIGO_ACESSO", .Secret = true, .Holder = Into(TEzavodoSettings::CodigoAcesso)},
            {.Key = "EzavodoSenha", .Meaning = "the server's eZavodo password", .Env = "NIMBREL_EZAVODO_SENHA", .Secret = true,
             .Holder = Into(TEzavodoSettings::Senha)},
            {.Key = "EzavodoUrlProducao", .Meaning = "the base address of eZavodo's production service",
             .Holder = Into(TEzavodoSettings::UrlProducao)},
            {.Key = "EzavodoUrlHomologacao", .Meaning = "the base address of eZavodo's homologation service",
             .Holder = Into(TEzavodoSettings::UrlHomologacao)},
            // The login waits an hour; every other call at least ten minutes (a lower value is raised to it).
            {.Key = "EzavodoLoginTimeout", .Meaning = "milliseconds an eZavodo login may take", .Default = "3600000",
             .Type = TSettingType::Milliseconds, .Min = 1000, .Max = kSettingsMaxInt, .Holder = Into(TEzavodoSettings::LoginTimeoutMs)},
            {.Key = "EzavodoTimeout", .Meaning = "milliseconds any other eZavodo call may take", .Default = "600000",
             .Type = TSettingType::Milliseconds, .Min = 600000, .Max = kSettingsMaxInt, .OutOfBounds = TOutOfBounds::BelowIsMin,
             .Holder = Into(TEzavodoSettings::TimeoutMs)},
            {.Key = "EzavodoEnviosSimultaneos", .Meaning = "records of a send without a package posted to eZavodo at once",
             .Default = "3", .Type = TSettingType::Integer, .Min = 1, .Max = 8, .Holder = Into(TEzavodoSettings::PostsAtOnce)},
            {.Key = "EzavodoAnswerMaxMB", .Meaning = "the most megabytes of an eZavodo answer that are read", .Default = "16",
             .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096, .Holder = Into(TEzavodoSettings::AnswerMaxBytes)},
            // Tokens and the framework's keys.
            {.Key = "TokenAccessKey", .Meaning = "the HS256 signing key of access tokens", .Env = "NIMBREL_TOKEN_ACCESS_KEY",
             .Secret = true, .Holder = Into(TAuthSettings::AccessKey)},
            {.Key = "TokenRefreshKey", .Meaning = "the HS256 signing key of refresh tokens", .Env = "NIMBREL_TOKEN_REFRESH_KEY",
             .Secret = true, .Holder = Into(TAuthSettings::RefreshKey)},
            {.Key = "RandomHashKey", .Meaning = "the key of the framework's reversible text scrambler", .Env = "NIMBREL_RANDOM_HASH_KEY",
             .Secret = true, .Holder = Into(TFrameworkSettings::RandomHashKey)},
            {.Key = "FrameworkAdminSeed", .Meaning = "the seed phrase of the framework's per-system administrator database passwords",
             .Env = "NIMBREL_FRAMEWORK_ADMIN_SEED", .Secret = true, .Holder = Into(TFrameworkSettings::AdminSeedPhrase)},
            {.Key = "FrameworkSubAdminSeed",
             .Meaning = "the seed phrase of the framework's per-system sub-administrator database passwords",
             .Env = "NIMBREL_FRAMEWORK_SUBADMIN_SEED", .Secret = true, .Holder = Into(TFrameworkSettings::SubAdminSeedPhrase)},
            {.Key = "DeveloperMarker", .Meaning = "a file whose presence marks a development or testing machine of the makers",
             .Default = "<product dir>/Windows/XV.INI", .Holder = Into(TFrameworkSettings::DeveloperMarker),
             .DefaultOf = [] { return TServerPlaces::ProductDir + "Windows/XV.INI"; }},
            {.Key = "GatewaySocketUrl", .Meaning = "the desktop program's messaging-gateway WebSocket",
             .Holder = Into(TFrameworkSettings::GatewaySocketUrl)},
            {.Key = "GatewaySocketDevelopmentUrl",
             .Meaning = "the gateway the desktop program connects to instead on the makers' development machines",
             .Holder = Into(TFrameworkSettings::GatewaySocketDevelopmentUrl)},
            {.Key = "GatewaySocketAccessValue", .Meaning = "the access value of the desktop program's messages to the gateway",
             .Env = "NIMBREL_GATEWAY_SOCKET_ACCESS_VALUE", .Secret = true, .Holder = Into(TFrameworkSettings::GatewaySocketAccessValue)},
            // Failed logins (TLoginThrottle).
            {.Key = "LoginFailureWindow",
             .Meaning = "failed logins count against their login and their client's address while they keep coming within this many seconds of the last one",
             .Default = "900", .Type = TSettingType::Seconds, .Min = 1, .Max = 24 * kSettingsHour,
             .Holder = Into(TLoginThrottleSettings::WindowSeconds)},
            {.Key = "LoginFreeFailures", .Meaning = "the failures a login may have in its window before it closes",
             .Default = "5", .Type = TSettingType::Integer, .Min = 1, .Max = 1000,
             .Holder = Into(TLoginThrottleSettings::FreeFailures)},
            {.Key = "LoginFreeFailuresPerAddress", .Meaning = "the same for one client address, over every login",
             .Default = "20", .Type = TSettingType::Integer, .Min = 0, .Max = 100000,
             .Holder = Into(TLoginThrottleSettings::FreeFailuresPerAddress)},
            {.Key = "LoginBlockMax", .Meaning = "the longest a login or an address stays closed after a failure",
             .Default = "60", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TLoginThrottleSettings::BlockMaxSeconds)},
            // The API page and external tokens.
            {.Key = "SwaggerUiDir", .Meaning = "the folder of the Swagger UI files the Swagger page serves",
             .Default = "the installed `share/nimbrel_pyx/swagger-ui`, else the build's `swagger-ui` folder",
             .Holder = Into(TSwaggerDoc::UiFolder),
             .DefaultOf = [] { return TServerPlaces::InstalledData("swagger-ui", NIMBREL_SWAGGER_UI_DIR); }},
            {.Key = "JwksTrustedHosts", .Meaning = "hosts whose key sets external tokens may name",
             .Holder = IntoText([](const std::string& v) { TJwksValidator::TrustedHosts = TrustedHostList(v); }, JoinedHosts)},
        };
        // These rows are kept in a table of their own and joined here, so a Tolm key is added
        // there and not above. TolmSettings must not call ServerSettings, directly or through a
        // helper: the static table is still being initialised at this point, and entering its
        // initialiser again on the same thread is undefined behaviour.
        const auto& tolm = TolmSettings();
        // The rows are copied, so the Tolm table stays usable by itself, and they land after every
        // row above, whose order does not change. An empty Tolm table adds nothing. Keys are not
        // compared here, so a new key has to be checked against both tables: one present in both
        // would appear twice, and a search from the front would meet the row above first.
        t.insert(t.end(), tolm.begin(), tolm.end());
        // From here on the rows can be reached only through the constant table. Whatever has to be
        // added or reordered must be done before this return, since a later caller cannot change
        // the vector.
        return t;
    }();
    // Returned by reference, so repeated calls cost no copy of the rows and every caller sees the
    // same addresses. Code that runs while statics are being destroyed must not rely on it,
    // because the table is one of them.
    return table;
}
