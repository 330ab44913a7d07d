#include "Zedirivez/connections/FireDAC.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/LibFunctionsText.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

using platform::text::IsBlank;
using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

using platform::db::EDatabaseError;
using platform::db::TFbAttachment;
using platform::db::TFbPrepared;
using platform::db::TFbAttachParams;
using platform::db::TFbPool;
using platform::db::TFbServiceManager;

namespace {

bool IsLoginRefused(const std::string& message) {
    std::string u = Upper(message);
    return u.find("YOUR USER NAME AND PASSWORD ARE NOT DEFINED") != std::string::npos ||
           u.find("ERROR OCCURRED DURING LOGIN") != std::string::npos;
}

// The server's own login: SYSDBA with the administrator password of the settings (the connection without a
// user's token, and the one that makes a user's database login).
bool IsServerLogin(const TConnectionParams& p) {
    return SameText(TLibFunctions::RemoveCaracterNome(p.UserName), "SYSDBA") &&
           p.Password == (TDatabaseSettings::FirebirdVersion > 2 ? TDatabaseSettings::AdminPasswordFB3
                                                                 : TDatabaseSettings::AdminPasswordFB2);
}

// Firebird refused the server's own login: a database failure that names the setting to fix and the file the
// administrator edits, never a user's name.
[[noreturn]] void ServerLoginRefused(const std::string& AFirebirdMessage) {
    const bool fb3 = TDatabaseSettings::FirebirdVersion > 2;
    const char* key = fb3 ? "DatabaseAdminPassword" : "DatabaseAdminPasswordFB2";
    const char* variable = fb3 ? "NIMBREL_DB_ADMIN_PASSWORD" : "NIMBREL_DB_ADMIN_PASSWORD_FB2";
    std::string text = "O login do servidor no banco de dados (SYSDBA) foi recusado pelo Firebird: defina " +
                       std::string(key) + " em " + TServerPlaces::EditedSettingsFile() +
                       " com a senha do SYSDBA desse servidor Firebird";
    const char* set = std::getenv(variable);
    if (set && *set) text += " (a variável de ambiente " + std::string(variable) + ", definida, prevalece sobre o arquivo)";
    std::string reason = Trim(AFirebirdMessage);
    reason = reason.substr(0, reason.find('\n'));
    throw EDatabaseError(text + ". Firebird: " + reason);
}

// A user name that may be written as a plain identifier in user-management statements.
void CheckUserName(const std::string& name) {
    bool ok = !name.empty();
    for (char c : name)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    std::string u = Upper(name);
    bool reserved = u == "SYSDBA" || u.rfind("RDB$", 0) == 0 || u.rfind("MON$", 0) == 0 || u.rfind("SEC$", 0) == 0;
    if (!ok || reserved)
        throw std::runtime_error("Nome de usuário inválido para o banco de dados: \"" + name +
                                 "\" (use letras, dígitos, \"_\" ou \"$\"; nomes reservados não são aceitos)");
}

const char* const kV2SystemTables[] = {
    "RDB$CHARACTER_SETS",   "RDB$CHECK_CONSTRAINTS", "RDB$COLLATIONS",           "RDB$DATABASE",
    "RDB$DEPENDENCIES",     "RDB$EXCEPTIONS",        "RDB$FIELDS",               "RDB$FIELD_DIMENSIONS",
    "RDB$FILES",            "RDB$FILTERS",           "RDB$FORMATS",              "RDB$FUNCTIONS",
    "RDB$FUNCTION_ARGUMENTS", "RDB$GENERATORS",      "RDB$INDEX_SEGMENTS",       "RDB$INDICES",
    "RDB$LOG_FILES",        "RDB$PAGES",             "RDB$PROCEDURES",           "RDB$PROCEDURE_PARAMETERS",
    "RDB$REF_CONSTRAINTS",  "RDB$RELATIONS",         "RDB$RELATION_CONSTRAINTS", "RDB$RELATION_FIELDS",
    "RDB$ROLES",            "RDB$SECURITY_CLASSES",  "RDB$TRANSACTIONS",         "RDB$TRIGGERS",
    "RDB$TRIGGER_MESSAGES", "RDB$TYPES",             "RDB$USER_PRIVILEGES",      "RDB$VIEW_RELATIONS"};

std::string V2GrantBlock(const std::string& serverName) {
    std::string grantee = Upper(serverName);
    std::string b =
        "EXECUTE BLOCK AS\n"
        "  DECLARE VARIABLE ITEM_NAME DM_VC00100;\n"
        "  DECLARE VARIABLE VAR_ODS_MAJOR DM_INTEGER;\n"
        "BEGIN\n"
        "  SELECT COALESCE(MON$ODS_MAJOR, 0) FROM MON$DATABASE INTO :VAR_ODS_MAJOR;\n"
        "  IF (VAR_ODS_MAJOR < 12 AND " + TLibFunctions::QuotedStr(grantee) + " <> 'SYSDBA') THEN\n"
        "  BEGIN\n"
        "    FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES\n"
        "         WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :ITEM_NAME DO\n"
        "      EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE ' || :ITEM_NAME || ' TO " + grantee + "';\n"
        "    FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS\n"
        "         WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :ITEM_NAME DO\n"
        "      EXECUTE STATEMENT 'GRANT ALL ON ' || :ITEM_NAME || ' TO " + grantee + "';\n";
    for (const char* t : kV2SystemTables)
        b += "    EXECUTE STATEMENT 'GRANT ALL ON " + std::string(t) + " TO " + grantee + " WITH GRANT OPTION';\n";
    b += "    /* FOR SELECT RDB$INDEX_NAME FROM RDB$INDICES INTO :ITEM_NAME DO\n"
         "         EXECUTE STATEMENT 'SET STATISTICS INDEX ' || :ITEM_NAME; */\n"
         "  END\n"
         "END";
    return b;
}

}  // namespace

