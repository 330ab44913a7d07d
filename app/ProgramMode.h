// How the program shows itself when it serves without a service switch. The server program (nimbrel_pyx)
// links no Qt: with a display and without "--console" it hands over to the desktop program beside it
// (nimbrel_pyx_desktop, the same server with its main form), when that was built. The desktop program
// opens its main form there.
#pragma once

#include "Zedirivez/Horse/CommandLine.h"

// Called once the command line is known to run the server; returns only when this process serves.
void SetUpProgramMode(const TCommandLine& ACommand, int argc, char** argv);
