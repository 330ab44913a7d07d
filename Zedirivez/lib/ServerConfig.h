// Process-wide identity, settings and places of the server.
//
// The identity is set by the product (IServerProduct::setConfigSystem), the settings by
// Tserver::initializeVars from "Vidazori.ini" and by TXvServer::pathDatabase from the client settings, the
// places from the command line.
// They are written whole on the start-up thread before the server listens (or while it is stopped) and only
// read while it serves, so they carry no lock. The two values that change while requests run (the HTTP
// port, known once the server listens on a free port, and the entity code, which the hub client takes
// again on its own thread) are atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct TSystemIdentity {
    static inline std::string SystemName;
    static inline int SystemId = 0;
    static inline std::atomic<int> HttpPort{0};
    static inline int UpdatePort = 0;
    static inline std::string UpdateServiceName;
    // The installation's entity code, taken when the server starts and when the hub client is made.
    static inline std::atomic<int> CodigoEntidade{0};
    // Copy of the system name used for the service wrapper (Tserver::setConfigSystem).
    static inline std::string ServiceName;

    // The section of the server's settings in "Vidazori.ini": the system name with every "x64" removed.
    static std::string SettingsSection();
};

// Settings of the section named after the system in "Vidazori.ini".
struct TServerSettings {
    static inline bool ShowLogs = false;
    static inline bool useSwagger = false;
    static inline bool usePool = true;
    static inline bool aplicarCustomizacao = false;
    static inline bool AutoStartGuardian = true;
    static inline int Ambiente = 0;
    static inline std::string customPath;

    // Peers on this machine and the CORS origins; defaults are the product's values, settings let tests
    // and installations point elsewhere.
    static inline std::string LogServiceHost = "127.0.0.1";
    static inline int LogServicePort = 20096;
    static inline std::string HubHost = "127.0.0.1";
    static inline int HubPort = 20096;
    // The messaging hub's client key, sent in every message (a secret, never logged; no default: while it is
    // empty the server neither registers with the hub nor posts to it), the longest queue of notices
    // waiting for the hub (the oldest is dropped when it is full) and the pause before a failed post is
    // retried, in milliseconds.
    static inline std::string HubClientKey;
    static inline int HubQueueLimit = 1000;
    static inline int HubRetryPauseMs = 3000;
    // The user name with which the hub calls this server back (Basic scheme); no default: while it is empty
    // every callback is refused.
    static inline std::string HubCallbackUser;
    static inline std::string CorsAllowedOrigins = "*";
    // The address the server listens on: every interface by default.
    static inline std::string ListenAddress = "0.0.0.0";
    // Threads that serve HTTP connections.
    static inline int HttpWorkerThreads = 64;
    // The most connections one client address holds open (0: no bound, for a server behind a proxy).
    static inline int HttpConnectionsPerAddress = 256;
    // Seconds a client has to send a request's head, and then its body, before it is answered 408.
    static inline int HttpHeadTimeout = 10;
    static inline int HttpBodyTimeout = 60;
    // The least average rate of a body (bytes a second; 0: none) once HttpHeadTimeout has passed since its head.
    static inline int HttpBodyMinRate = 500;
    // Seconds a stop gives the requests in flight and the background runs to end; then the database
    // operations still running are cancelled, their transactions roll back and the server exits.
    static inline int StopTimeoutSeconds = 10;
    // The budget of answers in flight (MB; 0: none): a request whose answer would take the answers held
    // past it is answered 503, with Retry-After seconds.
    static inline int AnswerMemoryBudgetMB = 512;
    static inline int AnswerBudgetRetryAfter = 5;
    // The most bytes of an answer read from an outside peer, by kind of peer: the servers of other systems, and
    // the supplier registry and sanctions services (eZavodo's, the repository's file parts and every other
    // peer's are set beside their clients and the transport); past it the call fails.
    static inline size_t SystemsAnswerMaxBytes = size_t{64} << 20;
    static inline size_t TolmAnswerMaxBytes = size_t{64} << 20;
    // The most bytes of one answer of the SQL route's queries (awaited or kept in a protocol record).
    static inline size_t ExecuteAnswerMaxBytes = size_t{64} << 20;
    // HTTP workers that requests calling one outside peer hold at once (0: no bound); a request that finds
    // them taken is answered 503 with Retry-After seconds.
    static inline int PeerWorkers = 16;
    // The most HTTP workers that requests calling any outside peer hold at once, all peers together (half of
    // HttpWorkerThreads unless set): a reserve always serves the requests that need no peer.
    static inline int PeerWorkersTotal = 32;
    // Seconds the state of a systemd unit that /checkStatus reports is kept before it is asked again.
    static inline int ServiceStateCacheSeconds = 5;
    static inline int PeerBusyRetryAfter = 5;
    // ZIP extraction: the most bytes that an archive's entries may hold once extracted, and the most times
    // its compressed data they may grow to (counted once they pass 16 MiB: small text files compress
    // further); over either the archive is refused before anything is written.
    static inline long long ZipMaxExtractBytes = 1024LL << 20;
    static inline int ZipMaxExtractRatio = 100;
    // The folders under which the framework writes stored documents (the repository) and passing files;
    // empty: "Files" and "TEMP" of the config folder. A relative folder lies under the config folder.
    static inline std::string FilesRepositoryDir;
    static inline std::string FilesTempDir;
    // Base address of the product family's API gateway, which routes calls to the servers of other systems
    // by the headers "sistema" and "server"; empty: those servers are called directly.
    static inline std::string GatewayUrl;
};