std::string TConnectionFireDAC::PoolDefinitionName(const std::string& user, const std::string& password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    const std::string salted = "nimbrel-pool:" + password;
    EVP_Digest(salted.data(), salted.size(), digest, &len, EVP_sha256(), nullptr);
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return TSystemIdentity::SystemName + "_" + user + "_" + hex + "_Pooled";
}

TFbAttachParams TConnectionFireDAC::AttachParams(const TConnectionParams& p, bool pooled) {
    TFbAttachParams a;
    a.ClientLibrary = p.PathVendorLib;
    a.Embedded = TDatabaseSettings::Embedded;
    a.Host = p.Host;
    a.Port = p.Port;
    a.Database = p.Database;
    a.UserName = TLibFunctions::RemoveCaracterNome(p.UserName);
    a.Password = p.Password;
    a.ConnectTimeoutSeconds = TDatabaseSettings::ConnectTimeoutSeconds;
    a.LockTimeoutSeconds = TDatabaseSettings::LockTimeoutSeconds;
    a.StatementTimeoutSeconds = TDatabaseSettings::StatementTimeoutSeconds;
    if (pooled) {
        a.Role = Upper(p.UserName) != "SYSDBA" ? "SUBADMIN" : p.Role;
        a.CharSet = IsBlank(p.charSet) && TDatabaseSettings::FirebirdVersion > 2 ? "ISO8859_1" : p.charSet;
    } else {
        a.Role = p.Role;
        a.CharSet = p.charSet;
    }
    return a;
}

TConnectionFireDAC::TConnectionFireDAC(const TConnectionParams& aConnectionParams) : FParams(aConnectionParams) {
    try {
        // A login (with its password) that has not logged in from this process yet logs in one connection at
        // a time: the first creates the user when it is refused, the others then log in. Simultaneous refused
        // logins would each create it, and past 16 of them at once from one address Firebird holds every
        // login from there for 8 s.
        const std::string key = LoginKey();
        const bool known = LoggedIn(key, false);
        std::unique_lock<std::mutex> lock;
        if (!known) lock = std::unique_lock<std::mutex>(CreationLock(key));
        try {
            Open();
            if (!known) LoggedIn(key, true);
        } catch (const EDatabaseError& e) {
            if (!IsLoginRefused(e.what())) return;  // reported by the next use of the connection
            if (IsServerLogin(FParams)) ServerLoginRefused(e.what());
            if (!lock.owns_lock()) lock = std::unique_lock<std::mutex>(CreationLock(key));
            CreateDatabaseUser(known);
            LoggedIn(key, true);
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"firedacCreate=>", e.what()}, true);
        throw;
    }
}

