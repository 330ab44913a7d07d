// TLibFunctions outgoing HTTP: one record (TRecSendRequest) and one call, the release of the record's
// lists, and the server certificate check.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"

#include <string>

namespace TLibFunctions {
// Whether a host names this machine by a loopback address: "localhost" (any letter case), an IPv4 address
// of 127.0.0.0/8 written as four decimal numbers, or the IPv6 loopback ::1 (also between brackets, and an
// IPv4-mapped 127 address). Names that only begin like one ("127.example.org") are none.
bool IsLoopbackHost(const std::string& AHost);
// The host of an address ("host", "host:port", "scheme://user@host:port/path", "[v6]:port"), as a client
// connects to it: without scheme, credentials, port, path, query or fragment; an IPv6 one without brackets.
std::string HostOfUrl(const std::string& AUrl);
// Sends the request once and returns every HTTP status; raises only for transport failures. The
// record's lists are released afterwards.
TRecResponse sendRequest(TRecSendRequest& AParams, bool AprintBody = false);
// Uploads the record's file as a multipart form, or downloads into FilePath/FileName; never raises.
TRecResponse SendRequestMultiPart(TRecSendRequest& AParams);
// Releases the record's lists and file, ignoring any failure.
void doAfeterRequest(TRecSendRequest& AParams);
// An empty answer (status 0) after releasing the record's lists.
TRecResponse ClearParams(TRecSendRequest& AParams);
// Accepts the server certificate (PEM, followed by its intermediates) exactly when it chains to the
// system's trusted authorities, is valid now for a TLS server and names AHostName (a name or an IP).
void OnValidateCertificate(const void* Sender, const std::string& AHostName,
                           const std::string& ACertificateChainPem, bool& Accepted);
}  // namespace TLibFunctions
