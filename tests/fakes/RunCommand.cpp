/*
 * Starts a program with its three standard streams on pipes, then feeds its input and collects
 * both outputs in one poll loop. The loop ends when both outputs reach end of file or the deadline
 * passes, and the child is reaped after that. The exit code stays -1 on each early return.
 */
#include "tests/fakes/RunCommand.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace testing_support {

TCommandRun RunCommand(const std::vector<std::string>& args, const std::string& input, int seconds) {
    TCommandRun run;
    if (args.empty()) return run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0) return run;
    if (pipe(out) != 0) {
        close(in[0]), close(in[1]);
        return run;
    }
    if (pipe(err) != 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child closes the original pipe ends once they are duplicated: if it kept in[1], it would
    // never see the end of its own input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // posix_spawnp takes non-const pointers, so they point into this copy, which must outlive the
    // call.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // As long as this process held out[1] or err[1], reading the outputs would never reach end of
    // file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]), close(out[0]), close(err[0]);
        return run;
    }
    // The input is written while the output is read, so that neither side can block the other.
    size_t written = 0;
    int inFd = in[1];
    // An empty input is closed at once, so a program that reads it sees end of file; poll ignores
    // a descriptor of -1.
    if (input.empty()) close(inFd), inFd = -1;
    // A child that exits without reading its input would otherwise end the test process with
    // SIGPIPE; ignored, the write fails and the input is closed.
    signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    // Counts the two outputs, not the input: a program may finish without reading all it was
    // given.
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 3, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too, because the last bytes may still be in the pipe; the stream
            // ends when read returns no bytes.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLHUP | POLLERR))) {
            ssize_t n = (fds[2].revents & POLLOUT) ? write(fds[2].fd, input.data() + written, input.size() - written) : -1;
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && !run.timedOut) run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace testing_support
