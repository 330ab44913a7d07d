#include "platform/web/HttpFront.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace horse {

namespace {

using TClock = std::chrono::steady_clock;

// What the front answers by itself before it closes a connection.
const char* kTimeout = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kHeadTooLarge = "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kBodyTooLarge = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kBusy = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kBadRequest = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

void SendNow(int fd, const char* text) { (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT); }

std::string_view TrimView(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    return v;
}

bool SameName(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    return a.size() == n && ::strncasecmp(a.data(), b, n) == 0;
}

// The end of the head (just past its empty line), or npos while it is incomplete.
size_t HeadEnd(const std::string& buf) {
    for (size_t p = buf.find('\n'); p != std::string::npos; p = buf.find('\n', p + 1)) {
        if (p + 1 < buf.size() && buf[p + 1] == '\n') return p + 2;
        if (p + 2 < buf.size() && buf[p + 1] == '\r' && buf[p + 2] == '\n') return p + 3;
    }
    return std::string::npos;
}

}  // namespace

struct THttpFront::TConn {
    enum class TPhase { Head, Body };
    int fd = -1;
    std::string buf;
    TPhase phase = TPhase::Head;
    TClock::time_point deadline;
    size_t slot = 0;        // index in watched_
    size_t headEnd = 0;     // bytes of the head once complete
    size_t end = 0;         // bytes of the whole request once known (not chunked)
    bool chunked = false;
    size_t chunkPos = 0;    // next chunk-size line
    size_t bodyBytes = 0;   // chunk data seen
    bool peerClosed = false;
    bool light = false;
    std::string address;  // counted under perAddress_ when not empty
    THttpFrontRequest request;
};

THttpFront::THttpFront(THttpFrontLimits limits, TServe serve, TIsLight isLight)
    : limits_(limits), serve_(std::move(serve)), isLight_(std::move(isLight)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &ev);
    loop_ = std::thread([this] { Loop(); });
    for (size_t i = 0; i < std::max<size_t>(1, limits_.workers); ++i) workers_.emplace_back([this] { WorkerLoop(false); });
    for (size_t i = 0; i < limits_.reservedWorkers; ++i) workers_.emplace_back([this] { WorkerLoop(true); });
}

THttpFront::~THttpFront() {
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (epoll_ >= 0) ::close(epoll_);
}