TConnectionFireDAC::~TConnectionFireDAC() { Close(); }

void TConnectionFireDAC::Close() {
    // A pooled attachment goes back without the statements this connection kept on it.
    for (; FReuse > 0 && FAttachment; --FReuse) FAttachment->ReuseStatements(false);
    FReuse = 0;
    FAttachment = nullptr;
    FPooled.reset();
    FDirect.reset();
    FIsolationTransaction = false;
}

// The embedded engine trusts the user name it is given, so a login is never refused and the server's
// first-login step that grants the application role never runs. Grant the role here, once per user and
// database, before the first attachment that asks for it; roles are fixed when an attachment is made.
void TConnectionFireDAC::EnsureEmbeddedRole(const TFbAttachParams& a) {
    if (!a.Embedded || IsBlank(a.Role) || Upper(a.UserName) == "SYSDBA" || IsBlank(a.UserName)) return;
    static std::mutex mutex;
    static std::set<std::string> granted;
    const std::string key = Upper(a.UserName) + "|" + Upper(a.Role) + "|" + a.Database;
    std::lock_guard<std::mutex> lock(mutex);
    if (granted.count(key)) return;
    CheckUserName(a.UserName);
    CheckUserName(a.Role);
    TFbAttachParams admin = a;
    admin.UserName = "SYSDBA";
    admin.Role.clear();
    TFbAttachment att(admin);
    TMemDataSet found;
    att.Query("SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ? AND RDB$RELATION_NAME = ? AND RDB$PRIVILEGE = 'M'",
              {TValue::Text(Upper(a.UserName)), TValue::Text(Upper(a.Role))}, found);
    if (found.IsEmpty()) att.Execute("GRANT " + Upper(a.Role) + " TO " + Upper(a.UserName));
    granted.insert(key);
}

void TConnectionFireDAC::Open() {
    if (FAttachment) return;
    const TFbAttachParams params = AttachParams(FParams, FParams.usePool);
    EnsureEmbeddedRole(params);
    if (FParams.usePool) {
        FPooled = TFbPool::Acquire(PoolDefinitionName(params.UserName, FParams.Password), params);
        FAttachment = FPooled.get();
    } else {
        FDirect = std::make_unique<TFbAttachment>(params);
        FAttachment = FDirect.get();
    }
}

TFbAttachment& TConnectionFireDAC::Attachment() {
    Open();
    return *FAttachment;
}

// The key of a login on a database: its user, a digest of its password, the server and the database.
std::string TConnectionFireDAC::LoginKey() const {
    return PoolDefinitionName(Upper(TLibFunctions::RemoveCaracterNome(FParams.UserName)), FParams.Password) + "|" +
           FParams.Host + "|" + std::to_string(FParams.Port) + "|" + FParams.Database;
}

// The lock of a login's first connections and of its user's creation (by the key's hash: one of 64).
std::mutex& TConnectionFireDAC::CreationLock(const std::string& AKey) {
    static std::array<std::mutex, 64> locks;
    return locks[std::hash<std::string>{}(AKey) % locks.size()];
}

// Whether the login has logged in from this process; with AMark, records that it has.
bool TConnectionFireDAC::LoggedIn(const std::string& AKey, bool AMark) {
    static std::mutex mutex;
    static std::set<std::string> logins;
    std::lock_guard lock(mutex);
    if (AMark) logins.insert(AKey);
    return logins.count(AKey) > 0;
}

// Whether the connection's user logs in now (it is closed again); a failure other than a refused login raises.
bool TConnectionFireDAC::LogsIn() {
    try {
        Open();
    } catch (const EDatabaseError& e) {
        if (IsLoginRefused(e.what())) return false;
        throw;
    }
    Close();
    return true;
}

