// TConnectionFireDAC: IConnection over a Firebird attachment, pooled (one pool per login) or direct.
// TIDataSet: IDataSet over it. TPoolManager: the process-wide pool.
//
// The constructor prepares the connection and tries to open it; when the server refuses the login
// because the user is not defined, it creates the database user (CREATE OR ALTER USER and the role
// SUBADMIN on Firebird 3 and 5; the security service and grants on Firebird 2) and returns with the
// connection closed, so that the next opening logs in as the new user. A login's first connections in the
// process log in one at a time, so simultaneous first requests of a new user create it once and the others
// log in; a creation that fails where the login then works (made meanwhile elsewhere) counts as made. Statements reach the server as
// they are written, except that the no-value marker -987654321 standing as a number outside quoted
// literals becomes null (queries that begin with SELECT keep it).
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/default.h"
#include "platform/db/Pool.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TConnectionFireDAC : public IConnection, public std::enable_shared_from_this<TConnectionFireDAC> {
public:
    explicit TConnectionFireDAC(const TConnectionParams& aConnectionParams);
    // A connection that attaches on its first statement and never creates its user: a refused login is
    // that statement's failure.
    struct TDeferOpen {};
    TConnectionFireDAC(const TConnectionParams& aConnectionParams, TDeferOpen) : FParams(aConnectionParams) {}
    ~TConnectionFireDAC() override;

    // Opens the connection when it is closed; a failure raises with the database's message.
    void Open();
    bool Connected() const { return FAttachment != nullptr; }
    const TConnectionParams& Params() const { return FParams; }

    bool Starttransaction() override;
    bool CommitTransaction() override;
    bool RollBackTransaction() override;
    bool CommitIsolationTransaction() override;
    bool RollBackIsolationTransaction() override;
    bool StartIsolationtransaction() override;
    bool TransactionBegin() override;
    void TransactionCommit() override;
    void TransactionRollback() override;
    int ExecuteSql(const std::string& aSql) override;
    int ExecuteSql(const std::string& aSql, const std::vector<TValue>& AParams) override;
    IDataSetPtr GetDataSet(const std::string& aSql, bool AOpen) override;
    std::map<std::string, TValue> GetValueFromSql(const std::string& aSql) override;
    // The rows are read from the open cursor as they are asked for (at most kMaxFetchedRecords in all).
    TRowsFetch OpenRows(const std::string& aSql, const std::vector<TValue>& AParams = {}) override;
    // Prepared once on the attachment; the statement keeps this connection (and its attachment) alive.
    IPreparedStatementPtr Prepare(const std::string& aSql) override;
    // On the attachment; a reconnection within the scope goes on without reuse.
    void ReuseStatements(bool on) noexcept override;

    // The attachment, opened on first use.
    platform::db::TFbAttachment& Attachment();

    // The name of the pooled definition of a login: system, user and a digest of the password.
    static std::string PoolDefinitionName(const std::string& user, const std::string& password);
    // The parameters of the physical attachment, pooled or direct.
    static platform::db::TFbAttachParams AttachParams(const TConnectionParams& p, bool pooled);

private:
    void CreateDatabaseUser(bool ATryFirst);
    std::string CreateUserOnServer(const std::string& userName);
    std::string LoginKey() const;
    static std::mutex& CreationLock(const std::string& AKey);
    static bool LoggedIn(const std::string& AKey, bool AMark);
    bool LogsIn();
    static void EnsureEmbeddedRole(const platform::db::TFbAttachParams& a);
    void Close();

    TConnectionParams FParams;
    bool FIsolationTransaction = false;
    int FReuse = 0;  // ReuseStatements(true) calls not yet ended, on the present attachment
    platform::db::TFbPool::THandle FPooled;
    std::unique_ptr<platform::db::TFbAttachment> FDirect;
    platform::db::TFbAttachment* FAttachment = nullptr;
};

class TIDataSet : public IDataSet {
public:
    explicit TIDataSet(std::shared_ptr<TConnectionFireDAC> AConnection);

    IDataSet& clearParameters() override;
    IDataSet& addParameter(const std::string& AName, const TValue& Avalue) override;
    void setSQL(const std::string& AStrSQL, bool AOpen) override;
    TMemDataSet& DataSet() override { return FMenDataset; }
    IDataSet& open() override;

private:
    void Run(bool withParameters);

    std::shared_ptr<TConnectionFireDAC> Fconnection;
    std::string FSQL;
    std::vector<std::pair<std::string, TValue>> Fparamters;
    TMemDataSet FMenDataset;
};

class TPoolManager {
public:
    static void finalize();
};

// Rows a query reads at most.
constexpr int kMaxFetchedRecords = 300000;
