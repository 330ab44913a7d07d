// Named worker pools: a bounded number of worker threads and a bounded queue of jobs per pool.
//
// TWorkerPools::Pool(name) returns the pool of that name, created on first use with the limits given by
// Configure (or the defaults: 4 workers, 10000 queued jobs); a pool configured after its first use takes
// the new limits at once. Enqueue returns false, and
// drops the job, when the queue is full or the pool is stopping. A job that throws is reported to the pool's error handler, when one is set, with the
// pool's name, the job's name and the message. StopAll lets running jobs end, drops queued ones and joins
// every thread; pools can be used again afterwards. DrainAll waits, until a time, for every pool to be idle;
// both leave out the pools named in `except` (the log, which outlives the rest).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace horse {

class TWorkerPool {
public:
    using TJob = std::function<void()>;
    using TErrorHandler = std::function<void(const std::string& pool, const std::string& job, const std::string& message)>;

    TWorkerPool(std::string name, size_t maxWorkers, size_t maxQueue);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    bool Enqueue(TJob job, std::string jobName = std::string());
    void SetOnError(TErrorHandler handler);
    // From `at` on no queued job begins and none is accepted (a stop's time); Stop lifts it.
    void CloseAt(std::chrono::steady_clock::time_point at);
    // Lets running jobs end, drops queued ones, joins the threads. The pool accepts jobs again afterwards.
    void Stop();
    // Waits until the queue is empty and no job runs (tests and orderly shutdown of the log).
    void WaitIdle();
    // The same for at most `timeout`; true when the pool became idle in time.
    bool WaitIdleFor(std::chrono::milliseconds timeout);

    const std::string& Name() const { return name_; }
    size_t MaxWorkers() const;
    size_t Pending() const;
    // New limits: jobs already running end as they do; from then on at most maxWorkers run at once.
    void SetLimits(size_t maxWorkers, size_t maxQueue);

private:
    void WorkerLoop();

    struct TQueued {
        TJob job;
        std::string name;
    };

    std::string name_;
    size_t maxWorkers_;
    size_t maxQueue_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idleCv_;
    std::deque<TQueued> queue_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    size_t running_ = 0;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point closeAt_ = std::chrono::steady_clock::time_point::max();
    TErrorHandler onError_;
};

class TWorkerPools {
public:
    static constexpr size_t kDefaultWorkers = 4;
    static constexpr size_t kDefaultQueue = 10000;
    // Sets the limits of a pool: at its creation, or at once when it exists already.
    static void Configure(const std::string& name, size_t maxWorkers, size_t maxQueue);
    static TWorkerPool& Pool(const std::string& name);
    static void StopAll(const std::vector<std::string>& except = {});
    static void CloseAllAt(std::chrono::steady_clock::time_point at, const std::vector<std::string>& except = {});
    // True when every pool (but those excepted) was idle by `until`.
    static bool DrainAll(std::chrono::steady_clock::time_point until, const std::vector<std::string>& except = {});
};

}  // namespace horse
