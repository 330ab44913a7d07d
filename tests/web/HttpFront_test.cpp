// The front of the HTTP server over real sockets on 127.0.0.1: slow and idle connections never hold the
// workers, deadlines for the head and the body, the limits it answers by itself, bodies framed by length or
// chunks, "Expect: 100-continue", kept connections with pipelined requests, the reserved workers of light
// routes, and the requests and answers as the web layer reads and writes them on the wire.
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "platform/web/HttpFront.h"
#include "platform/web/HttpWire.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using horse::THorse;

namespace {

// A raw client socket to the server.
class TRawClient {
public:
    // `from`: the local address to send from (another loopback address is another client).
    explicit TRawClient(const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            (void)::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(THorse::Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        timeval tv{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    ~TRawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    void Send(const std::string& bytes) { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything until the server closes the connection (or 10 s pass).
    std::string ReadAll() {
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    // Reads until `text` has arrived `times` times (or the connection ends).
    std::string ReadUntil(const std::string& text, int times = 1) {
        std::string out;
        char buf[4096];
        auto count = [&] {
            int c = 0;
            for (size_t p = out.find(text); p != std::string::npos; p = out.find(text, p + 1)) ++c;
            return c;
        };
        while (count() < times) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Blocks the "/slow" route until released.
struct TGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
    void Wait() {
        std::unique_lock lock(mutex);
        ++waiting;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
        --waiting;
    }
    void WaitForWaiters(int n) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return waiting >= n; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TGate* gGate = nullptr;

class HttpFront : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        THorse::Reset();
        THorse::Get("/ping", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send("pong"); });
        THorse::Post("/echo", [](horse::THorseRequest& req, horse::THorseResponse& res) { res.Send(req.Body()); });
        THorse::Get("/slow", [](horse::THorseRequest&, horse::THorseResponse& res) {
            gGate->Wait();
            res.Send("slow");
        });
        THorse::Get("/light", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send("light"); });
        // Works for longer than the time an answer has to be written (the body's deadline, 2 s here), then
        // answers more than the socket takes at once.
        THorse::Get("/long", [](horse::THorseRequest&, horse::THorseResponse& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            res.Send(std::string(16 * 1024 * 1024, 'x'));
        });
        THorse::LightRoute("/light");
        // Answers of 600 kB: one that holds its share while it waits, one as it comes, and one whose writer
        // is refused by the budget and answers the failure by itself.
        THorse::Get("/held-answer", [](horse::THorseRequest&, horse::THorseResponse& res) {
            horse::TAnswerBudget::Cover(600 * 1024);
            gGate->Wait();
            res.Send(std::string(600 * 1024, 'h'));
        });
        THorse::Get("/answer", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send(std::string(600 * 1024, 'a')); });
        // Answers what the request brought (as JSON); headers of the request shape the answer: X-Status its
        // status, X-Set one header "name=value", X-Pieces a body written in pieces, X-Text a text body.
        THorse::AddRoute(horse::TMethodType::mtAny, "/inspect/:what", {[](horse::THorseRequest& req, horse::THorseResponse& res, const horse::TNextProc&) {
            if (auto* status = req.Headers().Find("X-Status")) res.Status(std::stoi(*status));
            if (auto* set = req.Headers().Find("X-Set")) res.AddHeader(set->substr(0, set->find('=')), set->substr(set->find('=') + 1));
            if (req.Headers().ContainsKey("X-Pieces")) {
                auto n = std::make_shared<int>(0);
                res.SendJsonPieces([n](std::string& out) {
                    if (++*n != 2) out += "[" + std::to_string(*n) + "]";  // the second piece is empty
                    return *n < 3;
                });
                return;
            }
            if (req.Headers().ContainsKey("X-Text")) {
                res.Send("plain");
                return;
            }
            horse::json j = {{"method", req.Method()}, {"path", req.PathInfo()}, {"raw", req.RawQueryString()},
                             {"body", req.Body()}, {"remote", req.RemoteAddr()}};
            for (const auto& [k, v] : req.Query()) j["query"][k] = v;
            for (const auto& [k, v] : req.Headers()) j["headers"][k] = v;
            for (const auto& f : req.ContentFields()) j["fields"].push_back({f.name, f.content, f.filename, f.contentType});
            res.Send(j);
        }});
        // A route that refuses every request (as one that needs a token refuses a request without one), a
        // list, and an upload that answers the size of what it received.
        THorse::Post("/api/v1/nimbrel/checkVersion", [](horse::THorseRequest&, horse::THorseResponse& res) {
            res.Send("Token not found").Status(401);
        });
        THorse::Get("/list", [](horse::THorseRequest&, horse::THorseResponse& res) { res.Send(horse::json::array({1, 2, 3})); });
        THorse::Post("/upload", [](horse::THorseRequest& req, horse::THorseResponse& res) {
            res.Send(std::to_string(req.Body().size()));
        });
        THorse::Get("/caught", [](horse::THorseRequest&, horse::THorseResponse& res) {
            try {
                horse::TAnswerBudget::Cover(600 * 1024);
                res.Send(std::string(600 * 1024, 'c'));
            } catch (const std::exception& e) {
                res.Send(std::string("falhou: ") + e.what()).Status(400);
            }
        });
    }
    static void TearDownTestSuite() { THorse::Reset(); }

    void Start(int workers, bool keepAlive = false) {
        THorse::WorkerThreads(workers);
        THorse::KeepConnectionAlive(keepAlive);
        THorse::RequestTimeouts(1, 2);
        THorse::Listen(0, "127.0.0.1", nullptr);
    }
    void TearDown() override {
        if (gGate) gGate->Open();
        THorse::StopListen();
        delete gGate;
        gGate = nullptr;
        THorse::KeepConnectionAlive(false);
        THorse::MaxConnections(1000);
        THorse::ConnectionsPerAddress(0);
        THorse::BodyMinRate(0);
    }
    // Serves with head and body deadlines long enough for the slow clients of a test to stay.
    void StartPatient(int workers) {
        THorse::WorkerThreads(workers);
        THorse::KeepConnectionAlive(false);
        THorse::RequestTimeouts(30, 30);
        THorse::Listen(0, "127.0.0.1", nullptr);
    }

    static httplib::Result Get(const std::string& path) {
        httplib::Client c("127.0.0.1", THorse::Port());
        c.set_read_timeout(5, 0);
        c.set_connection_timeout(5, 0);
        return c.Get(path);
    }
    // Waits (at most 10 s) until at least n connections are open.
    static bool WaitForOpenConnections(size_t n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (THorse::OpenConnections() < n) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::yield();
        }
        return true;
    }
};

}  // namespace

TEST_F(HttpFront, SlowAndIdleConnectionsNeverHoldTheWorkers) {
    Start(4);
    // 200 connections: half send a part of their head, half nothing at all.
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<TRawClient>());
        ASSERT_TRUE(slow.back()->Connected());
        if (i % 2 == 0) slow.back()->Send("GET /ping HTTP/1.1\r\nHost: x\r\n");
    }
    // Those that sent a part of their head are open; the silent ones may still wait in the kernel, which
    // hands over a connection once its first bytes arrive.
    ASSERT_TRUE(WaitForOpenConnections(100));
    for (int i = 0; i < 20; ++i) {
        auto res = Get("/ping");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "pong");
    }
    // Past the head deadline each slow one is answered 408 and closed; a silent one is closed, answered
    // 408 if it was handed over.
    EXPECT_EQ(slow[0]->ReadAll().rfind("HTTP/1.1 408", 0), 0u);
    const std::string silent = slow[1]->ReadAll();
    EXPECT_TRUE(silent.empty() || silent.rfind("HTTP/1.1 408", 0) == 0) << silent;
}

