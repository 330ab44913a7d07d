#include "platform/web/HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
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
#include <limits>

namespace horse {

namespace {

using TClock = std::chrono::steady_clock;

// What the front answers by itself before it closes a connection.
// A connection that was too slow, or that gave its place up, is told when to come back.
const char* kTimeout = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nRetry-After: 1\r\nContent-Length: 0\r\n\r\n";
const char* kHeadTooLarge = "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kBodyTooLarge = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kBusy = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 1\r\nContent-Length: 0\r\n\r\n";
const char* kBadRequest = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

void SendNow(int fd, const char* text) { (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT); }

// How long every acceptor may be busy, while connections wait, before the first loop takes them.
constexpr std::chrono::milliseconds kStuck{5};

std::string_view TrimView(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    return v;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), b.size()) == 0;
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
    int fd = -1;
    TLoop* loop = nullptr;  // the loop that watches it
    // Written by the thread that holds it (its loop, or the worker serving it); another loop reads it when it
    // looks for a connection to give its place up, and marks one Yielding.
    std::atomic<TConnState> state{TConnState::Incoming};
    // Bytes of its request so far while it is watched (Idle, Head or Body): what the loops compare when one
    // must give its place up.
    std::atomic<size_t> received{0};
    std::atomic<TClock::rep> began{0};  // when the first byte of its request came
    std::string buf;
    TClock::time_point deadline;
    size_t slot = 0;        // index in its loop's watched
    size_t headEnd = 0;     // bytes of the head once complete
    size_t end = 0;         // bytes of the whole request once known (not chunked)
    bool chunked = false;
    size_t chunkPos = 0;    // next chunk-size line
    size_t bodyBytes = 0;   // chunk data seen
    TClock::time_point bodyStart;  // when its head was complete
    bool peerClosed = false;
    bool light = false;
    // Its count under perAddress_ (an element's place there never moves), and its address, while counted.
    size_t* addressCount = nullptr;
    std::array<unsigned char, 16> address{};
    uint64_t id = 0;      // in the order connections were taken
    THttpFrontRequest request;
};

struct THttpFront::TWorker {
    int epoll = -1;  // the listening socket (an acceptor's) and the signals of the jobs it may take
    bool reserved = false;
    bool acceptor = false;
    TLoop* loop = nullptr;  // where a connection it took goes when its request is not whole
    // When it began what it serves now (steady clock), 0 while it waits: the first loop takes new
    // connections itself when every acceptor has been busy for a while.
    alignas(64) std::atomic<TClock::rep> busySince{0};
    bool acceptPaused = false;         // its thread only
    TClock::time_point acceptAgain{};  // after the process ran out of descriptors
    std::thread thread;
};

struct THttpFront::TLoop {
    int epoll = -1;
    int wakeFd = -1;
    std::thread thread;
    // Changed by the loop's thread only, under listMutex so that other loops may look for the connection
    // that gives its place up.
    std::vector<TConn*> watched;
    std::mutex listMutex;
    std::deque<TConn*> incoming;     // given to Add, not yet watched (under mutex_)
    std::deque<TConn*> started;      // taken and read by a worker, their requests not yet whole (under mutex_)
    std::deque<TConn*> returning;    // kept connections back from a worker (under mutex_)
    std::deque<TConn*> evictions;    // marked Yielding by another loop (under mutex_)
    TClock::time_point acceptAgain{};      // after the process ran out of descriptors (the loop's thread only)
    TClock::time_point nextSweep{};        // the deadlines are checked a tenth of a second apart
};

namespace {

std::atomic<uint64_t> gConnectionIds{0};

// Marks the listening socket's events (a wake's are marked with nullptr, a connection's with itself), and a
// worker's signals of jobs.
char kListenTag;
char kGeneralJobsTag;
char kLightJobsTag;

}  // namespace

