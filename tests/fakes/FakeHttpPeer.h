// A fake HTTP peer on 127.0.0.1 for tests: it records every request it receives and answers with the
// status and body that the test sets per path (200 and "{}" by default). Tests wait for requests with
// WaitFor, which blocks on an event, never on a fixed sleep.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct TRecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
};

// A port of 127.0.0.1 on which nothing listens now (bound once and released): a server of the test can take
// it, and a call to it finds no peer.
int UnusedPort();

class TFakeHttpPeer {
public:
    TFakeHttpPeer();
    ~TFakeHttpPeer();

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The answer for a path (any method); a handler, when set, decides instead (an empty one removes it).
    void Answer(const std::string& path, int status, const std::string& body,
                const std::string& contentType = "application/json");
    void Handle(const std::string& path, std::function<void(const httplib::Request&, httplib::Response&)> handler);

    // Waits until `count` requests matching the predicate have arrived, or the timeout passes; returns them.
    std::vector<TRecordedRequest> WaitFor(size_t count, std::function<bool(const TRecordedRequest&)> match,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<TRecordedRequest> Requests();
    void ClearRequests();

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<TRecordedRequest> requests_;
    struct TAnswer {
        int status;
        std::string body;
        std::string contentType;
    };
    std::map<std::string, TAnswer> answers_;
    std::map<std::string, std::function<void(const httplib::Request&, httplib::Response&)>> handlers_;
};

}  // namespace testing_support
