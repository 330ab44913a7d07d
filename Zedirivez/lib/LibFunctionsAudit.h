// Audit forwarding: SendLogGw reports a request that changed data, with the answer the server gave (and,
// for calls the server made on its behalf, that outgoing call), to the product's audit gateway as one JSON
// record. The record is composed on the caller's thread and posted in the background, in order, by
// TAuditQueue (bounded in memory, the rest spooled to disk, nothing dropped), so the request never waits
// for the gateway.
//
// The record carries no credential: the header "authorization" is left out, and every header, query
// entry and body or answer member with a secret name or a credential value is written "***"
// (TSecretRedaction). It keeps the whole body and answer up to TAuditSettings::AnswerMaxBytes; of a longer
// one, the text of its first bytes and its size. The post itself carries the request's own Authorization
// value, which the gateway checks. A record the gateway refuses becomes one log line in the folder
// "Audit", file "log.log"; one it does not answer is posted again (TAuditQueue). While no gateway address
// is configured nothing is posted.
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
    // The most records and bytes that wait for the gateway in memory (TAuditQueue); the rest wait on disk.
    // What waits in memory is what a crash loses.
    static inline int QueueLimit = 100;
    static inline size_t QueueBytes = size_t{4} << 20;
    // The most bytes of the spool file on disk: at that many the requests that would be audited are refused
    // (503, Retry-After SpoolRetryAfter seconds) until the gateway has taken records again.
    static inline size_t SpoolBytes = size_t{1024} << 20;
    static inline int SpoolRetryAfter = 30;
    // The server's own Authorization value for the gateway, with which the records of an earlier run (whose
    // callers' tokens were never written) are posted; empty: they wait in their files.
    static inline std::string GatewayToken;
    // The most bytes of the body and of the answer that a record keeps: a longer one is kept as the text
    // of its first bytes (cut before it is copied, parsed or masked).
    static inline size_t AnswerMaxBytes = size_t{1} << 20;

    static std::string CurrentUrl();
};

namespace TLibFunctions {
// AresponseBytes: the answer's whole size when AresponseContent holds only its first bytes (0: its own size).
void SendLogGw(THorseRequest& AReq, const TRecSendRequest& ACustomRequest, const std::string& AresponseContent,
               int AStatusCode, const std::string& Amodulo, size_t AresponseBytes = 0);
void SendLogGw(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
               const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo,
               size_t AresponseBytes = 0);
// The record SendLogGw posts for these values, "date" left out (SendLogGw adds it).
nlohmann::ordered_json AuditRecord(const TRequestContent& AReq, const TRecSendRequest& ACustomRequest,
                                   const std::string& AresponseContent, int AStatusCode, const std::string& Amodulo,
                                   size_t AresponseBytes = 0);
}  // namespace TLibFunctions
