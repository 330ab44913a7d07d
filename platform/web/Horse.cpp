#include "platform/web/Horse.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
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
    body_ = text;
    if (!headers_.ContainsKey("Content-Type")) headers_.AddOrSetValue("Content-Type", "text/plain; charset=UTF-8");
    return *this;
}

THorseResponse& THorseResponse::Send(json value) {
    body_.clear();
    content_ = std::move(value);
    return *this;
}

THorseResponse& THorseResponse::SendBytes(std::string bytes, const std::string& contentType) {
    content_.reset();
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
    if (!content_) return;
    if (content_->is_discarded()) {
        body_.clear();
    } else {
        body_ = content_->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    content_.reset();
    headers_.AddOrSetValue("Content-Type", "application/json; charset=UTF-8");
}

// ---- routes -----------------------------------------------------------------------------------

namespace {

struct THorseState {
    std::vector<THorseCallback> middlewares;
    TRouteTable routes;
    int maxConnections = 1000;
    int workerThreads = 64;
    bool keepAlive = false;
    int backlog = 4096;
    size_t maxPayload = 64u * 1024u * 1024u;

    std::mutex serverMutex;
    std::unique_ptr<httplib::Server> server;
    std::thread listenThread;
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

void RunCallbacks(const std::vector<THorseCallback>& callbacks, size_t index, THorseRequest& req,
                  THorseResponse& res, const std::function<void()>& tail) {
    if (index >= callbacks.size()) {
        if (tail) tail();
        return;
    }
    TNextProc next = [&callbacks, index, &req, &res, &tail] { RunCallbacks(callbacks, index + 1, req, res, tail); };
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
void THorse::WorkerThreads(int n) { State().workerThreads = n > 0 ? n : 1; }
void THorse::KeepConnectionAlive(bool on) { State().keepAlive = on; }
void THorse::ListenBacklog(int n) { State().backlog = n > 0 ? n : 5; }

void THorse::Execute(THorseRequest& req, THorseResponse& res) {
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

// Serves connections on a fixed set of threads; at most `limit` connections are running or queued,
// and the accepting thread waits for a free place beyond that (the kernel backlog holds the rest).
class TBoundedTaskQueue : public httplib::TaskQueue {
public:
    TBoundedTaskQueue(size_t threads, size_t limit) : limit_(limit) {
        for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    }
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [this] { return shutdown_ || inFlight_ < limit_; });
        if (shutdown_) return;
        ++inFlight_;
        jobs_.push_back(std::move(fn));
        lock.unlock();
        ready_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        ready_.notify_all();
        space_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            try {
                fn();
            } catch (...) {
            }
            {
                std::lock_guard lock(mutex_);
                --inFlight_;
            }
            space_.notify_one();
        }
    }

    size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t inFlight_ = 0;
    bool shutdown_ = false;
};

class TServer : public httplib::Server {
public:
    // Raises the backlog of the bound socket: Linux accepts a second listen() on a listening socket.
    void RaiseBacklog(int backlog) {
        socket_t s = svr_sock_;
        if (s != INVALID_SOCKET) ::listen(s, backlog);
    }
};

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

void Serve(const httplib::Request& hreq, httplib::Response& hres) {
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
    req.SetBody(hreq.body);
    for (auto& [name, file] : hreq.files)
        req.ContentFields().push_back({file.name, file.content, file.filename, file.content_type});

    THorseResponse res;
    THorse::Execute(req, res);

    hres.status = res.Status();
    std::string contentType = res.ContentType();
    for (auto& [k, v] : res.Headers()) {
        if (k == "Content-Type" || k == "Content-Length") continue;
        hres.set_header(k, v);
    }
    if (!res.Body().empty() || !contentType.empty()) {
        hres.body = res.Body();
        if (!contentType.empty()) hres.set_header("Content-Type", contentType);
    }
}

}  // namespace

void THorse::Listen(int port, const std::string& host, const std::function<void()>& onListen) {
    auto& st = State();
    std::lock_guard lock(st.serverMutex);
    if (st.running) throw EHorseException(500, "server is already listening");
    if (st.listenThread.joinable()) st.listenThread.join();

    auto server = std::make_unique<TServer>();
    size_t threads = static_cast<size_t>(st.workerThreads);
    size_t limit = static_cast<size_t>(st.maxConnections);
    server->new_task_queue = [threads, limit] { return new TBoundedTaskQueue(threads, limit); };
    server->set_keep_alive_max_count(st.keepAlive ? 100 : 1);
    server->set_payload_max_length(st.maxPayload);
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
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
    server->Get(".*", Serve);
    server->Post(".*", Serve);
    server->Put(".*", Serve);
    server->Patch(".*", Serve);
    server->Delete(".*", Serve);
    server->Options(".*", Serve);

    int bound = port;
    if (port == 0) {
        bound = server->bind_to_any_port(host);
        if (bound < 0) throw EHorseException(500, "Could not bind to " + host);
    } else if (!server->bind_to_port(host, port)) {
        throw EHorseException(500, "Could not bind to " + host + ":" + std::to_string(port) +
                                       " (address already in use?)");
    }
    server->RaiseBacklog(st.backlog);
    st.port = bound;
    st.host = host;
    st.running = true;
    httplib::Server* raw = server.get();
    st.server = std::move(server);
    st.listenThread = std::thread([raw] {
        raw->listen_after_bind();
        State().running = false;
    });
    if (onListen) onListen();
}

void THorse::StopListen() {
    auto& st = State();
    std::lock_guard lock(st.serverMutex);
    if (st.server) st.server->stop();
    if (st.listenThread.joinable()) st.listenThread.join();
    st.server.reset();
    st.running = false;
}

bool THorse::IsRunning() { return State().running; }
int THorse::Port() { return State().port; }
std::string THorse::Host() { return State().host; }

}  // namespace horse
