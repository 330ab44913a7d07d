// Audit forwarding: SendLogGw reports a request that changed data, with the answer the server gave (and,
// for calls the server made on its behalf, that outgoing call), to the product's audit gateway as one JSON
// record. The record is composed on the caller's thread and posted in the background by the worker pool
// "audit" (bounded: at most TAuditSettings::QueueLimit records wait; a record that finds the queue full is
// dropped with a log line), so the request never waits for the gateway.
//
// The record carries no credential: the header "authorization" is left out, and every header, query
// entry and body or answer member with a secret name or a credential value is written "***"
// (TSecretRedaction). It keeps the whole answer up to TAuditSettings::AnswerMaxBytes; of a longer one, the
// text of its first bytes and its size. The post itself carries the request's own Authorization value, which the gateway
// checks. A record the gateway does not accept (any status but 200 and 201) becomes one log line in the
// folder "Audit", file "log.log"; a gateway that cannot be reached is logged with the failure's message
// only. While no gateway address is configured nothing is posted.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <string>

struct TAuditSettings {
    // Full addresses of the gateway's audit resource (path "/api/v2/logs/audit"), one per environment
    // (TServerSettings::Ambiente: 0 production, 1 homologation); empty: no forwarding.
    static inline std::string GatewayUrl;
    static inline std::string GatewayUrlHomologacao;
    static inline int QueueLimit = 1000;
    static inline int Workers = 4;
    // The most bytes of the answer that a record keeps: a longer one is kept as the text of its first bytes.
    static inline size_t AnswerMaxBytes = size_t{1} << 20;

    static std::string CurrentUrl();
};

namespace TLibFunctions {
void SendLogGw(THorseRequest& AReq, const TRecSendRequest& ACustomRequest, const std::string& AresponseContent,
               int AStatusCode, const std::string& Amodulo);
void SendLogGw(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
               const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo);
// The record SendLogGw posts for these values, "date" left out (the post adds it).
nlohmann::ordered_json AuditRecord(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
                                   const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo);
}  // namespace TLibFunctions
