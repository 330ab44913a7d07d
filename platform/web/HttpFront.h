// The front of the HTTP server: accepted connections wait here, not on a worker, until a whole request has
// arrived.
//
// As many general workers as the process has cores (`acceptors`) wait on the listening socket, each on an
// epoll of its own (EPOLLEXCLUSIVE: a new connection wakes one). A worker that takes a connection reads what
// came with it and, when that is a whole request, serves it on its own thread to the end: most requests are
// never handed from one thread to another, and the cores are not shared by more requests in progress than
// they run. When every acceptor has been busy with one request for a few milliseconds while connections wait,
// the first event loop takes them and hands their requests to the other workers' queues. A connection whose
// request is not whole goes to an event loop (threads with an epoll each), which watches what it sends: the
// request's
// head within a deadline that starts when the connection is taken (or, on a kept connection, when the first
// byte of its next request came), then the body (by Content-Length or chunked framing): with a minimum rate,
// the body must have come at that rate on average once a grace has passed since its head, and no pause may
// last past the body's time-out; without one, the whole body comes within that time-out. A connection that
// misses a deadline is answered 408 (with Retry-After) and closed; a head larger than the limit is answered
// 431, a body larger than the limit 413, a body that would take the bytes held for all connections past their
// limit 503. An "Expect: 100-continue" is answered by the front.
//
// Complete requests a loop read go to the workers' queues. A request for a path marked light (one whose route
// needs no database) may also be served by a few reserved workers, so such routes are answered while every
// general worker waits on something slow; a queued request signals a worker's eventfd only while one waits
// (a general one first). Serve() writes the answer on the worker and says whether the connection
// stays open for another request; the front then watches it again, with any bytes that followed the request.
//
// At most `maxConnections` connections are open at once. When they are all taken, a new connection takes the
// place of the one whose request, head or body, has made the least progress (an idle kept connection first,
// then the fewest bytes a second), provided the newcomer has made more (a complete request more than any):
// the one that gives its place up is answered 503 with Retry-After (an idle kept one just closes); a newcomer
// that finds none to take is answered so itself. Add() waits for a place instead. At most `maxPerAddress`
// connections (0: no bound) come from one peer address: one past that is answered 503 with Retry-After and
// closed at once, so that one client cannot take the places of all the others. Stop() closes the connections still waiting for their request,
// lets the workers finish the requests they hold and the ones already complete, and joins every thread; a
// complete request that no worker took before `refuseAfter` is answered 503 and closed instead.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace horse {

struct THttpFrontLimits {
    size_t loops = 0;  // event loops; 0: one per core, at most 4
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds bodyTimeout{60000};
    std::chrono::milliseconds keepAliveTimeout{5000};
    // Once `bodyGrace` has passed since its head was complete, a body must have arrived at `bodyMinRate` bytes a
    // second on average, and it never pauses longer than `bodyTimeout`; with no minimum rate (0), the whole body
    // arrives within `bodyTimeout`.
    size_t bodyMinRate = 0;
    std::chrono::milliseconds bodyGrace{10000};
    size_t maxHeadBytes = 64 * 1024;
    size_t maxBodyBytes = 64u * 1024u * 1024u;
    size_t maxBufferedBytes = 1024u * 1024u * 1024u;
    size_t maxConnections = 1000;
    size_t maxPerAddress = 0;
    size_t workers = 64;
    size_t acceptors = 0;  // general workers that take new connections; 0: one per core the process may use
    size_t reservedWorkers = 2;
};

// One complete request handed to a worker.
struct THttpFrontRequest {
    int fd = -1;
    std::string bytes;          // the request line, headers and body, exactly as received
    bool continueSent = false;  // the front answered "100 Continue" already
    int served = 0;             // requests served on this connection before this one
    std::string remoteIp;       // the peer, as accepted (empty for a socket given to Add)
    int remotePort = 0;
};

