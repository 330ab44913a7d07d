// TStatusProtocolDAO: writes and reads protocol records (TBL_PROTOCOLO_REQUISICOES) on one connection.
//
// Creating it runs the schema upkeep on a separate administrator connection: the column TOKEN is added
// (domain DM_BLOB_TXT04096, a text blob, so no length limits it) when missing; failures are logged and
// otherwise ignored. The column never holds a credential: a record's token is stored as "***".
#pragma once

#include "Zedirivez/Horse/model/statusProtocol.h"
#include "Zedirivez/interfaces/connection.h"

#include <memory>
#include <string>

class TStatusProtocolDAO {
public:
    explicit TStatusProtocolDAO(IConnectionPtr Aconnection);

    // Creates (blank id: a new 32-character id, status 0, the database's current time as start) or updates
    // the row, in one transaction, and refreshes Fid, Fdata_inicio and Fdata_fim from the database. The
    // start, user fields, token and request content are written at creation only. Raises the database's
    // failure.
    TTblProtocoloRequisicoes& AppendEditRecord(TTblProtocoloRequisicoes& AStatusProtocol);
    // The record of that id, or nothing.
    std::unique_ptr<TTblProtocoloRequisicoes> GetProtocol(const std::string& Aid);

    static constexpr const char* kUpkeep =
        "EXECUTE PROCEDURE CRIA_CAMPOS_TABELA('TBL_PROTOCOLO_REQUISICOES','TOKEN','DM_BLOB_TXT04096')";

private:
    IConnectionPtr FConnection;
};
