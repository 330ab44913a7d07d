// TVariables: the framework's variables of one request or one background run (so far the signed-in user).
//
// The current instance belongs to the thread that serves the request: a TVariables::TScope publishes an
// instance for the calling thread and, when it ends, restores what was current before (nothing, outside
// any scope). Another thread never sees it, so one request's user is never read by another request.
// The instance must outlive its scope; it is not locked, as only its own thread reads it through Current().
#pragma once

#include "RadOzar/ConstantsClass.h"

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

    TSystemInformation SystemInformation;

    // The instance published for the calling thread; nullptr outside a scope.
    static TVariables* Current() { return FCurrent; }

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
