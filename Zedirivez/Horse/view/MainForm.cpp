/*
 * Builds the server's desktop window in code and turns its buttons and window events into calls on
 * the IMainFormHost it was given. Settings make a round trip: the constructor copies the host's
 * options into the controls, and each start copies the controls back through ApplyOptions before
 * the server is started. Button handlers run through Guard, so an exception ends in the host's
 * report instead of leaving a Qt event. The window is also a log box over mmoLog, so the memo has
 * to exist before the box is registered. Start and stop switch the controls between editable and
 * locked once the host's call has returned.
 */
#include "Zedirivez/Horse/view/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <stdexcept>

namespace {

// Text from the host is decoded as UTF-8, which is what fromStdString expects.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The parent widget owns the button and deletes it, so the pointers kept in the form need no
// cleanup.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    return b;
}

// The caption is decoded as UTF-8, which the accented "customização" needs.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

// The port field as an integer; text that is not one is a conversion error, as the operator sees it.
int PortOf(const QString& text) {
    const std::string t = text.trimmed().toStdString();
    int v = 0;
    // from_chars stops at the first character it cannot use: "80x" yields 80 with end short of the
    // text, which the check below rejects. Blanks around the number are already trimmed, so " 9000
    // " gives 9000; a number too large for an int comes back as an error in ec.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
    return v;
}

}  // namespace

