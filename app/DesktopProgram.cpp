#include "app/ProgramMode.h"

#include "RadOzar/Desktop/MessageView.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/view/MainFormHost.h"

void SetUpProgramMode(const TCommandLine&, int, char**) {
    Tserver::DesktopMode = [](int argc, char** argv) {
        // The framework's message boxes become the desktop's dialogs while the main form runs.
        TRadOzarDesktopMessages::Install();
        const int rc = RunMainForm(argc, argv);
        TRadOzarDesktopMessages::Uninstall();
        return rc;
    };
}