// Where a connection is. Every hand-over sets it: the loop that watches a connection moves it between Idle,
// Head and Body, hands it to the workers (Queued), a worker takes it (Serving) and hands a kept one back
// (Returning); another loop that needs its place marks a watched one Yielding, and its own loop then answers
// and closes it. The eviction, the deadlines and the rate checks read nothing else to know what a connection
// is doing.
enum class TConnState : unsigned char {
    Incoming,   // taken (accepted, or given to Add), not yet read by its loop
    Idle,       // kept open after an answer, watched, no byte of its next request yet
    Head,       // watched, its request's head arriving
    Body,       // watched, its head complete, its body arriving
    Queued,     // its request complete, waiting for a worker
    Serving,    // in a worker's hands
    Returning,  // kept after its answer, on its way back to its loop
    Yielding,   // chosen to give its place up; its loop answers and closes it
};

class THttpFront {
public:
    // Writes the answer of one request; returns true to keep the connection open for another.
    using TServe = std::function<bool(THttpFrontRequest& request)>;
    // Whether a request (method and target as sent) may go to the reserved workers.
    using TIsLight = std::function<bool(std::string_view method, std::string_view target)>;

    THttpFront(THttpFrontLimits limits, TServe serve, TIsLight isLight);
    ~THttpFront();
    THttpFront(const THttpFront&) = delete;
    THttpFront& operator=(const THttpFront&) = delete;

    // Accepts the connections of a listening socket (non-blocking, bound and listening), which the front
    // owns from now on: Stop closes it. Accepted sockets inherit its options (TCP_NODELAY).
    void Listen(int listenFd);
    // Takes a socket accepted elsewhere; waits while the connection limit is reached. Closes it when stopping.
    void Add(int fd);
    void Stop(std::chrono::steady_clock::time_point refuseAfter = std::chrono::steady_clock::time_point::max());

    // Connections open now (waiting, queued or being served).
    size_t OpenConnections() const;

    // A task the front's thread runs once no request has been in a worker's hands for `after`, once after
    // each busy spell (within a tenth of a second of that moment). Set before requests arrive.
    void SetIdleTask(std::function<void()> task, std::chrono::milliseconds after);

    struct TConn;

private:
    struct TLoop;
    using TTime = std::chrono::steady_clock::time_point;
    enum class TParse { More, Complete, Refused };
    TParse Parse(TConn* conn, const char*& answer);

    // The event loop of one thread, in its steps.
    void Loop(TLoop& loop);
    void OnEvent(TLoop& loop, void* tag);
    // Reads what a watched connection sent; false when it was closed.
    bool ReadFrom(TConn* conn);
    // Acts on what a watched connection holds now: dispatches, refuses or keeps watching it.
    void Advance(TConn* conn);
    // Stops watching a connection, answers it and closes it.
    void Refuse(TConn* conn, const char* answer);
    // Takes what other threads handed to the loop (new connections, kept ones back from a worker, those
    // chosen to give their place up); false when the front stops.
    bool TakeHandOvers(TLoop& loop);
    void Rewatch(TConn* conn);     // a kept connection back from a worker
    void Yield(TConn* conn);       // one chosen to give its place up
    void AcceptIfStuck(TLoop& loop, TTime now);
    void SweepDeadlines(TLoop& loop, TTime now);
    // The deadline of a body, after its head or a read of it at `now`.
    void BodyDeadline(TConn* conn, TTime now);
    void RunIdleTask(TTime now);   // on the first loop's thread, once a tenth of a second at most
    void CloseAll(TLoop& loop);    // at the stop

    // Moves a watched connection from one state to another unless another loop chose it to give its place
    // up meanwhile (then false, and it stays Yielding).
    static bool Move(TConn* conn, TConnState from, TConnState to);