// Builds the whole widget tree first and talks to the host afterwards, because the host's start-up
// may already write log lines and these need mmoLog. An exception from the host's steps leaves the
// constructor, so no form results.
TfrmMain::TfrmMain(IMainFormHost& AHost, bool ARegisterLogBox) : FHost(AHost), FLogBoxRegistered(ARegisterLogBox) {
    setObjectName("frmMain");
    resize(900, 520);
    auto* root = new QHBoxLayout(this);
    auto* Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    root->addWidget(Splitter1);

    GroupBox1 = new QGroupBox("Logs", Splitter1);
    GroupBox1->setObjectName("GroupBox1");
    auto* logLayout = new QVBoxLayout(GroupBox1);
    mmoLog = new QPlainTextEdit(GroupBox1);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    // Long lines wrap at the box's width (a long word or address too).
    mmoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmoLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The box follows each new line while its end is in view, and stops once the user scrolls up (the
    // wheel, the keys, the scroll bar). The lines written before the form is shown (the start's) would leave
    // the view at the first line on the first show: the show brings it to the end unless the user left it.
    QScrollBar* bar = mmoLog->verticalScrollBar();
    // actionTriggered comes from the user's scrolling, not from setValue, so appended lines do not
    // change the flag. At this moment Qt has moved sliderPosition but not yet value, hence the
    // test on sliderPosition.
    QObject::connect(bar, &QScrollBar::actionTriggered, mmoLog,
                     [this, bar](int) { FFollowLog = bar->sliderPosition() >= bar->maximum(); });
    logLayout->addWidget(mmoLog);

    GroupBox2 = new QGroupBox("Server options", Splitter1);
    GroupBox2->setObjectName("GroupBox2");
    auto* optionsLayout = new QVBoxLayout(GroupBox2);

    pnlOptions = new QWidget(GroupBox2);
    pnlOptions->setObjectName("pnlOptions");
    auto* o = new QVBoxLayout(pnlOptions);
    o->setContentsMargins(0, 0, 0, 0);
    o->addWidget(new QLabel("Port", pnlOptions));
    edtPort = new QLineEdit(pnlOptions);
    edtPort->setObjectName("edtPort");
    o->addWidget(edtPort);
    ckbShowlog = Check(pnlOptions, "ckbShowlog", "show Logs");
    ckbSwagger = Check(pnlOptions, "ckbSwagger", "Enable swagger");
    ckbUsePool = Check(pnlOptions, "ckbUsePool", "Use Pool connections");
    ckbAutoStartGuardian = Check(pnlOptions, "ckbAutoStartGuardian", "Auto Start Guardian");
    for (QWidget* w : {static_cast<QWidget*>(ckbShowlog), static_cast<QWidget*>(ckbSwagger),
                       static_cast<QWidget*>(ckbUsePool), static_cast<QWidget*>(ckbAutoStartGuardian)})
        o->addWidget(w);
    optionsLayout->addWidget(pnlOptions);

    auto* pnlRigth = new QWidget(GroupBox2);
    pnlRigth->setObjectName("pnlRigth");
    auto* r = new QHBoxLayout(pnlRigth);
    r->setContentsMargins(0, 0, 0, 0);
    btnInstall = Button(pnlRigth, "btnInstall", "Install Service");
    btnUninstall = Button(pnlRigth, "btnUninstall", "Uninstall Service");
    r->addWidget(btnInstall);
    r->addWidget(btnUninstall);
    optionsLayout->addWidget(pnlRigth);

    rgAmbiente = new QGroupBox("Ambiente", GroupBox2);
    rgAmbiente->setObjectName("rgAmbiente");
    auto* a = new QHBoxLayout(rgAmbiente);
    rbProducao = new QRadioButton("Producao", rgAmbiente);
    rbHomologacao = new QRadioButton(QString::fromUtf8("Homologação"), rgAmbiente);
    a->addWidget(rbProducao);
    a->addWidget(rbHomologacao);
    optionsLayout->addWidget(rgAmbiente);

    auto* pnlCenter = new QWidget(GroupBox2);
    pnlCenter->setObjectName("pnlCenter");
    auto* c = new QHBoxLayout(pnlCenter);
    c->setContentsMargins(0, 0, 0, 0);
    btnReconfig = Button(pnlCenter, "btnReconfig", "Reconfig Database System");
    btnStop = Button(pnlCenter, "btnStop", "Stop");
    btnStart = Button(pnlCenter, "btnStart", "Start");
    c->addWidget(btnReconfig);
    c->addWidget(btnStop);
    c->addWidget(btnStart);
    optionsLayout->addWidget(pnlCenter);

    pnlCistomPath = new QWidget(GroupBox2);
    pnlCistomPath->setObjectName("pnlCistomPath");
    auto* p = new QVBoxLayout(pnlCistomPath);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(new QLabel(QString::fromUtf8("String de conexão"), pnlCistomPath));
    edtCustomPath = new QLineEdit(pnlCistomPath);
    edtCustomPath->setObjectName("edtCustomPath");
    p->addWidget(edtCustomPath);
    btnAplicarCustomizacao = Button(pnlCistomPath, "btnAplicarCustomizacao", "Customizar");
    p->addWidget(btnAplicarCustomizacao);
    ckbAplicarCustomizacao = Check(pnlCistomPath, "ckbAplicarCustomizacao", "Aplicar customização ao inicializar");
    p->addWidget(ckbAplicarCustomizacao);
    optionsLayout->addWidget(pnlCistomPath);

    GroupBox3 = new QGroupBox("Log Options", GroupBox2);
    GroupBox3->setObjectName("GroupBox3");
    auto* l = new QHBoxLayout(GroupBox3);
    btnClear = Button(GroupBox3, "btnClear", "Clear log");
    btnHelp = Button(GroupBox3, "btnHelp", "Help (?)");
    l->addWidget(btnClear);
    l->addWidget(btnHelp);
    optionsLayout->addWidget(GroupBox3);
    optionsLayout->addStretch();
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);

    // Each row pairs a button with its member handler; a new button needs a row here to do
    // anything and to have its exceptions caught.
    const std::pair<QPushButton*, void (TfrmMain::*)()> handlers[] = {
        {btnStart, &TfrmMain::btnStartClick},       {btnStop, &TfrmMain::btnStopClick},
        {btnInstall, &TfrmMain::btnInstallClick},   {btnUninstall, &TfrmMain::btnUninstallClick},
        {btnReconfig, &TfrmMain::btnReconfigClick}, {btnAplicarCustomizacao, &TfrmMain::btnAplicarCustomizacaoClick},
        {btnClear, &TfrmMain::btnClearClick},       {btnHelp, &TfrmMain::btnHelpClick},
    };
    for (auto [button, handler] : handlers)
        QObject::connect(button, &QPushButton::clicked, this, [this, handler = handler] { Guard(handler); });

    // FormCreate.
    setWindowTitle(Q(FHost.Caption()));
    FInstance = this;
    // Registered before Initialize so that what the start-up logs appears in the memo.
    if (FLogBoxRegistered) TLibFunctions::SetLogBox(this);
    FHost.Initialize();
    // Read after Initialize, so the controls show the settings as the start-up left them.
    const TMainFormOptions options = FHost.Options();
    edtPort->setText(QString::number(options.Port));
    ckbShowlog->setChecked(options.ShowLogs);
    ckbAplicarCustomizacao->setChecked(options.aplicarCustomizacao);
    ckbSwagger->setChecked(options.useSwagger);
    ckbUsePool->setChecked(options.usePool);
    ckbAutoStartGuardian->setChecked(options.AutoStartGuardian);
    pnlCistomPath->setVisible(false);
    rgAmbiente->setVisible(false);
    rbProducao->setChecked(true);
    // Elsewhere both groups stay hidden and ApplyOptions leaves Ambiente as the host has it. Here
    // 1 selects rbHomologacao and any other value rbProducao, so a stored 2 is shown as Producao
    // and written back as 0 at the next start.
    if (FHost.IsDevelopmentMachine()) {
        pnlCistomPath->setVisible(true);
        rgAmbiente->setVisible(true);
        (options.Ambiente == 1 ? rbHomologacao : rbProducao)->setChecked(true);
    }
    btnStop->setEnabled(false);
}

