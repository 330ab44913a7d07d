// Request-local storage: a key/value store open from the moment its middleware opens it for a request
// until the request ends, reachable from any code running for that request on its worker thread.
//
// Current() and Get() fail with the texts the system relies on when there is no store or no key.
#pragma once

#include "platform/web/HorseTypes.h"

#include <any>
#include <map>
#include <stdexcept>
#include <string>

namespace horse {

class TAsyncLocalStorage {
public:
    using TStore = std::map<std::string, std::any>;

    static bool HasStore();
    static TStore& Current();

    static void Set(const std::string& key, std::any value) { Current()[key] = std::move(value); }

    template <typename T>
    static T Get(const std::string& key) {
        auto& store = Current();
        auto it = store.find(key);
        if (it == store.end()) throw std::runtime_error("Key \"" + key + "\" not found in request context.");
        return std::any_cast<T>(it->second);
    }

    template <typename T>
    static bool TryGet(const std::string& key, T& out) {
        if (!HasStore()) return false;
        auto& store = Current();
        auto it = store.find(key);
        if (it == store.end()) return false;
        if (auto* p = std::any_cast<T>(&it->second)) {
            out = *p;
            return true;
        }
        return false;
    }

    // Runs fn with a fresh store open on this thread; the store is discarded afterwards.
    template <typename Fn>
    static void Run(Fn&& fn) {
        TScope scope;
        fn();
    }

    class TScope {
    public:
        TScope();
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TStore store_;
        TStore* previous_;
    };
};

// The middleware that opens the store for each request.
THorseCallback AsyncLocalStorage();

}  // namespace horse
