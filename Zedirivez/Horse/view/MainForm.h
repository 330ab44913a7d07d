// TfrmMain: the operator's window of the desktop mode. It shows the log lines as they are written, lets
// the operator change the server options, start and stop the server, install and remove the service,
// refresh the database client libraries, apply a custom connection string on a development machine,
// clear the log and print the help text. It starts the server when it is first shown (a window manager may
// never activate it), and on each activation while the server is stopped. Every handler
// runs on the main thread; a handler's failure goes to the host's unhandled-exception handler and the
// form stays usable.
#pragma once

#include "Zedirivez/Horse/view/MainFormHost.h"
#include "Zedirivez/lib/LibFunctionsLog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

class TfrmMain : public QWidget, public ILogBox {
public:
    // Runs the creation steps (FormCreate): caption, log box, Initialize, options into the controls.
    // ARegisterLogBox: the memo becomes the log box of TLibFunctions while the form lives.
    explicit TfrmMain(IMainFormHost& AHost, bool ARegisterLogBox = true);
    ~TfrmMain() override;

    void FormActivate();
    // The first show: the server starts, as on an activation.
    void FormShow();
    void btnStartClick();
    void btnStopClick();
    void btnInstallClick();
    void btnUninstallClick();
    void btnReconfigClick();
    void btnAplicarCustomizacaoClick();
    void btnClearClick();
    void btnHelpClick();

    // ILogBox: the memo.
    void AppendLine(const std::string& text) override;
    bool IsEmpty() const override;
    std::string LastLine() const override;
    void ReplaceLastLine(const std::string& text) override;
    size_t LineCount() const override;
    void TrimTo(size_t keep) override;

    // The process-wide main form, or nullptr.
    static TfrmMain* Instance() { return FInstance; }

    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *rgAmbiente;
    QPlainTextEdit* mmoLog;
    QWidget *pnlOptions, *pnlCistomPath;
    QLineEdit *edtPort, *edtCustomPath;
    QCheckBox *ckbShowlog, *ckbSwagger, *ckbUsePool, *ckbAutoStartGuardian, *ckbAplicarCustomizacao;
    QRadioButton *rbProducao, *rbHomologacao;
    QPushButton *btnInstall, *btnUninstall, *btnReconfig, *btnStop, *btnStart, *btnAplicarCustomizacao, *btnClear,
        *btnHelp;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ApplyOptions();
    // Runs a handler; its failure reaches the unhandled-exception handler.
    void Guard(void (TfrmMain::*AHandler)());

    IMainFormHost& FHost;
    bool FLogBoxRegistered;
    bool FShown = false;
    // The log box is to show its last line when shown: the user has not scrolled up from the end.
    bool FFollowLog = true;
    static inline TfrmMain* FInstance = nullptr;
};
