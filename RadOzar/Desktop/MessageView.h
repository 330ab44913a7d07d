// The desktop face of the framework's message boxes: a sink of TRadOzarMessage that shows each box as the
// modal dialog "frmMensagem" (pages "Message", "MoreInfo", "Atendimento" and "DebugTrace", the answer and
// page buttons in the footer) and answers the modal result of the button pressed, 0 when the window is
// closed without one. The server keeps its logging sink; only the desktop program installs this one, on
// the main thread, once a QApplication exists. No Qt in this header.
#pragma once

class TRadOzarDesktopMessages {
public:
    static void Install();
    // Restores the sink that Install replaced.
    static void Uninstall();
};