TfrmMain::~TfrmMain() {
    // Detached while mmoLog still exists: the child widgets are deleted later, in the QWidget
    // destructor.
    if (FLogBoxRegistered) TLibFunctions::SetLogBox(nullptr);
    if (FInstance == this) FInstance = nullptr;
}

// The boundary between handlers and Qt, which does not support exceptions passing through its
// event handling. A handler may therefore throw to abandon its remaining steps.
void TfrmMain::Guard(void (TfrmMain::*AHandler)()) {
    try {
        (this->*AHandler)();
    } catch (const std::exception& e) {
        FHost.ReportException(e);
    }
}

// Activation is caught here because it arrives as a plain event; the base class still gets it
// afterwards.
bool TfrmMain::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Guard(&TfrmMain::FormActivate);
    return QWidget::event(e);
}

// Scrolling to the end is repeated on each show, while FormShow runs on the first one alone.
// FShown is set before the start is tried, so a failed start is not repeated by a later show, only
// by an activation or the Start button.
void TfrmMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (FFollowLog) mmoLog->verticalScrollBar()->setValue(mmoLog->verticalScrollBar()->maximum());
    if (FShown) return;
    FShown = true;
    Guard(&TfrmMain::FormShow);
}

// Stops the server before the window goes. A failing stop is reported and the window closes all
// the same.
void TfrmMain::closeEvent(QCloseEvent* e) {
    try {
        if (FHost.ServeIsRun()) FHost.Stop();
    } catch (const std::exception& ex) {
        FHost.ReportException(ex);
    }
    QWidget::closeEvent(e);
}

// The first show and the activation that usually follows it both come here; the check keeps the
// second from starting a running server again.
void TfrmMain::FormActivate() {
    if (!FHost.ServeIsRun()) btnStartClick();
}

void TfrmMain::FormShow() { FormActivate(); }

// Starts from the host's current options, so values without a control here, such as customPath,
// keep what they had. A port that does not parse throws before SetOptions, and then nothing is
// changed or saved.
void TfrmMain::ApplyOptions() {
    TMainFormOptions options = FHost.Options();
    options.Port = PortOf(edtPort->text());
    options.ShowLogs = ckbShowlog->isChecked();
    options.aplicarCustomizacao = ckbAplicarCustomizacao->isChecked();
    options.useSwagger = ckbSwagger->isChecked();
    options.usePool = ckbUsePool->isChecked();
    options.AutoStartGuardian = ckbAutoStartGuardian->isChecked();
    if (FHost.IsDevelopmentMachine()) {
        rgAmbiente->setVisible(true);
        options.Ambiente = rbHomologacao->isChecked() ? 1 : 0;
    }
    FHost.SetOptions(options);
    FHost.SaveInitialParams();
}

