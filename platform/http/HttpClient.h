// Outgoing HTTP and HTTPS requests, on libcurl.
//
// Send performs one request and returns every HTTP status with the answer's body and headers; it throws
// EHttpTransport for transport failures (refused, unreachable, timed out, TLS). Every request has a
// timeout: the one given, or 30 s when none is. Gzip and deflate answers are decoded when the request
// asks for them. What the peer answers is capped before it is held: an answer whose headers and (decoded)
// body pass the request's limit (or the default limit), or a text answer nested more than 256 levels deep
// (arrays and objects; not checked for a request marked raw, whose body is file contents), ends the call with
// EHttpAnswerTooLarge. The answer's body and headers come back as the peer sent them; the failure's message names
// the URL without its secrets and has the call's secrets and the configured ones written "***". The call's
// secret values are noted for the thread's current piece of work (TCallSecretsScope), so that what leaves the
// process from it is masked with them (platform/text/SecretText.h). Safe to call from many threads at once. CancelAt ends, from that time on (within a second),
// every request that still runs or starts, with EHttpTransport (the process's stop); ClearCancel lifts it.
// A THttpStopCut on a thread changes, for that thread's requests, when the stop ends them.
#pragma once

#include <chrono>
#include <cstddef>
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
    size_t maxAnswerBytes = 0;  // 0: THttpClient::DefaultAnswerLimit()
    bool rawAnswer = false;     // the body is file contents: not read as text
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

// The peer's answer passed the request's limit (of size or of nesting): nothing of it is given back.
class EHttpAnswerTooLarge : public EHttpTransport {
public:
    using EHttpTransport::EHttpTransport;
};

class THttpClient {
public:
    static THttpResponse Send(const THttpRequest& request);
    static void CancelAt(std::chrono::steady_clock::time_point at);
    static void ClearCancel();
    // The limit of a request that names none (bytes; set from the settings before the server listens).
    static void SetDefaultAnswerLimit(size_t bytes);
    static size_t DefaultAnswerLimit();
    // True from CancelAt (the stop has begun) until ClearCancel.
    static bool Stopping();
};

// How the requests of this thread meet the process's stop while the object lives (the innermost one holds).
// Without one a request may run until the stop's time. `Now`: it ends as soon as the stop begins (work whose
// answer the stop makes worthless). `Halfway`: it ends at the latest halfway between the stop's beginning,
// or its own start when later, and the stop's time, so that what must follow it (recording how the work
// ended) still has time.
class THttpStopCut {
public:
    enum TKind { Deadline, Now, Halfway };
    explicit THttpStopCut(TKind kind);
    ~THttpStopCut();
    THttpStopCut(const THttpStopCut&) = delete;
    THttpStopCut& operator=(const THttpStopCut&) = delete;

private:
    TKind previous_;
};

}  // namespace platform