// Where the program finds its files. Folders end with "/".
struct TServerPlaces {
    // The folder of "Vidazori.ini", "path.ini"'s neighbours, "log", "Files", "TEMP": --config-dir, else the
    // executable's folder.
    static inline std::string ConfigDir;
    // The product's program-files folder: --product-dir, else NIMBREL_PRODUCT_DIR, else "/opt/".
    static inline std::string ProductDir;
    // The running executable.
    static inline std::string ExePath;

    // The server's settings file: "Vidazori.ini" in the config folder.
    static std::string SettingsFile();

    // Sets the places from the folders given on the command line (empty: not given) and the environment.
    static void Init(std::string configDir, std::string productDir);
    // "Vidazori.ini" of the config folder as the administrator edits it: a link resolved (the package's
    // state folder links to /etc/nimbrel_pyx/Vidazori.ini); the name in the folder when it cannot be.
    static std::string EditedSettingsFile();
    // Turns a stored Windows-style relative name ("log\\x.log") into a path below the config folder.
    static std::string InConfigDir(const std::string& relative);
    // Backslashes become "/" for opening a file.
    static std::string ToLocalPath(const std::string& name);
    // The folder `name` of the installed program's data (share/nimbrel_pyx/<name>/ beside the executable's
    // bin/) when it is there, else `fallback` (the build's own).
    static std::string InstalledData(const std::string& name, const std::string& fallback);
};

// Database settings: the connection string and Firebird generation (from the client settings), the client
// library of each generation, the administrator passwords, and the engine choice of the data layer.
struct TDatabaseSettings {
    // The process-wide connection string without its "|n" suffix, and the generation it named (2 when none).
    static inline std::string ConnectionString;
    static inline int FirebirdVersion = 2;
    // Client library per generation; on Debian all three are the system's libfbclient.
    static inline std::string ClientLibraryFB2 = "libfbclient.so.2";
    static inline std::string ClientLibraryFB3 = "libfbclient.so.2";
    static inline std::string ClientLibraryFB5 = "libfbclient.so.2";
    // Administrator (SYSDBA) passwords: one for Firebird 3 and 5 servers, one for Firebird 2 servers.
    static inline std::string AdminPasswordFB3;
    static inline std::string AdminPasswordFB2;
    // Attach the database file through the embedded engine instead of a server (the default run).
    static inline bool Embedded = false;
    static inline int ConnectTimeoutSeconds = 10;
    static inline int LockTimeoutSeconds = 30;
    // The longest one statement (with its rows), commit or ping may take before it is cancelled.
    static inline int StatementTimeoutSeconds = 120;
};

// Settings shared with the legacy application server and the development-machine check service.
struct TLegacySettings {
    // The per-call password towards the legacy server: a prefix, a 19-character salt and the positions at
    // which the date parts are inserted into the digest; the legacy server checks it with the same values.
    static inline std::string HashPrefix = "X";
    static inline std::string HashSalt = "NimbrelLegacySalt19";
    static inline std::vector<int> HashPositions = {3, 9, 15, 21, 27, 33};
    // Base address of the development-machine check service; empty: no machine is a development machine.
    static inline std::string CheckServiceUrl;
    // The validator account of the legacy server's status check (user and password are the same value).
    static inline std::string ValidatorAccount;
};

// Where the registry values of the original platform are kept as files: one file per value under
// <RegistryDir>/<root>/<key path>/<value name>. Default: "registry/" under the product folder.
struct TRegistryPlaces {
    static std::string RegistryDir();
    static inline std::string Override;
};

// E-mail settings of TLibFunctions::SendEmail and the resolver of its address check.
struct TMailSettings {
    static inline std::string DefaultSender;
    static inline std::string SmtpHost;
    static inline std::string SmtpPassword;  // a credential: never logged
    static inline std::string DnsResolver = "8.8.8.8";
};

// Settings of the application framework.
struct TFrameworkSettings {
    // The key of the framework's reversible text scrambler (TRadOzarStrings::BuildRandomHash): 27 upper-case
    // letters, a secret never logged. Empty: a random key made once and kept in the config folder.
    static inline std::string RandomHashKey;
    // The seed phrases from which the per-system administrator and sub-administrator passwords of the
    // framework's connections are derived (secrets, never logged), and the developer marker file: when it
    // exists, this machine is one of the makers' development or testing machines.
    static inline std::string AdminSeedPhrase;
    static inline std::string SubAdminSeedPhrase;
    static inline std::string DeveloperMarker;
    // The desktop's messaging-gateway socket: its address, the address used on the makers' development
    // machines, and the access value of every message (a secret).
    static inline std::string GatewaySocketUrl;
    static inline std::string GatewaySocketDevelopmentUrl;
    static inline std::string GatewaySocketAccessValue;
};