// The options are stored and saved before the start, so they persist even when StartServer throws.
// In that case the lines that lock the controls are skipped and the operator can correct the port
// and press Start again.
void TfrmMain::btnStartClick() {
    ApplyOptions();
    FHost.StartServer(PortOf(edtPort->text()));
    pnlOptions->setEnabled(false);
    btnStart->setEnabled(false);
    edtPort->setEnabled(false);
    rgAmbiente->setEnabled(false);
    btnStop->setEnabled(true);
    // Read again after the start, so the edit box shows the connection text the host holds now;
    // the delayed job below takes its text from that box.
    const TMainFormOptions options = FHost.Options();
    edtCustomPath->setText(Q(options.customPath));
    // The start-up job of the custom connection string: the same action, one second after each start.
    if (options.aplicarCustomizacao && FHost.IsDevelopmentMachine())
        QTimer::singleShot(1000, this, [this] { Guard(&TfrmMain::btnAplicarCustomizacaoClick); });
}

// The controls are released only after Stop returns; if it throws, they stay in the running state.
// The next activation of the window starts the server again through FormActivate.
void TfrmMain::btnStopClick() {
    FHost.Stop();
    pnlOptions->setEnabled(true);
    btnStart->setEnabled(true);
    edtPort->setEnabled(true);
    rgAmbiente->setEnabled(true);
    btnStop->setEnabled(false);
}

void TfrmMain::btnInstallClick() { FHost.RunServiceSwitch("-INSTALL"); }
void TfrmMain::btnUninstallClick() { FHost.RunServiceSwitch("-UNINSTALL"); }

// The message is built after Reconfig, so it shows the connection string in force afterwards.
void TfrmMain::btnReconfigClick() {
    FHost.Reconfig(false);
    FHost.PrintMemo("string de conexão modificada para " + FHost.ConnectionString());
}

// Runs from the button and from the timer of btnStartClick. Waiting events are handled first, so
// edits still in the queue are in the text that is read.
void TfrmMain::btnAplicarCustomizacaoClick() {
    QApplication::processEvents();
    const std::string text = edtCustomPath->text().toStdString();
    // Set before Reconfig(true), and copied into customPath as well so that the next start puts it
    // back into the edit box.
    FHost.SetConnectionString(text);
    TMainFormOptions options = FHost.Options();
    options.customPath = text;
    FHost.SetOptions(options);
    FHost.Reconfig(true);
    FHost.PrintMemo("string de conexão modificada para " + FHost.ConnectionString());
    // Comes last, so a Reconfig that throws skips this save.
    FHost.SaveInitialParams();
}

void TfrmMain::btnClearClick() { mmoLog->clear(); }
void TfrmMain::btnHelpClick() { FHost.PrintHelper(); }

// ---- the log box ----

void TfrmMain::AppendLine(const std::string& text) { mmoLog->appendPlainText(Q(text)); }
bool TfrmMain::IsEmpty() const { return mmoLog->document()->isEmpty(); }
// A document has at least one block, so an empty memo gives "".
std::string TfrmMain::LastLine() const { return mmoLog->document()->lastBlock().text().toStdString(); }

// Removes the last line and appends the new text, or resets the whole memo when it has a single
// line.
void TfrmMain::ReplaceLastLine(const std::string& text) {
    QTextCursor cursor(mmoLog->document()->lastBlock());
    // Past the first block, this selection includes the separator before the line, so removing it
    // drops the whole block: three lines become two, and the append makes three again.
    cursor.select(QTextCursor::BlockUnderCursor);
    if (mmoLog->document()->blockCount() > 1) {
        cursor.removeSelectedText();
        mmoLog->appendPlainText(Q(text));
    } else {
        mmoLog->setPlainText(Q(text));
    }
}

// An empty document still reports one block, hence the separate zero. A lone blank line also
// counts as empty.
size_t TfrmMain::LineCount() const { return IsEmpty() ? 0 : static_cast<size_t>(mmoLog->document()->blockCount()); }

void TfrmMain::TrimTo(size_t keep) {
    const size_t count = LineCount();
    if (count <= keep) return;
    QTextCursor cursor(mmoLog->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(count - keep));
    cursor.removeSelectedText();
}
