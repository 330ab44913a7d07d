// The framework's small database wrapper: one SQL text run on a connection of the data layer, as a command
// or as a query whose rows are read into an in-memory dataset, plus class functions that build small pieces
// of Firebird SQL.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/default.h"

#include <memory>
#include <string>

class TRadOzarDatabase {
public:
    explicit TRadOzarDatabase(IConnectionPtr AConnection = nullptr);
    virtual ~TRadOzarDatabase() = default;

    const IConnectionPtr& Connection() const { return FConnection; }
    void SetConnection(IConnectionPtr AConnection) { FConnection = std::move(AConnection); }
    const std::string& SQL() const { return FSQL; }
    // Setting the text drops the rows of the last query.
    void SetSQL(const std::string& ASQL);
    // The rows of the last query run (the same object across runs).
    TMemDataSet& ClientDataSet() { return FClientDataSet; }
    TMemDataSet& SQLQuery() { return FClientDataSet; }

    // Runs SQL: with sqlExecute as a command (nothing is read, whatever UseClientDataSet says), else as a
    // query whose rows land in ClientDataSet. ADDL and AParamCheck change nothing here: every statement goes
    // to the server as written. Any failure is raised again as a plain error with the same message.
    void Execute(bool sqlExecute, bool UseClientDataSet, bool ADDL = false, bool AParamCheck = false);
    // Runs SQL as a query with its ":NAME" markers bound to the values given by name; its rows land in
    // ClientDataSet. The same text with other values reuses the connection's prepared statement.
    void Open(const std::vector<std::pair<std::string, platform::db::TValue>>& AParams);

    // The transaction of the connection; nothing without one.
    void TransactionStart();
    void TransactionCommit();
    void TransactionRollback();

    static std::string FormatFieldStr(const std::string& strField, TTypeSTRField ReturnFieldType);
    // " AND " when the text already holds WHERE, else " WHERE ".
    static std::string SQLAddWhereOrAnd(const std::string& AWhere);
    // A condition with its joining word: a leading "WHERE" and then "AND" (whole words, any case) are
    // taken off, and tpAddWhere / tpAddAnd put " WHERE " / " AND " before what is left; empty stays empty.
    static std::string SQLWhereAnd(const std::string& ASQL, TTipoAddSQL AAddSQL);
    // oaBackup: ATo becomes a copy of AFrom with one more row holding AFrom's current row, positioned on it;
    // oaRestore: AFrom's current row is copied into ATo's current row by field position. Others: nothing.
    static void RecordBackupRestore(TObjectAction AAction, const TMemDataSet& AFrom, TMemDataSet& ATo);

    // The next id of a table's column, on the current framework connection (inside whatever transaction the
    // caller holds there): with AByMax the column's maximum + AIncSize (AIncSize for an empty table),
    // else the value of the row with the greatest key + AIncSize (0 for an empty table). Table, field and
    // filter come from code, never from a request.
    static int32_t NextID(const std::string& ATableName, const std::string& AFieldName, const std::string& AFilter,
                          int32_t AIncSize, bool AByMax);
    // Advances a generator by AIncSize and gives its new value as text; with AUseIDDatabase the database's
    // own id (generator GEN_SYS_ID_DATABASE) is written in front of it as digits.
    static std::string Generator(const std::string& AGeneratorName, bool AUseIDDatabase, int32_t AIncSize);

    // The login a connection to ASistema's database uses by default (Firebird only): on Firebird 3 and 5
    // "XVADMIN" + system (own system) or "XVSUBADMIN" + system, with a password derived from the configured
    // seed phrase, and the role RDB$ADMIN (own system, administrator) or SUBADMIN; on Firebird 2 SYSDBA with
    // the configured password. Empty for other engines and versions.
    struct TDefaultLogin {
        std::string User, Password, Role;
    };
    static TDefaultLogin DefaultLogin(TTypeSistema ASistema, bool ALoginAdmin);
    // A database address taken apart, with the defaults of the current framework state; the classic
    // "host/port:path" form is rewritten into the URI form first. The login is the address's own, else the
    // state's user, else (ALoginAdmin) ASistema's administrator; with none of them it raises.
    static TRecURISchemaDB DBURISchema(const std::string& AURI, bool ALoginAdmin, TTypeSistema ASistema);

    // A connection to the database of an address (DBURISchema's parts and ASistema's default login and
    // role), made this object's Connection. It is not opened here: it connects on its first statement, and
    // a refused login is reported then. The client library is the configured one of the database version.
    IConnectionPtr SetConnectionAndCreate(const std::string& AURI, bool ALoginAdmin, TTypeSistema ASistema);
    // The connection parameters SetConnectionAndCreate uses.
    static TConnectionParams ConnectionParams(const std::string& AURI, bool ALoginAdmin, TTypeSistema ASistema);

private:
    IConnectionPtr FConnection;
    std::string FSQL;
    TMemDataSet FClientDataSet;
};
