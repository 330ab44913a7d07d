#include "app/ProgramMode.h"

#include "platform/desktop/Display.h"

#include <unistd.h>

#include <filesystem>
#include <string>

void SetUpProgramMode(const TCommandLine& ACommand, int argc, char** argv) {
    if (!ACommand.Switches.empty() || ACommand.Console || !platform::desktop::HasDisplay()) return;
    // A display that does not open: the console serves, and the server's start says why.
    if (!platform::desktop::DisplayProblem().empty()) return;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    const std::string desktop =
        (std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / "nimbrel_pyx_desktop")
            .string();
    if (access(desktop.c_str(), X_OK) != 0) return;
    execv(desktop.c_str(), argv);  // returns only when it failed: the console serves then
    (void)argc;
}