// One address holds at most its bound of connections: past it a connection is answered 503 with Retry-After
// and closed as soon as it is taken, the first ones stay, and a client of another address is served.
TEST_F(HttpFront, OneAddressHoldsAtMostItsBoundOfConnections) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    // Both ends of each connection are in this process.
    const size_t count = std::min<size_t>(1100, (files.rlim_cur - 200) / 2);
    constexpr size_t kBound = 100;
    ASSERT_GT(count, kBound + 100);
    THorse::ConnectionsPerAddress(kBound);
    StartPatient(4);
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (size_t i = 0; i < count; ++i) {
        slow.push_back(std::make_unique<TRawClient>());
        ASSERT_TRUE(slow.back()->Connected()) << i;
        // The one just past the bound sends a whole request: it is answered all the same.
        slow.back()->Send(i == kBound ? "GET /ping HTTP/1.1\r\nHost: x\r\n\r\n" : "G");
    }
    // Every connection past the bound is answered and closed: waits (on the sockets' events) until they all are.
    std::vector<bool> closed(count, false);
    size_t closedCount = 0, answered = 0;
    std::string unanswered;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         closedCount < count - kBound && std::chrono::steady_clock::now() < until;) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < count; ++i)
            if (!closed[i]) {
                fds.push_back({slow[i]->Fd(), POLLIN, 0});
                which.push_back(i);
            }
        if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const std::string answer = slow[which[k]]->ReadAll();
            closed[which[k]] = true;
            ++closedCount;
            if (answer.rfind("HTTP/1.1 503", 0) == 0 && answer.find("\r\nRetry-After: ") != std::string::npos) ++answered;
            else if (unanswered.empty()) unanswered = std::to_string(which[k]) + ": " + answer;
        }
    }
    EXPECT_EQ(closedCount, count - kBound);
    EXPECT_EQ(answered, count - kBound) << unanswered;
    EXPECT_TRUE(closed[kBound]);
    EXPECT_EQ(THorse::OpenConnections(), kBound);
    // Another address is another client.
    TRawClient other("127.0.0.2");
    ASSERT_TRUE(other.Connected());
    other.Send("GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string answer = other.ReadAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("pong"), std::string::npos);
    // Nothing else was closed: the ones within the bound still wait for the rest of their head.
    size_t open = 0;
    for (size_t i = 0; i < count; ++i) {
        if (closed[i]) continue;
        char b;
        const ssize_t n = ::recv(slow[i]->Fd(), &b, 1, MSG_DONTWAIT);
        open += n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    EXPECT_EQ(open, kBound);
}

// With every place taken, a new connection takes the place of one that has sent the least of its head;
// one further along keeps its place and is answered once its head is whole; a newcomer that has sent no more
// than any of them is answered 503 itself.
TEST_F(HttpFront, WhenThePlacesRunShortTheConnectionsThatSentLeastOfTheirHeadGoFirst) {
    constexpr int kPlaces = 50;
    THorse::MaxConnections(kPlaces);
    StartPatient(4);
    TRawClient further;
    further.Send("GET /ping HTTP/1.1\r\nHost: x\r\n");
    ASSERT_TRUE(WaitForOpenConnections(1));
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 1; i < kPlaces; ++i) {
        slow.push_back(std::make_unique<TRawClient>());
        slow.back()->Send("GET");
    }
    ASSERT_TRUE(WaitForOpenConnections(kPlaces));
    // Three bytes a second for three seconds beat its one.
    TRawClient late;
    late.Send("G");
    const std::string refused = late.ReadAll();
    EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
    EXPECT_NE(refused.find("\r\nRetry-After: "), std::string::npos) << refused;
    for (int i = 0; i < 5; ++i) {
        auto res = Get("/ping");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->body, "pong");
    }
    further.Send("Connection: close\r\n\r\n");
    const std::string answer = further.ReadAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    // The one that lost its place was told why.
    size_t busy = 0;
    for (auto& c : slow) {
        char buf[128];
        const ssize_t n = ::recv(c->Fd(), buf, sizeof buf, MSG_DONTWAIT);
        const std::string text = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
        busy += text.rfind("HTTP/1.1 503", 0) == 0 && text.find("\r\nRetry-After: ") != std::string::npos;
    }
    EXPECT_GE(busy, 1u);
}

