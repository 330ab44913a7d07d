// What the main form asks of the server: its identity, its settings and its start, stop and refresh. The
// form works through this interface only, so that it can be driven against a host of the tests; the
// server's host (TServerMainFormHost) forwards each call to Tserver. No Qt here.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

// The options the form shows and edits.
struct TMainFormOptions {
    int Port = 20030;
    bool ShowLogs = false, aplicarCustomizacao = false, useSwagger = false, usePool = true,
         AutoStartGuardian = true;
    int Ambiente = 0;
    std::string customPath;
};

class IMainFormHost {
public:
    virtual ~IMainFormHost() = default;
    // System name + " v. " + version.
    virtual std::string Caption() = 0;
    virtual std::string ComputerName() = 0;
    // Whether this is a development machine of the makers (environment and custom connection shown).
    virtual bool IsDevelopmentMachine() = 0;
    // Settings, middlewares and routes; no listening yet. Runs in desktop mode.
    virtual void Initialize() = 0;
    virtual TMainFormOptions Options() = 0;
    // Copies the options into the settings (not yet saved).
    virtual void SetOptions(const TMainFormOptions& AOptions) = 0;
    virtual void SaveInitialParams() = 0;
    virtual void StartServer(int APort) = 0;
    virtual void Stop() = 0;
    virtual bool ServeIsRun() = 0;
    // Refreshes the client libraries and re-reads (false) or keeps (true) the custom connection string.
    virtual void Reconfig(bool ACustomPath) = 0;
    virtual std::string ConnectionString() = 0;
    virtual void SetConnectionString(const std::string& AText) = 0;
    // A line in the log box (as TLibFunctions::printMemo writes it).
    virtual void PrintMemo(const std::string& AText) = 0;
    // The help text, as log lines.
    virtual void PrintHelper() = 0;
    // Runs the server program (ServiceProgramFor) with a service switch ("-INSTALL", "-UNINSTALL") and waits for
    // it, and shows in the form what it said and whether it failed (RunServiceProgram); raises "The operation %s
    // could not executed." when it cannot be started.
    virtual void RunServiceSwitch(const std::string& ASwitch) = 0;
    // The application's unhandled-exception handler: one log line.
    virtual void ReportException(const std::exception& AError) = 0;
};

// The host over Tserver and the server's settings.
std::unique_ptr<IMainFormHost> MakeServerMainFormHost();

// The program a service switch runs: the server program beside the desktop one ("nimbrel_pyx" beside
// "nimbrel_pyx_desktop"), so that the unit it writes starts the server, never the desktop; `own` itself
// when there is none.
std::string ServiceProgramFor(const std::string& own);

// Runs `AProgram` with `AArgs` (the switch first) and waits for it: the lines it wrote on its standard output
// and error, then "<switch> concluído", or "<switch> falhou (código N)" when it ended non-zero. Raises
// "The operation %s could not executed." when it cannot be run.
std::vector<std::string> RunServiceProgram(const std::string& AProgram, const std::vector<std::string>& AArgs);

// The desktop mode of the program: the Qt application, the framework's desktop message boxes and the main
// form, until the form is closed or a stop signal arrives. Returns the exit code.
int RunMainForm(int argc, char** argv);