THttpFront::THttpFront(THttpFrontLimits limits, TServe serve, TIsLight isLight)
    : limits_(limits), serve_(std::move(serve)), isLight_(std::move(isLight)) {
    size_t loops = limits_.loops;
    if (loops == 0) loops = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    for (size_t i = 0; i < loops; ++i) {
        auto loop = std::make_unique<TLoop>();
        loop->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        loop->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = nullptr;
        ::epoll_ctl(loop->epoll, EPOLL_CTL_ADD, loop->wakeFd, &ev);
        loops_.push_back(std::move(loop));
    }
    generalJobsFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
    lightJobsFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
    // Each worker waits on an epoll of its own; a job's signal wakes one of those that wait, the general ones
    // first (they were added first).
    const size_t general = std::max<size_t>(1, limits_.workers);
    // As many general workers take new connections as the process has cores: each serves what it took to the
    // end, so that the cores are not shared between more requests in progress than they can run.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const size_t cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<size_t>(CPU_COUNT(&cpus))
                                                                         : std::thread::hardware_concurrency();
    const size_t acceptors = std::clamp<size_t>(limits_.acceptors ? limits_.acceptors : cores, 1, general);
    for (size_t i = 0; i < general + limits_.reservedWorkers; ++i) {
        auto worker = std::make_unique<TWorker>();
        worker->reserved = i >= general;
        worker->acceptor = i < acceptors;
        worker->loop = loops_[i % loops_.size()].get();
        worker->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        for (auto [fd, tag] : {std::pair{worker->reserved ? -1 : generalJobsFd_, &kGeneralJobsTag}, {lightJobsFd_, &kLightJobsTag}}) {
            if (fd < 0) continue;
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLEXCLUSIVE;
            ev.data.ptr = tag;
            ::epoll_ctl(worker->epoll, EPOLL_CTL_ADD, fd, &ev);
        }
        workers_.push_back(std::move(worker));
    }
    for (auto& loop : loops_) loop->thread = std::thread([this, l = loop.get()] { Loop(*l); });
    for (auto& worker : workers_) worker->thread = std::thread([this, w = worker.get()] { WorkerLoop(*w); });
}

THttpFront::~THttpFront() {
    Stop();
    for (auto& loop : loops_) {
        if (loop->wakeFd >= 0) ::close(loop->wakeFd);
        if (loop->epoll >= 0) ::close(loop->epoll);
    }
    for (auto& worker : workers_)
        if (worker->epoll >= 0) ::close(worker->epoll);
    for (int fd : {generalJobsFd_, lightJobsFd_})
        if (fd >= 0) ::close(fd);
}

void THttpFront::Wake(TLoop& loop) {
    uint64_t one = 1;
    (void)!::write(loop.wakeFd, &one, sizeof one);
}

void THttpFront::SetIdleTask(std::function<void()> task, std::chrono::milliseconds after) {
    std::lock_guard lock(mutex_);
    idleTask_ = std::move(task);
    idleAfter_ = after;
}

size_t THttpFront::OpenConnections() const { return open_.load(); }

// A new connection wakes one of the acceptors that wait on the listening socket (EPOLLEXCLUSIVE); it serves a
// complete request itself, without handing it over. When every acceptor has been busy for a while (a slow
// request each), the first loop takes the connections that wait and hands them to the other workers.
void THttpFront::Listen(int listenFd) {
    listenFd_ = listenFd;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.ptr = &kListenTag;
    for (auto& worker : workers_)
        if (worker->acceptor) ::epoll_ctl(worker->epoll, EPOLL_CTL_ADD, listenFd, &ev);
}

// Counts one more open connection, waiting while the limit is reached; false when stopping.
bool THttpFront::TakePlace() {
    size_t open = open_.load();
    for (;;) {
        if (stopping_) return false;
        if (open < limits_.maxConnections) {
            if (open_.compare_exchange_weak(open, open + 1)) return true;
            continue;
        }
        // The place of a connection still sending its request is freed, if there is one.
        EvictLeast(std::numeric_limits<double>::infinity());
        std::unique_lock lock(mutex_);
        ++addWaiting_;
        space_.wait(lock, [this] { return stopping_ || open_.load() < limits_.maxConnections; });
        --addWaiting_;
        open = open_.load();
    }
}

