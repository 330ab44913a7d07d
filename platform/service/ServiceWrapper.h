// The service wrapper: installs, removes, restarts and runs the program as a systemd service.
//
// RunAsService decides from the command line: one of the switches "INSTALL", "UNINSTALL", "RUNSERVICE" or
// "RESTART" (led by "-" or "/", any case) without "P" makes the process a service program, and the call
// handles the switch and returns true when that work is over; otherwise it returns false at once (desktop
// mode). INSTALL writes "<ServiceName>.service" into the unit folder (the NIMBREL_SYSTEMD_UNIT_DIR
// environment variable, else /etc/systemd/system) and enables it; UNINSTALL disables and stops it and
// removes the file; RESTART restarts it; RUNSERVICE runs the start action, waits for SIGTERM or SIGINT and
// runs the stop action. systemctl is found on PATH and run without a shell. A systemctl step that fails (or
// cannot be run), and a unit file that cannot be written or removed, is told on stderr with the command
// and its exit code, and Failed() is true afterwards: the program then ends with a non-zero exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class TServiceWrapper {
public:
    TServiceWrapper& ServiceName(const std::string& v) { serviceName_ = v; return *this; }
    TServiceWrapper& DisplayName(const std::string& v) { displayName_ = v; return *this; }
    TServiceWrapper& Description(const std::string& v) { description_ = v; return *this; }
    TServiceWrapper& OnStart(std::function<void()> fn) { onStart_ = std::move(fn); return *this; }
    TServiceWrapper& OnStop(std::function<void()> fn) { onStop_ = std::move(fn); return *this; }
    // Arguments added to the unit's command line after "-RunService" (the places of the program).
    TServiceWrapper& ServiceArguments(std::vector<std::string> args) { serviceArgs_ = std::move(args); return *this; }

    bool RunAsService(int argc, char** argv);
    // Whether the switch that RunAsService handled failed in a step of its own (see above).
    bool Failed() const { return failed_; }

    enum class TSwitch { None, Install, Uninstall, RunService, Restart };
    static TSwitch ParseSwitch(int argc, char** argv);
    // Whether `arg` is one of the wrapper's switches ("INSTALL", "UNINSTALL", "RUNSERVICE", "RESTART" or "P",
    // led by "-" or "/", any case).
    static bool IsSwitch(const std::string& arg);
    static std::string UnitFolder();
    std::string UnitFileText(const std::string& exePath) const;

private:
    static int RunSystemctl(const std::vector<std::string>& args);
    // Runs systemctl; a failure is told on stderr and marks the run failed.
    bool RunSystemctlReporting(const std::vector<std::string>& args);

    std::string serviceName_, displayName_, description_;
    std::function<void()> onStart_, onStop_;
    std::vector<std::string> serviceArgs_;
    bool failed_ = false;
};

}  // namespace platform
