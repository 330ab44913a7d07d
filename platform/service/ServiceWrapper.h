// The service wrapper: installs, removes, restarts and runs the program as a systemd service.
//
// RunAsService decides from the command line: one of the switches "INSTALL", "UNINSTALL", "RUNSERVICE" or
// "RESTART" (led by "-" or "/", any case) without "P" makes the process a service program, and the call
// handles the switch and returns true when that work is over; otherwise it returns false at once (desktop
// mode). INSTALL refuses a working folder that lacks the required file, a place or name with a control
// character and a user whose uid is 0, makes sure the service's user exists (the default user is created
// with "useradd --system" when missing; a user named by the operator must exist), hands the working folder
// to that user (chown -R, when run as root), writes "<ServiceName>.service" into the unit folder (the NIMBREL_SYSTEMD_UNIT_DIR environment
// variable, else /etc/systemd/system) and, when that folder is one that systemd reads units from, enables it;
// a unit in another folder is told to need the operator's own link and enable. The unit runs the program as
// that user in the sandbox of UnitSandbox, with only its working and product folders writable. UNINSTALL disables and
// stops it and removes the file; RESTART restarts it; RUNSERVICE runs the start action, waits for SIGTERM or
// SIGINT and runs the stop action. systemctl, useradd and chown are found on PATH and run without a shell. A step
// that fails (or cannot be run), and a unit file that cannot be written or removed, is told on stderr with
// the command and its exit code, and Failed() is true afterwards: the program then ends with a non-zero
// exit code.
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
    // The folder the service works in and writes to (its settings, keys and logs), and the file that must
    // be in it for INSTALL to go on.
    TServiceWrapper& WorkingFolder(const std::string& v) { workingFolder_ = v; return *this; }
    TServiceWrapper& RequiredFile(const std::string& v) { requiredFile_ = v; return *this; }
    // The product's folder, which the service may write besides its working folder.
    TServiceWrapper& ProductFolder(const std::string& v) { productFolder_ = v; return *this; }
    // The user the service runs as. The default user (named when the operator names none) is created when
    // missing; a user the operator named must exist.
    TServiceWrapper& ServiceUser(const std::string& v) { serviceUser_ = v; return *this; }
    TServiceWrapper& DefaultServiceUser(const std::string& v) { defaultUser_ = v; return *this; }

    bool RunAsService(int argc, char** argv);
    // Whether the switch that RunAsService handled failed in a step of its own (see above).
    bool Failed() const { return failed_; }

    enum class TSwitch { None, Install, Uninstall, RunService, Restart };
    static TSwitch ParseSwitch(int argc, char** argv);
    // Whether `arg` is one of the wrapper's switches ("INSTALL", "UNINSTALL", "RUNSERVICE", "RESTART" or "P",
    // led by "-" or "/", any case).
    static bool IsSwitch(const std::string& arg);
    static std::string UnitFolder();
    // Whether systemd reads units from `folder`: one of the folders of its unit path (as systemctl tells it,
    // else the usual ones).
    static bool IsSystemdUnitFolder(const std::string& folder);
    // Whether `name` can name a user in the unit and on useradd's command line.
    static bool IsUserName(const std::string& name);
    // The user the unit runs as: the one named, else the default.
    const std::string& User() const { return serviceUser_.empty() ? defaultUser_ : serviceUser_; }
    std::string UnitFileText(const std::string& exePath) const;
    // The sandbox lines of every unit of the service (packaging/sandbox.conf, also in the package's unit).
    static std::string UnitSandbox();
    // Whether `text` holds a C0 control character or DEL: such a place or name is refused by INSTALL.
    static bool HasControlCharacter(const std::string& text);

private:
    // Runs a program; a failure is told on stderr and marks the run failed.
    bool RunReporting(const std::string& program, const std::vector<std::string>& args);
    // INSTALL's checks of the working folder and of the user (the default one created when missing).
    bool InstallChecks();

    std::string serviceName_, displayName_, description_;
    std::function<void()> onStart_, onStop_;
    std::vector<std::string> serviceArgs_;
    std::string workingFolder_, requiredFile_, productFolder_, serviceUser_, defaultUser_;
    bool failed_ = false;
};

}  // namespace platform
