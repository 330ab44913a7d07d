// The main thread's loop: procedures queued from any thread run on the main thread, in order, while
// Run() is active. SIGTERM and SIGINT end Run(); the program then stops the server on the main thread.
//
// BlockStopSignals() must be called first in main(), before any thread starts, so that the signals reach
// only the thread that waits for them.
#pragma once

#include <functional>
#include <string>

namespace platform {

class TMainThread {
public:
    // Records the calling thread as the main thread and blocks SIGTERM and SIGINT for it and every thread
    // started afterwards.
    static void BlockStopSignals();
    static bool IsMainThread();
    // Queues fn to the main thread without waiting for it.
    static void Queue(std::function<void()> fn);
    // Runs queued procedures until Quit() or a stop signal; returns the signal number (0 after Quit()).
    static int Run();
    static void Quit();
    // Runs whatever is queued now (tests, and the loop itself). A procedure that raises is reported to
    // the error handler (on stderr without one) and the next ones still run.
    static void ProcessQueued();
    static void SetOnError(std::function<void(const std::string&)> AHandler);
    // Another event loop that runs the queue (the desktop's): AWake is called, from any thread, after each
    // Queue() and each stop signal; empty removes it.
    static void SetWakeup(std::function<void()> AWake);
    // The stop signal that arrived since the last call (and ends a pending stop), or 0.
    static int TakeStopSignal();
};

}  // namespace platform