    struct TWorker;
    void WorkerLoop(TWorker& worker);
    // Whether a job waits that such a worker may take; takes one (`refuse`: the stop's time is up for it).
    bool JobsFor(bool reserved) const;
    TConn* TakeJob(bool reserved, bool& refuse);
    void Serve(TConn* conn, bool refuse);
    // A worker takes a connection of the listening socket and serves its request itself when it is whole.
    void AcceptOne(TWorker& worker);
    void Take(int fd, const void* peer, TLoop* loop, TWorker* worker);  // peer: its sockaddr_storage
    void ServeHere(TConn* conn);
    // A connection a worker took whose request is not whole goes to its loop to be watched.
    void HandToLoop(TConn* conn);
    void TakeRequest(TConn* conn);
    void Dispatch(TConn* conn);
    void Returned(TConn* conn, bool keep);
    // `placed`: the connection holds a place (counted in open_); `answer`: what it is told before it closes.
    void Close(TConn* conn, bool placed = true, const char* answer = nullptr);
    void Wake(TLoop& loop);
    bool TakePlace();
    // Counts the connection under its peer's address; false when that address holds its most already.
    bool CountAddress(TConn* conn, const void* peer);
    void TurnAway(TConn* conn);  // past its address's bound: answered 503 and closed
    // Reads what arrived with a new connection and dispatches, refuses or watches it (its loop's thread).
    // `worker`: the worker that took it from the listening socket (else its loop's thread).
    void Start(TConn* conn, bool placed, TWorker* worker = nullptr);
    // Counts one more open connection: a free place, or the place of one that has made less progress than
    // `progress` (the newcomer's: its bytes, or infinity for a complete request).
    bool TakePlaceFrom(double progress);
    bool EvictLeast(double progress);
    void Watch(TConn* conn);    // the connection's loop's thread only
    // The same; false (and the connection stays watched) when it is Yielding, unless `yielding`.
    bool Unwatch(TConn* conn, bool yielding = false);
    void AcceptSome(TLoop& loop);

    THttpFrontLimits limits_;
    TServe serve_;
    TIsLight isLight_;

    std::vector<std::unique_ptr<TLoop>> loops_;
    std::atomic<size_t> nextLoop_{0};  // the loop a socket given to Add goes to
    std::atomic<int> listenFd_{-1};

    mutable std::mutex mutex_;
    std::condition_variable space_;   // Add waits for a free place
    std::deque<TConn*> general_;      // complete requests for any worker
    std::deque<TConn*> light_;        // complete requests that reserved workers may take too
    // Counted without the lock: a worker looks at the queues without it, and a job signals a worker's
    // eventfd only while some wait.
    std::atomic<size_t> generalQueued_{0}, lightQueued_{0};
    std::atomic<size_t> idleGeneral_{0}, idleReserved_{0};  // workers waiting on their epoll
    int generalJobsFd_ = -1;  // a signal (a count) for each general job queued while a worker waited
    int lightJobsFd_ = -1;    // the same for light jobs: general workers wait on it, reserved ones too
    // Counted without the lock, so that a request takes it only to be queued and to be taken from the queue.
    std::atomic<size_t> open_{0};
    std::atomic<int> addWaiting_{0};        // Add() waits for a place (under the lock)
    std::atomic<size_t> serving_{0};        // requests dispatched and not yet returned
    std::atomic<bool> servedSinceIdle_{false};  // a request returned since the idle task last ran
    std::atomic<std::chrono::steady_clock::rep> lastReturn_{0};
    std::function<void()> idleTask_;
    TTime nextIdleCheck_{};  // under the lock
    std::chrono::milliseconds idleAfter_{0};
    std::atomic<bool> stopping_{false};  // written under the lock
    std::atomic<bool> draining_{false};
    std::chrono::steady_clock::time_point refuseAfter_ = std::chrono::steady_clock::time_point::max();
    bool stopped_ = false;

    // Open connections by peer address (16 bytes, IPv4 mapped), while maxPerAddress is set.
    using TAddress = std::array<unsigned char, 16>;
    struct TAddressHash {
        size_t operator()(const TAddress& a) const noexcept;
    };
    std::mutex addressMutex_;
    std::unordered_map<TAddress, size_t, TAddressHash> perAddress_;

    std::atomic<size_t> buffered_{0};  // bytes held by connections being read

    std::vector<std::unique_ptr<TWorker>> workers_;
};

}  // namespace horse
