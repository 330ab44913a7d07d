// Tserver: the life of the process. It prepares the log folder, lets the service wrapper decide the run
// mode, reads "Vidazori.ini", installs the middleware chain, registers every route, listens, runs the
// start-up jobs and releases everything at stop.
//
// Run modes: a service switch on the command line makes the program a systemd service program (install,
// remove, restart or run); otherwise it serves in the foreground, logging to the console, until SIGTERM
// or SIGINT.
#pragma once

#include "platform/web/HorseTypes.h"

#include <cstdint>
#include <string>

class Tserver {
public:
    // 0 not yet known, 1 service, 2 desktop.
    static inline uint8_t RunMode = 0;

    static int runApplication(int argc, char** argv);
    static void ClearLog();
    static void setConfigSystem();
    static void initializeVars();
    static void SaveInitialParams();
    static void initialize();
    static void StartSever(int APort);
    static void ListenCallback();
    static void Reconfig(bool ACustomPath);
    static void Stop();
    static bool ServeIsRun();
    static bool PreloadFromParams();

    static void ValidateJsonBody(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
    static void DiagMemory(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void ExceptionInterceptor(const std::exception& E, horse::THorseRequest& Req, horse::THorseResponse& Res);

    // The file of the settings: "Vidazori.ini" in the config folder.
    static std::string SettingsFileName();
    // The settings section: the system name without "x64".
    static std::string SettingsSection();

private:
    static inline int FArgc = 0;
    static inline char** FArgv = nullptr;
    static inline bool FChainBuilt = false;
};
