// TProtocolRequestController: how request handlers and background work use protocol records. It opens a
// record for a long request, reads one back, and saves one after progress or at the end, telling the
// requesting user through a private hub notice unless the request body holds the key "ignoresocket".
#pragma once

#include "Zedirivez/Horse/model/statusProtocol.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/WebSocket.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

class TProtocolRequestController {
public:
    // A new record (status 0) for a live request, saved on a connection of the request's database user:
    // the request's Authorization value as its token (kept in memory only; the row holds "***") and a
    // snapshot of the request as its request content. The caller owns the result.
    static std::unique_ptr<TTblProtocoloRequisicoes> initializeProtocol(THorseRequest& req);
    // The record of that id, or nothing; without a connection the server's own credentials are used.
    static std::unique_ptr<TTblProtocoloRequisicoes> GetProtocol(const std::string& AID, IConnectionPtr AConnection);
    // Saves the record (without a connection: on one with the server's own credentials; a failure raises
    // and sends nothing), then queues the hub notice. Notice failures are logged as
    // "UpdateProtocol-xvSocket.SendMessage", never raised.
    static void UpdateProtocol(TRequestContent& req, TTblProtocoloRequisicoes& AProtocol, IConnectionPtr AConnection,
                               TtypeProcesso AtypeProcesso, TtypeMessage AtypeMessage, bool ASaveMensage);
    static void UpdateProtocol(THorseRequest& req, TTblProtocoloRequisicoes& AProtocol, IConnectionPtr AConnection,
                               TtypeProcesso AtypeProcesso, TtypeMessage AtypeMessage, bool ASaveMensage);

    // The notice document of a saved record; `AToken` addresses it (its subject names the user).
    static nlohmann::ordered_json Notice(const TRequestContent& req, const TTblProtocoloRequisicoes& AProtocol,
                                         const std::string& AToken, int AEntity, TtypeProcesso AtypeProcesso,
                                         TtypeMessage AtypeMessage, bool ASaveMensage);
};