// Called holding the login's lock. ATryFirst: the login was refused outside it, so the connection before
// this one, or another server on the same database, may have made the user meanwhile.
void TConnectionFireDAC::CreateDatabaseUser(bool ATryFirst) {
    const std::string userName = TLibFunctions::RemoveCaracterNome(FParams.UserName);
    if (ATryFirst && LogsIn()) return;
    std::string userForApp;
    try {
        userForApp = CreateUserOnServer(userName);
    } catch (const std::exception& e) {
        if (!LogsIn()) throw;
        // Made meanwhile by another server: its writes refused this one's, and the user logs in.
        TLibFunctions::PrintLogs(Tlogs{"[TConnectionFireDAC.CreateDatabaseUser]", userName,
                                       "já criado por outro servidor:", e.what()}, true);
        return;
    }
    TUserParams user;
    user.ID = FParams.UserId;
    user.User = userForApp;
    user.password = FParams.Password;
    user.ativo = FParams.UserAtivo;
    user.UserOrvane = FParams.UserOrvane;
    user.email = FParams.UserEmail;
    user.cpf = FParams.UserCpf;
    TServerProduct::Get().oncreateUser(user);
    Close();
}

// The user on the database server (and its grants); returns the login its application row takes.
std::string TConnectionFireDAC::CreateUserOnServer(const std::string& userName) {
    std::string userForApp = userName;
    if (TDatabaseSettings::FirebirdVersion > 2) {
        CheckUserName(userName);
        TConnectionParams admin = FParams;
        admin.UserName = "SYSDBA";
        admin.Password = TDatabaseSettings::AdminPasswordFB3;
        admin.usePool = false;
        std::unique_ptr<TFbAttachment> att;
        try {
            att = std::make_unique<TFbAttachment>(AttachParams(admin, false));
        } catch (const EDatabaseError& e) {
            if (IsLoginRefused(e.what())) ServerLoginRefused(e.what());
            throw;
        }
        att->Execute("CREATE OR ALTER USER " + userName + " PASSWORD " + TLibFunctions::QuotedStr(FParams.Password) + " ACTIVE");
        att->Execute("GRANT SUBADMIN TO " + userName);
    } else {
        // The user's name on a Firebird 2 server carries the system prefix ("S3JOAO").
        std::string name;
        for (char c : userName)
            if (c != '#') name += c;
        const std::string prefix = "S" + std::to_string(TSystemIdentity::SystemId);
        if (Upper(name).find(Upper(prefix)) != std::string::npos) name = name.substr(std::min<size_t>(2, name.size()));
        userForApp = name;
        const std::string serverName = prefix + name;
        CheckUserName(serverName);
        try {
            TFbServiceManager svc(FParams.PathVendorLib, FParams.Host + "/" + std::to_string(FParams.Port), "sysdba",
                                  TDatabaseSettings::AdminPasswordFB2);
            if (!svc.UserExists(Upper(serverName))) svc.AddUser(Upper(serverName), FParams.Password, Upper(serverName));
        } catch (const EDatabaseError& e) {
            if (IsLoginRefused(e.what())) ServerLoginRefused(e.what());
            throw;
        }
        try {
            TConnectionParams admin = FParams;
            admin.UserName = "SYSDBA";
            admin.Password = TDatabaseSettings::AdminPasswordFB2;
            admin.usePool = false;
            TFbAttachment att(AttachParams(admin, false));
            att.Execute(V2GrantBlock(serverName));
        } catch (const std::exception& e) {
            TLibFunctions::PrintLogs(Tlogs{e.what()}, true);
        }
    }
    return userForApp;
}

bool TConnectionFireDAC::TransactionBegin() {
    if (FIsolationTransaction) return false;
    Attachment().StartTransaction();
    return true;
}

void TConnectionFireDAC::TransactionCommit() {
    if (!FIsolationTransaction && FAttachment && FAttachment->InTransaction()) FAttachment->Commit();
}

void TConnectionFireDAC::TransactionRollback() {
    if (!FIsolationTransaction && FAttachment && FAttachment->InTransaction()) FAttachment->Rollback();
}

namespace {

// The Boolean transaction operations answer a database failure as false; the failure itself goes to the
// log, so that a refused commit is never lost without a word.
bool Refused(const char* AOperation) {
    std::string reason = "unknown failure";
    try {
        throw;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
    }
    TLibFunctions::PrintLogs(Tlogs{std::string("[TConnectionFireDAC.") + AOperation + "]", reason}, true);
    return false;
}

}  // namespace

bool TConnectionFireDAC::Starttransaction() {
    try {
        return TransactionBegin();
    } catch (...) {
        return Refused("Starttransaction");
    }
}

