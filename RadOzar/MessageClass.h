// TRadOzarMessage: the framework's message boxes as plain functions behind a sink. The server's sink
// writes the message to the log and answers at once with the box's default button, so no worker ever
// waits on a dialog; the desktop forms install a sink of their own, which lays out what BuildBox gives.
//
// Every operation fills a TRecMessageParams and hands it to the sink; results are the modal result of the
// answer (0 when the box was closed without one). When the sink fails, a box with the failure's text (no
// title, mtInformation) is shown instead and the result is 0; when that fails as well, the result is 0.
// The operations that greet the current user (MessageDlg, MensagemDlg, MensagemDlg_Detalhe, Mensagem,
// Pergunta) raise without the framework's current state, before any box is built; the ShowMensagem family
// greets it when there is one.
#pragma once

#include "RadOzar/ConstantsClass.h"

#include <functional>
#include <string>
#include <vector>

// The framework's standard messages.
enum class TMensagemPadrao { mpCodigoNaoLocalizado, mpDigiteValorValido };

// One button of a box: an answer button (its tag the modal result it answers) or a page button.
struct TMessageButton {
    std::string Name, Caption, Picture;
    TModalResult Tag = 0;
    int Left = 0, Width = 0;
    bool PageButton = false;
    bool Visible = true;
};

// What one box shows, built from its record.
struct TMessageBox {
    std::string Caption;                // window caption
    std::string Title;                  // "Sr.(a). <user>, Atenção!"
    std::vector<std::string> Message;   // the message's lines after line filling
    std::vector<std::string> MoreInfo;  // the additional information's lines after line filling
    std::string DebugTrace;
    std::string Icon;                   // picture name; empty: the information icon
    bool IconVisible = true;            // false for mtCustom (the title then takes the icon's place)
    std::vector<TMessageButton> Buttons;  // in the order made: answer buttons, then page buttons
    int Focus = -1;                     // the button that has the focus, or -1
    std::string FontMessage;            // empty: the design font
    int Width = 0, Height = 0;          // of the message text area; 0 or less: automatic

    // The focused answer button's tag as an unsigned 16-bit value (the help button gives 65535); 0 when the
    // focus is on no answer button.
    TModalResult DefaultResult() const;
};

class TRadOzarMessage {
public:
    // Shows one box; returns the modal result of the answer.
    using TSink = std::function<TModalResult(const TRecMessageParams& AParams)>;

    // Replaces the sink (an empty one restores the server's); returns the one it replaced.
    static TSink SetSink(TSink ASink);
    // The server's sink: one log line, and the default button's answer at once. The desktop sink hands it
    // the boxes of threads other than the desktop's main thread.
    static TModalResult LogSink(const TRecMessageParams& AParams);

    // ---- the boxes ----
    static TModalResult MsgBox(const std::string& AUser, const std::string& ATitle, const std::string& AMessage,
                               const std::string& AMessageAdd, TMsgDlgType AType, TMsgDlgButtons AButtons,
                               TModalResult ADefButton, int AHelpCtx, const std::string& ALegendButton);
    // With the current user's greeting.
    static TModalResult MessageDlg(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType,
                                   TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx);
    static TModalResult MensagemDlg(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType,
                                    TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx);
    static TModalResult MensagemDlg_Detalhe(const std::string& AMessage, const std::string& ATitle,
                                            const std::string& AMessageAdd, TMsgDlgType AType,
                                            TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx);
    static TModalResult Mensagem(const std::string& AMessage, const std::string& ATitle,
                                 const std::string& AMessageAdd, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                 TModalResult ADefButton);
    // "Sr.(a)." + user + "!" + CR + the question, title "Atenção.", Yes and No; true for Yes.
    static bool Pergunta(const std::string& AMessage);
    // A box with the one button OK.
    static void ShowMensagem(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType);
    static void ShowMessage(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType);
    static void ShowMessage(const TRecMessageParams& AParams);
    static void ShowMensagem_Detalhe(const std::string& AMessage, const std::string& AMessageAdd,
                                     const std::string& ATitle, TMsgDlgType AType);
    static void MsgBoxPadrao(TMensagemPadrao AMessage, const std::string& AMessageAdd, const std::string& ATitle,
                             TMsgDlgType AType);
    // "Código não localizado.", "Digite um valor válido.".
    static std::string MensagemPadraoText(TMensagemPadrao AMessage);

    // ---- what a box shows ----
    static TMessageBox BuildBox(const TRecMessageParams& AParams);
    // A memo's lines from a text for the user AUser: line feeds removed, split at carriage returns; the
    // first line loses a greeting of the user ("Sr(a). AUSER", ...) and anything before its first letter,
    // and is then deleted when nothing is left, or ends in one blank.
    static std::vector<std::string> FillLines(const std::string& AText, const std::string& AUser);
    // The picture name of a button or image: the upper-case name, "BTNX_..." names mapped to the picture
    // they share ("BTNX_OK1" shows "BTN_OK").
    static std::string PictureName(const std::string& AName);
};