void THttpFront::Wake() {
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void THttpFront::SetIdleTask(std::function<void()> task, std::chrono::milliseconds after) {
    std::lock_guard lock(mutex_);
    idleTask_ = std::move(task);
    idleAfter_ = after;
}

size_t THttpFront::OpenConnections() const { return open_.load(); }

// Counts one more open connection, waiting while the limit is reached; false when stopping.
bool THttpFront::TakePlace() {
    size_t open = open_.load();
    for (;;) {
        if (stopping_) return false;
        if (open < limits_.maxConnections) {
            if (open_.compare_exchange_weak(open, open + 1)) return true;
            continue;
        }
        std::unique_lock lock(mutex_);
        ++addWaiting_;
        // The front frees the place of a connection still sending its head, if there is one.
        evictWanted_ = true;
        Wake();
        space_.wait(lock, [this] { return stopping_ || open_.load() < limits_.maxConnections; });
        --addWaiting_;
        open = open_.load();
    }
}

// Counts the connection under its peer's address; false when that address holds its most already.
bool THttpFront::CountAddress(TConn* conn) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(conn->fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return true;
    unsigned char key[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (peer.ss_family == AF_INET) {
        std::memcpy(key + 12, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, 4);
    } else if (peer.ss_family == AF_INET6) {
        std::memcpy(key, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, 16);
    } else {
        return true;
    }
    std::string address(reinterpret_cast<const char*>(key), sizeof key);
    std::lock_guard lock(addressMutex_);
    size_t& count = perAddress_[address];
    if (count >= limits_.maxPerAddress) {
        if (count == 0) perAddress_.erase(address);
        return false;
    }
    ++count;
    conn->address = std::move(address);
    return true;
}

void THttpFront::Add(int fd) {
    auto* c = new TConn();
    c->fd = fd;
    // One address past its bound: closed before it takes a place or waits for one.
    if (limits_.maxPerAddress > 0 && !CountAddress(c)) {
        ::close(fd);
        delete c;
        return;
    }
    if (!TakePlace()) {
        Close(c, false);
        return;
    }
    // An accepted socket has no other status flag (Linux does not pass the listener's on).
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    // An answer is written in pieces (head, body); on a kept connection none may wait for an acknowledgement.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    c->deadline = TClock::now() + limits_.headTimeout;
    // Most clients have sent their whole request by the time it is accepted: it goes to a worker at once.
    char chunk[16384];
    ssize_t n;
    while ((n = ::recv(fd, chunk, sizeof chunk, 0)) < 0 && errno == EINTR) {
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        Close(c);
        return;
    }
    if (n > 0) {
        c->buf.assign(chunk, static_cast<size_t>(n));
        const char* answer = nullptr;
        switch (Parse(c, answer)) {
            case TParse::Complete: Dispatch(c); return;
            case TParse::Refused:
                SendNow(fd, answer);
                Close(c);
                return;
            case TParse::More: break;
        }
    }
    // The rest is read by the front thread.
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(c);
    }
    Wake();
}

void THttpFront::Stop(std::chrono::steady_clock::time_point refuseAfter) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = stopping_ = true;
        refuseAfter_ = refuseAfter;
    }
    space_.notify_all();
    Wake();
    if (loop_.joinable()) loop_.join();
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
    }
    generalJobs_.notify_all();
    reservedJobs_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void THttpFront::Close(TConn* conn, bool placed) {
    ::shutdown(conn->fd, SHUT_RDWR);
    ::close(conn->fd);
    if (!conn->address.empty()) {
        std::lock_guard lock(addressMutex_);
        auto it = perAddress_.find(conn->address);
        if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
    }
    delete conn;
    if (!placed) return;
    --open_;
    // A waiting Add() checks the count under the lock before it sleeps, so taking the lock here wakes it.
    if (addWaiting_.load() > 0) {
        std::lock_guard lock(mutex_);
        space_.notify_one();
    }
}

