// The control rows' writes. Each operation works on its own framework DAO over the caller's connection
// (inside the caller's transaction state) and needs the thread's framework state (TVarsPYX).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EZAVODO_REMESSA_CTRClass.h"

#include <map>

class TEZAVODO_REMESSA_CTR_DAO : public TSBAtosPessoalDAO<TEZAVODO_REMESSA_CTR_Model, TEZAVODO_REMESSA_CTR_List> {
public:
    using TSBAtosPessoalDAO::TSBAtosPessoalDAO;

    // Writes the model as one row (ID -1: a new row, its id written back into the model).
    static void SaveModel(IConnectionPtr AConnection, TEZAVODO_REMESSA_CTR_Model& AModel);
    // STATUS 3 on every row of the submission; nothing for an id of 0 or below.
    static void SoftDeleteByRemessa(IConnectionPtr AConnection, int32_t AIDRemessa);
    // Deletes every row of the submission; nothing for an id of 0 or below.
    static void DeleteByRemessa(IConnectionPtr AConnection, int32_t AIDRemessa);
    // Whether the submission has control rows and every one names the entity (the cancellation's check).
    static bool BelongsToEntity(IConnectionPtr AConnection, int32_t AIDRemessa, int32_t AEntidade);
};

// Writes control rows through statements prepared on first use and reused for every later row on the same
// connection (one run's acknowledgements): one INSERT per row, or one block of up to RowsPerRun INSERTs
// per server call. Columns and values are SaveModel's: ids at 0 or below, an empty text and an unset date
// go as NULL. The new rows' ids are not read back.
class TEZAVODO_REMESSA_CTR_Writer {
public:
    static constexpr size_t RowsPerRun = 20;

    // Runs in the caller's transaction on AConnection; a refusal raises the database's message.
    void Insert(const IConnectionPtr& AConnection, const std::vector<const TEZAVODO_REMESSA_CTR_Model*>& ARows);

private:
    void Columns(const IConnectionPtr& AConnection, const TEZAVODO_REMESSA_CTR_Model& ARow);
    IPreparedStatement& Statement(size_t ARows);

    IConnectionPtr FConnection;
    std::string FNames;                      // the framework's column list
    std::vector<const TFieldMeta*> FFields;  // in its order
    std::map<size_t, IPreparedStatementPtr> FStatements;  // by rows per run; released before the connection
};