bool THttpFront::CountAddress(TConn* conn, const void* peerAddress) {
    const auto* peer = static_cast<const sockaddr_storage*>(peerAddress);
    unsigned char key[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (peer->ss_family == AF_INET) {
        std::memcpy(key + 12, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, 4);
    } else if (peer->ss_family == AF_INET6) {
        std::memcpy(key, &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr, 16);
    } else {
        return true;
    }
    TAddress address;
    std::memcpy(address.data(), key, sizeof key);
    std::lock_guard lock(addressMutex_);
    size_t& count = perAddress_[address];
    if (count >= limits_.maxPerAddress) {
        if (count == 0) perAddress_.erase(address);
        return false;
    }
    ++count;
    conn->address = address;
    conn->addressCount = &count;
    return true;
}

size_t THttpFront::TAddressHash::operator()(const TAddress& a) const noexcept {
    uint64_t high, low;
    std::memcpy(&high, a.data(), 8);
    std::memcpy(&low, a.data() + 8, 8);
    return std::hash<uint64_t>()(high * 0x9e3779b97f4a7c15ull ^ low);
}

// One past its address's bound: what it sent is read, so that the close after the answer is clean.
void THttpFront::TurnAway(TConn* c) {
    char chunk[16384];
    ssize_t n;
    while ((n = ::recv(c->fd, chunk, sizeof chunk, 0)) < 0 && errno == EINTR) {
    }
    Close(c, false, kBusy);
}

void THttpFront::Add(int fd) {
    auto* c = new TConn();
    c->fd = fd;
    c->loop = loops_[nextLoop_++ % loops_.size()].get();
    c->id = ++gConnectionIds;
    // One address past its bound: closed before it takes a place or waits for one.
    if (limits_.maxPerAddress > 0) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && !CountAddress(c, &peer)) {
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            TurnAway(c);
            return;
        }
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
    // The rest is done by its loop's thread.
    {
        std::lock_guard lock(mutex_);
        c->loop->incoming.push_back(c);
    }
    Wake(*c->loop);
}

// The first bytes of a new connection: most clients have sent their whole request by the time it is
// accepted, and it goes to a worker at once. One that holds no place yet (just accepted) takes a free one, or
// the place of a connection that has made less progress than it has (a complete request more than any);
// with none to take it is answered 503.
void THttpFront::Start(TConn* c, bool placed, TWorker* worker) {
    const auto now = TClock::now();
    c->state = TConnState::Head;
    c->began = now.time_since_epoch().count();
    c->deadline = now + limits_.headTimeout;
    char chunk[16384];
    ssize_t n;
    while ((n = ::recv(c->fd, chunk, sizeof chunk, 0)) < 0 && errno == EINTR) {
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        Close(c, placed);
        return;
    }
    TParse parsed = TParse::More;
    const char* answer = nullptr;
    if (n > 0) {
        c->buf.assign(chunk, static_cast<size_t>(n));
        parsed = Parse(c, answer);
    }
    if (parsed == TParse::Refused) {
        Close(c, placed, answer);
        return;
    }
    if (!placed && !TakePlaceFrom(parsed == TParse::Complete ? std::numeric_limits<double>::infinity()
                                                             : static_cast<double>(c->buf.size()))) {
        Close(c, false, kBusy);
        return;
    }
    // A worker serves what it may itself, and hands the rest over.
    if (parsed == TParse::Complete) {
        if (worker && (!worker->reserved || c->light)) ServeHere(c);
        else Dispatch(c);
    } else if (worker) {
        HandToLoop(c);
    } else {
        Watch(c);
    }
}

void THttpFront::HandToLoop(TConn* c) {
    TLoop* loop = c->loop;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            loop->started.push_back(c);
            c = nullptr;
        }
    }
    if (c) {
        Close(c);
        return;
    }
    Wake(*loop);
}

bool THttpFront::TakePlaceFrom(double progress) {
    for (size_t open = open_.load(); open < limits_.maxConnections;)
        if (open_.compare_exchange_weak(open, open + 1)) return true;
    if (!EvictLeast(progress)) return false;
    ++open_;  // over the bound until the one that gives its place up has closed
    return true;
}