// Advances the parse of what a connection holds. Refused: `answer` is what to send before closing it.
THttpFront::TParse THttpFront::Parse(TConn* c, const char*& answer) {
    auto Refuse = [&answer](const char* text) {
        answer = text;
        return TParse::Refused;
    };
    if (c->phase == TConn::TPhase::Head) {
        // Empty lines before a request line are ignored.
        size_t lead = 0;
        while (lead < c->buf.size() && (c->buf[lead] == '\r' || c->buf[lead] == '\n')) ++lead;
        if (lead > 0) {
            c->buf.erase(0, lead);
            buffered_ -= std::min(buffered_.load(), lead);
        }
        const size_t headEnd = HeadEnd(c->buf);
        if (headEnd == std::string::npos) {
            if (c->buf.size() > limits_.maxHeadBytes) return Refuse(kHeadTooLarge);
            return TParse::More;
        }
        if (headEnd > limits_.maxHeadBytes) return Refuse(kHeadTooLarge);
        c->headEnd = headEnd;
        // The request line, then the headers that frame the body.
        std::string_view head(c->buf.data(), headEnd);
        const size_t lineEnd = head.find('\n');
        std::string_view line = TrimView(head.substr(0, lineEnd));
        const size_t sp1 = line.find(' ');
        const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        if (sp1 == std::string_view::npos) return Refuse(kBadRequest);
        std::string_view method = line.substr(0, sp1);
        std::string_view target = line.substr(sp1 + 1, sp2 == std::string_view::npos ? std::string_view::npos : sp2 - sp1 - 1);
        c->light = isLight_ && isLight_(method, target);
        bool hasLength = false, expectContinue = false, otherCoding = false;
        unsigned long long length = 0;
        c->chunked = false;
        for (size_t p = lineEnd + 1; p < headEnd;) {
            size_t e = head.find('\n', p);
            if (e == std::string_view::npos) e = headEnd;
            std::string_view h = head.substr(p, e - p);
            p = e + 1;
            const size_t colon = h.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view name = TrimView(h.substr(0, colon));
            std::string_view value = TrimView(h.substr(colon + 1));
            if (SameName(name, "Content-Length")) {
                unsigned long long n = 0;
                if (value.empty() || value.size() > 19) return Refuse(kBadRequest);
                for (char ch : value) {
                    if (ch < '0' || ch > '9') return Refuse(kBadRequest);
                    n = n * 10 + static_cast<unsigned>(ch - '0');
                }
                if (hasLength && n != length) return Refuse(kBadRequest);
                hasLength = true;
                length = n;
            } else if (SameName(name, "Transfer-Encoding")) {
                if (SameName(value, "chunked")) c->chunked = true;
                else otherCoding = true;
            } else if (SameName(name, "Expect")) {
                expectContinue = SameName(value, "100-continue");
            }
        }
        if (otherCoding) return Refuse(kBadRequest);
        c->phase = TConn::TPhase::Body;
        c->deadline = TClock::now() + limits_.bodyTimeout;
        c->chunkPos = headEnd;
        c->bodyBytes = 0;
        if (c->chunked) {
            c->end = 0;
        } else {
            if (hasLength && length > limits_.maxBodyBytes) return Refuse(kBodyTooLarge);
            if (hasLength && length > limits_.maxBufferedBytes - std::min(limits_.maxBufferedBytes, buffered_.load()))
                return Refuse(kBusy);
            c->end = headEnd + static_cast<size_t>(hasLength ? length : 0);
            // Room for the whole request at once: a long body read into a growing buffer leaves every
            // smaller buffer it outgrew in this thread's heap until the server is idle.
            if (c->end > c->buf.capacity()) c->buf.reserve(c->end);
        }
        const bool complete = !c->chunked && c->buf.size() >= c->end;
        if (expectContinue && !complete && !c->request.continueSent) {
            SendNow(c->fd, kContinue);
            c->request.continueSent = true;
        }
    }
    // The body.
    if (!c->chunked) return c->buf.size() >= c->end ? TParse::Complete : TParse::More;
    for (;;) {
        const size_t lineEnd = c->buf.find('\n', c->chunkPos);
        if (lineEnd == std::string::npos) {
            if (c->buf.size() - c->chunkPos > 1024) return Refuse(kBadRequest);
            return TParse::More;
        }
        std::string_view sizeLine = TrimView(std::string_view(c->buf).substr(c->chunkPos, lineEnd - c->chunkPos));
        sizeLine = sizeLine.substr(0, sizeLine.find(';'));
        sizeLine = TrimView(sizeLine);
        if (sizeLine.empty() || sizeLine.size() > 15) return Refuse(kBadRequest);
        size_t size = 0;
        for (char ch : sizeLine) {
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0) return Refuse(kBadRequest);
            size = size * 16 + static_cast<size_t>(d);
        }
        const size_t dataStart = lineEnd + 1;
        if (size == 0) {
            // Trailers up to an empty line.
            for (size_t p = dataStart;;) {
                const size_t e = c->buf.find('\n', p);
                if (e == std::string::npos) {
                    if (c->buf.size() - dataStart > limits_.maxHeadBytes) return Refuse(kHeadTooLarge);
                    return TParse::More;
                }
                if (e == p || (e == p + 1 && c->buf[p] == '\r')) {
                    c->end = e + 1;
                    return TParse::Complete;
                }
                p = e + 1;
            }
        }
        c->bodyBytes += size;
        if (c->bodyBytes > limits_.maxBodyBytes) return Refuse(kBodyTooLarge);
        const size_t next = dataStart + size;
        if (c->buf.size() < next + 1) {
            c->bodyBytes -= size;
            return TParse::More;
        }
        size_t after = next;
        if (c->buf[after] == '\r') {
            if (c->buf.size() < after + 2) {
                c->bodyBytes -= size;
                return TParse::More;
            }
            ++after;
        }
        if (c->buf[after] != '\n') return Refuse(kBadRequest);
        c->chunkPos = after + 1;
    }

}

