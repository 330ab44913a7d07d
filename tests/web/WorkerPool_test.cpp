// Worker pools: the worker limit, the queue limit, failed jobs, Stop and reuse after it.
#include "platform/web/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

namespace {

using horse::TWorkerPool;
using horse::TWorkerPools;
using namespace std::chrono_literals;

constexpr auto kEventTimeout = 10s;

// Holds jobs until the test opens it, and counts how many are held at once.
class TGate {
public:
    // The body of a held job: it counts itself in, waits for the gate, counts itself out.
    void Hold() {
        std::unique_lock lock(mutex_);
        ++active_;
        ++started_;
        if (active_ > maxActive_) maxActive_ = active_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_ || releases_ > 0; });
        if (!open_) --releases_;
        --active_;
        ++finished_;
        changed_.notify_all();
    }
    // Lets one held job end.
    void ReleaseOne() {
        std::lock_guard lock(mutex_);
        ++releases_;
        changed_.notify_all();
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until the predicate on (active, started, finished) holds, or the timeout passes.
    template <typename Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = kEventTimeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return pred(active_, started_, finished_); });
    }
    int MaxActive() {
        std::lock_guard lock(mutex_);
        return maxActive_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int active_ = 0;
    int started_ = 0;
    int finished_ = 0;
    int maxActive_ = 0;
    int releases_ = 0;
    bool open_ = false;
};

TEST(WorkerPool, NeverRunsMoreThanMaxWorkersJobsAtOnce) {
    TWorkerPool pool("limit", 2, 100);
    TGate gate;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(pool.Enqueue([&gate] { gate.Hold(); }, "held"));

    ASSERT_TRUE(gate.WaitUntil([](int active, int, int) { return active == 2; }));
    // With both workers held, a third job would start now if the pool had a third thread.
    EXPECT_FALSE(gate.WaitUntil([](int active, int, int) { return active > 2; }, 100ms));
    EXPECT_EQ(pool.Pending(), 6u);

    // Each ended job frees one worker for one queued job.
    for (int done = 1; done <= 6; ++done) {
        gate.ReleaseOne();
        const int expectedActive = std::min(2, 6 - done);
        ASSERT_TRUE(gate.WaitUntil([&](int active, int, int finished) {
            return finished == done && active == expectedActive;
        })) << "after " << done << " released";
    }
    pool.WaitIdle();
    EXPECT_EQ(gate.MaxActive(), 2);
    EXPECT_EQ(pool.Pending(), 0u);
}

TEST(WorkerPool, AFullQueueRefusesTheJob) {
    TWorkerPool pool("full", 1, 2);
    TGate gate;
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.Enqueue([&gate] { gate.Hold(); }));
    // Once the worker holds the first job the queue is empty again.
    ASSERT_TRUE(gate.WaitUntil([](int active, int, int) { return active == 1; }));

    EXPECT_TRUE(pool.Enqueue([&ran] { ++ran; }));
    EXPECT_TRUE(pool.Enqueue([&ran] { ++ran; }));
    EXPECT_FALSE(pool.Enqueue([&ran] { ran += 100; }));

    gate.Open();
    pool.WaitIdle();
    EXPECT_EQ(ran.load(), 2);
    // Space freed by the ended jobs is usable again.
    EXPECT_TRUE(pool.Enqueue([&ran] { ++ran; }));
    pool.WaitIdle();
    EXPECT_EQ(ran.load(), 3);
}

TEST(WorkerPool, AThrowingJobReachesTheErrorHandlerAndTheWorkerGoesOn) {
    TWorkerPool pool("reports", 1, 10);
    std::mutex mutex;
    std::vector<std::tuple<std::string, std::string, std::string>> errors;
    pool.SetOnError([&](const std::string& poolName, const std::string& job, const std::string& message) {
        std::lock_guard lock(mutex);
        errors.emplace_back(poolName, job, message);
    });
    std::promise<void> after;
    ASSERT_TRUE(pool.Enqueue([] { throw std::runtime_error("disk full"); }, "export"));
    ASSERT_TRUE(pool.Enqueue([] { throw 42; }, "odd"));
    ASSERT_TRUE(pool.Enqueue([&after] { after.set_value(); }, "next"));

    ASSERT_EQ(after.get_future().wait_for(kEventTimeout), std::future_status::ready);
    pool.WaitIdle();
    std::lock_guard lock(mutex);
    using TError = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(errors, (std::vector<TError>{{"reports", "export", "disk full"}, {"reports", "odd", "unknown exception"}}));
}

