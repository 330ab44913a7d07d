/*
 * Starts a child with posix_spawnp, collects its output through a pipe when asked, then waits for
 * it and turns its end into an exit code or -1.
 */
#include "platform/service/RunProgram.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace platform {

int RunProgram(const std::vector<std::string>& AArgs, std::string* AOutput, TProgramErrors AErrors) {
    if (AArgs.empty()) return -1;
    std::vector<std::string> copy = AArgs;
    std::vector<char*> argv;
    // The pointers refer to the strings in copy, which therefore must not change before the spawn.
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (AOutput && pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (AOutput) {
        // The child performs these actions in order: the pipe is duplicated onto the standard
        // streams before both its original ends are closed.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        if (AErrors == TProgramErrors::IntoOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    if (AErrors == TProgramErrors::Discard || (AErrors == TProgramErrors::IntoOutput && !AOutput))
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::string out;
    if (AOutput) {
        // While we held a write end, read would never report the end of the output.
        close(pipeFds[1]);
        if (spawned == 0) {
            char buf[4096];
            // Read to the end before waitpid, since a child that fills the pipe would block and
            // never exit.
            for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                out.append(buf, static_cast<size_t>(n));
            }
        }
        close(pipeFds[0]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (AOutput) *AOutput = std::move(out);
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform
