#include "platform/db/Pool.h"

#include <deque>
#include <map>
#include <mutex>

namespace platform::db {

namespace {

using TClock = std::chrono::steady_clock;

struct TIdle {
    std::unique_ptr<TFbAttachment> attachment;
    TClock::time_point since;
};

struct TDefinition {
    TFbAttachParams params;
    std::deque<TIdle> idle;
};

struct TPoolState {
    std::mutex mutex;
    std::map<std::string, TDefinition> definitions;
};

TPoolState& State() {
    static TPoolState* s = new TPoolState();  // for the process
    return *s;
}

void ExpireLocked(TDefinition& def, std::vector<std::unique_ptr<TFbAttachment>>& closing) {
    auto limit = TClock::now() - std::chrono::seconds(TFbPool::IdleSeconds);
    while (!def.idle.empty() && def.idle.front().since < limit) {
        closing.push_back(std::move(def.idle.front().attachment));
        def.idle.pop_front();
    }
}

void Release(const std::string& definition, TFbAttachment* raw) {
    std::unique_ptr<TFbAttachment> att(raw);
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
        if (it->second.idle.size() < TFbPool::MaxIdle) it->second.idle.push_back({std::move(att), TClock::now()});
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
        auto [it, added] = st.definitions.try_emplace(definition);
        if (added) it->second.params = params;
        ExpireLocked(it->second, closing);
        if (!it->second.idle.empty()) {
            reusedSince = it->second.idle.back().since;
            reused = std::move(it->second.idle.back().attachment);
            it->second.idle.pop_back();
        }
    }
    closing.clear();
    // An attachment that waited a while may have lost its server.
    if (reused && TClock::now() - reusedSince > std::chrono::seconds(5) && !reused->Ping()) reused.reset();
    auto deleter = [definition](TFbAttachment* a) { Release(definition, a); };
    if (reused) return THandle(reused.release(), deleter);
    return THandle(new TFbAttachment(params), deleter);
}

bool TFbPool::HasDefinition(const std::string& definition) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    return st.definitions.count(definition) != 0;
}

size_t TFbPool::IdleCount(const std::string& definition) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    auto it = st.definitions.find(definition);
    return it == st.definitions.end() ? 0 : it->second.idle.size();
}

void TFbPool::Finalize() {
    std::map<std::string, TDefinition> old;
    {
        auto& st = State();
        std::lock_guard lock(st.mutex);
        old.swap(st.definitions);
    }
}

}  // namespace platform::db
