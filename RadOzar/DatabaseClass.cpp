/*
 * Runs SQL on a Firebird connection and keeps the rows in a client dataset, and turns database
 * addresses into connection parameters. SetSQL stores the text, then Execute or Open runs it and
 * replaces the rows of the previous query. NextID and Generator look for new key values on the
 * connection of the published framework state, not on the object's own. For a new connection,
 * DBURISchema merges the address with the login of the state or of DefaultLogin, ConnectionParams
 * translates the result for the driver, and SetConnectionAndCreate puts the new connection in
 * place of the object's current one.
 */
#include "RadOzar/DatabaseClass.h"

#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FireDAC.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

using platform::text::Trim;
using platform::text::Upper;

namespace {

// Whether `text` starts with `word` (any case) as a whole word.
bool StartsWithWord(const std::string& text, const char* word) {
    // `word` must be given in capitals, because just the characters of `text` are raised before
    // the comparison.
    size_t n = 0;
    for (; word[n]; ++n)
        if (n >= text.size() || std::toupper(static_cast<unsigned char>(text[n])) != word[n]) return false;
    if (n == text.size()) return true;
    const unsigned char next = static_cast<unsigned char>(text[n]);
    // A character that can continue a name means a longer word: "ANDAR = 2" does not start with
    // AND, while "where(A = 1)" starts with WHERE. Bytes from 0x80 up count as letters, so
    // accented names stay whole.
    return !(std::isalnum(next) || next == '_' || next == '$' || next >= 0x80);
}

}  // namespace

