/*
 * Runs an HTTP server on a loopback port inside the test process, on a thread of its own, that
 * answers from per-path tables and keeps a copy of what it received. One mutex guards the tables
 * and the recorded requests, because the server's threads use them while the test changes or reads
 * them. A request is recorded after its answer has been filled in, and the waiters are woken after
 * that.
 */
#include "tests/fakes/FakeHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the kernel to choose a free one;
    // getsockname then tells which it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TFakeHttpPeer::TFakeHttpPeer() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        TRecordedRequest rec{req.method, req.path, req.body, req.headers};
        std::function<void(const httplib::Request&, httplib::Response&)> custom;
        TAnswer answer{200, "{}", "application/json"};
        {
            // Handler and answer are copied out under the lock and used after it is released, so a
            // custom handler can block, or call this peer's own methods, without a deadlock.
            std::lock_guard lock(mutex_);
            if (auto h = handlers_.find(req.path); h != handlers_.end()) custom = h->second;
            if (auto a = answers_.find(req.path); a != answers_.end()) answer = a->second;
        }
        if (custom) {
            custom(req, res);
        } else {
            res.status = answer.status;
            res.set_content(answer.body, answer.contentType.c_str());
        }
        {
            // Recording comes last, so a request still inside a custom handler is not yet counted
            // by WaitFor.
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(rec));
        }
        cv_.notify_all();
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Patch(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

TFakeHttpPeer::~TFakeHttpPeer() {
    // Stopping makes listen_after_bind return, without which the join would never end.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void TFakeHttpPeer::Answer(const std::string& path, int status, const std::string& body, const std::string& contentType) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, body, contentType};
}

void TFakeHttpPeer::Handle(const std::string& path,
                           std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    std::lock_guard lock(mutex_);
    if (handler) handlers_[path] = std::move(handler);
    else handlers_.erase(path);
}

std::vector<TRecordedRequest> TFakeHttpPeer::WaitFor(size_t count, std::function<bool(const TRecordedRequest&)> match,
                                                     std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::vector<TRecordedRequest> found;
    // Each wake matches the whole list afresh, so nothing is found twice. After a timeout the
    // result holds fewer than `count`. `match` runs with the mutex held and must not call this
    // peer.
    cv_.wait_for(lock, timeout, [&] {
        found.clear();
        for (auto& r : requests_)
            if (!match || match(r)) found.push_back(r);
        return found.size() >= count;
    });
    return found;
}

std::vector<TRecordedRequest> TFakeHttpPeer::Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TFakeHttpPeer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace testing_support
