// TRadOzarLibrary: the two composed message boxes.
#include "RadOzar/RadOzarLibrary.h"

// Each entry becomes a line of its own, the last one also ending in a line break. The fixed-width
// font keeps text aligned with blanks in its columns.
void TRadOzarLibrary::ShowMessageEx(const std::vector<std::string>& AMessage) {
    TRecMessageParams p;
    p.PUser = TVariables::Require().SystemInformation.User.Name;
    p.PTitle = "ATENÇÃO";
    for (const std::string& line : AMessage) p.PMessage += line + "\r\n";
    p.PType = TMsgDlgType::mtInformation;
    p.PButtons = {TMsgDlgBtn::mbOK};
    p.PFontMessage = "Courier New";
    p.PWidth = 500;
    p.PHeight = 200;
    TRadOzarMessage::ShowMessage(p);
}

void TRadOzarLibrary::ShowMessageException(const std::string& AMessage, const std::exception* AException,
                                           const std::string& AStackTrace) {
    TRecMessageParams p;
    p.PUser = TVariables::Require().SystemInformation.User.Name;
    p.PTitle = "ERRO";
    p.PMessage = AMessage;
    // The blank line is added only when there is a message to separate from the exception's text;
    // a null AException adds nothing.
    if (AException) p.PMessage += (AMessage.empty() ? "" : "\r\n\r\n") + std::string("DIREZAD INTERNA: ") + AException->what();
    // The trace travels in its own field, so it stays apart from the message, and an empty one
    // leaves that field unset.
    if (!AStackTrace.empty()) p.PMessageDebugTrace = "*-*-*-*-* Trace *-*-*-*-*\r\n\r\n" + AStackTrace;
    p.PType = TMsgDlgType::mtInformation;
    p.PButtons = {TMsgDlgBtn::mbOK};
    p.PFontMessage = "Courier New";
    p.PWidth = 300;
    p.PHeight = 200;
    TRadOzarMessage::ShowMessage(p);
}