// A null connection is accepted here; Execute and Open raise on it, and the transaction methods
// then do nothing.
TRadOzarDatabase::TRadOzarDatabase(IConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

// Drops the rows along with the old text, so the dataset does not show rows of a query other than
// FSQL.
void TRadOzarDatabase::SetSQL(const std::string& ASQL) {
    FClientDataSet.Clear();
    FSQL = ASQL;
}

// With sqlExecute the text runs as a command and the dataset stays empty; otherwise its rows are
// loaded and the cursor stands on the first one. Markers in the text are not bound here; Open does
// that.
void TRadOzarDatabase::Execute(bool sqlExecute, bool UseClientDataSet, bool /*ADDL*/, bool /*AParamCheck*/) {
    (void)UseClientDataSet;  // both kinds of query read their rows into the client dataset
    try {
        FClientDataSet.Clear();
        if (!FConnection) throw std::runtime_error("Conexão com o banco de dados não informada.");
        if (sqlExecute) {
            FConnection->ExecuteSql(FSQL);
            return;
        }
        IDataSetPtr ds = FConnection->GetDataSet(FSQL, true);
        // The rows are moved out of `ds`, which is local and not read again; First comes after the
        // move because it must position the dataset that stays.
        FClientDataSet = std::move(ds->DataSet());
        FClientDataSet.First();
    } catch (const std::exception& e) {
        // A failure halfway through the load must not leave partial rows that a caller could take
        // for a result.
        FClientDataSet.Clear();
        platform::RethrowWithMessage(e.what());
    }
}

// Runs the text of SetSQL with its markers bound to AParams. The dataset is requested unopened
// (false), since each value has to be in place before open() sends the query.
void TRadOzarDatabase::Open(const std::vector<std::pair<std::string, platform::db::TValue>>& AParams) {
    try {
        FClientDataSet.Clear();
        if (!FConnection) throw std::runtime_error("Conexão com o banco de dados não informada.");
        IDataSetPtr ds = FConnection->GetDataSet(FSQL, false);
        for (const auto& [name, value] : AParams) ds->addParameter(name, value);
        ds->open();
        FClientDataSet = std::move(ds->DataSet());
        FClientDataSet.First();
    } catch (const std::exception& e) {
        FClientDataSet.Clear();
        platform::RethrowWithMessage(e.what());
    }
}

// Without a connection this and the two methods below return silently, so a caller gets no sign
// that no transaction was started.
void TRadOzarDatabase::TransactionStart() {
    if (FConnection) FConnection->TransactionBegin();
}

void TRadOzarDatabase::TransactionCommit() {
    if (FConnection) FConnection->TransactionCommit();
}

void TRadOzarDatabase::TransactionRollback() {
    if (FConnection) FConnection->TransactionRollback();
}

std::string TRadOzarDatabase::FormatFieldStr(const std::string& strField, TTypeSTRField ReturnFieldType) {
    return TRadOzarStrings::FormatFieldStr(strField, ReturnFieldType);
}

// Picks the word that joins one more condition to AWhere. WHERE is looked for anywhere in the text
// and in any case, so one inside a subquery also leads to " AND ".
std::string TRadOzarDatabase::SQLAddWhereOrAnd(const std::string& AWhere) {
    return Upper(Trim(AWhere)).find("WHERE") != std::string::npos ? " AND " : " WHERE ";
}

// Normalises a condition whatever word it starts with, then puts the requested one in front:
// "where A = 1" with tpAddAnd gives " AND A = 1". tpAddJoin and tpAddNone answer the bare
// condition.
std::string TRadOzarDatabase::SQLWhereAnd(const std::string& ASQL, TTipoAddSQL AAddSQL) {
    std::string text = Trim(ASQL);
    if (StartsWithWord(text, "WHERE")) text = Trim(text.substr(5));
    if (StartsWithWord(text, "AND")) text = Trim(text.substr(3));
    // An empty condition stays empty, so no WHERE or AND is left dangling in the statement.
    if (text.empty()) return text;
    switch (AAddSQL) {
        case TTipoAddSQL::tpAddWhere: return " WHERE " + text;
        case TTipoAddSQL::tpAddAnd: return " AND " + text;
        case TTipoAddSQL::tpAddJoin:
        case TTipoAddSQL::tpAddNone: break;
    }
    return text;
}

// Backup makes ATo a copy of AFrom plus one extra row holding the current record, with the cursor
// on it: three rows become four and RecNo is 3. Restore writes the current row of AFrom over the
// current row of ATo, so the backup is then passed as AFrom.
void TRadOzarDatabase::RecordBackupRestore(TObjectAction AAction, const TMemDataSet& AFrom, TMemDataSet& ATo) {
    const bool onRow = !AFrom.Eof() && AFrom.RecNo() >= 0;
    if (AAction == TObjectAction::oaBackup) {
        ATo = AFrom;
        // With no current record a row of empty values is appended, which keeps the cursor of ATo
        // on a row in either case.
        std::vector<TValue> row = onRow ? AFrom.Row(AFrom.RecNo()) : std::vector<TValue>(AFrom.FieldCount());
        ATo.AppendRow(std::move(row));
        ATo.SetRecNo(ATo.RecordCount() - 1);
    } else if (AAction == TObjectAction::oaRestore) {
        if (!onRow || ATo.Eof() || ATo.RecNo() < 0) return;
        const auto& from = AFrom.Row(AFrom.RecNo());
        auto& to = ATo.Row(ATo.RecNo());
        // Values are matched by position, not by field name, so both datasets need the same column
        // order; columns beyond the shorter row keep their value.
        for (size_t i = 0; i < from.size() && i < to.size(); ++i) to[i] = from[i];
    }
}

// ---- the framework connection's reads --------------------------------------------------------------

namespace {

// Raises when the thread has no published state or the state has no connection, so callers receive
// a usable pointer or an exception.
IConnectionPtr FrameworkConnection() {
    const IConnectionPtr& connection =
        TVariables::Require().SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection;
    if (!connection) throw std::runtime_error("Conexão com o banco de dados não informada.");
    return connection;
}

}  // namespace

// Answers the highest stored value plus AIncSize, calculated from the rows without reserving the
// number. With AByMax a highest value of 10 and a step of 1 give 11, and an empty table gives 1,
// because MAX still answers one row. Without AByMax the first row in descending order is read, so
// an empty table yields no row and the result is 0.
int32_t TRadOzarDatabase::NextID(const std::string& ATableName, const std::string& AFieldName,
                                 const std::string& AFilter, int32_t AIncSize, bool AByMax) {
    try {
        std::string sql = " SELECT FIRST 1 ";
        const std::string inc = std::to_string(AIncSize);
        if (AByMax)
            sql += "   CAST(COALESCE(MAX(" + AFieldName + "), 0) AS INTEGER) + " + inc + " AS ID ";
        else
            sql += "   CAST(COALESCE(" + AFieldName + ", 0) AS INTEGER) + " + inc + " AS ID ";
        sql += "  FROM " + ATableName;
        if (!AFilter.empty()) sql += " WHERE " + AFilter;
        if (!AByMax) sql += " ORDER BY " + AFieldName + " DESC";
        const auto row = FrameworkConnection()->GetValueFromSql(sql);
        const auto it = row.find("ID");
        return it == row.end() || it->second.IsNull() ? 0 : static_cast<int32_t>(it->second.ToInt64());
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// Advances the generator by AIncSize and answers the new value as text, empty if no row comes
// back. With AUseIDDatabase the database id is put in front by joining texts, not by adding: id 12
// and value 345 give "12345". The step 0 reads that id without advancing it. Firebird generators
// stand outside transactions, so a rollback does not give a value back.
std::string TRadOzarDatabase::Generator(const std::string& AGeneratorName, bool AUseIDDatabase, int32_t AIncSize) {
    try {
        TRadOzarDatabase db(FrameworkConnection());
        // BIGINT: the database id in front of a generated value soon passes the 32-bit range.
        db.SetSQL(std::string("SELECT FIRST 1 CAST((") + (AUseIDDatabase ? "GEN_ID(GEN_SYS_ID_DATABASE, 0) ||" : "") +
                  " GEN_ID(" + AGeneratorName + ", " + std::to_string(AIncSize) + ")) AS BIGINT) AS ID FROM RDB$DATABASE");
        db.Execute(false, true);
        return db.ClientDataSet().IsEmpty() ? std::string() : db.ClientDataSet().FieldByName("ID").AsString();
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// ---- database addresses ----------------------------------------------------------------------------

TRadOzarDatabase::TDefaultLogin TRadOzarDatabase::DefaultLogin(TTypeSistema ASistema, bool ALoginAdmin) {
    // DefaultLogin answers empty fields for a server that is not Firebird or has a major version
    // other than 2, 3 and 5; DBURISchema then raises unless the address names a user.
    const TVariables& vars = TVariables::Require();
    const auto& app = vars.SystemInformation.Station.SystemOperation.Application;
    TDefaultLogin login;
    if (app.SGBD.SGBDType != TTypeSGBD::tsgbdFirebird) return login;
    const int major = app.SGBD.SGBDVersion.Major;
    const std::string system = TSistemaFn::Get(ASistema);
    if (major == 3 || major == 5) {
        // The administrator account belongs to the system that the state itself runs as. Another
        // system gets the SUBADMIN role even when ALoginAdmin is true.
        const bool own = ASistema == TSistemaFn::Get(app.SACSystemID);
        if (own) {
            login.User = "XVADMIN" + Upper(system);
            login.Password = TRadOzarStrings::GetHashString(Trim(TFrameworkSettings::AdminSeedPhrase + system));
            login.Role = ALoginAdmin ? "RDB$ADMIN" : "SUBADMIN";
        } else {
            login.User = "XVSUBADMIN" + Upper(system);
            login.Password = TRadOzarStrings::GetHashString(Trim(TFrameworkSettings::SubAdminSeedPhrase + system));
            login.Role = "SUBADMIN";
        }
    } else if (major == 2) {
        login.User = "SYSDBA";
        login.Password = TDatabaseSettings::AdminPasswordFB2;
    }
    return login;
}

namespace {

// "host/port:path" (after any "user:password@") is the classic Firebird form.
bool IsClassicForm(const std::string& address) {
    // The part after "@" is tested because a "user:password" in front has a colon of its own. In
    // "myhost/3050:base.fdb" the slash comes first, so it is classic; in "myhost:3050/base.fdb"
    // the colon does.
    const size_t at = address.find('@');
    const std::string tail = at == std::string::npos ? address : address.substr(at + 1);
    const size_t slash = tail.find('/');
    const size_t colon = tail.find(':');
    return slash != std::string::npos && (colon == std::string::npos || slash < colon);
}

std::string RewriteClassic(std::string text, const std::string& user, const std::string& password) {
    if (text.find(':') == std::string::npos) text = ":" + text;
    if (text.find('/') == std::string::npos) text = "/" + text;
    const bool hadAt = text.find('@') != std::string::npos;
    if (!hadAt) text = user + ":" + password + "@" + text;
    if (text.find("://") == std::string::npos) text = "fb:firebird:tcpip://" + text;
    const size_t at = text.find('@');
    const std::string tail = text.substr(at + 1);
    const size_t slash = tail.find('/');
    const std::string host = tail.substr(0, slash);
    const std::string afterSlash = slash == std::string::npos ? std::string() : tail.substr(slash + 1);
    // Just the first colon after the slash ends the port; later ones, such as that of a drive
    // letter, stay in the path.
    const size_t colon = afterSlash.find(':');
    const std::string port = afterSlash.substr(0, colon);
    const std::string path = colon == std::string::npos ? std::string() : afterSlash.substr(colon + 1);
    return text.substr(0, at + 1) + host + ":" + port + "/" + path;
}

struct TUriParts {
    std::string Scheme, Username, Password, Host, Port, Path, Document, Params, Bookmark;
};

// Cuts the address from the outside in: scheme, "#", "?", then authority and path. A part that is
// absent stays empty, which Keep later reads as "use the default". "/data/base.fdb" gives Path
// "/data/" and Document "base.fdb".
TUriParts ParseUri(const std::string& uri) {
    TUriParts u;
    std::string rest = uri;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        u.Scheme = rest.substr(0, scheme);
        rest = rest.substr(scheme + 3);
    }
    const size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        u.Bookmark = rest.substr(hash + 1);
        rest.resize(hash);
    }
    const size_t query = rest.find('?');
    if (query != std::string::npos) {
        u.Params = rest.substr(query + 1);
        rest.resize(query);
    }
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    // The last "@" ends the login and the first colon splits it, so a password may itself contain
    // both characters.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = userInfo.find(':');
        u.Username = userInfo.substr(0, colon);
        if (colon != std::string::npos) u.Password = userInfo.substr(colon + 1);
    }
    const size_t colon = authority.rfind(':');
    u.Host = authority.substr(0, colon);
    if (colon != std::string::npos) u.Port = authority.substr(colon + 1);
    const size_t last = path.rfind('/');
    if (last != std::string::npos) {
        u.Path = path.substr(0, last + 1);
        u.Document = path.substr(last + 1);
    }
    return u;
}

void Keep(std::string& target, const std::string& value) {
    if (!value.empty()) target = value;
}

}  // namespace

// Fills the result with defaults first and then lets each non-empty part of the address replace
// its own. A login in the address therefore wins over the state's user and over the administrator
// login.
TRecURISchemaDB TRadOzarDatabase::DBURISchema(const std::string& AURI, bool ALoginAdmin, TTypeSistema ASistema) {
    const TVariables& vars = TVariables::Require();
    const auto& database = vars.SystemInformation.Station.SystemOperation.Application.SGBD.Database;
    std::string user = database.Username, password = database.Password;
    if (ALoginAdmin) {
        const TDefaultLogin login = DefaultLogin(ASistema, true);
        user = login.User;
        password = login.Password;
    }
    std::string address = AURI;
    if (!address.empty() && IsClassicForm(address)) address = RewriteClassic(address, user, password);

    const std::string loopback = "127.0.0.1";
    TRecURISchemaDB r;
    r.URI = "fb:firebird:tcpip://" + loopback + ":3050/";
    r.SchemaType = "fb";
    r.Engine = "firebird";
    r.Protocol = "tcpip";
    r.Username = user;
    r.Password = password;
    r.Host = loopback;
    r.Port = "3050";
    const int major = vars.SystemInformation.Station.SystemOperation.Application.SGBD.SGBDVersion.Major;
    if (major == 3 || major == 5) r.CharacterSet = "ISO8859_1";

    if (address.empty()) address = r.URI;
    const TUriParts u = ParseUri(address);
    // After a rewrite this is the URI form, with the login in it, and not the text the caller
    // passed.
    r.URI = address;
    std::vector<std::string> scheme;
    // Splits "fb:firebird:tcpip" into its three parts. A shorter scheme replaces just the leading
    // defaults, and an empty one gives a single empty part that Keep ignores.
    for (size_t pos = 0;;) {
        const size_t colon = u.Scheme.find(':', pos);
        scheme.push_back(u.Scheme.substr(pos, colon - pos));
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    if (scheme.size() > 0) Keep(r.SchemaType, scheme[0]);
    if (scheme.size() > 1) Keep(r.Engine, scheme[1]);
    if (scheme.size() > 2) Keep(r.Protocol, scheme[2]);
    Keep(r.Username, u.Username);
    Keep(r.Password, u.Password);
    Keep(r.Host, u.Host);
    Keep(r.Port, u.Port);
    Keep(r.Path, u.Path);
    Keep(r.Document, u.Document);
    Keep(r.Params, u.Params);
    Keep(r.Bookmark, u.Bookmark);
    // No user of the state, none in the address and no administrator login asked: no login at all, never
    // the administrator's in its place.
    if (Trim(r.Username).empty())
        throw std::runtime_error("Usuário do banco de dados não informado para a conexão com " + r.Host + ".");
    return r;
}

// ---- connections made from an address ----------------------------------------------------------------

TConnectionParams TRadOzarDatabase::ConnectionParams(const std::string& AURI, bool ALoginAdmin, TTypeSistema ASistema) {
    const TRecURISchemaDB uri = DBURISchema(AURI, ALoginAdmin, ASistema);
    const int major = TVariables::Require().SystemInformation.Station.SystemOperation.Application.SGBD.SGBDVersion.Major;
    TConnectionParams p;
    // Major versions other than 5 and 2 load the client library of version 3.
    p.PathVendorLib = major == 5   ? TDatabaseSettings::ClientLibraryFB5
                      : major == 2 ? TDatabaseSettings::ClientLibraryFB2
                                   : TDatabaseSettings::ClientLibraryFB3;
    p.Protocol = Upper(uri.Protocol) == "LOCAL" ? TProtocolConnection::pcLocal : TProtocolConnection::pcTcpIp;
    p.Host = uri.Host;
    // A port that is no number becomes 0.
    p.Port = std::atoi(uri.Port.c_str());
    // The slash that separates port and path is dropped: "/data/" and "base.fdb" give
    // "data/base.fdb", while an absolute path needs a second slash, as in "//data/". "?" and "#"
    // are legal in file names, so what ParseUri cut off there is put back.
    p.Database = (uri.Path.empty() ? std::string() : uri.Path.substr(1)) + uri.Document +
                 (uri.Params.empty() ? "" : "?" + uri.Params) + (uri.Bookmark.empty() ? "" : "#" + uri.Bookmark);
    p.UserName = uri.Username;
    p.Password = uri.Password;
    // The role follows from the system and ALoginAdmin even when the user name came from the state
    // or the address.
    p.Role = DefaultLogin(ASistema, ALoginAdmin).Role;
    p.charSet = uri.CharacterSet;
    p.usePool = false;
    return p;
}

IConnectionPtr TRadOzarDatabase::SetConnectionAndCreate(const std::string& AURI, bool ALoginAdmin,
                                                         TTypeSistema ASistema) {
    auto connection = std::make_shared<TConnectionFireDAC>(ConnectionParams(AURI, ALoginAdmin, ASistema),
                                                           TConnectionFireDAC::TDeferOpen{});
    // The object and the caller share this connection, so later statements of this object run on
    // it. If the parameters cannot be built, the exception leaves before this line and the former
    // connection stays.
    FConnection = connection;
    return connection;
}