// Takes the connections waiting on the listening socket (a batch, so that the loop's other connections
// get their turn), and starts each.
void THttpFront::AcceptSome(TLoop& loop) {
    for (int taken = 0; taken < 64; ++taken) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: the loop tries again a little later rather than spin.
                std::fprintf(stderr, "[HttpFront] accept: %s\n", std::strerror(errno));
                loop.acceptAgain = TClock::now() + std::chrono::milliseconds(100);
            }
            return;  // EAGAIN: none left
        }
        Take(fd, &peer, &loop, nullptr);
    }
}

// A connection just accepted: counted under its address, then started on this thread.
void THttpFront::Take(int fd, const void* peerAddress, TLoop* loop, TWorker* worker) {
    const auto& peer = *static_cast<const sockaddr_storage*>(peerAddress);
    auto* c = new TConn();
    c->fd = fd;
    c->loop = loop;
    c->id = ++gConnectionIds;
    if (limits_.maxPerAddress > 0 && !CountAddress(c, &peer)) {
        TurnAway(c);
        return;
    }
    char text[INET6_ADDRSTRLEN] = {0};
    if (peer.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        c->request.remotePort = ntohs(a->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        c->request.remotePort = ntohs(a->sin6_port);
    }
    c->request.remoteIp = text;
    Start(c, false, worker);
}

void THttpFront::Stop(std::chrono::steady_clock::time_point refuseAfter) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = stopping_ = true;
        refuseAfter_ = refuseAfter;
    }
    space_.notify_all();
    // The workers take no new connection from now on.
    if (listenFd_ >= 0)
        for (auto& worker : workers_) ::epoll_ctl(worker->epoll, EPOLL_CTL_DEL, listenFd_, nullptr);
    for (auto& loop : loops_) Wake(*loop);
    for (auto& loop : loops_)
        if (loop->thread.joinable()) loop->thread.join();
    // Nothing accepts any more: new connections are refused from now on.
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
    }
    // Signals enough for every worker to see, again and again, that the front drains: each write wakes one
    // that waits.
    const uint64_t many = uint64_t{1} << 40;
    for (size_t i = 0; i < workers_.size(); ++i)
        for (int fd : {generalJobsFd_, lightJobsFd_}) (void)!::write(fd, &many, sizeof many);
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

