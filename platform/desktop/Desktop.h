// The desktop's services that the forms need beyond the widgets: starting a program with an argument
// vector (never through a shell), the desktop's opener for a file, and the main thread's queue pumped by
// Qt's event loop.
#pragma once

#include <string>
#include <vector>

namespace platform::desktop {

// Starts AProgram (found on PATH when it has no "/") with AArgs, without a shell; returns its pid, or -1
// when it could not be started. With AWait the call waits for the program to end and returns its exit
// status instead (-1 when it could not be started or did not exit normally).
int Spawn(const std::string& AProgram, const std::vector<std::string>& AArgs, bool AWait);

// Hands a file to the desktop's opener ("xdg-open" with the file as its one argument); false when it
// could not be started. The program is a setting of the caller (AOpener).
bool OpenWithDesktop(const std::string& AFileName, const std::string& AOpener = "xdg-open");

// Runs the procedures queued for the main thread (platform::TMainThread) from Qt's event loop: each
// queued procedure, and each stop signal, wakes the loop. AOnStop runs on the main thread when SIGTERM or
// SIGINT arrives. Needs a QCoreApplication.
void PumpMainThreadQueue(void (*AOnStop)());

}  // namespace platform::desktop
