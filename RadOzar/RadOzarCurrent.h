// TRadOzarCurrent: what the framework's utilities read of the framework's current state: the signed-in
// user's name, the PYX module's log switches, its personal settings file and its local temporary folder.
//
// The state belongs to the thread that serves one request or one background run (or to the desktop's main
// thread): a TScope publishes it for its own lifetime and restores what was published before; outside any
// scope Get() is nullptr, and the operations that need the state fail before they do anything
// (Require()).
#pragma once

#include <string>

struct TRadOzarCurrentState {
    // The signed-in user's name, as the message boxes greet it.
    std::string UserName;
    // The PYX module's log switches "WebSocket" and "eZavodo" of its system configuration.
    bool LogWebSocket = false;
    bool LogEZavodo = false;
    // The PYX module's personal settings file and its local temporary folder.
    std::string PersonalIniFile;
    std::string LocalTempDir;
};

class TRadOzarCurrent {
public:
    // The state of the calling thread, or nullptr.
    static const TRadOzarCurrentState* Get();
    // The state of the calling thread; raises std::runtime_error when none is published.
    static const TRadOzarCurrentState& Require();

    class TScope {
    public:
        explicit TScope(const TRadOzarCurrentState& AState);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TRadOzarCurrentState state_;
        const TRadOzarCurrentState* previous_;
    };
};