void THttpFront::Close(TConn* conn, bool placed, const char* answer) {
    // Its place and its address's count go before the answer, so that a client that reads it and comes back
    // at once finds them free.
    if (conn->addressCount) {
        std::lock_guard lock(addressMutex_);
        if (--*conn->addressCount == 0) perAddress_.erase(conn->address);
    }
    if (placed) --open_;
    if (answer) SendNow(conn->fd, answer);
    // A close with bytes the server never read resets the connection, and the peer may lose the answer
    // still on its way: those are shut down first. Otherwise the close alone ends it cleanly.
    if (!conn->buf.empty()) ::shutdown(conn->fd, SHUT_RDWR);
    ::close(conn->fd);
    delete conn;
    if (!placed) return;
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
    const TConnState state = c->state.load();
    if (state == TConnState::Yielding) return TParse::More;  // its loop answers it
    if (state == TConnState::Head || state == TConnState::Idle) {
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
        if (!Move(c, state, TConnState::Body)) return TParse::More;
        c->bodyStart = TClock::now();
        BodyDeadline(c, c->bodyStart);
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

// ---- the event loops -----------------------------------------------------------------------------

bool THttpFront::Move(TConn* c, TConnState from, TConnState to) {
    return c->state.compare_exchange_strong(from, to);
}

void THttpFront::Watch(TConn* c) {
    TLoop& loop = *c->loop;
    c->received = c->buf.size();
    {
        std::lock_guard lock(loop.listMutex);
        c->slot = loop.watched.size();
        loop.watched.push_back(c);
    }
    buffered_ += c->buf.size();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.ptr = c;
    ::epoll_ctl(loop.epoll, EPOLL_CTL_ADD, c->fd, &ev);
}

bool THttpFront::Unwatch(TConn* c, bool yielding) {
    TLoop& loop = *c->loop;
    {
        // Under the list's lock, where another loop marks a connection Yielding: one so marked stays for its
        // loop's Yield.
        std::lock_guard lock(loop.listMutex);
        if (!yielding && c->state.load() == TConnState::Yielding) return false;
        TConn* last = loop.watched.back();
        loop.watched[c->slot] = last;
        last->slot = c->slot;
        loop.watched.pop_back();
    }
    ::epoll_ctl(loop.epoll, EPOLL_CTL_DEL, c->fd, nullptr);
    buffered_ -= std::min(buffered_.load(), c->buf.size());
    return true;
}

// Chooses, among every loop's connections, the one to give its place up: an idle kept connection first (the
// oldest), else the one whose request, head or body, has made the least progress: the fewest bytes a second
// since its first byte (counted over one second at least, so that a young one is judged by its bytes; the
// oldest of equals). Marks it Yielding and has its loop answer and close it; false when none is idle or
// sending, or when the least has made no less progress than `progress` (the newcomer's). A connection is alive
// while it is in its loop's list, which is read under the list's lock.
bool THttpFront::EvictLeast(double progress) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        TConn* least = nullptr;
        TLoop* owner = nullptr;
        TConnState leastState = TConnState::Head;
        double leastRate = 0;
        uint64_t leastId = 0;
        const auto now = TClock::now().time_since_epoch().count();
        constexpr auto kSecond = std::chrono::duration_cast<TClock::duration>(std::chrono::seconds(1)).count();
        for (auto& loop : loops_) {
            std::lock_guard lock(loop->listMutex);
            for (TConn* c : loop->watched) {
                const TConnState state = c->state.load();
                if (state != TConnState::Idle && state != TConnState::Head && state != TConnState::Body) continue;
                const bool idle = state == TConnState::Idle;
                const double rate = idle ? -1.0
                                         : static_cast<double>(c->received.load()) * static_cast<double>(kSecond) /
                                               static_cast<double>(std::max(kSecond, now - c->began.load()));
                const bool before = !least || rate < leastRate || (rate == leastRate && c->id < leastId);
                if (before) {
                    least = c;
                    leastState = state;
                    leastRate = rate;
                    leastId = c->id;
                    owner = loop.get();
                }
            }
        }
        if (!least || leastRate >= progress) return false;
        {
            std::lock_guard lock(owner->listMutex);
            if (least->slot >= owner->watched.size() || owner->watched[least->slot] != least || least->id != leastId ||
                !Move(least, leastState, TConnState::Yielding))
                continue;  // it moved on meanwhile: look again
        }
        {
            std::lock_guard lock(mutex_);
            owner->evictions.push_back(least);
        }
        Wake(*owner);
        return true;
    }
    return false;
}

void THttpFront::Refuse(TConn* c, const char* answer) {
    if (Unwatch(c)) Close(c, true, answer);
}

void THttpFront::Advance(TConn* c) {
    const char* answer = nullptr;
    switch (Parse(c, answer)) {
        case TParse::Complete:
            if (Unwatch(c)) Dispatch(c);
            break;
        case TParse::More:
            if (c->peerClosed && Unwatch(c)) Close(c);
            break;
        case TParse::Refused: Refuse(c, answer); break;
    }
}

bool THttpFront::ReadFrom(TConn* c) {
    char chunk[65536];
    size_t round = 0;
    for (;;) {
        ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            // The next request on a kept connection has the whole head deadline from its first byte.
            const TConnState state = c->state.load();
            if (state == TConnState::Idle && Move(c, TConnState::Idle, TConnState::Head)) {
                const auto now = TClock::now();
                c->began = now.time_since_epoch().count();
                c->deadline = now + limits_.headTimeout;
            }
            c->buf.append(chunk, static_cast<size_t>(n));
            c->received = c->buf.size();
            buffered_ += static_cast<size_t>(n);
            round += static_cast<size_t>(n);
            if (buffered_ > limits_.maxBufferedBytes && c->state.load() != TConnState::Yielding) {
                Refuse(c, kBusy);
                return false;
            }
            if (round >= (1u << 20)) break;  // others get their turn
            continue;
        }
        if (n == 0) {
            c->peerClosed = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (Unwatch(c)) Close(c);
        return false;
    }
    if (round > 0 && c->state.load() == TConnState::Body) BodyDeadline(c, TClock::now());
    return true;
}

