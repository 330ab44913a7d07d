// TRadOzarMessage: the framework's message boxes as plain functions behind a sink. The server's sink
// writes the message to the log and answers with the default button, so no worker ever waits on a dialog;
// the desktop forms install a sink of their own.
#pragma once

#include "RadOzar/ConstantsClass.h"

#include <functional>
#include <string>

class TRadOzarMessage {
public:
    // Shows one box; returns the modal result of the answer.
    using TSink = std::function<TModalResult(const TRecMessageParams& AParams)>;

    // Replaces the sink (an empty one restores the server's); returns the one it replaced.
    static TSink SetSink(TSink ASink);

    // A box with the one button OK.
    static void ShowMessage(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType);
    static void ShowMessage(const TRecMessageParams& AParams);
};