TEST_F(HttpFront, SlowBodiesYieldTheirPlacesAndMeetAMinimumRate) {
    constexpr int kPlaces = 48, kPerAddress = 16, kAddresses = 4;
    THorse::MaxConnections(kPlaces);
    THorse::ConnectionsPerAddress(kPerAddress);
    THorse::BodyMinRate(1000);  // after a grace of the head's time-out, 1 s here
    THorse::WorkerThreads(4);
    THorse::RequestTimeouts(1, 30);
    THorse::Listen(0, "127.0.0.1", nullptr);

    const std::string head = "POST /api/v1/nimbrel/checkVersion HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Content-Length: 1000000\r\n\r\n";
    std::atomic<bool> attacking{true};
    struct TTally {
        int timeouts = 0, busy = 0, other = 0;
        std::string example;
    };
    auto attack = std::async(std::launch::async, [&] {
        TTally tally;
        std::vector<std::unique_ptr<TRawClient>> conns;
        std::vector<std::string> from;
        auto open = [&](size_t i) {
            conns[i] = std::make_unique<TRawClient>(from[i].c_str());
            conns[i]->Send(head);
        };
        for (int a = 0; a < kAddresses; ++a)
            for (int k = 0; k < kPerAddress; ++k) from.push_back("127.0.0." + std::to_string(2 + a));
        conns.resize(from.size());
        for (size_t i = 0; i < conns.size(); ++i) open(i);
        auto nextByte = std::chrono::steady_clock::now();
        std::vector<bool> answered(conns.size(), false);
        while (attacking) {
            // A byte of every body a third of a second apart, each answered one back with a new head; in
            // between, the answers.
            if (std::chrono::steady_clock::now() >= nextByte) {
                for (size_t i = 0; i < conns.size(); ++i) {
                    if (answered[i]) open(i);
                    else conns[i]->Send("{");
                    answered[i] = false;
                }
                nextByte += std::chrono::milliseconds(300);
            }
            std::vector<pollfd> fds;
            for (size_t i = 0; i < conns.size(); ++i) fds.push_back({answered[i] ? -1 : conns[i]->Fd(), POLLIN, 0});
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextByte - std::chrono::steady_clock::now());
            if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait.count()))) <= 0) continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                char buf[512];
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                const std::string answer = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
                const bool retry = answer.find("\r\nRetry-After: ") != std::string::npos;
                if (retry && answer.rfind("HTTP/1.1 408", 0) == 0) ++tally.timeouts;
                else if (retry && answer.rfind("HTTP/1.1 503", 0) == 0) ++tally.busy;
                else if (++tally.other == 1) tally.example = n < 0 ? std::strerror(errno) : answer;
                answered[i] = true;
            }
        }
        return tally;
    });

    // An honest upload of 8 MB at 3 MB a second, from a fifth address: its head, then its body in pieces.
    auto upload = std::async(std::launch::async, [] {
        TRawClient c("127.0.0.6");
        const size_t size = 8u << 20, piece = 64u << 10;
        const std::string bytes(piece, 'u');
        std::string first = "POST /upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
        auto at = std::chrono::steady_clock::now();
        for (size_t sent = 0; sent < size; sent += piece) {
            const std::string out = first + bytes;
            first.clear();
            if (::send(c.Fd(), out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
                return "sent " + std::to_string(sent) + ": " + std::strerror(errno) + ": " + c.ReadAll();
            std::this_thread::sleep_until(at += std::chrono::microseconds(piece * 1000000 / (3u << 20)));  // the pace
        }
        return c.ReadAll();
    });
    struct TEnd {
        std::atomic<bool>& attacking;
        ~TEnd() { attacking = false; }
    } end{attacking};
    // A list from the fifth address every 50 ms, as long as the upload lasts (3 s at least).
    std::chrono::milliseconds slowest{0};
    int lists = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (auto next = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() < until ||
                                                       upload.wait_for(std::chrono::seconds(0)) != std::future_status::ready;) {
        std::this_thread::sleep_until(next += std::chrono::milliseconds(50));  // the pace
        const auto t0 = std::chrono::steady_clock::now();
        TRawClient c("127.0.0.6");
        c.Send("GET /list HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string answer = c.ReadAll();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        if (answer.rfind("HTTP/1.1 200", 0) != 0 || answer.find("[1,2,3]") == std::string::npos) {
            ADD_FAILURE() << "list " << lists << ": " << answer;
            break;
        }
        slowest = std::max(slowest, took);
        ++lists;
        if (std::chrono::steady_clock::now() > until + std::chrono::seconds(20)) break;
    }
    const std::string uploaded = upload.get();
    attacking = false;
    const TTally tally = attack.get();
    EXPECT_LT(slowest.count(), 1000) << lists << " lists";
    EXPECT_EQ(uploaded.rfind("HTTP/1.1 200", 0), 0u) << uploaded;
    EXPECT_NE(uploaded.find("\r\n\r\n8388608"), std::string::npos) << uploaded;
    // Both ways out were taken, and every one was answered.
    EXPECT_GT(tally.timeouts, 0);
    EXPECT_GT(tally.busy, 0);
    EXPECT_EQ(tally.other, 0) << tally.example;
    std::printf("lists %d (slowest %lld ms), slow bodies answered 408: %d, 503: %d\n", lists,
                static_cast<long long>(slowest.count()), tally.timeouts, tally.busy);
}

TEST_F(HttpFront, ABodyThatArrivesTooSlowlyIsDropped) {
    Start(2);
    TRawClient c;
    c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n12345");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.ReadAll().rfind("HTTP/1.1 408", 0), 0u);
    // The body's own deadline (2 s), not the head's.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
}

// With a minimum rate, a body that keeps it outlasts the body's time-out (which then bounds only its pauses),
// and one that falls below it is dropped once the grace (the head's time-out) is over.
TEST_F(HttpFront, ABodyKeepsItsMinimumRateOrIsDropped) {
    THorse::BodyMinRate(1000);
    Start(2);  // head 1 s, body 2 s
    auto paced = std::async(std::launch::async, [] {
        TRawClient c;
        c.Send("POST /upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 30000\r\n\r\n");
        auto at = std::chrono::steady_clock::now();
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_until(at += std::chrono::milliseconds(100));  // 10 kB a second, 3 s in all
            c.Send(std::string(1000, 'p'));
        }
        return c.ReadAll();
    });
    TRawClient slow;
    const auto t0 = std::chrono::steady_clock::now();
    slow.Send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 30000\r\n\r\n");
    std::string answer;
    for (auto at = t0; answer.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5);) {
        std::this_thread::sleep_until(at += std::chrono::milliseconds(200));  // 5 bytes a second
        slow.Send("s");
        pollfd p{slow.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) answer = slow.ReadAll();
    }
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nRetry-After: "), std::string::npos) << answer;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(1800));  // the grace, not the body's time-out
    const std::string kept = paced.get();
    EXPECT_EQ(kept.rfind("HTTP/1.1 200", 0), 0u) << kept;
    EXPECT_NE(kept.find("\r\n\r\n30000"), std::string::npos) << kept;
}

