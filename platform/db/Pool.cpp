/*
 * Keeps released attachments in a process-wide map guarded by one mutex, and reuses them per
 * definition name. A handle's deleter leads back to Release, which either stores the attachment
 * again or lets its destructor close it. Network work (ping, rollback, connect, close) happens
 * outside the mutex, so a slow server does not hold up other threads.
 */
#include "platform/db/Pool.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace platform::db {

namespace {

using TClock = std::chrono::steady_clock;

struct TIdle {
    std::unique_ptr<TFbAttachment> attachment;
    TClock::time_point since;
};

// The idle attachments of one definition, oldest first.
using TIdleList = std::deque<TIdle>;

struct TPoolState {
    std::mutex mutex;
    std::map<std::string, TIdleList> definitions;
};

TPoolState& State() {
    // Never deleted, so a handle released during static destruction still finds the mutex.
    static TPoolState* s = new TPoolState();  // for the process
    return *s;
}

// The caller holds the mutex. Release appends at the back, so the scan can stop at the first entry
// young enough; expired ones move to `closing`, for the caller to destroy after unlocking.
void ExpireLocked(TIdleList& idle, std::vector<std::unique_ptr<TFbAttachment>>& closing) {
    auto limit = TClock::now() - std::chrono::seconds(TFbPool::IdleSeconds);
    while (!idle.empty() && idle.front().since < limit) {
        closing.push_back(std::move(idle.front().attachment));
        idle.pop_front();
    }
}

// Takes ownership at once, so each early return closes the attachment.
void Release(const std::string& definition, TFbAttachment* raw) {
    std::unique_ptr<TFbAttachment> att(raw);
    if (att->TimedOut()) return;  // its link may be closed or its server stalled: close it
    try {
        if (att->InTransaction()) att->Rollback();
    } catch (...) {
        return;  // the link is gone: close it
    }
    if (att->HadFailure()) {
        if (!att->Ping()) return;
        att->ClearFailure();
    }
    std::vector<std::unique_ptr<TFbAttachment>> closing;
    {
        auto& st = State();
        std::lock_guard lock(st.mutex);
        auto it = st.definitions.find(definition);
        if (it == st.definitions.end()) return;  // finalized meanwhile
        ExpireLocked(it->second, closing);
        // When the list is full `att` keeps the attachment: with 50 idle, the 51st closes on
        // return.
        if (it->second.size() < TFbPool::MaxIdle) it->second.push_back({std::move(att), TClock::now()});
    }
    // Attachments are closed outside the lock.
}

}  // namespace

TFbPool::THandle TFbPool::Acquire(const std::string& definition, const TFbAttachParams& params) {
    std::unique_ptr<TFbAttachment> reused;
    TClock::time_point reusedSince;
    std::vector<std::unique_ptr<TFbAttachment>> closing;
    {
        auto& st = State();
        std::lock_guard lock(st.mutex);
        TIdleList& idle = st.definitions[definition];
        ExpireLocked(idle, closing);
        if (!idle.empty()) {
            // Newest first, which lets the surplus at the front age out.
            reusedSince = idle.back().since;
            reused = std::move(idle.back().attachment);
            idle.pop_back();
        }
    }
    closing.clear();
    // An attachment that waited a while may have lost its server.
    if (reused && TClock::now() - reusedSince > std::chrono::seconds(5) && !reused->Ping()) reused.reset();
    // Captures the name by value, since the handle may outlive the caller's string.
    auto deleter = [definition](TFbAttachment* a) { Release(definition, a); };
    if (reused) return THandle(reused.release(), deleter);
    return THandle(new TFbAttachment(params), deleter);
}

size_t TFbPool::IdleCount(const std::string& definition) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // Uses find, as operator[] would create an entry that Release takes for a live definition.
    auto it = st.definitions.find(definition);
    return it == st.definitions.end() ? 0 : it->second.size();
}

void TFbPool::Finalize() {
    std::map<std::string, TIdleList> old;
    {
        auto& st = State();
        std::lock_guard lock(st.mutex);
        old.swap(st.definitions);
    }
}

}  // namespace platform::db
