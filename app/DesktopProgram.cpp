/*
 * Gives the server a desktop mode that runs the main form, with message boxes and the gateway
 * socket set up beforehand. SetUpProgramMode only stores that function, so no window opens until
 * it is called.
 */
#include "app/ProgramMode.h"

#include "RadOzar/Desktop/GatewaySocket.h"
#include "RadOzar/Desktop/MessageView.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/http/HttpClient.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/view/MainFormHost.h"

void SetUpProgramMode(const TCommandLine&, int, char**) {
    Tserver::DesktopMode = [](int argc, char** argv) {
        // The framework's message boxes become the desktop's dialogs while the main form runs.
        TRadOzarDesktopMessages::Install();
        // The settings are read each time this function runs, so values assigned after it is
        // installed still count.
        TXvGatewaySocket::InstallAsFrameworkSocket([] {
            TGatewaySettings gateway;
            gateway.Url = TFrameworkSettings::GatewaySocketUrl;
            gateway.DevelopmentUrl = TFrameworkSettings::GatewaySocketDevelopmentUrl;
            gateway.CheckServiceUrl = TLegacySettings::CheckServiceUrl;
            gateway.AccessValue = TFrameworkSettings::GatewaySocketAccessValue;
            gateway.MaxMessageBytes = platform::THttpClient::DefaultAnswerLimit();  // PeerAnswerMaxMB
            return gateway;
        });
        // The result is held so the message boxes can be uninstalled before returning.
        const int rc = RunMainForm(argc, argv);
        TRadOzarDesktopMessages::Uninstall();
        return rc;
    };
}
