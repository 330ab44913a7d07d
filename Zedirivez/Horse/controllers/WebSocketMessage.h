// TWebSocketMessage: the server's side of the conversation with the messaging hub.
//
// Routes under "api/v1/nimbrel" (both on the Authorization middleware's public list, guarded here):
// - POST "wsMessage": a notice to relay to the hub, from a sender on this machine (loopback) or with a valid
//   access token; answered 200 at once, relayed in the background.
// - POST "wsReceive": a message the hub delivers, guarded by the hub's Basic credentials (Validate); handed
//   to the hub client in the background and answered 200 at once.
//
// doWsMessage queues one notice document (JSON, see ParamsFromNotice) for the hub and returns at once: the
// queue holds at most TServerSettings::HubQueueLimit notices (the oldest is dropped, with a log line, when
// it is full) and is emptied by the worker pool "socketSendMessage". sendMessage builds a notice for the user
// of a request snapshot, or for an addressee read once from one (AddresseeOf). Neither raises to its caller.
#pragma once

#include "Zedirivez/lib/WebSocket.h"
#include "Zedirivez/types/report.h"
#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Whom a private notice goes to: the entity, user and system of the caller's token, and the request's headers
// that place the notice ("armazena", "prefix-user", "alias").
struct TWebSocketAddressee {
    int32_t Entity = 0;
    std::string User;
    int32_t System = 0;
    bool Armazena = false;
    std::string PrefixUser;
    std::string Alias;
};

class TWebSocketMessage {
public:
    static void Registry();

    static void doWsMessage(const std::string& ABody);
    static void sendMessage(const std::string& Amessage, TRequestContent& Areq, TtypeMessage AtypeMessage,
                            bool AShowLog);
    static void sendMessage(const std::string& Amessage, const TWebSocketAddressee& ATo, TtypeMessage AtypeMessage,
                            bool AShowLog);
    // The addressee of the user of a request's copy; raises when its token cannot be read.
    static TWebSocketAddressee AddresseeOf(TRequestContent& Areq);

    // The guard of "wsReceive": Basic credentials whose user is TServerSettings::HubCallbackUser and whose
    // password is the upper-case MD5 of that user followed by today's local date (yyyymmdd), letter case
    // ignored. Otherwise 401 "Token Inválido, faça o login novamente." and the chain stops.
    static void Validate(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    // The guard of "wsMessage": a peer on the loopback interface passes; any other needs a valid access
    // token (checked as the Authorization middleware checks it) or is answered 401.
    static void ValidateSender(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);

    // The hub password of a user on a date given as yyyymmdd.
    static std::string HubPassword(const std::string& AUser, const std::string& AYyyymmdd);
    // Whether the address (as the HTTP server reports a peer) is one of the loopback interface.
    static bool IsLoopback(const std::string& AAddress);
    // The message parameters of a notice document (the defaults of a new message where it says nothing).
    static TSendParams ParamsFromNotice(const nlohmann::ordered_json& ANotice);
    // Notices waiting in the queue.
    static size_t Pending();
};