TEST_F(HttpFront, LimitsAnsweredByTheFront) {
    Start(2);
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"head too large", "GET /ping HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", "431"},
        {"body too large", "POST /echo HTTP/1.1\r\nContent-Length: 70000000\r\n\r\n", "413"},
        {"bad length", "POST /echo HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", "400"},
        {"two lengths", "POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400"},
        {"unknown coding", "POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "400"},
        {"bad chunk", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "400"},
    };
    for (const auto& c : cases) {
        TRawClient client;
        client.Send(c.request);
        EXPECT_EQ(client.ReadAll().rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.name;
    }
}

TEST_F(HttpFront, BodiesByLengthChunksAndExpectContinue) {
    Start(2);
    {
        TRawClient c;
        c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        c.Send("6;ext=1\r\n world\r\n0\r\n\r\n");
        std::string answer = c.ReadAll();
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        EXPECT_NE(answer.find("\r\n\r\nhello world"), std::string::npos) << answer;
    }
    {
        TRawClient c;
        c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
        EXPECT_EQ(c.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
        c.Send("abcd");
        std::string answer = c.ReadAll();
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;  // one "100 Continue" only
        EXPECT_NE(answer.find("\r\n\r\nabcd"), std::string::npos) << answer;
    }
    {
        httplib::Client client("127.0.0.1", THorse::Port());
        std::string big(3 * 1024 * 1024, 'x');
        auto res = client.Post("/echo", big, "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body.size(), big.size());
    }
}

TEST_F(HttpFront, KeptConnectionsServePipelinedRequests) {
    Start(2, true);
    TRawClient c;
    c.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\nPOST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabcGET /ping HTTP/1.1\r\nHost: x\r\n");
    c.Send("Connection: close\r\n\r\n");
    std::string answers = c.ReadAll();
    size_t first = answers.find("HTTP/1.1 200"), second = answers.find("HTTP/1.1 200", first + 1),
           third = answers.find("HTTP/1.1 200", second + 1);
    ASSERT_NE(third, std::string::npos) << answers;
    EXPECT_NE(answers.find("\r\n\r\nabc"), std::string::npos) << answers;
}

TEST_F(HttpFront, LightRoutesAreAnsweredWhileEveryGeneralWorkerWaits) {
    gGate = new TGate();
    Start(2);
    std::vector<std::future<httplib::Result>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::async(std::launch::async, [] { return Get("/slow"); }));
    gGate->WaitForWaiters(2);  // both general workers wait; the third request is queued
    for (int i = 0; i < 5; ++i) {
        auto res = Get("/light");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->body, "light");
    }
    gGate->Open();
    for (auto& f : held) {
        auto res = f.get();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "slow");
    }
}