// ---- the front thread ----------------------------------------------------------------------------

void THttpFront::Unwatch(TConn* c) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
    TConn* last = watched_.back();
    watched_[c->slot] = last;
    last->slot = c->slot;
    watched_.pop_back();
    buffered_ -= std::min(buffered_.load(), c->buf.size());
}

void THttpFront::Loop() {
    auto unwatch = [this](TConn* c) { Unwatch(c); };
    auto watch = [this](TConn* c) {
        c->slot = watched_.size();
        watched_.push_back(c);
        buffered_ += c->buf.size();
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.ptr = c;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &ev);
    };
    auto refuse = [&](TConn* c, const char* answer) {
        unwatch(c);
        SendNow(c->fd, answer);
        Close(c);
    };

    auto process = [&](TConn* c) {
        const char* answer = nullptr;
        switch (Parse(c, answer)) {
            case TParse::Complete:
                unwatch(c);
                Dispatch(c);
                break;
            case TParse::More:
                if (c->peerClosed) {
                    unwatch(c);
                    Close(c);
                }
                break;
            case TParse::Refused: refuse(c, answer); break;
        }
    };

    auto readFrom = [&](TConn* c) {
        char chunk[65536];
        size_t round = 0;
        // The next request on a kept connection has the whole head deadline from its first byte.
        const bool awaitingNext = c->phase == TConn::TPhase::Head && c->buf.empty() && c->request.served > 0;
        for (;;) {
            ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                if (awaitingNext && round == 0) c->deadline = TClock::now() + limits_.headTimeout;
                c->buf.append(chunk, static_cast<size_t>(n));
                buffered_ += static_cast<size_t>(n);
                round += static_cast<size_t>(n);
                if (buffered_ > limits_.maxBufferedBytes) return refuse(c, kBusy), false;
                if (round >= (1u << 20)) break;  // others get their turn
                continue;
            }
            if (n == 0) {
                c->peerClosed = true;
                break;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            unwatch(c);
            Close(c);
            return false;
        }
        return true;
    };

    std::vector<epoll_event> events(256);
    auto nextSweep = TClock::now();
    for (;;) {
        const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < n; ++i) {
            auto* c = static_cast<TConn*>(events[i].data.ptr);
            if (!c) {
                uint64_t v;
                (void)!::read(wakeFd_, &v, sizeof v);
                continue;
            }
            if (readFrom(c)) process(c);
        }

        std::deque<TConn*> incoming;
        std::deque<TConn*> returning;
        bool stopping;
        {
            std::lock_guard lock(mutex_);
            incoming.swap(incoming_);
            returning.swap(returning_);
            stopping = stopping_;
        }
        for (TConn* c : incoming) {
            watch(c);
            if (!c->buf.empty()) process(c);
        }
        for (TConn* c : returning) {
            // A kept connection waits for its next request; bytes that followed the last one count already.
            c->phase = TConn::TPhase::Head;
            c->peerClosed = false;
            c->request.continueSent = false;
            c->request.bytes.clear();
            c->deadline = TClock::now() + (c->buf.empty() ? limits_.keepAliveTimeout : limits_.headTimeout);
            watch(c);
            if (!c->buf.empty()) process(c);
        }
        if (stopping) break;
        if (evictWanted_.exchange(false)) EvictOne();

        const auto now = TClock::now();
        if (now >= nextSweep) {
            nextSweep = now + std::chrono::milliseconds(100);
            std::function<void()>* idleTask = nullptr;
            {
                std::lock_guard lock(mutex_);
                const TClock::time_point lastReturn{TClock::duration(lastReturn_.load())};
                if (idleTask_ && servedSinceIdle_ && serving_ == 0 && now - lastReturn >= idleAfter_ &&
                    servedSinceIdle_.exchange(false))
                    idleTask = &idleTask_;
            }
            if (idleTask) (*idleTask)();
            for (size_t i = 0; i < watched_.size();) {
                TConn* c = watched_[i];
                if (now < c->deadline) {
                    ++i;
                    continue;
                }
                // An idle kept connection just closes; one that is sending its request too slowly is told why.
                const bool idle = c->phase == TConn::TPhase::Head && c->buf.empty() && c->request.served > 0;
                unwatch(c);
                if (!idle) SendNow(c->fd, kTimeout);
                Close(c);
            }
        }
    }

    // Stopping: connections still waiting for their request are closed.
    while (!watched_.empty()) {
        TConn* c = watched_.back();
        unwatch(c);
        Close(c);
    }
    std::deque<TConn*> incoming;
    std::deque<TConn*> returning;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(incoming_);
        returning.swap(returning_);
    }
    for (TConn* c : incoming) Close(c);
    for (TConn* c : returning) Close(c);
}

