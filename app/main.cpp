// The program entry: hands the product to the server, reads the command line (help and mistakes are
// answered before anything is read or written), records the places, blocks the stop signals for every
// thread but the one that waits for them, and hands over to Tserver (or, with a display, to the desktop
// program: app/ProgramMode.h).
#include "Zedirivez/Horse/CommandLine.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "app/ProgramMode.h"
#include "platform/service/MainThread.h"
#include "platform/web/WorkerPool.h"

#include <iostream>

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    const TCommandLine command = TCommandLine::Parse(argc, argv);
    if (command.Action != TCommandLine::TAction::Run) {
        Tserver::setConfigSystem();
        const std::string usage = TCommandLine::Usage(argc > 0 ? argv[0] : "", TSystemIdentity::ServiceName);
        if (command.Action == TCommandLine::TAction::Help) {
            std::cout << usage;
            return 0;
        }
        std::cerr << command.Error << "\n\n" << usage;
        return 2;
    }
    SetUpProgramMode(command, argc, argv);
    platform::TMainThread::BlockStopSignals();
    TServerPlaces::Init(command.ConfigDir, command.ProductDir);
    int rc = Tserver::runApplication(argc, argv);
    horse::TWorkerPools::StopAll();
    return rc;
}