void THttpFront::OnEvent(TLoop& loop, void* tag) {
    if (!tag) {
        uint64_t v;
        (void)!::read(loop.wakeFd, &v, sizeof v);
        return;
    }
    auto* c = static_cast<TConn*>(tag);
    if (c->state.load() == TConnState::Yielding) return;  // its loop closes it with the evictions
    if (ReadFrom(c)) Advance(c);
}

// Those chosen to give their place up: an idle kept connection just closes, one that was sending is told the
// server is busy.
void THttpFront::Yield(TConn* c) {
    const bool sending = !c->buf.empty() || c->request.served == 0;
    Unwatch(c, true);
    Close(c, true, sending ? kBusy : nullptr);
}

// A kept connection waits for its next request; bytes that followed the last one count already.
void THttpFront::Rewatch(TConn* c) {
    c->peerClosed = false;
    c->request.continueSent = false;
    c->request.bytes.clear();
    const bool idle = c->buf.empty();
    const auto now = TClock::now();
    c->state = idle ? TConnState::Idle : TConnState::Head;
    c->began = now.time_since_epoch().count();
    c->deadline = now + (idle ? limits_.keepAliveTimeout : limits_.headTimeout);
    Watch(c);
    if (!idle) Advance(c);
}

bool THttpFront::TakeHandOvers(TLoop& loop) {
    std::deque<TConn*> incoming;
    std::deque<TConn*> started;
    std::deque<TConn*> returning;
    std::deque<TConn*> evictions;
    bool stopping;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(loop.incoming);
        started.swap(loop.started);
        returning.swap(loop.returning);
        evictions.swap(loop.evictions);
        stopping = stopping_;
    }
    for (TConn* c : evictions) Yield(c);
    for (TConn* c : incoming) Start(c, true);
    for (TConn* c : started) Watch(c);
    for (TConn* c : returning) Rewatch(c);
    return !stopping;
}

// Every acceptor busy with one request for longer than kStuck while connections wait: the first loop takes
// them (and reads them, and hands the whole requests to the workers' queues), so that a few slow requests
// never leave the others unanswered.
void THttpFront::AcceptIfStuck(TLoop& loop, TClock::time_point now) {
    if (listenFd_ < 0 || now < loop.acceptAgain) return;
    const auto since = (now - kStuck).time_since_epoch().count();
    for (auto& worker : workers_) {
        if (!worker->acceptor) continue;
        const auto busy = worker->busySince.load(std::memory_order_relaxed);
        if (busy == 0 || busy > since) return;
    }
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) AcceptSome(loop);
}

void THttpFront::BodyDeadline(TConn* c, TClock::time_point now) {
    if (limits_.bodyMinRate == 0) {
        if (now == c->bodyStart) c->deadline = now + limits_.bodyTimeout;
        return;
    }
    // The grace, then a second for every bodyMinRate bytes that came; never a pause past the body's time-out.
    const size_t body = c->buf.size() > c->headEnd ? c->buf.size() - c->headEnd : 0;
    const auto earned = std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double>(static_cast<double>(body) / static_cast<double>(limits_.bodyMinRate)));
    c->deadline = std::min(c->bodyStart + limits_.bodyGrace + earned, now + limits_.bodyTimeout);
}

