// The server's settings table: every key of the server's section of "Vidazori.ini", once.
#include "Zedirivez/Horse/SettingsTable.h"

#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/HorseGuardian.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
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
#define NIMBREL_SWAGGER_UI_DIR ""
#endif

namespace {

constexpr long long kSettingsPorts = 65535;
constexpr long long kSettingsMaxInt = INT_MAX;
constexpr long long kSettingsHour = 3600;

// A list of names separated by ",", each trimmed and in lower case; empty items left out.
std::vector<std::string> TrustedHostList(const std::string& AText) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= AText.size()) {
        size_t c = AText.find(',', i);
        if (c == std::string::npos) c = AText.size();
        std::string item = platform::text::Lower(platform::text::Trim(AText.substr(i, c - i)));
        if (!item.empty()) out.push_back(item);
        i = c + 1;
    }
    return out;
}

}  // namespace

const std::vector<TSetting>& TolmSettings() {
    static const std::vector<TSetting> table = {
        {.Key = "tolmUrl", .Holder = IntoText([](const std::string& v) { TTolmSettings::TolmUrl = TTolmConfig::NormalizarUrl(v); })},
        {.Key = "controladorUrl",
         .Holder = IntoText([](const std::string& v) { TTolmSettings::ControladorUrl = TTolmConfig::NormalizarUrl(v); })},
        {.Key = "controladorApiKey", .Secret = true, .Holder = Into(TTolmSettings::ApiKey)},
        {.Key = "integracaoTimeOut", .Default = "30000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsHour * 1000,
         .Holder = Into(TTolmSettings::TimeOut)},
        {.Key = "ibgeEntidade", .Holder = Into(TTolmSettings::Ibge)},
        {.Key = "tipoEntidade",
         .Holder = IntoText([](const std::string& v) { TTolmSettings::Tipo = platform::text::Lower(platform::text::Trim(v)); })},
        {.Key = "tolmSyncLimiteMaximo", .Default = "500", .Type = TSettingType::Integer, .Min = 1, .Max = 100000,
         .Holder = Into(TTolmSettings::SyncMax)},
    };
    return table;
}

