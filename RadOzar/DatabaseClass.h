// The framework's small database wrapper: one SQL text run on a connection of the data layer, as a command
// or as a query whose rows are read into an in-memory dataset, plus class functions that build small pieces
// of Firebird SQL.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/interfaces/connection.h"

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

private:
    IConnectionPtr FConnection;
    std::string FSQL;
    TMemDataSet FClientDataSet;
};