// Frees the place of the watched connection that has sent the least of its head (the oldest of equals):
// an idle kept connection just closes, one that was sending is told the server is busy.
void THttpFront::EvictOne() {
    if (addWaiting_.load() == 0) return;
    TConn* least = nullptr;
    for (TConn* c : watched_) {
        if (c->phase != TConn::TPhase::Head) continue;
        if (!least || c->buf.size() < least->buf.size() ||
            (c->buf.size() == least->buf.size() && c->deadline < least->deadline))
            least = c;
    }
    if (!least) return;
    Unwatch(least);
    if (!least->buf.empty() || least->request.served == 0) SendNow(least->fd, kBusy);
    Close(least);
}

void THttpFront::Dispatch(TConn* conn) {
    conn->request.fd = conn->fd;
    if (conn->end == conn->buf.size()) {
        conn->request.bytes.swap(conn->buf);
        conn->buf.clear();
    } else {
        conn->request.bytes.assign(conn->buf, 0, conn->end);
        conn->buf.erase(0, conn->end);
    }
    const bool light = conn->light;
    ++serving_;
    {
        std::lock_guard lock(mutex_);
        (light ? light_ : general_).push_back(conn);
    }
    generalJobs_.notify_one();
    if (light) reservedJobs_.notify_one();
}

// ---- workers --------------------------------------------------------------------------------------

void THttpFront::WorkerLoop(bool reserved) {
    for (;;) {
        TConn* conn = nullptr;
        bool refuse = false;
        {
            std::unique_lock lock(mutex_);
            (reserved ? reservedJobs_ : generalJobs_).wait(lock, [&] {
                return draining_ || !light_.empty() || (!reserved && !general_.empty());
            });
            if (!reserved && !general_.empty()) {
                conn = general_.front();
                general_.pop_front();
            } else if (!light_.empty()) {
                conn = light_.front();
                light_.pop_front();
            } else {
                return;  // draining and nothing left for this worker
            }
            refuse = stopping_ && TClock::now() >= refuseAfter_;
        }
        bool keep = false;
        if (refuse) {
            // The stop's time is up: a request no worker took yet is refused rather than begun.
            SendNow(conn->fd, kBusy);
            Returned(conn, false);
            continue;
        }
        try {
            keep = serve_(conn->request);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HttpFront] request failed, connection closed: %s\n", e.what());
            keep = false;
        } catch (...) {
            std::fprintf(stderr, "[HttpFront] request failed, connection closed: unknown error\n");
            keep = false;
        }
        ++conn->request.served;
        Returned(conn, keep);
    }
}

void THttpFront::Returned(TConn* conn, bool keep) {
    lastReturn_ = TClock::now().time_since_epoch().count();
    servedSinceIdle_ = true;
    --serving_;
    if (keep) {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            returning_.push_back(conn);
            conn = nullptr;
        }
    }
    if (conn) {
        Close(conn);
        return;
    }
    Wake();
}

}  // namespace horse
