// Outgoing HTTP and HTTPS requests, on libcurl.
//
// Send performs one request and returns every HTTP status with the answer's body and headers; it throws
// EHttpTransport for transport failures (refused, unreachable, timed out, TLS). Every request has a
// timeout: the one given, or 30 s when none is. Gzip and deflate answers are decoded when the request
// asks for them. Safe to call from many threads at once. CancelAt ends, from that time on (within a second),
// every request that still runs or starts, with EHttpTransport (the process's stop); ClearCancel lifts it.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct THttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long timeoutMs = 30000;
    long connectTimeoutMs = 0;  // 0: the overall timeout
    bool verifyPeer = true;
};

struct THttpResponse {
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (compared without regard to case), or an empty text.
    std::string Header(const std::string& name) const;
};

class EHttpTransport : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THttpClient {
public:
    static THttpResponse Send(const THttpRequest& request);
    static void CancelAt(std::chrono::steady_clock::time_point at);
    static void ClearCancel();
};

}  // namespace platform
