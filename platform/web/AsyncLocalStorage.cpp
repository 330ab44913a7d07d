/*
 * Keeps a thread-local pointer to the innermost open scope's store; each scope saves the previous
 * pointer and restores it, so scopes must close in reverse order on their own thread.
 */
#include "platform/web/AsyncLocalStorage.h"

namespace horse {

namespace {
thread_local TAsyncLocalStorage::TStore* tCurrent = nullptr;
}

bool TAsyncLocalStorage::HasStore() { return tCurrent != nullptr; }

TAsyncLocalStorage::TStore& TAsyncLocalStorage::Current() {
    if (!tCurrent)
        throw std::runtime_error(
            "There is no active request context on this thread. Register the middleware with "
            "THorse.Use(AsyncLocalStorage()) or wrap the code in TAsyncLocalStorage.Run.");
    return *tCurrent;
}

TAsyncLocalStorage::TScope::TScope() : previous_(tCurrent) { tCurrent = &store_; }
TAsyncLocalStorage::TScope::~TScope() { tCurrent = previous_; }

THorseCallback AsyncLocalStorage() {
    return [](THorseRequest&, THorseResponse&, const TNextProc& next) {
        // Closes when next() returns or throws, so work left for later finds no store here.
        TAsyncLocalStorage::TScope scope;
        next();
    };
}

}  // namespace horse
