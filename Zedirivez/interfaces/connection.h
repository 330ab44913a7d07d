// IConnection and IDataSet: every database operation of the server goes through them.
//
// A connection is one open attachment (pooled or direct) with its transactions and statements, used on
// one thread at a time and released with its last reference. A dataset is one query: statement, waiting
// named parameters, and the rows read into memory.
#pragma once

#include "platform/db/DataSet.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using platform::db::TField;
using platform::db::TFieldType;
using platform::db::TMemDataSet;
using platform::db::TValue;

class IDataSet;
using IDataSetPtr = std::shared_ptr<IDataSet>;

class IDataSet {
public:
    virtual ~IDataSet() = default;
    virtual IDataSet& clearParameters() = 0;
    // Appends a value for the statement's ":AName" marker; names the statement does not use are ignored.
    virtual IDataSet& addParameter(const std::string& AName, const TValue& Avalue) = 0;
    virtual void setSQL(const std::string& AStrSQL, bool AOpen) = 0;
    // The rows of the last run.
    virtual TMemDataSet& DataSet() = 0;
    // Applies the waiting parameters and runs the statement.
    virtual IDataSet& open() = 0;
};

// A statement without a result prepared once on a connection and run many times; the values bind its "?"
// markers in order.
class IPreparedStatement {
public:
    virtual ~IPreparedStatement() = default;
    // Runs the statement (in the connection's open transaction, if any); returns the rows affected.
    virtual int Execute(const std::vector<TValue>& AParams) = 0;
};
using IPreparedStatementPtr = std::unique_ptr<IPreparedStatement>;

class IConnection {
public:
    virtual ~IConnection() = default;
    // The Boolean transaction operations never raise: they answer false while an isolation transaction
    // is open (the plain ones) and when the database fails. Code that saves uses TTransaction
    // (Zedirivez/connections/Transaction.h) instead, so that a failure is never lost.
    virtual bool Starttransaction() = 0;
    virtual bool CommitTransaction() = 0;
    virtual bool RollBackTransaction() = 0;
    virtual bool CommitIsolationTransaction() = 0;
    virtual bool RollBackIsolationTransaction() = 0;
    virtual bool StartIsolationtransaction() = 0;
    // The primitives of TTransaction; they raise the database's failure. TransactionBegin starts nothing
    // and answers false while an isolation transaction is open: the work then belongs to that one.
    // TransactionCommit and TransactionRollback act on the open plain transaction, if any.
    virtual bool TransactionBegin() = 0;
    virtual void TransactionCommit() = 0;
    virtual void TransactionRollback() = 0;
    virtual int ExecuteSql(const std::string& aSql) = 0;
    virtual int ExecuteSql(const std::string& aSql, const std::vector<TValue>& AParams) = 0;
    virtual IDataSetPtr GetDataSet(const std::string& aSql, bool AOpen) = 0;
    // The first row of a query as field name -> value (nulls when there is no row).
    virtual std::map<std::string, TValue> GetValueFromSql(const std::string& aSql) = 0;

    // Reads the next rows of a query opened by OpenRows into `into` (its fields and at most `max` rows);
    // false once no row follows them. It holds what its rows need (the connection) until destroyed.
    using TRowsFetch = std::function<bool(TMemDataSet& into, int max)>;
    // Opens a query whose rows are read a batch at a time; the values bind its "?" markers in order. By
    // default they are read whole and handed out in one batch (a query without values only).
    virtual TRowsFetch OpenRows(const std::string& aSql, const std::vector<TValue>& AParams = {}) {
        if (!AParams.empty()) throw std::logic_error("OpenRows: this connection binds no values");
        auto ds = GetDataSet(aSql, true);
        return [ds](TMemDataSet& into, int) {
            into = std::move(ds->DataSet());
            ds->DataSet().Clear();
            into.First();
            return false;
        };
    }
    // The statement prepared for many runs; the connection must outlive it. By default each run is an
    // ExecuteSql of its text.
    virtual IPreparedStatementPtr Prepare(const std::string& aSql);
    // Keeps the statements the connection prepares for queries and commands, and runs one again for the same
    // text, until as many calls with false followed; by default nothing is kept. See TStatementReuse.
    virtual void ReuseStatements(bool) {}
};
using IConnectionPtr = std::shared_ptr<IConnection>;

// Statement reuse on a connection for as long as the object lives: for a run that sends the same few
// statements for many rows (a child query per parent row), each prepared once instead of once a row.
class TStatementReuse {
public:
    explicit TStatementReuse(IConnection& AConnection) : FConnection(AConnection) { FConnection.ReuseStatements(true); }
    ~TStatementReuse() { FConnection.ReuseStatements(false); }
    TStatementReuse(const TStatementReuse&) = delete;
    TStatementReuse& operator=(const TStatementReuse&) = delete;

private:
    IConnection& FConnection;
};
