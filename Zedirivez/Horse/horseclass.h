// Tserver: the life of the process. It prepares the log folder, lets the service wrapper decide the run
// mode, reads "Vidazori.ini", installs the middleware chain, registers every route, listens, runs the
// start-up jobs and releases everything at stop.
//
// Run modes: a service switch on the command line makes the program a systemd service program (install,
// remove, restart or run); otherwise it serves in the foreground, logging to the console, until SIGTERM
// or SIGINT. The desktop program hands in DesktopMode: without a service switch, without "--console" and
// with a display, runApplication runs it (the main form, which initialises and starts the server) instead
// of the console.
//
// Everything requests read is in place before the server listens: the settings, the entity code and the
// connection string. A start that must not serve (EStartupError: the HTTP port outside 1..65535, no entity
// code) does not listen, logs why in one line and makes runApplication return 1, in both modes.
#pragma once

#include "Zedirivez/Horse/CommandLine.h"
#include "platform/web/HorseTypes.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A start that must not serve: a setting the server cannot run with, or no entity code. The server does
// not listen and the program ends with a non-zero exit code.
class EStartupError : public std::runtime_error {
public:
    explicit EStartupError(const std::string& reason) : std::runtime_error("O servidor não foi iniciado: " + reason) {}
};

class Tserver {
public:
    // 0 not yet known, 1 service, 2 desktop.
    static inline uint8_t RunMode = 0;

    static int runApplication(int argc, char** argv);
    static void ClearLog();
    static void setConfigSystem();
    // Reads the settings table from "Vidazori.ini" (SettingsNotes, SettingsError); writes back the keys the
    // table gives a place to save, in that order.
    static void initializeVars();
    static void SaveInitialParams();
    static void initialize();
    // The web front as the server runs it, from the settings read (initializeVars): at most 1000 connections,
    // HttpWorkerThreads workers, the request deadlines and the answer budget (the server's start then closes
    // each connection after its answer). initialize sets it; the pipeline benchmark's plain route too.
    static void ConfigureFront();
    static void StartSever(int APort);
    static void ListenCallback();
    static void Reconfig(bool ACustomPath);
    static void Stop();
    static bool ServeIsRun();
    static bool PreloadFromParams();
    // Opens the configured database once as the administrator and logs one line that names it and tells
    // whether it opened, or why not (ListenCallback runs it in the background: the server serves either way).
    static void CheckDatabase();
    // The desktop mode (the main form) of the desktop program; empty in the server program.
    static inline std::function<int(int argc, char** argv)> DesktopMode;
    // The named worker pools of the server and their sizes: "log" (every log line) 15 jobs at a time,
    // "socketSendMessage" (outgoing hub messages) 10, "customPath" (the start-up job) one. Set first thing
    // at every start.
    static void ConfigureWorkerPools();

    static void ValidateJsonBody(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    static void DiagMemory(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void ExceptionInterceptor(const std::exception& E, horse::THorseRequest& Req, horse::THorseResponse& Res);

    // The file of the settings: "Vidazori.ini" in the config folder.
    static std::string SettingsFileName();
    // The settings section: the system name without "x64".
    static std::string SettingsSection();

    // What the last initializeVars found worth telling: a missing file or section, values it could not
    // read or did not take as written (and what it used instead), keys written twice, peer workers that
    // leave no reserve. Logged by initialize, one line each.
    static inline std::vector<std::string> SettingsNotes;
    // A setting the server cannot start with (a number outside its bounds: the HTTP port above 65535), or
    // empty text.
    static inline std::string SettingsError;

    // Why the last initialize or start did not lead to serving (an EStartupError), or empty text.
    static const std::string& StartError() { return FStartError; }

private:
    static void FlushLog();

    static inline TCommandLine FCommandLine;
    static inline bool FChainBuilt = false;
    static inline std::string FStartError;
};
