/*
 * Starts programs from an argument vector and runs the main thread's queue inside Qt's event loop.
 * The opener goes through the same spawn call without waiting. The pump installs a wakeup that
 * only posts an event, so the queued work and the stop callback run later, from the loop.
 */
#include "platform/desktop/Desktop.h"

#include "platform/service/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform::desktop {

int Spawn(const std::string& AProgram, const std::vector<std::string>& AArgs, bool AWait) {
    std::vector<std::string> args{AProgram};
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn call has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = AProgram.find('/') == std::string::npos
                       ? posix_spawnp(&pid, AProgram.c_str(), nullptr, nullptr, argv.data(), environ)
                       : posix_spawn(&pid, AProgram.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return -1;
    if (!AWait) return pid;
    int status = 0;
    // A signal can interrupt the wait with EINTR; the loop then waits again for the same child.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OpenWithDesktop(const std::string& AFileName, const std::string& AOpener) {
    // The opener's own children outlive it; it is not waited for here, but reaped by the system once the
    // process ends (SIGCHLD is left at its default).
    return !AFileName.empty() && Spawn(AOpener, {AFileName}, false) > 0;
}

void PumpMainThreadQueue(void (*AOnStop)()) {
    QPointer<QCoreApplication> app(QCoreApplication::instance());
    TMainThread::SetWakeup([app, AOnStop] {
        if (!app) return;
        QMetaObject::invokeMethod(
            app.data(),
            [AOnStop] {
                TMainThread::ProcessQueued();
                if (TMainThread::TakeStopSignal() && AOnStop) AOnStop();
            },
            Qt::QueuedConnection);
    });
    // Runs what was queued before the wakeup was in place.
    TMainThread::ProcessQueued();
}

}  // namespace platform::desktop
