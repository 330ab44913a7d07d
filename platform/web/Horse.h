// The web framework of the server: global middlewares, routes, route groups, listen and stop.
//
// THorse is process-wide. Use() appends a global middleware; global middlewares run, in the order they
// were added, for every request, whenever they were added and whether or not a route matches. After them
// the matched route's callbacks run (route middlewares, then the handler). A path without any route is
// answered 404 "Not Found", a path whose routes are of other methods 405 "Method Not Allowed".
//
// Listen() binds all interfaces (or the host given), starts serving on a thread of its own, runs the
// callback once listening has started and returns. Every connection is closed after its answer (unless kept
// alive); at most MaxConnections() connections are open at once (a new one takes the place of one whose
// request has made less progress, or is answered 503), and at most ConnectionsPerAddress() from one address.
// Requests are read whole by the front (platform/web/HttpFront.h) before a worker takes them.
// StopListen() stops accepting, lets running requests end and returns when the server has stopped; given a
// time, complete requests that no worker has begun by then are answered 503 instead.
#pragma once

#include "platform/web/HorseTypes.h"
#include "platform/web/RouteTable.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace horse {

// Route group: every route added through it is registered under the prefix.
class THorseGroup {
public:
    explicit THorseGroup(std::string prefix = std::string()) : prefix_(std::move(prefix)) {}
    THorseGroup& Prefix(const std::string& prefix) { prefix_ = prefix; return *this; }
    // Route middlewares that run before the handler of every route added after this call.
    THorseGroup& AddCallback(THorseCallback cb) { callbacks_.push_back(std::move(cb)); return *this; }

    THorseGroup& Get(const std::string& path, THorseHandler handler);
    THorseGroup& Post(const std::string& path, THorseHandler handler);
    THorseGroup& Put(const std::string& path, THorseHandler handler);
    THorseGroup& Patch(const std::string& path, THorseHandler handler);
    THorseGroup& Delete(const std::string& path, THorseHandler handler);
    THorseGroup& Route(TMethodType method, const std::string& path, THorseHandler handler);

private:
    std::string prefix_;
    std::vector<THorseCallback> callbacks_;
};

class THorse {
public:
    static void Use(THorseCallback middleware);

    static void Get(const std::string& path, THorseHandler handler);
    static void Post(const std::string& path, THorseHandler handler);
    static void Put(const std::string& path, THorseHandler handler);
    static void Patch(const std::string& path, THorseHandler handler);
    static void Delete(const std::string& path, THorseHandler handler);
    static void AddRoute(TMethodType method, const std::string& path, std::vector<THorseCallback> callbacks);
    static THorseGroup Group() { return THorseGroup(); }

    static TRouteTable& Routes();

    static void MaxConnections(int n);
    static int MaxConnections();
    // The most connections one client address holds open (0: no bound); past it a new one is closed at once.
    static void ConnectionsPerAddress(int n);
    // Worker threads that serve connections.
    static void WorkerThreads(int n);
    static void KeepConnectionAlive(bool on);
    static void ListenBacklog(int n);
    // Deadlines for receiving a request's head and, once it is complete, its body (seconds); a slower
    // client is answered 408 and dropped without ever holding a worker.
    static void RequestTimeouts(int headSeconds, int bodySeconds);
    // The least average rate of a body, in bytes a second, once the head's time-out has passed since its head
    // (0: none; the whole body then has the body's time-out). With a rate, the body's time-out bounds only the
    // pauses between its pieces; a slower body is answered 408 and dropped.
    static void BodyMinRate(int bytesPerSecond);
    // Marks a path whose routes need no database: besides the general workers, a few reserved workers
    // serve it, so it is answered while every general worker waits (on a stalled database, say). Marked before
    // Listen (a path marked later counts from the next Listen).
    static void LightRoute(const std::string& path);

    // Listens on host:port (port 0 picks a free port); throws EHorseException when it cannot bind.
    static void Listen(int port, const std::string& host, const std::function<void()>& onListen);
    static void Listen(int port, const std::function<void()>& onListen) { Listen(port, "0.0.0.0", onListen); }
    static void StopListen(std::chrono::steady_clock::time_point refuseAfter = std::chrono::steady_clock::time_point::max());
    static bool IsRunning();
    // Connections open now: waiting for their request, queued or being served (0 when not listening).
    static size_t OpenConnections();
    static int Port();
    static std::string Host();

    // Runs a request through the global middlewares and the route table (the server's dispatch; tests
    // use it too).
    static void Execute(THorseRequest& req, THorseResponse& res);

    // Removes every middleware and route (tests).
    static void Reset();
};

}  // namespace horse
