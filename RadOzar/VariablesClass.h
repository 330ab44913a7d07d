// TVariables: the framework's variables of one request or one background run (so far the signed-in user and
// what the PYX module's utilities read: its log switches, its personal settings file and local temporary
// folder).
//
// The current instance belongs to the thread that serves the request: a TVariables::TScope publishes an
// instance for the calling thread and, when it ends, restores what was current before (nothing, outside
// any scope). Another thread never sees it, so one request's user is never read by another request.
// The instance must outlive its scope; it is not locked, as only its own thread reads it through Current().
#pragma once

#include "RadOzar/ConstantsClass.h"

#include <stdexcept>
#include <string>

class TVariables {
public:
    struct TUser {
        std::string Name;
        TAcessoNiveis AcessoNiveis;
    };
    struct TSystemInformation {
        TUser User;
    };

    // The PYX module's log switches "WebSocket" and "eZavodo" of its system configuration, its personal
    // settings file and its local temporary folder.
    struct TPyx {
        bool LogWebSocket = false;
        bool LogEZavodo = false;
        std::string PersonalIniFile;
        std::string LocalTempDir;
    };

    TSystemInformation SystemInformation;
    TPyx Pyx;

    // The instance published for the calling thread; nullptr outside a scope.
    static TVariables* Current() { return FCurrent; }
    // The same; raises std::runtime_error when none is published, for the operations that need it.
    static TVariables& Require() {
        if (!FCurrent) throw std::runtime_error("As variáveis do framework não foram inicializadas.");
        return *FCurrent;
    }

    // Publishes AVariables for the calling thread for the scope's lifetime.
    class TScope {
    public:
        explicit TScope(TVariables& AVariables) : FPrevious(FCurrent) { FCurrent = &AVariables; }
        ~TScope() { FCurrent = FPrevious; }
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TVariables* FPrevious;
    };

private:
    static inline thread_local TVariables* FCurrent = nullptr;
};
