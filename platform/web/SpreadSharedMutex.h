// A reader-writer lock for data read on every request and written rarely. It is spread over several
// shared mutexes, each on its own cache line: a reader takes the shared side of the one its thread is
// assigned, a writer takes all of them in order. Readers of different threads thus touch different lock
// words and do not slow each other down; a writer waits for every reader. Meets SharedMutex, so
// std::shared_lock and std::unique_lock work on it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <shared_mutex>

namespace horse {

class TSpreadSharedMutex {
public:
    void lock() {
        for (auto& s : slots_) s.mutex.lock();
    }
    void unlock() {
        for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) it->mutex.unlock();
    }
    void lock_shared() { slots_[ThreadSlot()].mutex.lock_shared(); }
    void unlock_shared() { slots_[ThreadSlot()].mutex.unlock_shared(); }

private:
    static constexpr size_t kSlots = 16;
    struct alignas(64) TSlot {
        std::shared_mutex mutex;
    };

    static size_t ThreadSlot() {
        static std::atomic<size_t> next{0};
        thread_local const size_t slot = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
        return slot;
    }

    std::array<TSlot, kSlots> slots_;
};

}  // namespace horse