// Connections past their deadline: an idle kept connection just closes; one that is sending its request too
// slowly is told why.
void THttpFront::SweepDeadlines(TLoop& loop, TClock::time_point now) {
    if (now < loop.nextSweep) return;
    loop.nextSweep = now + std::chrono::milliseconds(100);
    for (size_t i = 0; i < loop.watched.size();) {
        TConn* c = loop.watched[i];
        const TConnState state = c->state.load();
        if (now < c->deadline || state == TConnState::Yielding) {
            ++i;
            continue;
        }
        if (state == TConnState::Idle) {
            if (Unwatch(c)) Close(c);
        } else {
            Refuse(c, kTimeout);
        }
    }
}

void THttpFront::RunIdleTask(TClock::time_point now) {
    std::function<void()>* idleTask = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (now < nextIdleCheck_) return;
        nextIdleCheck_ = now + std::chrono::milliseconds(100);
        const TClock::time_point lastReturn{TClock::duration(lastReturn_.load())};
        if (idleTask_ && servedSinceIdle_ && serving_ == 0 && now - lastReturn >= idleAfter_ &&
            servedSinceIdle_.exchange(false))
            idleTask = &idleTask_;
    }
    if (idleTask) (*idleTask)();
}

// Stopping: connections still waiting for their request are closed.
void THttpFront::CloseAll(TLoop& loop) {
    std::deque<TConn*> incoming;
    std::deque<TConn*> started;
    std::deque<TConn*> returning;
    std::deque<TConn*> evictions;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(loop.incoming);
        started.swap(loop.started);
        returning.swap(loop.returning);
        evictions.swap(loop.evictions);
    }
    // Those marked Yielding are still in the list.
    while (!loop.watched.empty()) {
        TConn* c = loop.watched.back();
        Unwatch(c, true);
        Close(c);
    }
    for (TConn* c : incoming) Close(c);
    for (TConn* c : started) Close(c);
    for (TConn* c : returning) Close(c);
}

void THttpFront::Loop(TLoop& loop) {
    std::vector<epoll_event> events(256);
    const bool first = &loop == loops_.front().get();
    // The first loop looks at the acceptors often; the others wake for their connections and the sweep.
    const int timeout = first ? static_cast<int>(kStuck.count()) : 100;
    for (;;) {
        const int n = ::epoll_wait(loop.epoll, events.data(), static_cast<int>(events.size()), timeout);
        for (int i = 0; i < n; ++i) OnEvent(loop, events[i].data.ptr);
        if (!TakeHandOvers(loop)) break;
        const auto now = TClock::now();
        if (first) AcceptIfStuck(loop, now);
        SweepDeadlines(loop, now);
        if (first) RunIdleTask(now);
    }
    CloseAll(loop);
}

// The request's bytes go to the request; bytes that followed it stay for the next one.
void THttpFront::TakeRequest(TConn* conn) {
    conn->request.fd = conn->fd;
    if (conn->end == conn->buf.size()) {
        conn->request.bytes.swap(conn->buf);
        conn->buf.clear();
    } else {
        conn->request.bytes.assign(conn->buf, 0, conn->end);
        conn->buf.erase(0, conn->end);
    }
    ++serving_;
}

void THttpFront::Dispatch(TConn* conn) {
    conn->state = TConnState::Queued;
    TakeRequest(conn);
    const bool light = conn->light;
    {
        std::lock_guard lock(mutex_);
        (light ? light_ : general_).push_back(conn);
        ++(light ? lightQueued_ : generalQueued_);
    }
    // A worker that waits is signalled (one of the general ones first, even for a light request, since those
    // were added first); one that is busy looks at the queues before it waits again.
    const size_t idle = idleGeneral_.load() + (light ? idleReserved_.load() : 0);
    if (idle > 0) {
        const uint64_t one = 1;
        (void)!::write(light ? lightJobsFd_ : generalJobsFd_, &one, sizeof one);
    }
}

// ---- workers --------------------------------------------------------------------------------------

bool THttpFront::JobsFor(bool reserved) const {
    return lightQueued_.load() > 0 || (!reserved && generalQueued_.load() > 0);
}