const std::vector<TSetting>& ServerSettings() {
    static const std::vector<TSetting> table = [] {
        std::vector<TSetting> t = {
            // The product's keys.
            {.Key = "port", .Default = "20030", .Type = TSettingType::Integer, .Min = 1, .Max = kSettingsPorts,
             .Holder = IntoNumber([](long long v) { TSystemIdentity::HttpPort = static_cast<int>(v); }), .RangeName = "portas",
             .DefaultOf = [] { return std::to_string(TSystemIdentity::HttpPort.load()); }},
            {.Key = "ShowLogs", .Default = "0", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::ShowLogs)},
            {.Key = "useSwagger", .Default = "0", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::useSwagger)},
            {.Key = "usePool", .Default = "1", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::usePool)},
            {.Key = "aplicarCustomizacao", .Default = "0", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::aplicarCustomizacao)},
            {.Key = "AutoStartGuardian", .Default = "1", .Type = TSettingType::Flag, .Holder = Into(TServerSettings::AutoStartGuardian)},
            {.Key = "Ambiente", .Default = "0", .Type = TSettingType::Integer, .Min = 0, .Max = 1, .Holder = Into(TServerSettings::Ambiente)},
            {.Key = "customPath", .Holder = Into(TServerSettings::customPath)},
            // Peers on this machine, the CORS origins and the listener.
            {.Key = "LogServiceHost", .Default = "127.0.0.1", .Holder = Into(TServerSettings::LogServiceHost)},
            {.Key = "LogServicePort", .Default = "20096", .Type = TSettingType::Integer, .Min = 1, .Max = kSettingsPorts,
             .Holder = Into(TServerSettings::LogServicePort)},
            {.Key = "HubHost", .Default = "127.0.0.1", .Holder = Into(TServerSettings::HubHost)},
            {.Key = "HubPort", .Default = "20096", .Type = TSettingType::Integer, .Min = 1, .Max = kSettingsPorts, .Holder = Into(TServerSettings::HubPort)},
            {.Key = "HubClientKey", .Env = "NIMBREL_HUB_CLIENT_KEY", .Secret = true, .Holder = Into(TServerSettings::HubClientKey)},
            {.Key = "HubCallbackUser", .Env = "NIMBREL_HUB_CALLBACK_USER", .Holder = Into(TServerSettings::HubCallbackUser)},
            {.Key = "HubQueueLimit", .Default = "1000", .Type = TSettingType::Integer, .Min = 1, .Max = 1000000,
             .Holder = Into(TServerSettings::HubQueueLimit)},
            {.Key = "HubRetryPause", .Default = "3000", .Type = TSettingType::Milliseconds, .Min = 0, .Max = kSettingsHour * 1000,
             .Holder = Into(TServerSettings::HubRetryPauseMs)},
            {.Key = "CorsAllowedOrigins", .Default = "*", .Holder = Into(TServerSettings::CorsAllowedOrigins)},
            {.Key = "ListenAddress", .Default = "0.0.0.0", .Holder = Into(TServerSettings::ListenAddress), .BlankIsDefault = true},
            {.Key = "HttpConnectionsPerAddress", .Default = "256", .Type = TSettingType::Integer, .Min = 0, .Max = 1000,
             .Holder = Into(TServerSettings::HttpConnectionsPerAddress)},
            {.Key = "HttpWorkerThreads", .Default = "64", .Type = TSettingType::Integer, .Min = 1, .Max = 1024,
             .Holder = Into(TServerSettings::HttpWorkerThreads)},
            {.Key = "HttpHeadTimeout", .Default = "10", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::HttpHeadTimeout)},
            {.Key = "HttpBodyTimeout", .Default = "60", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::HttpBodyTimeout)},
            {.Key = "HttpBodyMinRate", .Default = "500", .Type = TSettingType::Integer, .Min = 0, .Max = 10 << 20,
             .Holder = Into(TServerSettings::HttpBodyMinRate)},
            {.Key = "StopTimeout", .Default = "10", .Type = TSettingType::Seconds, .Min = 0, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::StopTimeoutSeconds)},
            {.Key = "LogLimit", .Default = "4096", .Type = TSettingType::Integer, .Min = 256, .Max = 1 << 20,
             .Holder = Into(TLogSettings::LogLimit)},
            // Memory, outside peers and archives.
            {.Key = "AnswerMemoryBudgetMB", .Default = "512", .Type = TSettingType::Integer, .Min = 0, .Max = 1 << 20,
             .Holder = Into(TServerSettings::AnswerMemoryBudgetMB)},
            {.Key = "AnswerBudgetRetryAfter", .Default = "5", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::AnswerBudgetRetryAfter)},
            {.Key = "PeerAnswerMaxMB", .Default = "16", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = IntoNumber([](long long v) { platform::THttpClient::SetDefaultAnswerLimit(static_cast<size_t>(v)); })},
            {.Key = "SystemsAnswerMaxMB", .Default = "64", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TServerSettings::SystemsAnswerMaxBytes)},
            {.Key = "TolmAnswerMaxMB", .Default = "64", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TServerSettings::TolmAnswerMaxBytes)},
            {.Key = "RepositoryPartMaxMB", .Default = "64", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TXvServer::FilePartMaxBytes)},
            {.Key = "PeerWorkers", .Default = "16", .Type = TSettingType::Integer, .Min = 0, .Max = 1024, .Holder = Into(TServerSettings::PeerWorkers)},
            {.Key = "PeerWorkersTotal", .Default = "half of `HttpWorkerThreads`", .Type = TSettingType::Integer, .Min = 1,
             .Max = 1024, .Holder = Into(TServerSettings::PeerWorkersTotal),
             .DefaultOf = [] { return std::to_string(std::max(1, TServerSettings::HttpWorkerThreads / 2)); }},
            {.Key = "ServiceStateCacheSeconds", .Default = "5", .Type = TSettingType::Seconds, .Min = 0, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::ServiceStateCacheSeconds)},
            {.Key = "PeerBusyRetryAfter", .Default = "5", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TServerSettings::PeerBusyRetryAfter)},
            {.Key = "ZipMaxExtractMB", .Default = "1024", .Type = TSettingType::Megabytes, .Min = 1, .Max = 1 << 20,
             .Holder = Into(TServerSettings::ZipMaxExtractBytes)},
            {.Key = "ZipMaxExtractRatio", .Default = "100", .Type = TSettingType::Integer, .Min = 1, .Max = 1000000,
             .Holder = Into(TServerSettings::ZipMaxExtractRatio)},
            {.Key = "FilesRepositoryDir", .Holder = Into(TServerSettings::FilesRepositoryDir)},
            {.Key = "FilesTempDir", .Holder = Into(TServerSettings::FilesTempDir)},
            {.Key = "GatewayUrl", .Holder = Into(TServerSettings::GatewayUrl)},
            // The watchdog and the protocol test (tests make them short).
            {.Key = "GuardianQuickInterval", .Default = "5000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseGuardian::QuickIntervalMs)},
            {.Key = "GuardianInterval", .Default = "500000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseGuardian::IntervalMs)},
            {.Key = "ProtocolTestPeriod", .Default = "5000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseAuth::ProtocolTestPeriodMs)},
            {.Key = "ProtocolTestMaxRounds", .Default = "720", .Type = TSettingType::Integer, .Min = 1, .Max = kSettingsMaxInt,
             .Holder = Into(THorseAuth::ProtocolTestMaxRounds)},
            // The data layer.
            {.Key = "FirebirdClientFB2", .Default = "libfbclient.so.2", .Holder = Into(TDatabaseSettings::ClientLibraryFB2)},
            {.Key = "FirebirdClientFB3", .Default = "libfbclient.so.2", .Holder = Into(TDatabaseSettings::ClientLibraryFB3)},
            {.Key = "FirebirdClientFB5", .Default = "libfbclient.so.2", .Holder = Into(TDatabaseSettings::ClientLibraryFB5)},
            {.Key = "DatabaseAdminPassword", .Env = "NIMBREL_DB_ADMIN_PASSWORD", .Secret = true,
             .Holder = Into(TDatabaseSettings::AdminPasswordFB3)},
            {.Key = "DatabaseAdminPasswordFB2", .Env = "NIMBREL_DB_ADMIN_PASSWORD_FB2", .Secret = true,
             .Holder = Into(TDatabaseSettings::AdminPasswordFB2)},
            {.Key = "DatabaseEmbedded", .Default = "0", .Type = TSettingType::Flag, .Holder = Into(TDatabaseSettings::Embedded)},
            {.Key = "DatabaseConnectTimeout", .Default = "10", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TDatabaseSettings::ConnectTimeoutSeconds)},
            {.Key = "DatabaseLockTimeout", .Default = "30", .Type = TSettingType::Seconds, .Min = 1, .Max = kSettingsHour,
             .Holder = Into(TDatabaseSettings::LockTimeoutSeconds)},
            {.Key = "DatabaseStatementTimeout", .Default = "120", .Type = TSettingType::Seconds, .Min = 1, .Max = 24 * kSettingsHour,
             .Holder = Into(TDatabaseSettings::StatementTimeoutSeconds)},
            {.Key = "CheckMaquinaUrl", .Holder = Into(TLegacySettings::CheckServiceUrl)},
            // The audit gateway.
            {.Key = "AuditGatewayUrl", .Holder = Into(TAuditSettings::GatewayUrl)},
            {.Key = "AuditGatewayUrlHomologacao", .Holder = Into(TAuditSettings::GatewayUrlHomologacao)},
            {.Key = "AuditQueueLimit", .Default = "1000", .Type = TSettingType::Integer, .Min = 1, .Max = 1000000,
             .Holder = Into(TAuditSettings::QueueLimit)},
            {.Key = "AuditQueueMB", .Default = "16", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TAuditSettings::QueueBytes)},
            {.Key = "AuditAnswerMaxMB", .Default = "1", .Type = TSettingType::Megabytes, .Min = 1, .Max = 1024,
             .Holder = Into(TAuditSettings::AnswerMaxBytes)},
            // eZavodo.
            {.Key = "EzavodoCodigoAcesso", .Env = "NIMBREL_EZAVODO_CODIGO_ACESSO", .Secret = true,
             .Holder = Into(TEzavodoSettings::CodigoAcesso)},
            {.Key = "EzavodoSenha", .Env = "NIMBREL_EZAVODO_SENHA", .Secret = true, .Holder = Into(TEzavodoSettings::Senha)},
            {.Key = "EzavodoUrlProducao", .Holder = Into(TEzavodoSettings::UrlProducao)},
            {.Key = "EzavodoUrlHomologacao", .Holder = Into(TEzavodoSettings::UrlHomologacao)},
            {.Key = "EzavodoLoginTimeout", .Default = "60000", .Type = TSettingType::Milliseconds, .Min = 1000, .Max = kSettingsMaxInt,
             .Holder = Into(TEzavodoSettings::LoginTimeoutMs)},
            {.Key = "EzavodoTimeout", .Default = "600000", .Type = TSettingType::Milliseconds, .Min = 1000, .Max = kSettingsMaxInt,
             .Holder = Into(TEzavodoSettings::TimeoutMs)},
            {.Key = "EzavodoEnviosSimultaneos", .Default = "3", .Type = TSettingType::Integer, .Min = 1, .Max = 8,
             .Holder = Into(TEzavodoSettings::PostsAtOnce)},
            {.Key = "EzavodoAnswerMaxMB", .Default = "16", .Type = TSettingType::Megabytes, .Min = 1, .Max = 4096,
             .Holder = Into(TEzavodoSettings::AnswerMaxBytes)},
            // Tokens and the framework's keys.
            {.Key = "TokenAccessKey", .Env = "NIMBREL_TOKEN_ACCESS_KEY", .Secret = true, .Holder = Into(TAuthSettings::AccessKey)},
            {.Key = "TokenRefreshKey", .Env = "NIMBREL_TOKEN_REFRESH_KEY", .Secret = true, .Holder = Into(TAuthSettings::RefreshKey)},
            {.Key = "RandomHashKey", .Env = "NIMBREL_RANDOM_HASH_KEY", .Secret = true, .Holder = Into(TFrameworkSettings::RandomHashKey)},
            {.Key = "FrameworkAdminSeed", .Env = "NIMBREL_FRAMEWORK_ADMIN_SEED", .Secret = true,
             .Holder = Into(TFrameworkSettings::AdminSeedPhrase)},
            {.Key = "FrameworkSubAdminSeed", .Env = "NIMBREL_FRAMEWORK_SUBADMIN_SEED", .Secret = true,
             .Holder = Into(TFrameworkSettings::SubAdminSeedPhrase)},
            {.Key = "DeveloperMarker", .Default = "<product dir>/Windows/XV.INI", .Holder = Into(TFrameworkSettings::DeveloperMarker),
             .DefaultOf = [] { return TServerPlaces::ProductDir + "Windows/XV.INI"; }},
            {.Key = "GatewaySocketUrl", .Holder = Into(TFrameworkSettings::GatewaySocketUrl)},
            {.Key = "GatewaySocketDevelopmentUrl", .Holder = Into(TFrameworkSettings::GatewaySocketDevelopmentUrl)},
            {.Key = "GatewaySocketAccessValue", .Env = "NIMBREL_GATEWAY_SOCKET_ACCESS_VALUE", .Secret = true,
             .Holder = Into(TFrameworkSettings::GatewaySocketAccessValue)},
            // The API page and external tokens.
            {.Key = "SwaggerUiDir", .Default = "the installed `share/nimbrel_pyx/swagger-ui`, else the build's `swagger-ui` folder",
             .Holder = Into(TSwaggerDoc::UiFolder),
             .DefaultOf = [] { return TServerPlaces::InstalledData("swagger-ui", NIMBREL_SWAGGER_UI_DIR); }},
            {.Key = "JwksTrustedHosts",
             .Holder = IntoText([](const std::string& v) { TJwksValidator::TrustedHosts = TrustedHostList(v); })},
        };
        const auto& tolm = TolmSettings();
        t.insert(t.end(), tolm.begin(), tolm.end());
        return t;
    }();
    return table;
}
