#include "platform/web/Horse.h"

#include "platform/text/SecretText.h"

#include "platform/web/AnswerBudget.h"
#include "platform/web/HttpFront.h"
#include "platform/web/HttpWire.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <shared_mutex>
#include <fstream>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace horse {

// ---- request and response helpers -------------------------------------------------------------

std::string MethodTypeToText(TMethodType m) {
    switch (m) {
        case TMethodType::mtGet: return "GET";
        case TMethodType::mtPut: return "PUT";
        case TMethodType::mtPost: return "POST";
        case TMethodType::mtHead: return "HEAD";
        case TMethodType::mtDelete: return "DELETE";
        case TMethodType::mtPatch: return "PATCH";
        case TMethodType::mtOptions: return "OPTIONS";
        default: return "";
    }
}

TMethodType MethodTypeFromText(const std::string& t) {
    if (t == "GET") return TMethodType::mtGet;
    if (t == "PUT") return TMethodType::mtPut;
    if (t == "POST") return TMethodType::mtPost;
    if (t == "HEAD") return TMethodType::mtHead;
    if (t == "DELETE") return TMethodType::mtDelete;
    if (t == "PATCH") return TMethodType::mtPatch;
    if (t == "OPTIONS") return TMethodType::mtOptions;
    return TMethodType::mtAny;
}

bool TCaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = ca - 'A' + 'a';
        if (cb >= 'A' && cb <= 'Z') cb = cb - 'A' + 'a';
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

THorseResponse& THorseResponse::Send(const std::string& text) {
    content_.reset();
    masked_ = false;
    pieces_ = nullptr;
    body_ = text;
    if (!headers_.ContainsKey("Content-Type")) headers_.AddOrSetValue("Content-Type", "text/plain; charset=UTF-8");
    return *this;
}

THorseResponse& THorseResponse::Send(json value) {
    body_.clear();
    masked_ = false;
    pieces_ = nullptr;
    content_ = std::move(value);
    return *this;
}

THorseResponse& THorseResponse::SendJsonText(std::string text) {
    content_.reset();
    masked_ = false;
    pieces_ = nullptr;
    body_ = std::move(text);
    headers_.AddOrSetValue("Content-Type", "application/json; charset=UTF-8");
    return *this;
}

THorseResponse& THorseResponse::SendJsonPieces(TBodyProducer producer) {
    content_.reset();
    body_.clear();
    pieces_ = std::move(producer);
    headers_.AddOrSetValue("Content-Type", "application/json; charset=UTF-8");
    return *this;
}

void THorseResponse::CollectPieces() {
    if (!pieces_) return;
    TBodyProducer producer = std::move(pieces_);
    pieces_ = nullptr;
    body_.clear();
    while (producer(body_)) {
    }
}

THorseResponse& THorseResponse::SendBytes(std::string bytes, const std::string& contentType) {
    content_.reset();
    pieces_ = nullptr;
    body_ = std::move(bytes);
    headers_.AddOrSetValue("Content-Type", contentType);
    stream_ = true;
    streamFileName_.clear();
    return *this;
}

THorseResponse& THorseResponse::SendFile(const std::string& path, const std::string& contentType) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EHorseException(404, "File not found: " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SendBytes(std::move(bytes), contentType);
    streamFileName_ = std::filesystem::path(path).filename().string();
    return *this;
}

void THorseResponse::WriteContent() {
    if (content_) {
        if (content_->is_discarded()) {
            body_.clear();
        } else {
            body_ = content_->dump(-1, ' ', false, json::error_handler_t::replace);
        }
        content_.reset();
        headers_.AddOrSetValue("Content-Type", "application/json; charset=UTF-8");
    }
    if (!masked_ && !stream_ && !pieces_ && platform::text::TCallSecretsScope::CalledOut()) {
        body_ = platform::text::MaskForExit(std::move(body_));
        masked_ = true;
    }
}

// ---- routes -----------------------------------------------------------------------------------

namespace {

struct THorseState {
    std::vector<THorseCallback> middlewares;
    TRouteTable routes;
    int maxConnections = 1000;
    int perAddress = 0;
    int workerThreads = 64;
    bool keepAlive = false;
    int backlog = 4096;
    size_t maxPayload = 64u * 1024u * 1024u;

    int headTimeoutSeconds = 10;
    int bodyTimeoutSeconds = 60;
    int bodyMinRate = 0;
    std::shared_mutex lightMutex;
    std::set<std::string> lightPaths;  // normalised, lower case