bool TConnectionFireDAC::CommitTransaction() {
    if (FIsolationTransaction) return false;
    try {
        TransactionCommit();
        return true;
    } catch (...) {
        return Refused("CommitTransaction");
    }
}

bool TConnectionFireDAC::RollBackTransaction() {
    if (FIsolationTransaction) return false;
    try {
        TransactionRollback();
        return true;
    } catch (...) {
        return Refused("RollBackTransaction");
    }
}

bool TConnectionFireDAC::StartIsolationtransaction() {
    try {
        Attachment().StartTransaction();
        FIsolationTransaction = true;
        return true;
    } catch (...) {
        return Refused("StartIsolationtransaction");
    }
}

bool TConnectionFireDAC::CommitIsolationTransaction() {
    try {
        if (FAttachment && FAttachment->InTransaction()) FAttachment->Commit();
        FIsolationTransaction = false;
        return true;
    } catch (...) {
        return Refused("CommitIsolationTransaction");
    }
}

bool TConnectionFireDAC::RollBackIsolationTransaction() {
    try {
        if (FAttachment && FAttachment->InTransaction()) FAttachment->Rollback();
        FIsolationTransaction = false;
        return true;
    } catch (...) {
        return Refused("RollBackIsolationTransaction");
    }
}

int TConnectionFireDAC::ExecuteSql(const std::string& aSql) {
    return Attachment().Execute(TSqlText::ReplaceNoValue(aSql));
}

int TConnectionFireDAC::ExecuteSql(const std::string& aSql, const std::vector<TValue>& AParams) {
    std::string sql = TSqlText::ReplaceNoValue(aSql);
    std::vector<std::string> names = TSqlText::ParamNames(sql);
    if (!names.empty()) {
        std::vector<std::string> order;
        sql = TFbAttachment::BindNamedParams(sql, names, order);
        // Positional values go to the distinct names in the order they first appear.
        std::vector<TValue> values;
        for (auto& n : order) {
            size_t pos = 0;
            while (pos < names.size() && names[pos] != n) ++pos;
            values.push_back(pos < AParams.size() ? AParams[pos] : TValue::Null());
        }
        return Attachment().Execute(sql, values);
    }
    return Attachment().Execute(sql, AParams);
}

namespace {

// The default of a connection without statements of its own: the text run anew each time.
class TTextStatement : public IPreparedStatement {
public:
    TTextStatement(IConnection& AConnection, std::string ASql) : FConnection(AConnection), FSql(std::move(ASql)) {}
    int Execute(const std::vector<TValue>& AParams) override { return FConnection.ExecuteSql(FSql, AParams); }

private:
    IConnection& FConnection;
    std::string FSql;
};

class TFireDACPrepared : public IPreparedStatement {
public:
    TFireDACPrepared(std::shared_ptr<TConnectionFireDAC> AConnection, std::unique_ptr<TFbPrepared> AStatement)
        : FConnection(std::move(AConnection)), FStatement(std::move(AStatement)) {}
    int Execute(const std::vector<TValue>& AParams) override { return FStatement->Execute(AParams); }

private:
    std::shared_ptr<TConnectionFireDAC> FConnection;  // released after the statement
    std::unique_ptr<TFbPrepared> FStatement;
};

}  // namespace

IPreparedStatementPtr IConnection::Prepare(const std::string& aSql) { return std::make_unique<TTextStatement>(*this, aSql); }

IPreparedStatementPtr TConnectionFireDAC::Prepare(const std::string& aSql) {
    auto statement = Attachment().Prepare(TSqlText::ReplaceNoValue(aSql));
    return std::make_unique<TFireDACPrepared>(shared_from_this(), std::move(statement));
}

void TConnectionFireDAC::ReuseStatements(bool on) noexcept {
    if (on) {
        // Reuse starts with the first statement when the link is not open yet: turning it on opens nothing.
        if (!FAttachment) return;
        FAttachment->ReuseStatements(true);
        ++FReuse;
    } else if (FReuse > 0 && FAttachment) {
        FAttachment->ReuseStatements(false);
        --FReuse;
    }
}

IDataSetPtr TConnectionFireDAC::GetDataSet(const std::string& aSql, bool AOpen) {
    try {
        auto ds = std::make_shared<TIDataSet>(shared_from_this());
        ds->setSQL(aSql, AOpen);
        return ds;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage<EDatabaseError>(std::string("Falha ao executar o DataSet: ") + e.what());
    }
}