// The answer's deadline counts from its writing, not from the start of the work: a handler that works
// longer than that still gets its answer out.
TEST_F(HttpFront, AnAnswerAfterLongWorkIsStillWritten) {
    Start(1);
    auto res = Get("/long");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body.size(), 16u * 1024 * 1024);
}

// A stop with a time limit: the request being served ends with its answer, a connection whose request has
// not arrived whole is closed without one, and a complete request that no worker began before the limit is
// answered 503.
TEST_F(HttpFront, AStopRefusesTheRequestsNotBegunByItsTime) {
    gGate = new TGate();
    Start(1);
    auto served = std::async(std::launch::async, [] { return Get("/slow"); });
    gGate->WaitForWaiters(1);
    TRawClient queued, partial;
    queued.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n");
    partial.Send("GET /ping HTTP/1.1\r\nHost: x\r\n");
    // Answered by a reserved worker once the front has read what came before it: both are in by then.
    auto light = Get("/light");
    ASSERT_TRUE(light);

    auto stopper = std::async(std::launch::async, [] { THorse::StopListen(std::chrono::steady_clock::now()); });
    EXPECT_EQ(partial.ReadAll(), "");  // closed once the stop has begun
    gGate->Open();
    auto res = served.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "slow");
    EXPECT_EQ(queued.ReadAll().rfind("HTTP/1.1 503", 0), 0u);
    stopper.get();
    EXPECT_FALSE(THorse::IsRunning());
}