    std::mutex serverMutex;
    std::unique_ptr<THttpFront> front;
    std::unique_ptr<httplib::Server> server;
    std::atomic<bool> running{false};
    int port = 0;
    std::string host;
};

THorseState& State() {
    static THorseState* state = new THorseState();  // lives until the process ends
    return *state;
}

THorseCallback HandlerCallback(THorseHandler handler) {
    return [h = std::move(handler)](THorseRequest& req, THorseResponse& res, const TNextProc&) { h(req, res); };
}

// One step of a callback chain. The step's "next" captures only a reference to it, which std::function keeps
// inline, so running a chain allocates nothing.
struct TChainStep {
    const std::vector<THorseCallback>& callbacks;
    size_t index;
    THorseRequest& req;
    THorseResponse& res;
    const std::function<void()>& tail;
};

void RunCallbacks(const std::vector<THorseCallback>& callbacks, size_t index, THorseRequest& req,
                  THorseResponse& res, const std::function<void()>& tail) {
    if (index >= callbacks.size()) {
        if (tail) tail();
        return;
    }
    const TChainStep step{callbacks, index, req, res, tail};
    const TNextProc next = [&step] { RunCallbacks(step.callbacks, step.index + 1, step.req, step.res, step.tail); };
    callbacks[index](req, res, next);
}

void DispatchRoute(THorseRequest& req, THorseResponse& res) {
    auto found = State().routes.Find(req.MethodType(), req.PathInfo());
    switch (found.match) {
        case TRouteTable::TMatch::Found:
            for (auto& [k, v] : found.params) req.Params().AddOrSetValue(k, v);
            RunCallbacks(*found.callbacks, 0, req, res, nullptr);
            break;
        case TRouteTable::TMatch::MethodNotAllowed:
            res.Send("Method Not Allowed").Status(405);
            break;
        case TRouteTable::TMatch::NotFound:
            res.Send("Not Found").Status(404);
            break;
    }
}

}  // namespace

THorseGroup& THorseGroup::Route(TMethodType method, const std::string& path, THorseHandler handler) {
    std::vector<THorseCallback> cbs = callbacks_;
    cbs.push_back(HandlerCallback(std::move(handler)));
    THorse::AddRoute(method, TRouteTable::JoinPath(prefix_, path), std::move(cbs));
    return *this;
}
THorseGroup& THorseGroup::Get(const std::string& p, THorseHandler h) { return Route(TMethodType::mtGet, p, std::move(h)); }
THorseGroup& THorseGroup::Post(const std::string& p, THorseHandler h) { return Route(TMethodType::mtPost, p, std::move(h)); }
THorseGroup& THorseGroup::Put(const std::string& p, THorseHandler h) { return Route(TMethodType::mtPut, p, std::move(h)); }
THorseGroup& THorseGroup::Patch(const std::string& p, THorseHandler h) { return Route(TMethodType::mtPatch, p, std::move(h)); }
THorseGroup& THorseGroup::Delete(const std::string& p, THorseHandler h) { return Route(TMethodType::mtDelete, p, std::move(h)); }

void THorse::Use(THorseCallback middleware) { State().middlewares.push_back(std::move(middleware)); }

void THorse::AddRoute(TMethodType method, const std::string& path, std::vector<THorseCallback> callbacks) {
    State().routes.Add(method, path, std::move(callbacks));
}
void THorse::Get(const std::string& p, THorseHandler h) { AddRoute(TMethodType::mtGet, p, {HandlerCallback(std::move(h))}); }
void THorse::Post(const std::string& p, THorseHandler h) { AddRoute(TMethodType::mtPost, p, {HandlerCallback(std::move(h))}); }
void THorse::Put(const std::string& p, THorseHandler h) { AddRoute(TMethodType::mtPut, p, {HandlerCallback(std::move(h))}); }
void THorse::Patch(const std::string& p, THorseHandler h) { AddRoute(TMethodType::mtPatch, p, {HandlerCallback(std::move(h))}); }
void THorse::Delete(const std::string& p, THorseHandler h) { AddRoute(TMethodType::mtDelete, p, {HandlerCallback(std::move(h))}); }

TRouteTable& THorse::Routes() { return State().routes; }

