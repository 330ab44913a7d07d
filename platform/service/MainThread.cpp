/*
 * Runs queued functions on one thread and turns SIGTERM and SIGINT into an orderly end of that
 * thread's loop. Queue() appends under the mutex, then wakes both the condition variable that
 * Run() waits on and the optional wake function of another event loop. A detached thread sits in
 * sigwait and records the signal together with the quit flag, so a stop is handled by ordinary
 * code on the main thread. Tasks, the wake function and the error handler are called with the
 * mutex released, so they may call back into this class.
 */
#include "platform/service/MainThread.h"

#include <csignal>
#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct TLoopState {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    bool quit = false;
    int signal = 0;
    std::thread::id mainId = std::this_thread::get_id();
    bool signalThreadStarted = false;
    std::function<void()> wake;
    std::function<void(const std::string&)> onError;
};


TLoopState& S() {
    // Never deleted, because the detached signal thread may still use it while static objects are
    // destroyed at exit.
    static TLoopState* s = new TLoopState();  // lives until the process ends
    return *s;
}

void Wake() {
    std::function<void()> wake;
    {
        std::lock_guard lock(S().mutex);
        wake = S().wake;
    }
    if (wake) wake();
}

}  // namespace

void TMainThread::BlockStopSignals() {
    S().mainId = std::this_thread::get_id();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // New threads inherit this mask, and sigwait needs the signals blocked, or their default
    // action would end the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A second call records the main thread anew but starts no second waiter.
    if (S().signalThreadStarted) return;
    S().signalThreadStarted = true;
    // Waits for the stop signals and hands them to the loop; it lives as long as the process.
    std::thread([set] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            {
                std::lock_guard lock(S().mutex);
                S().quit = true;
                S().signal = sig;
            }
            S().cv.notify_all();
            Wake();
        }
    }).detach();
}

bool TMainThread::IsMainThread() { return std::this_thread::get_id() == S().mainId; }

void TMainThread::Queue(std::function<void()> fn) {
    {
        std::lock_guard lock(S().mutex);
        S().queue.push_back(std::move(fn));
    }
    S().cv.notify_all();
    Wake();
}

void TMainThread::SetWakeup(std::function<void()> AWake) {
    std::lock_guard lock(S().mutex);
    S().wake = std::move(AWake);
}

int TMainThread::TakeStopSignal() {
    std::lock_guard lock(S().mutex);
    const int sig = S().signal;
    if (sig) {
        S().signal = 0;
        // Only a stop by signal is cleared; after a plain Quit() the number is 0 and the request
        // stays for Run().
        S().quit = false;
    }
    return sig;
}

void TMainThread::ProcessQueued() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(S().mutex);
            // Tasks that a task queues run in this same pass, as it ends only on an empty queue.
            if (S().queue.empty()) return;
            fn = std::move(S().queue.front());
            S().queue.pop_front();
        }
        std::string failure;
        try {
            fn();
            continue;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(S().mutex);
            handler = S().onError;
        }
        try {
            if (handler) handler(failure);
            else std::fprintf(stderr, "main-thread task failed: %s\n", failure.c_str());
        } catch (...) {
            std::fprintf(stderr, "main-thread task failed: %s (the error handler failed too)\n", failure.c_str());
        }
    }
}

void TMainThread::SetOnError(std::function<void(const std::string&)> AHandler) {
    std::lock_guard lock(S().mutex);
    S().onError = std::move(AHandler);
}

int TMainThread::Run() {
    for (;;) {
        {
            std::unique_lock lock(S().mutex);
            S().cv.wait(lock, [] { return S().quit || !S().queue.empty(); });
            // Tasks queued before the stop run first: with quit set and three tasks waiting, the
            // queue is drained and a later round returns.
            if (S().quit && S().queue.empty()) {
                S().quit = false;
                int sig = S().signal;
                S().signal = 0;
                return sig;
            }
        }
        ProcessQueued();
    }
}

void TMainThread::Quit() {
    {
        std::lock_guard lock(S().mutex);
        S().quit = true;
    }
    S().cv.notify_all();
}

}  // namespace platform