// The budget of answers in flight: while one answer holds most of it, others that would pass it are
// answered 503 with Retry-After and the refusal's envelope (also when the route caught the refusal); once
// the held answer is written its share is free again.
TEST_F(HttpFront, AnswersOverTheBudgetInFlightAre503WithRetryAfter) {
    struct TNoBudget {
        ~TNoBudget() { horse::TAnswerBudget::SetLimit(0); }
    } lift;
    horse::TAnswerBudget::SetLimit(1024 * 1024);
    horse::TAnswerBudget::SetRetryAfter(7);
    gGate = new TGate();
    Start(3);
    auto held = std::async(std::launch::async, [] { return Get("/held-answer"); });
    gGate->WaitForWaiters(1);
    EXPECT_GE(horse::TAnswerBudget::Held(), 600u * 1024);
    for (const char* path : {"/answer", "/caught"}) {
        auto res = Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 503) << path << " " << res->body.substr(0, 80);
        EXPECT_EQ(res->get_header_value("Retry-After"), "7") << path;
        EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u) << path;
        EXPECT_EQ(res->body.rfind("{\"status\":false", 0), 0u) << path << " " << res->body;
        EXPECT_NE(res->body.find("ocupado"), std::string::npos) << path << " " << res->body;
    }
    gGate->Open();
    auto first = held.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body.size(), 600u * 1024);
    // The share goes just after the last byte was sent.
    auto released = [] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (horse::TAnswerBudget::Held() != 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        return horse::TAnswerBudget::Held() == 0;
    };
    ASSERT_TRUE(released());
    for (const char* path : {"/answer", "/caught"}) {
        auto res = Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->body.size(), 600u * 1024) << path;
        EXPECT_TRUE(released()) << path;
    }
}