void THorse::MaxConnections(int n) { State().maxConnections = n > 0 ? n : 1; }
int THorse::MaxConnections() { return State().maxConnections; }
void THorse::ConnectionsPerAddress(int n) { State().perAddress = n > 0 ? n : 0; }
void THorse::WorkerThreads(int n) { State().workerThreads = n > 0 ? n : 1; }
void THorse::KeepConnectionAlive(bool on) { State().keepAlive = on; }
void THorse::ListenBacklog(int n) { State().backlog = n > 0 ? n : 5; }
void THorse::RequestTimeouts(int headSeconds, int bodySeconds) {
    State().headTimeoutSeconds = headSeconds > 0 ? headSeconds : 10;
    State().bodyTimeoutSeconds = bodySeconds > 0 ? bodySeconds : 60;
}
void THorse::BodyMinRate(int bytesPerSecond) { State().bodyMinRate = bytesPerSecond > 0 ? bytesPerSecond : 0; }
void THorse::LightRoute(const std::string& path) {
    std::string p = TRouteTable::NormalizePath(path);
    for (auto& ch : p) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto& state = State();
    std::unique_lock lock(state.lightMutex);
    state.lightPaths.insert(p);
}

void THorse::Execute(THorseRequest& req, THorseResponse& res) {
    // The secrets of the calls this request makes stay out of its answer, its log lines and its records.
    platform::text::TCallSecretsScope callSecrets;
    try {
        RunCallbacks(State().middlewares, 0, req, res, [&req, &res] { DispatchRoute(req, res); });
    } catch (const EHorseCallbackInterrupted&) {
        // A middleware answered and stopped the chain.
    } catch (const std::exception& e) {
        res.Send(std::string("Internal Server Error")).Status(500);
    } catch (...) {
        res.Send(std::string("Internal Server Error")).Status(500);
    }
    res.WriteContent();
}

void THorse::Reset() {
    State().middlewares.clear();
    State().routes.Clear();
}

// ---- the HTTP server beneath ------------------------------------------------------------------

namespace {

// Names under which the layer keeps the encodings of a request away from the HTTP server, so that the
// system's own middlewares decide about decompression and compression.
constexpr const char* kHiddenContentEncoding = "X-Horse-Content-Encoding";
constexpr const char* kHiddenAcceptEncoding = "X-Horse-Accept-Encoding";

// A request that the front has read whole, as the stream the HTTP server parses; the answer goes to the
// socket within `answerTime` from when its writing begins (however long the handler took before it).
class TRequestStream : public httplib::Stream {
public:
    TRequestStream(const THttpFrontRequest& request, std::chrono::milliseconds answerTime)
        : fd_(request.fd), in_(request.bytes), remoteIp_(request.remoteIp), remotePort_(request.remotePort),
          dropContinue_(request.continueSent), answerTime_(answerTime) {}

    // The bytes may be released once the body is read: nothing is read after that.
    bool is_readable() const override { return pos_ < in_.size(); }
    bool is_writable() const override { return Wait(POLLOUT); }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = pos_ < in_.size() ? std::min(size, in_.size() - pos_) : 0;
        std::memcpy(ptr, in_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // The front has answered "100 Continue" already.
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        if (dropContinue_ && size == sizeof kContinue - 1 && std::memcmp(ptr, kContinue, size) == 0) {
            dropContinue_ = false;
            return static_cast<ssize_t>(size);
        }
        // A small answer leaves in one piece: its head and body are gathered and sent by Flush.
        if (pending_.size() + size <= kGather) {
            pending_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!Flush()) return -1;
        return Send(ptr, size) ? static_cast<ssize_t>(size) : -1;
    }
    // Sends what was gathered; false when the connection failed.
    bool Flush() {
        if (pending_.empty()) return true;
        const bool sent = Send(pending_.data(), pending_.size());
        pending_.clear();
        return sent;
    }
    // Sends an answer's head and body together (one system call for most answers), after what was gathered.
    bool SendAnswer(std::string_view head, std::string_view body) {
        if (!Flush()) return false;
        iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
        size_t first = 0;
        while (first < 2) {
            if (parts[first].iov_len == 0) {
                ++first;
                continue;
            }
            msghdr msg{};
            msg.msg_iov = parts + first;
            msg.msg_iovlen = 2 - first;
            ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
            if (n > 0) {
                for (size_t left = static_cast<size_t>(n); left > 0 && first < 2;) {
                    const size_t step = std::min(left, parts[first].iov_len);
                    parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + step;
                    parts[first].iov_len -= step;
                    left -= step;
                    if (parts[first].iov_len == 0) ++first;
                }
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(POLLOUT)) return false;
            } else {
                return false;
            }
        }
        return true;
    }
    // The peer as accepted; looked up only for a socket the front did not accept itself.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        if (remoteIp_.empty()) return Address(true, ip, port);
        ip = remoteIp_;
        port = remotePort_;
    }
    // Nothing reads the local address of a request: it is not looked up (a system call per request).
    void get_local_ip_and_port(std::string&, int&) const override {}
    socket_t socket() const override { return fd_; }

