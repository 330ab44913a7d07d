// TLibFunctions outgoing HTTP: one record (TRecSendRequest) and one call, the release of the record's
// lists, and the server certificate check.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"

#include <string>

namespace TLibFunctions {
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