std::map<std::string, TValue> TConnectionFireDAC::GetValueFromSql(const std::string& aSql) {
    auto ds = GetDataSet(aSql, true);
    std::map<std::string, TValue> out;
    TMemDataSet& rows = ds->DataSet();
    rows.First();
    for (int i = 0; i < rows.FieldCount(); ++i) {
        const std::string& name = rows.FieldDefs()[static_cast<size_t>(i)].Name;
        if (!out.emplace(name, rows.IsEmpty() ? TValue::Null() : rows.Value(i)).second)
            throw std::runtime_error("Campo duplicado no resultado: " + name);
    }
    return out;
}

IConnection::TRowsFetch TConnectionFireDAC::OpenRows(const std::string& aSql, const std::vector<TValue>& AParams) {
    auto failed = [&aSql](const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"setSQL => ", e.what(), TSqlText::Redact(aSql)}, true);
        platform::RethrowWithMessage<EDatabaseError>(std::string("Falha ao executar o DataSet: ") + e.what());
    };
    // The cursor goes before the connection it was opened on.
    struct TOpen {
        std::shared_ptr<TConnectionFireDAC> connection;
        std::unique_ptr<platform::db::TFbRows> rows;
        int read = 0;
        ~TOpen() { rows.reset(); }
    };
    try {
        auto open = std::make_shared<TOpen>();
        open->connection = shared_from_this();
        open->rows = Attachment().OpenRows(aSql, AParams);
        return [open, failed](TMemDataSet& into, int max) {
            try {
                if (!open->rows) {
                    into.Clear();
                    return false;
                }
                bool more = open->rows->Fetch(into, std::max(1, std::min(max, kMaxFetchedRecords - open->read)));
                open->read += into.RecordCount();
                if (more && open->read >= kMaxFetchedRecords) {
                    into.SetTruncated(true);
                    more = false;
                }
                if (!more) open->rows.reset();
                return more;
            } catch (const std::exception& e) {
                open->rows.reset();
                failed(e);
                throw;
            }
        };
    } catch (const std::exception& e) {
        failed(e);
        throw;
    }
}

TIDataSet::TIDataSet(std::shared_ptr<TConnectionFireDAC> AConnection) : Fconnection(std::move(AConnection)) {}

IDataSet& TIDataSet::clearParameters() {
    Fparamters.clear();
    return *this;
}

IDataSet& TIDataSet::addParameter(const std::string& AName, const TValue& Avalue) {
    Fparamters.emplace_back(AName, Avalue);
    return *this;
}

void TIDataSet::Run(bool withParameters) {
    std::string sql = FSQL;
    std::vector<TValue> values;
    if (withParameters && !Fparamters.empty()) {
        std::vector<std::string> names, order;
        for (auto& [n, v] : Fparamters) names.push_back(n);
        sql = TFbAttachment::BindNamedParams(sql, names, order);
        for (auto& n : order) {
            TValue v;
            for (auto& [pn, pv] : Fparamters)
                if (SameText(pn, n)) v = pv;
            values.push_back(v);
        }
    }
    Fconnection->Attachment().Execute(sql, values, &FMenDataset, kMaxFetchedRecords);
}

void TIDataSet::setSQL(const std::string& AStrSQL, bool AOpen) {
    size_t b = AStrSQL.find_first_not_of(" \t\r\n");
    bool isSelect = b != std::string::npos && SameText(AStrSQL.substr(b, 6), "SELECT");
    FSQL = isSelect ? AStrSQL : TSqlText::ReplaceNoValue(AStrSQL);
    if (!AOpen) return;
    try {
        Run(false);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"setSQL => ", e.what(), TSqlText::Redact(FSQL)}, true);
        throw;
    }
}

IDataSet& TIDataSet::open() {
    try {
        Run(true);
        Fparamters.clear();
    } catch (const std::exception& e) {
        Fparamters.clear();
        TLibFunctions::PrintLogs(Tlogs{"setSQL => ", e.what(), TSqlText::Redact(FSQL)}, true);
        throw;
    }
    return *this;
}

void TPoolManager::finalize() { TFbPool::Finalize(); }