private:
    static constexpr size_t kGather = 16 * 1024;

    bool Send(const char* ptr, size_t size) {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(POLLOUT)) return false;
            } else {
                return false;
            }
        }
        return true;
    }
    bool Wait(short events) const {
        if (deadline_ == std::chrono::steady_clock::time_point::max())
            deadline_ = std::chrono::steady_clock::now() + answerTime_;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, events, 0};
            int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (rc > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0 || (p.revents & events) != 0;
            if (rc < 0 && errno != EINTR) return false;
        }
    }
    void Address(bool remote, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int rc = remote ? ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        if (rc != 0) return;
        char text[INET6_ADDRSTRLEN] = {0};
        if (addr.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int fd_;
    std::string pending_;  // written, not yet sent
    const std::string& in_;
    const std::string& remoteIp_;
    int remotePort_;
    size_t pos_ = 0;
    bool dropContinue_;
    std::chrono::milliseconds answerTime_;
    mutable std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

// The HTTP library's server parses and answers the requests of an unusual form; the front accepts and
// reads every connection itself.
class TServer : public httplib::Server {
public:
    // Parses one request from the stream, runs it and writes its answer.
    bool Process(httplib::Stream& strm, bool closeConnection, bool& connectionClosed) {
        return process_request(strm, closeConnection, connectionClosed, nullptr);
    }
};

// A listening socket on host:port (port 0: any free one), non-blocking, for the front. Accepted sockets
// inherit TCP_NODELAY (an answer is written in pieces, none may wait for an acknowledgement), and a
// connection is accepted once its first bytes have arrived (TCP_DEFER_ACCEPT), so that its request is
// usually whole by then. Throws with the system's own reason when it cannot listen.
// Why a listening socket could not be made, in the words an operator looks for.
std::string ListenFailure(int error) {
    switch (error) {
        case EADDRINUSE: return "address in use (another program listens on that port)";
        case EADDRNOTAVAIL: return "address not available (no interface of this machine has it)";
        case EACCES:
        case EPERM: return "permission denied (a port below 1024 needs the right to bind it)";
        default: return std::strerror(error);
    }
}

int OpenListener(const std::string& host, int port, int backlog, int deferSeconds, int& bound) {
    const std::string where = (host.empty() ? std::string("0.0.0.0") : host) + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // An address as digits (IPv4 or IPv6), or "localhost": no name is looked up at start.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const std::string name = host == "localhost" ? std::string("127.0.0.1") : host;
    if (const int rc = ::getaddrinfo(name.empty() ? nullptr : name.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw EHorseException(500, "Could not bind to " + where + ": not an address (" + ::gai_strerror(rc) + ")");
    std::string reason = "no address";
    int fd = -1;
    for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            reason = ListenFailure(errno);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
            reason = ListenFailure(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) throw EHorseException(500, "Could not bind to " + where + ": " + reason);
    ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    bound = port;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0)
        bound = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    return fd;
}

void ParseQuery(const std::string& raw, THorseList& out) {
    size_t i = 0;
    while (i <= raw.size() && !raw.empty()) {
        size_t amp = raw.find('&', i);
        if (amp == std::string::npos) amp = raw.size();
        std::string item = raw.substr(i, amp - i);
        if (!item.empty()) {
            size_t eq = item.find('=');
            std::string k = eq == std::string::npos ? item : item.substr(0, eq);
            std::string v = eq == std::string::npos ? std::string() : item.substr(eq + 1);
            out.AddOrSetValue(httplib::detail::decode_url(k, true), httplib::detail::decode_url(v, true));
        }
        if (amp >= raw.size()) break;
        i = amp + 1;
    }
}

// The request the front handed to this worker thread, so that its bytes can go once the body is read.
thread_local THttpFrontRequest* tCurrentRequest = nullptr;

// Answers above this size release the heap they leave unused to the system.
constexpr size_t kLargeRequest = 1u << 20;

void Serve(const httplib::Request& hreq, std::string body, httplib::Response& hres) {
    THorseRequest req;
    std::string rawQuery;
    if (auto q = hreq.target.find('?'); q != std::string::npos) rawQuery = hreq.target.substr(q + 1);
    req.Init(MethodTypeFromText(hreq.method), hreq.method, hreq.path, rawQuery, hreq.remote_addr, hreq.remote_port);
    for (auto& [k, v] : hreq.headers) {
        if (k == kHiddenContentEncoding) req.Headers().AddOrSetValue("Content-Encoding", v);
        else if (k == kHiddenAcceptEncoding) req.Headers().AddOrSetValue("Accept-Encoding", v);
        else req.Headers().AddOrSetValue(k, v);
    }
    ParseQuery(rawQuery, req.Query());
    const size_t bodySize = body.size();
    req.SetBody(std::move(body));
    for (auto& [name, file] : hreq.files)
        req.ContentFields().push_back({file.name, file.content, file.filename, file.content_type});

    THorseResponse res;
    THorse::Execute(req, res);
    // The answer held until it is written counts in the budget of answers in flight; over it, or when its
    // writer was refused already, the request is answered 503 instead.
    try {
        if (!res.IsStream()) TAnswerBudget::Cover(res.Body().size());
    } catch (const EAnswerBudget&) {
    }
    if (TAnswerBudget::Refused()) {
        // The headers the middlewares set stay (CORS); the body is the refusal, not compressed.
        res.RemoveHeader("Content-Encoding").RemoveHeader("Content-Disposition");
        res.SendJsonText(TAnswerBudget::RefusalBody(EAnswerBudget().what()))
            .Status(503)
            .AddHeader("Retry-After", std::to_string(TAnswerBudget::RetryAfter()));
    }
    const bool large = bodySize >= kLargeRequest || res.Body().size() >= kLargeRequest;

    hres.status = res.Status();
    std::string contentType = res.ContentType();
    for (auto& [k, v] : res.Headers()) {
        if (k == "Content-Type" || k == "Content-Length") continue;
        hres.set_header(k, v);
    }
    if (res.HasPieces()) {
        // Written chunk by chunk as the producer makes it; a producer that fails ends the connection, so
        // that the client sees a cut answer, never a whole-looking one.
        hres.set_chunked_content_provider(contentType, [producer = std::move(res.Pieces())](size_t, httplib::DataSink& sink) {
            std::string piece;
            bool more = false;
            try {
                more = producer(piece);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "[Horse] answer cut while written: %s\n", e.what());
                return false;
            }
            if (!piece.empty() && !sink.write(piece.data(), piece.size())) return false;
            if (!more) sink.done();
            return true;
        });
    } else if (!res.Body().empty() || !contentType.empty()) {
        hres.body = res.TakeBody();
        if (!contentType.empty()) hres.set_header("Content-Type", contentType);
    }
    // What a large request took goes now; the allocator keeps the memory for the next requests and gives
    // it back to the system once the server is idle.
    if (large) {
        req = THorseRequest();
        res = THorseResponse();
    }
}

void ServeWithoutBody(const httplib::Request& hreq, httplib::Response& hres) { Serve(hreq, std::string(), hres); }

// Methods with a body read it here, once, into its final place: the front's copy of the request goes
// as soon as the body is read, and a body of known length is read into room of that length.
void ServeWithBody(const httplib::Request& hreq, httplib::Response& hres, const httplib::ContentReader& reader) {
    std::string body;
    auto& req = const_cast<httplib::Request&>(hreq);
    if (hreq.is_multipart_form_data()) {
        reader(
            [&req](const httplib::MultipartFormData& file) {
                req.files.emplace(file.name, file);
                return true;
            },
            [&req](const char* data, size_t n) {
                if (!req.files.empty()) std::prev(req.files.end())->second.content.append(data, n);
                return true;
            });
    } else {
        const std::string length = hreq.get_header_value("Content-Length");
        if (!length.empty() && length.size() < 19) body.reserve(std::stoull(length));
        reader([&body](const char* data, size_t n) {
            body.append(data, n);
            return true;
        });
    }
    if (tCurrentRequest) std::string().swap(tCurrentRequest->bytes);
    Serve(hreq, std::move(body), hres);
}

// ---- requests of the ordinary form, served from the front's bytes ------------------------------

// Requests one connection serves at most; the keep-alive wait is the front's (THttpFrontLimits).
constexpr int kMaxRequestsPerConnection = 100;
constexpr int kKeepAliveSeconds = 5;

bool SameName(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Serves a request that wire::ParseHead took apart (a chunked body already decoded into `chunkedBody`):
// builds the request from the bytes, runs the chain and writes the answer the way the HTTP library writes
// it. Returns whether the connection stays open.
bool ServeDirect(THttpFrontRequest& request, const wire::TRequestHead& head, std::string chunkedBody,
                 TRequestStream& strm, bool closeConnection) {
    const bool isHead = head.method == "HEAD";
    const bool close = closeConnection || head.closeAsked || (head.http10 && !head.keepAliveAsked);
    std::string answerHead;
    std::string answerBody;
    TBodyProducer pieces;
    bool noContent = false;  // a 1xx or 204 answer: no body and so no framing of one (no Content-Length, no chunks)
    {
        THorseRequest req;
        std::string ip;
        int port = -1;
        strm.get_remote_ip_and_port(ip, port);
        std::string method(head.method);
        const TMethodType type = MethodTypeFromText(method);
        req.Init(type, std::move(method), wire::DecodeUrl(head.path, false), std::string(head.query), ip, port);
        // Header values are percent-decoded, as the HTTP library has always handed them over.
        auto& headers = req.Headers();
        for (const auto& [name, value] : head.headers)
            headers.AddOrSetValue(std::string(name), value.find('%') == std::string_view::npos
                                                         ? std::string(value)
                                                         : wire::DecodeUrl(value, false));
        headers.AddOrSetValue("REMOTE_ADDR", ip);
        headers.AddOrSetValue("REMOTE_PORT", std::to_string(port));
        ParseQuery(req.RawQueryString(), req.Query());

        // The body, in the room of the request's bytes (which go with it); `head` points into those bytes
        // and is not read past here.
        std::string body;
        if (wire::MethodHasBody(head.method)) {
            if (head.chunked) {
                body = std::move(chunkedBody);
            } else if (head.length > 0) {
                const size_t from = head.headEnd, length = head.length;
                body = std::move(request.bytes);
                body.erase(0, from);
                body.resize(length);
            }
        }
        std::string().swap(request.bytes);
        req.SetBody(std::move(body));

        THorseResponse res;
        THorse::Execute(req, res);
        // The answer held until it is written counts in the budget of answers in flight; over it, or when
        // its writer was refused already, the request is answered 503 instead.
        try {
            if (!res.IsStream()) TAnswerBudget::Cover(res.Body().size());
        } catch (const EAnswerBudget&) {
        }
        if (TAnswerBudget::Refused()) {
            // The headers the middlewares set stay (CORS); the body is the refusal, not compressed.
            res.RemoveHeader("Content-Encoding").RemoveHeader("Content-Disposition");
            res.SendJsonText(TAnswerBudget::RefusalBody(EAnswerBudget().what()))
                .Status(503)
                .AddHeader("Retry-After", std::to_string(TAnswerBudget::RetryAfter()));
        }

        // The head: status line, then the middlewares' headers and the framing ones, which are the
        // writer's, in the order of their names (as the HTTP library writes them). A header that holds a
        // line break would end the head early and is left out.
        const int status = res.Status();
        const std::string* contentType = res.Headers().Find("Content-Type");
        noContent = status == 204 || (status >= 100 && status < 200);
        const bool hasPieces = res.HasPieces() && !noContent;
        const std::string keepAliveText = close ? std::string()
                                                : "timeout=" + std::to_string(kKeepAliveSeconds) + ", max=" +
                                                      std::to_string(kMaxRequestsPerConnection - request.served - 1);
        const std::string length = hasPieces ? std::string() : std::to_string(res.Body().size());
        const char* connection = close ? "close" : head.http10 ? "keep-alive" : nullptr;
        const char* typeText = contentType && !contentType->empty() && !wire::HasLineBreak(*contentType)
                               ? contentType->c_str()
                           : hasPieces || !res.Body().empty() ? "text/plain"
                                                              : nullptr;
        const bool acceptRanges = isHead && !res.Headers().ContainsKey("Accept-Ranges");
        // In the order of their names.
        const std::pair<const char*, const char*> framing[] = {
            {"Accept-Ranges", acceptRanges ? "bytes" : nullptr},
            {"Connection", connection},
            {"Content-Length", hasPieces || noContent ? nullptr : length.c_str()},
            {"Content-Type", noContent ? nullptr : typeText},
            {"Keep-Alive", close ? nullptr : keepAliveText.c_str()},
            {"Transfer-Encoding", hasPieces ? "chunked" : nullptr},
        };
        std::string& h = answerHead;
        h.reserve(256);
        h += "HTTP/1.1 ";
        h += std::to_string(status);
        h += ' ';
        h += wire::StatusText(status);
        h += "\r\n";
        size_t next = 0;
        auto framingBefore = [&](const std::string* name) {
            for (; next < std::size(framing) && (!name || ::strcasecmp(framing[next].first, name->c_str()) < 0); ++next) {
                if (!framing[next].second) continue;
                h += framing[next].first;
                h += ": ";
                h += framing[next].second;
                h += "\r\n";
            }
        };
        for (const auto& [k, v] : res.Headers()) {
            if (SameName(k, "Content-Type") || SameName(k, "Content-Length") || SameName(k, "Transfer-Encoding") ||
                SameName(k, "Connection") || SameName(k, "Keep-Alive") || wire::HasLineBreak(k) ||
                wire::HasLineBreak(v))
                continue;
            framingBefore(&k);
            h += k;
            h += ": ";
            h += v;
            h += "\r\n";
        }
        framingBefore(nullptr);
        h += "\r\n";
        if (hasPieces) pieces = std::move(res.Pieces());
        else answerBody = res.TakeBody();
    }  // the request and what the chain held go before the answer is written

    if (!pieces || isHead || noContent)
        return strm.SendAnswer(answerHead, isHead || noContent ? std::string_view() : answerBody) && !close;
    // Written chunk by chunk as the producer makes it; a producer that fails ends the connection, so that
    // the client sees a cut answer, never a whole-looking one.
    if (strm.write(answerHead.data(), answerHead.size()) < 0) return false;
    std::string piece, sizeLine;
    for (bool more = true; more;) {
        piece.clear();
        try {
            more = pieces(piece);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[Horse] answer cut while written: %s\n", e.what());
            strm.Flush();
            return false;
        }
        if (piece.empty()) continue;
        sizeLine.clear();
        wire::AppendChunkSize(sizeLine, piece.size());
        if (strm.write(sizeLine.data(), sizeLine.size()) < 0 || strm.write(piece.data(), piece.size()) < 0 ||
            strm.write("\r\n", 2) < 0)
            return false;
    }
    return strm.write("0\r\n\r\n", 5) >= 0 && strm.Flush() && !close;
}

}  // namespace

void THorse::Listen(int port, const std::string& host, const std::function<void()>& onListen) {
    auto& st = State();
    std::lock_guard lock(st.serverMutex);
    if (st.running) throw EHorseException(500, "server is already listening");

    auto server = std::make_unique<TServer>();
    server->set_payload_max_length(st.maxPayload);
    server->set_pre_routing_handler([](const httplib::Request& creq, httplib::Response&) {
        // The request object is the server's own, non-const one; hiding the two encoding headers keeps
        // the server from decoding the body or encoding the answer by itself.
        auto& req = const_cast<httplib::Request&>(creq);
        auto move = [&req](const char* from, const char* to) {
            auto it = req.headers.find(from);
            if (it == req.headers.end()) return;
            std::string v = it->second;
            req.headers.erase(it);
            req.headers.emplace(to, v);
        };
        move("Content-Encoding", kHiddenContentEncoding);
        move("Accept-Encoding", kHiddenAcceptEncoding);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->Get(".*", ServeWithoutBody);
    server->Post(".*", ServeWithBody);
    server->Put(".*", ServeWithBody);
    server->Patch(".*", ServeWithBody);
    server->Delete(".*", ServeWithBody);
    server->Options(".*", ServeWithoutBody);

    int bound = port;
    const int listener = OpenListener(host, port, st.backlog, st.headTimeoutSeconds, bound);

    THttpFrontLimits limits;
    limits.headTimeout = std::chrono::seconds(st.headTimeoutSeconds);
    limits.bodyTimeout = std::chrono::seconds(st.bodyTimeoutSeconds);
    limits.bodyMinRate = static_cast<size_t>(st.bodyMinRate);
    limits.bodyGrace = limits.headTimeout;
    limits.maxBodyBytes = st.maxPayload;
    limits.maxConnections = static_cast<size_t>(st.maxConnections);
    limits.maxPerAddress = static_cast<size_t>(st.perAddress);
    limits.workers = static_cast<size_t>(st.workerThreads);
    TServer* srv = server.get();
    const bool keepAlive = st.keepAlive;
    const auto answerTime = limits.bodyTimeout;
    auto serve = [srv, keepAlive, answerTime](THttpFrontRequest& request) {
        TRequestStream strm(request, answerTime);
        const bool closeConnection = !keepAlive || request.served + 1 >= kMaxRequestsPerConnection;
        TAnswerScope answer;  // the answer's share of the budget goes once it is written
        // A request of the ordinary form is served from the front's bytes; anything else (malformed or
        // unusual requests, multipart forms) goes through the HTTP library, which answers it as ever.
        wire::TRequestHead head;
        std::string chunkedBody;
        if (wire::ParseHead(request.bytes, head) &&
            (!head.chunked || !wire::MethodHasBody(head.method) ||
             wire::DecodeChunked(request.bytes, head.headEnd, chunkedBody)))
            return ServeDirect(request, head, std::move(chunkedBody), strm, closeConnection);
        bool connectionClosed = false;
        tCurrentRequest = &request;
        const bool processed = srv->Process(strm, closeConnection, connectionClosed);
        tCurrentRequest = nullptr;
        const bool written = strm.Flush() && processed;
        return written && !closeConnection && !connectionClosed;
    };
    // The light paths as they are now (they are marked before the server listens), so that the check of a
    // request takes no lock; the path is normalised as the route table does, into a buffer of the thread.
    std::set<std::string, std::less<>> lightPaths;
    {
        std::shared_lock lock(st.lightMutex);
        lightPaths.insert(st.lightPaths.begin(), st.lightPaths.end());
    }
    auto isLight = [lightPaths = std::move(lightPaths)](std::string_view, std::string_view target) {
        if (lightPaths.empty()) return false;
        thread_local std::string path;
        path.clear();
        bool segmentStart = true;
        for (char ch : target.substr(0, target.find('?'))) {
            if (ch == '/') {
                segmentStart = true;
                continue;
            }
            if (segmentStart) path += '/';
            segmentStart = false;
            path += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (path.empty()) path = "/";
        return lightPaths.find(std::string_view(path)) != lightPaths.end();
    };
    // The allocator while requests run: one arena per core (with the default of eight per core the 64
    // workers spread over as many arenas, and the memory one request used is cold on the worker taking the
    // next); blocks up to 8 MiB come from the heap. The free end of a heap above 2 MiB goes back to the
    // system when a block next to it is freed: the trim when idle gives back the free blocks inside every
    // heap and the end of the first one, but not the free end of the heaps of the other arenas (one per
    // core), and those heaps (64 MiB at most each) never reached a threshold of 64 MiB, so each arena kept
    // what its largest request had used. Once the server has been idle for 0.2 s, what is free goes back to
    // the system. A setting of glibc's in the environment (MALLOC_ARENA_MAX, MALLOC_MMAP_THRESHOLD_,
    // MALLOC_TRIM_THRESHOLD_) wins over these.
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
    st.front = std::make_unique<THttpFront>(limits, serve, isLight);
    // The trim takes some milliseconds of the front's thread, once after each busy spell.
    st.front->SetIdleTask([] { malloc_trim(0); }, std::chrono::milliseconds(200));
    st.front->Listen(listener);
    st.port = bound;
    st.host = host;
    st.running = true;
    st.server = std::move(server);
    if (onListen) onListen();
}

void THorse::StopListen(std::chrono::steady_clock::time_point refuseAfter) {
    auto& st = State();
    std::lock_guard lock(st.serverMutex);
    // The front stops accepting at once and closes its listening socket.
    if (st.front) st.front->Stop(refuseAfter);
    st.server.reset();
    st.front.reset();
    st.running = false;
}

bool THorse::IsRunning() { return State().running; }
size_t THorse::OpenConnections() {
    auto& st = State();
    std::lock_guard lock(st.serverMutex);
    return st.front ? st.front->OpenConnections() : 0;
}
int THorse::Port() { return State().port; }
std::string THorse::Host() { return State().host; }

}  // namespace horse