TEST(WorkerPool, StopLetsTheRunningJobEndDropsQueuedOnesAndThePoolWorksAgain) {
    TWorkerPool pool("stop", 1, 10);
    TGate gate;
    std::atomic<int> queuedRan{0};
    ASSERT_TRUE(pool.Enqueue([&gate] { gate.Hold(); }, "running"));
    ASSERT_TRUE(gate.WaitUntil([](int active, int, int) { return active == 1; }));
    ASSERT_TRUE(pool.Enqueue([&queuedRan] { ++queuedRan; }, "queued-1"));
    ASSERT_TRUE(pool.Enqueue([&queuedRan] { ++queuedRan; }, "queued-2"));
    ASSERT_EQ(pool.Pending(), 3u);

    auto stopped = std::async(std::launch::async, [&pool] { pool.Stop(); });
    // Stop drops the queue at once and then waits for the running job; only that job is left pending.
    while (pool.Pending() > 1) std::this_thread::yield();
    EXPECT_EQ(stopped.wait_for(0ms), std::future_status::timeout) << "Stop returned while a job still ran";
    gate.Open();
    ASSERT_EQ(stopped.wait_for(kEventTimeout), std::future_status::ready);
    EXPECT_TRUE(gate.WaitUntil([](int, int, int finished) { return finished == 1; }, 0ms));
    EXPECT_EQ(queuedRan.load(), 0);
    EXPECT_EQ(pool.Pending(), 0u);

    std::promise<std::thread::id> ranOn;
    ASSERT_TRUE(pool.Enqueue([&ranOn] { ranOn.set_value(std::this_thread::get_id()); }, "after-stop"));
    auto f = ranOn.get_future();
    ASSERT_EQ(f.wait_for(kEventTimeout), std::future_status::ready);
    EXPECT_NE(f.get(), std::this_thread::get_id());
    pool.WaitIdle();
    EXPECT_EQ(queuedRan.load(), 0);
}

TEST(WorkerPools, NamedPoolsTakeTheirConfiguredLimitsAndStopAllLeavesThemUsable) {
    TWorkerPools::Configure("wp-test-configured", 3, 5);
    TWorkerPool& configured = TWorkerPools::Pool("wp-test-configured");
    EXPECT_EQ(&configured, &TWorkerPools::Pool("wp-test-configured"));
    EXPECT_EQ(configured.Name(), "wp-test-configured");
    EXPECT_EQ(configured.MaxWorkers(), 3u);
    EXPECT_EQ(TWorkerPools::Pool("wp-test-default").MaxWorkers(), 4u);

    TGate gate;
    ASSERT_TRUE(configured.Enqueue([&gate] { gate.Hold(); }));
    ASSERT_TRUE(gate.WaitUntil([](int active, int, int) { return active == 1; }));
    auto stopped = std::async(std::launch::async, [] { TWorkerPools::StopAll(); });
    gate.Open();
    ASSERT_EQ(stopped.wait_for(kEventTimeout), std::future_status::ready);

    std::promise<void> ran;
    ASSERT_TRUE(TWorkerPools::Pool("wp-test-configured").Enqueue([&ran] { ran.set_value(); }));
    EXPECT_EQ(ran.get_future().wait_for(kEventTimeout), std::future_status::ready);
    TWorkerPools::Pool("wp-test-configured").WaitIdle();
}

// The server sizes its pools at start, when some may be in use already (a log line written before).
TEST(WorkerPools, APoolConfiguredInUseTakesTheNewLimitsForItsQueuedJobs) {
    TWorkerPools::Configure("wp-test-resized", 1, 100);
    TWorkerPool& pool = TWorkerPools::Pool("wp-test-resized");
    TGate gate;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.Enqueue([&gate] { gate.Hold(); }, "held"));
    ASSERT_TRUE(gate.WaitUntil([](int active, int, int) { return active == 1; }));

    TWorkerPools::Configure("wp-test-resized", 3, 100);
    EXPECT_EQ(pool.MaxWorkers(), 3u);
    // The two queued jobs get workers of their own without a further job arriving.
    EXPECT_TRUE(gate.WaitUntil([](int active, int, int) { return active == 3; }));
    gate.Open();
    pool.WaitIdle();

    TWorkerPools::Configure("wp-test-resized", 1, 1);
    TGate second;
    ASSERT_TRUE(pool.Enqueue([&second] { second.Hold(); }));
    ASSERT_TRUE(second.WaitUntil([](int active, int, int) { return active == 1; }));
    ASSERT_TRUE(pool.Enqueue([] {}));
    EXPECT_FALSE(pool.Enqueue([] {}));  // the queue holds one job now
    second.Open();
    pool.WaitIdle();
}

}  // namespace