THttpFront::TConn* THttpFront::TakeJob(bool reserved, bool& refuse) {
    if (!JobsFor(reserved)) return nullptr;
    std::lock_guard lock(mutex_);
    TConn* conn = nullptr;
    if (!reserved && !general_.empty()) {
        conn = general_.front();
        general_.pop_front();
        --generalQueued_;
    } else if (!light_.empty()) {
        conn = light_.front();
        light_.pop_front();
        --lightQueued_;
    } else {
        return nullptr;
    }
    refuse = stopping_ && TClock::now() >= refuseAfter_;
    return conn;
}

void THttpFront::ServeHere(TConn* conn) {
    TakeRequest(conn);
    Serve(conn, false);
}

void THttpFront::Serve(TConn* conn, bool refuse) {
    conn->state = TConnState::Serving;
    if (refuse) {
        // The stop's time is up: a request no worker took yet is refused rather than begun.
        SendNow(conn->fd, kBusy);
        Returned(conn, false);
        return;
    }
    bool keep = false;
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

// Takes one connection of the listening socket on a worker's thread; a complete request is served at once.
void THttpFront::AcceptOne(TWorker& worker) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors or memory: this worker tries again a little later rather than spin.
            std::fprintf(stderr, "[HttpFront] accept: %s\n", std::strerror(errno));
            ::epoll_ctl(worker.epoll, EPOLL_CTL_DEL, listenFd_, nullptr);
            worker.acceptPaused = true;
            worker.acceptAgain = TClock::now() + std::chrono::milliseconds(100);
        }
        return;  // EAGAIN: another took it
    }
    Take(fd, &peer, worker.loop, &worker);
}

void THttpFront::WorkerLoop(TWorker& worker) {
    std::atomic<size_t>& idle = worker.reserved ? idleReserved_ : idleGeneral_;
    epoll_event events[4];
    for (;;) {
        bool refuse = false;
        if (TConn* conn = TakeJob(worker.reserved, refuse)) {
            if (worker.acceptor) worker.busySince.store(TClock::now().time_since_epoch().count(), std::memory_order_relaxed);
            Serve(conn, refuse);
            worker.busySince.store(0, std::memory_order_relaxed);
            continue;
        }
        if (draining_.load()) return;  // draining and nothing left for this worker
        // Counted idle before the queues are looked at again, so that a job queued meanwhile signals it.
        ++idle;
        if (JobsFor(worker.reserved)) {
            --idle;
            continue;
        }
        if (worker.acceptPaused && TClock::now() >= worker.acceptAgain && !stopping_.load() && listenFd_ >= 0) {
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLEXCLUSIVE;
            ev.data.ptr = &kListenTag;
            ::epoll_ctl(worker.epoll, EPOLL_CTL_ADD, listenFd_, &ev);
            worker.acceptPaused = false;
        }
        const int n = ::epoll_wait(worker.epoll, events, 4, worker.acceptPaused ? 100 : -1);
        --idle;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.ptr == &kListenTag) {
                if (stopping_.load()) continue;
                worker.busySince.store(TClock::now().time_since_epoch().count(), std::memory_order_relaxed);
                AcceptOne(worker);
                worker.busySince.store(0, std::memory_order_relaxed);
            } else {
                // A job's signal, taken by this worker: the job itself is taken above.
                uint64_t v;
                (void)!::read(events[i].data.ptr == &kLightJobsTag ? lightJobsFd_ : generalJobsFd_, &v, sizeof v);
            }
        }
    }
}

void THttpFront::Returned(TConn* conn, bool keep) {
    // What the idle task reads, written only when it changes: under load these lines stay shared between the
    // cores instead of moving with every request (the last request of a busy spell sets the time).
    if (serving_.load(std::memory_order_relaxed) == 1) lastReturn_ = TClock::now().time_since_epoch().count();
    if (!servedSinceIdle_.load(std::memory_order_relaxed)) servedSinceIdle_ = true;
    --serving_;
    TLoop* loop = conn->loop;
    if (keep) {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            conn->state = TConnState::Returning;
            loop->returning.push_back(conn);
            conn = nullptr;
        }
    }
    if (conn) {
        Close(conn);
        return;
    }
    Wake(*loop);
}

}  // namespace horse
