// TDatabase: the facade that the rest of the server creates; it forwards every operation to the
// connection it holds.
#pragma once

#include "Zedirivez/connections/FireDAC.h"

class TDatabase : public IConnection {
public:
    // Throws "Interface para DBX ainda não implementada." for the DBX driver.
    explicit TDatabase(const TConnectionParams& aConnectionParams);

    TConnectionFireDAC& Connection() { return *FConnection; }

    bool Starttransaction() override { return FConnection->Starttransaction(); }
    bool CommitTransaction() override { return FConnection->CommitTransaction(); }
    bool RollBackTransaction() override { return FConnection->RollBackTransaction(); }
    // Until one of these two succeeds after StartIsolationtransaction, the plain begin, commit and
    // rollback calls leave the transaction alone, so nested code cannot end it early.
    bool CommitIsolationTransaction() override { return FConnection->CommitIsolationTransaction(); }
    bool RollBackIsolationTransaction() override { return FConnection->RollBackIsolationTransaction(); }
    bool StartIsolationtransaction() override { return FConnection->StartIsolationtransaction(); }
    // Unlike Starttransaction, lets a database failure reach the caller as an exception; false
    // means only that an isolation transaction is open.
    bool TransactionBegin() override { return FConnection->TransactionBegin(); }
    void TransactionCommit() override { FConnection->TransactionCommit(); }
    void TransactionRollback() override { FConnection->TransactionRollback(); }
    int ExecuteSql(const std::string& aSql) override { return FConnection->ExecuteSql(aSql); }
    // Values go to the distinct names by first appearance: :A, :B, :A with {1, 2} binds 1, 2, 1,
    // and a name left without a value gets null.
    int ExecuteSql(const std::string& aSql, const std::vector<TValue>& AParams) override {
        return FConnection->ExecuteSql(aSql, AParams);
    }
    IDataSetPtr GetDataSet(const std::string& aSql, bool AOpen) override { return FConnection->GetDataSet(aSql, AOpen); }
    std::map<std::string, TValue> GetValueFromSql(const std::string& aSql) override {
        return FConnection->GetValueFromSql(aSql);
    }
    TRowsFetch OpenRows(const std::string& aSql, const std::vector<TValue>& AParams = {}) override {
        return FConnection->OpenRows(aSql, AParams);
    }
    // Without this override the IConnection default would keep a reference to this object and run
    // the text anew each time.
    IPreparedStatementPtr Prepare(const std::string& aSql) override { return FConnection->Prepare(aSql); }
    void ReuseStatements(bool on) override { FConnection->ReuseStatements(on); }

private:
    // Has to be a shared_ptr: datasets, prepared statements and row fetchers take
    // shared_from_this() and may outlive this object.
    std::shared_ptr<TConnectionFireDAC> FConnection;
};
