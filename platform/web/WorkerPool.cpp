#include "platform/web/WorkerPool.h"

#include "platform/text/SecretText.h"

#include <algorithm>
#include <map>

namespace horse {

TWorkerPool::TWorkerPool(std::string name, size_t maxWorkers, size_t maxQueue)
    : name_(std::move(name)), maxWorkers_(maxWorkers ? maxWorkers : 1), maxQueue_(maxQueue ? maxQueue : 1) {}

TWorkerPool::~TWorkerPool() { Stop(); }

bool TWorkerPool::Enqueue(TJob job, std::string jobName) {
    std::unique_lock lock(mutex_);
    if (stopping_ || queue_.size() >= maxQueue_ || std::chrono::steady_clock::now() >= closeAt_) return false;
    queue_.push_back({std::move(job), std::move(jobName)});
    // Threads are started lazily, up to the limit, when no idle worker can take the job.
    if (idle_ < queue_.size() && threads_.size() < maxWorkers_) {
        threads_.emplace_back([this] { WorkerLoop(); });
    }
    lock.unlock();
    cv_.notify_one();
    return true;
}

void TWorkerPool::SetOnError(TErrorHandler handler) {
    std::lock_guard lock(mutex_);
    onError_ = std::move(handler);
}

size_t TWorkerPool::MaxWorkers() const {
    std::lock_guard lock(mutex_);
    return maxWorkers_;
}

void TWorkerPool::SetLimits(size_t maxWorkers, size_t maxQueue) {
    std::unique_lock lock(mutex_);
    maxWorkers_ = maxWorkers ? maxWorkers : 1;
    maxQueue_ = maxQueue ? maxQueue : 1;
    // Queued jobs that waited for a worker get one now when the limit allows it.
    for (size_t free = idle_; !stopping_ && free < queue_.size() && threads_.size() < maxWorkers_; ++free)
        threads_.emplace_back([this] { WorkerLoop(); });
    lock.unlock();
    cv_.notify_all();
}

size_t TWorkerPool::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

void TWorkerPool::WorkerLoop() {
    for (;;) {
        TQueued item;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            // Workers beyond a lowered limit wait until the jobs running fall below it.
            cv_.wait(lock, [this] {
                return stopping_ || (!queue_.empty() && running_ < maxWorkers_ && std::chrono::steady_clock::now() < closeAt_);
            });
            --idle_;
            if (stopping_) return;
            item = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        // A job is a piece of work of its own: the secrets of its calls stay out of what it lets leave.
        platform::text::TCallSecretsScope callSecrets;
        std::string failure;
        bool failed = false;
        try {
            item.job();
        } catch (const std::exception& e) {
            failed = true;
            failure = e.what();
        } catch (...) {
            failed = true;
            failure = "unknown exception";
        }
        TErrorHandler handler;
        {
            std::lock_guard lock(mutex_);
            --running_;
            if (failed) handler = onError_;
        }
        if (failed && handler) {
            try {
                handler(name_, item.name, failure);
            } catch (...) {
            }
        }
        idleCv_.notify_all();
    }
}

void TWorkerPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idleCv_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

bool TWorkerPool::WaitIdleFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idleCv_.wait_for(lock, timeout, [this] { return queue_.empty() && running_ == 0; });
}

void TWorkerPool::Stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        threads.swap(threads_);
    }
    cv_.notify_all();
    idleCv_.notify_all();
    for (auto& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) t.detach();
        else if (t.joinable()) t.join();
    }
    std::lock_guard lock(mutex_);
    stopping_ = false;
    idle_ = 0;
    closeAt_ = std::chrono::steady_clock::time_point::max();
}

void TWorkerPool::CloseAt(std::chrono::steady_clock::time_point at) {
    std::lock_guard lock(mutex_);
    closeAt_ = at;
}

namespace {

struct TPoolRegistry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<TWorkerPool>> pools;
    std::map<std::string, std::pair<size_t, size_t>> limits;
};

TPoolRegistry& Registry() {
    static TPoolRegistry* registry = new TPoolRegistry();  // lives until the process ends
    return *registry;
}

}  // namespace

void TWorkerPools::Configure(const std::string& name, size_t maxWorkers, size_t maxQueue) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    r.limits[name] = {maxWorkers, maxQueue};
    if (auto it = r.pools.find(name); it != r.pools.end()) it->second->SetLimits(maxWorkers, maxQueue);
}

TWorkerPool& TWorkerPools::Pool(const std::string& name) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.pools.find(name);
    if (it != r.pools.end()) return *it->second;
    size_t workers = kDefaultWorkers, queue = kDefaultQueue;
    if (auto l = r.limits.find(name); l != r.limits.end()) {
        workers = l->second.first;
        queue = l->second.second;
    }
    auto [ins, _] = r.pools.emplace(name, std::make_unique<TWorkerPool>(name, workers, queue));
    return *ins->second;
}

namespace {

// The pools that exist now, but those named in `except`.
std::vector<TWorkerPool*> PoolsBut(const std::vector<std::string>& except) {
    auto& r = Registry();
    std::vector<TWorkerPool*> pools;
    std::lock_guard lock(r.mutex);
    for (auto& [name, p] : r.pools)
        if (std::find(except.begin(), except.end(), name) == except.end()) pools.push_back(p.get());
    return pools;
}

}  // namespace

void TWorkerPools::StopAll(const std::vector<std::string>& except) {
    for (auto* p : PoolsBut(except)) p->Stop();
}

void TWorkerPools::CloseAllAt(std::chrono::steady_clock::time_point at, const std::vector<std::string>& except) {
    for (auto* p : PoolsBut(except)) p->CloseAt(at);
}

bool TWorkerPools::DrainAll(std::chrono::steady_clock::time_point until, const std::vector<std::string>& except) {
    // A job of one pool may give work to another that was already found idle (a background run's last
    // progress to the hub's pool): the pools are passed again until one pass finds them all idle.
    for (;;) {
        bool waited = false;
        for (auto* p : PoolsBut(except)) {
            if (p->WaitIdleFor(std::chrono::milliseconds(0))) continue;
            waited = true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (!p->WaitIdleFor(std::max(left, std::chrono::milliseconds(0)))) return false;
        }
        if (!waited) return true;
    }
}

}  // namespace horse