// The front's idle task runs once the requests are over, and again after the next one.
TEST(HttpFrontIdle, TheIdleTaskRunsOnceTheRequestsAreOver) {
    std::mutex mutex;
    std::condition_variable changed;
    int runs = 0;
    horse::THttpFront front(
        horse::THttpFrontLimits{},
        [](horse::THttpFrontRequest& r) {
            static const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::send(r.fd, kOk, sizeof kOk - 1, MSG_NOSIGNAL);
            return false;
        },
        [](std::string_view, std::string_view) { return false; });
    front.SetIdleTask(
        [&] {
            std::lock_guard lock(mutex);
            ++runs;
            changed.notify_all();
        },
        std::chrono::milliseconds(50));
    auto request = [&] {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
        (void)!::send(pair[1], get.data(), get.size(), MSG_NOSIGNAL);
        front.Add(pair[0]);
        char buf[256];
        std::string answer;
        for (ssize_t n; (n = ::recv(pair[1], buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
        ::close(pair[1]);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    };
    auto waitFor = [&](int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return runs >= n; });
    };
    request();
    ASSERT_TRUE(waitFor(1));
    request();
    ASSERT_TRUE(waitFor(2));
    front.Stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(runs, 2);
}

// Requests as they arrive on the wire and the answers written for them: what reaches the route (path
// percent-decoded, raw query, decoded query and header values, bodies by length and by chunks, the
// encodings the middlewares decide on, multipart fields), the answer's framing (status text, HEAD, pieces
// written chunked, headers that would break the head), requests answered 400/414, and whether the
// connection stays open (each request is followed on the same connection by one that asks to close it).
TEST_F(HttpFront, RequestsAndAnswersOnTheWire) {
    const std::string form = "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nA1\r\n--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"f\"; filename=\"f.txt\"\r\n"
                             "Content-Type: text/plain\r\n\r\nfile body\r\n--XyZ--\r\n";
    const struct {
        const char* name;
        bool keepAlive;
        std::string request;
        std::vector<std::string> present;  // in the answers, in this order
        std::vector<std::string> absent;
        int answers;  // answers on the connection: 2 when it stayed open for the next request
    } cases[] = {
        {"decoded path, raw query, decoded query and headers", false,
         "GET /inspect/a%20b%u00e9?x=1&y=a+b%20c HTTP/1.1\r\nX-Val: a%41b\r\nX-Empty:\r\n\r\n",
         {"HTTP/1.1 200 OK\r\n", "Connection: close\r\n", "Content-Type: application/json", "\"path\":\"/inspect/a b\xc3\xa9\"",
          "\"raw\":\"x=1&y=a+b%20c\"", "\"remote\":\"127.0.0.1\"", "\"query\":{\"x\":\"1\",\"y\":\"a b c\"}",
          "\"REMOTE_ADDR\":\"127.0.0.1\"", "\"X-Val\":\"aAb\""},
         {"X-Empty"}, 1},
        {"encodings reach the route, the body stays as sent", false,
         "POST /inspect/x HTTP/1.1\r\nContent-Encoding: gzip\r\nAccept-Encoding: gzip\r\nContent-Length: 4\r\n\r\nbody",
         {"\"body\":\"body\"", "\"Accept-Encoding\":\"gzip\"", "\"Content-Encoding\":\"gzip\""}, {}, 1},
        {"chunked body with a trailer", false,
         "PUT /inspect/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nT: 1\r\n\r\n",
         {"\"body\":\"abcde\""}, {}, 1},
        {"a GET's body is not the route's", false, "GET /inspect/x HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody",
         {"\"body\":\"\""}, {}, 1},
        {"multipart form fields", false,
         "POST /inspect/x HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
             std::to_string(form.size()) + "\r\n\r\n" + form,
         {"\"fields\":[[\"a\",\"A1\",\"\",\"\"],[\"f\",\"file body\",\"f.txt\",\"text/plain\"]]"}, {}, 1},
        {"status text", false, "GET /inspect/x HTTP/1.1\r\nX-Text: 1\r\nX-Status: 422\r\n\r\n",
         {"HTTP/1.1 422 Unprocessable Entity\r\n", "Content-Length: 5\r\n", "\r\n\r\nplain"}, {}, 1},
        {"HEAD: the length without the body", false, "HEAD /inspect/x HTTP/1.1\r\nX-Text: 1\r\n\r\n",
         {"HTTP/1.1 200 OK\r\n", "Accept-Ranges: bytes\r\n", "Content-Length: 5\r\n", "text/plain"}, {"plain\r", "\r\n\r\nplain"}, 1},
        {"pieces written chunked", false, "GET /inspect/x HTTP/1.1\r\nX-Pieces: 1\r\n\r\n",
         {"Content-Type: application/json; charset=UTF-8\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n[1]\r\n3\r\n[3]\r\n0\r\n\r\n"},
         {"Content-Length"}, 1},
        {"a header with a line break is left out", false,
         "GET /inspect/x HTTP/1.1\r\nX-Text: 1\r\nX-Set: X-Inj=a%0d%0aEvil: 1\r\n\r\n", {"\r\n\r\nplain"}, {"Evil", "X-Inj"}, 1},
        {"a route's framing headers are the writer's", false,
         "GET /inspect/x HTTP/1.1\r\nX-Text: 1\r\nX-Set: content-length=99\r\n\r\n", {"Content-Length: 5\r\n"}, {"99"}, 1},
        {"unknown version", false, "GET /inspect/x HTTP/2.0\r\n\r\n", {"HTTP/1.1 400 Bad Request\r\n"}, {}, 1},
        {"unknown method", false, "FETCH /inspect/x HTTP/1.1\r\n\r\n", {"HTTP/1.1 400 Bad Request\r\n"}, {}, 1},
        {"target too long", false, "GET /inspect/" + std::string(9000, 'u') + " HTTP/1.1\r\n\r\n",
         {"HTTP/1.1 414 URI Too Long\r\n"}, {}, 1},
        {"kept by HTTP/1.1", true, "GET /inspect/x HTTP/1.1\r\nX-Text: 1\r\n\r\n",
         {"Keep-Alive: timeout=5, max=99\r\n", "\r\n\r\nplain", "Connection: close\r\n"}, {}, 2},
        {"pieces on a kept connection", true, "GET /inspect/x HTTP/1.1\r\nX-Pieces: 1\r\n\r\n",
         {"Keep-Alive: timeout=5", "0\r\n\r\nHTTP/1.1 200 OK"}, {}, 2},
        {"HEAD on a kept connection", true, "HEAD /inspect/x HTTP/1.1\r\nX-Text: 1\r\n\r\n",
         {"Content-Length: 5\r\n", "\r\n\r\nHTTP/1.1 200 OK"}, {}, 2},
        {"closed when asked", true, "GET /inspect/x HTTP/1.1\r\nX-Text: 1\r\nConnection: Close\r\n\r\n",
         {"Connection: close\r\n"}, {"Keep-Alive"}, 1},
        {"HTTP/1.0 closes", true, "GET /inspect/x HTTP/1.0\r\nX-Text: 1\r\n\r\n", {"Connection: close\r\n"}, {"Keep-Alive"}, 1},
        {"HTTP/1.0 kept when asked", true, "GET /inspect/x HTTP/1.0\r\nX-Text: 1\r\nConnection: keep-alive\r\n\r\n",
         {"Connection: keep-alive\r\n", "Keep-Alive: timeout=5"}, {}, 2},
        {"closed when the server does not keep connections", false, "GET /inspect/x HTTP/1.1\r\nX-Text: 1\r\n\r\n",
         {"Connection: close\r\n"}, {"Keep-Alive"}, 1},
    };
    const std::string next = "GET /ping HTTP/1.1\r\nConnection: close\r\n\r\n";
    for (bool keepAlive : {false, true}) {
        Start(2, keepAlive);
        for (const auto& c : cases) {
            if (c.keepAlive != keepAlive) continue;
            TRawClient client;
            client.Send(c.request + next);
            const std::string answer = client.ReadAll();
            size_t at = 0;
            for (const auto& text : c.present) {
                const size_t found = answer.find(text, at);
                EXPECT_NE(found, std::string::npos) << c.name << ": " << text << "\n" << answer.substr(0, 600);
                if (found != std::string::npos) at = found;
            }
            for (const auto& text : c.absent)
                EXPECT_EQ(answer.find(text), std::string::npos) << c.name << ": " << text << "\n" << answer.substr(0, 600);
            int answers = 0;
            for (size_t p = answer.find("HTTP/1.1 "); p != std::string::npos; p = answer.find("HTTP/1.1 ", p + 1)) ++answers;
            EXPECT_EQ(answers, c.answers) << c.name << "\n" << answer.substr(0, 600);
        }
        THorse::StopListen();
    }
}

// Paths and header values are decoded as the HTTP library decodes them (its parser still serves the
// unusual requests, so both must agree).
TEST(HttpWire, DecodesTextAsTheHttpLibraryDoes) {
    for (const char* text : {"plain", "a%20b", "%41%4a%4A", "%zz%", "%4", "%u00e9%u20AC", "%uD800x", "%u12", "a+b%2B",
                             "%00end", "100%", "%%41"}) {
        for (bool plus : {false, true})
            EXPECT_EQ(horse::wire::DecodeUrl(text, plus), httplib::detail::decode_url(text, plus)) << text << " " << plus;
    }
}
