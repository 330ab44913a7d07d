// The server's main form against a host of the test: creation, start and stop, the port check, the
// development machine's controls, the log box and the buttons. Also saves the picture of the form.
#include "DesktopTestSupport.h"

#include "Zedirivez/Horse/view/MainForm.h"
#include "Zedirivez/Horse/view/MainFormHost.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

using namespace desktop_test;

namespace {

class TFakeHost : public IMainFormHost {
public:
    std::string Caption() override { return "NIMBREL_PYX v. 1.0.0.0"; }
    std::string ComputerName() override { return "estacao"; }
    bool IsDevelopmentMachine() override { return Dev; }
    void Initialize() override { Calls.push_back("Initialize"); }
    TMainFormOptions Options() override { return Opts; }
    void SetOptions(const TMainFormOptions& o) override {
        Opts = o;
        Calls.push_back("SetOptions");
    }
    void SaveInitialParams() override { Calls.push_back("Save"); }
    void StartServer(int APort) override {
        Calls.push_back("Start " + std::to_string(APort));
        if (StartFails) throw std::runtime_error("porta em uso");
        Running = true;
    }
    void Stop() override {
        Calls.push_back("Stop");
        Running = false;
    }
    bool ServeIsRun() override { return Running; }
    void Reconfig(bool c) override { Calls.push_back(c ? "Reconfig custom" : "Reconfig"); }
    std::string ConnectionString() override { return Connection; }
    void SetConnectionString(const std::string& t) override { Connection = t; }
    void PrintMemo(const std::string& t) override { Memo.push_back(t); }
    void PrintHelper() override { Calls.push_back("Help"); }
    void RunServiceSwitch(const std::string& s) override { Calls.push_back(s); }
    void ReportException(const std::exception& e) override { Errors.push_back(e.what()); }

    bool Dev = false, Running = false, StartFails = false;
    TMainFormOptions Opts;
    std::string Connection = "127.0.0.1/3050:/dados/base.fdb";
    std::vector<std::string> Calls, Memo, Errors;

    int Count(const std::string& call) const { return static_cast<int>(std::count(Calls.begin(), Calls.end(), call)); }
};

}  // namespace

TEST(MainForm, CreationFillsTheOptionsAndHidesTheDevelopmentControls) {
    TFakeHost host;
    host.Opts.Port = 20031;
    host.Opts.ShowLogs = true;
    host.Opts.usePool = false;
    TfrmMain form(host, false);
    EXPECT_EQ(form.windowTitle(), QString("NIMBREL_PYX v. 1.0.0.0"));
    EXPECT_EQ(host.Calls, std::vector<std::string>{"Initialize"});
    EXPECT_EQ(form.edtPort->text(), QString("20031"));
    EXPECT_TRUE(form.ckbShowlog->isChecked());
    EXPECT_FALSE(form.ckbUsePool->isChecked());
    EXPECT_TRUE(form.ckbAutoStartGuardian->isChecked());
    EXPECT_TRUE(form.pnlCistomPath->isHidden());
    EXPECT_TRUE(form.rgAmbiente->isHidden());
    EXPECT_TRUE(form.rbProducao->isChecked());
    EXPECT_FALSE(form.btnStop->isEnabled());

    TFakeHost dev;
    dev.Dev = true;
    dev.Opts.Ambiente = 1;
    TfrmMain devForm(dev, false);
    EXPECT_FALSE(devForm.pnlCistomPath->isHidden());
    EXPECT_FALSE(devForm.rgAmbiente->isHidden());
    EXPECT_TRUE(devForm.rbHomologacao->isChecked());
}

TEST(MainForm, ActivationStartsAndStopStartsAgainOnTheNextActivation) {
    TFakeHost host;
    TfrmMain form(host, false);
    form.resize(900, 520);
    form.show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    EXPECT_EQ(host.Count("Start 20030"), 1);
    EXPECT_TRUE(host.Running);
    EXPECT_FALSE(form.pnlOptions->isEnabled());
    EXPECT_FALSE(form.btnStart->isEnabled());
    EXPECT_FALSE(form.edtPort->isEnabled());
    EXPECT_TRUE(form.btnStop->isEnabled());
    form.AppendLine("[1]-> [NIMBREL_PYX v. 1.0.0.0] - 10:00:00:000: wellcome!");
    form.AppendLine("[2]-> Servidor: http://localhost:20030/");
    Shot(&form, "main-form");

    QApplication::sendEvent(&form, &activate);  // listening: nothing more
    EXPECT_EQ(host.Count("Start 20030"), 1);

    Click(&form, "btnStop");
    EXPECT_EQ(host.Count("Stop"), 1);
    EXPECT_TRUE(form.pnlOptions->isEnabled());
    EXPECT_TRUE(form.btnStart->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    QApplication::sendEvent(&form, &activate);
    EXPECT_EQ(host.Count("Start 20030"), 2);

    form.close();  // listening: stopped first
    EXPECT_EQ(host.Count("Stop"), 2);
    form.close();  // stopped: no second stop
    EXPECT_EQ(host.Count("Stop"), 2);
}

TEST(MainForm, TheFirstShowStartsTheServerWithoutWaitingForAnActivation) {
    TFakeHost host;
    TfrmMain form(host, false);
    EXPECT_EQ(host.Count("Start 20030"), 0);  // created, not shown: nothing started
    form.show();                              // no event processed: no activation has arrived
    EXPECT_EQ(host.Count("Start 20030"), 1);
    EXPECT_TRUE(host.Running);
    EXPECT_TRUE(form.btnStop->isEnabled());
    form.close();
}

TEST(MainForm, StartSavesTheOptionsAndAPortThatIsNoNumberStopsIt) {
    TFakeHost host;
    TfrmMain form(host, false);
    form.edtPort->setText("abc");
    Click(&form, "btnStart");
    EXPECT_EQ(host.Count("Save"), 0);
    EXPECT_EQ(host.Count("SetOptions"), 0);
    EXPECT_FALSE(host.Running);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_TRUE(form.btnStart->isEnabled());

    form.edtPort->setText("20040");
    form.ckbSwagger->setChecked(true);
    Click(&form, "btnStart");
    EXPECT_EQ(host.Opts.Port, 20040);
    EXPECT_TRUE(host.Opts.useSwagger);
    EXPECT_EQ(host.Count("Save"), 1);
    EXPECT_EQ(host.Count("Start 20040"), 1);

    // A start that fails leaves the controls as they were.
    TFakeHost failing;
    failing.StartFails = true;
    TfrmMain other(failing, false);
    Click(&other, "btnStart");
    EXPECT_EQ(failing.Errors, std::vector<std::string>{"porta em uso"});
    EXPECT_TRUE(other.btnStart->isEnabled());
    EXPECT_FALSE(other.btnStop->isEnabled());
}

// The Install and Uninstall buttons run the server program beside the desktop one, so that the unit it
// writes starts the server.
TEST(MainForm, AServiceSwitchRunsTheServerProgramBesideTheDesktopOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    const std::string desktop = folder + "nimbrel_pyx_desktop", server = folder + "nimbrel_pyx";
    std::ofstream(desktop) << "#!/bin/sh\n";
    ::chmod(desktop.c_str(), 0755);
    EXPECT_EQ(ServiceProgramFor(desktop), desktop);  // no server program beside it
    std::ofstream(server) << "#!/bin/sh\n";
    ::chmod(server.c_str(), 0755);
    EXPECT_EQ(ServiceProgramFor(desktop), server);
    EXPECT_EQ(ServiceProgramFor(server), server);
}

// The Install and Uninstall buttons show what the server program said and whether it failed.
TEST(MainForm, AServiceSwitchShowsWhatTheProgramSaidAndHowItEnded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string program = dir.path().toStdString() + "/nimbrel_pyx";
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> lines;
    } cases[] = {
        {"installed", "echo \"Serviço NIMBREL_PYX instalado: $3\"\nexit 0\n",
         {"Serviço NIMBREL_PYX instalado: /cfg/", "-INSTALL concluído"}},
        {"refused on stderr", "echo 'Serviço não instalado: a pasta de configuração /cfg/ não tem Vidazori.ini' >&2\nexit 1\n",
         {"Serviço não instalado: a pasta de configuração /cfg/ não tem Vidazori.ini", "-INSTALL falhou (código 1)"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(program) << "#!/bin/sh\n" << c.script;
        ::chmod(program.c_str(), 0755);
        EXPECT_EQ(RunServiceProgram(program, {"-INSTALL", "--config-dir", "/cfg/"}), c.lines);
    }
    EXPECT_THROW(RunServiceProgram(dir.path().toStdString() + "/absent", {"-UNINSTALL"}), std::runtime_error);
}

TEST(MainForm, ButtonsReachTheHost) {
    TFakeHost host;
    host.Dev = true;
    TfrmMain form(host, false);
    Click(&form, "btnReconfig");
    EXPECT_EQ(host.Count("Reconfig"), 1);
    EXPECT_EQ(host.Memo.back(), "string de conexão modificada para 127.0.0.1/3050:/dados/base.fdb");
    form.edtCustomPath->setText("outro/3051:/x.fdb|3");
    Click(&form, "btnAplicarCustomizacao");
    EXPECT_EQ(host.Connection, "outro/3051:/x.fdb|3");
    EXPECT_EQ(host.Opts.customPath, "outro/3051:/x.fdb|3");
    EXPECT_EQ(host.Count("Reconfig custom"), 1);
    EXPECT_EQ(host.Count("Save"), 1);
    Click(&form, "btnHelp");
    Click(&form, "btnInstall");
    Click(&form, "btnUninstall");
    EXPECT_EQ(host.Count("Help"), 1);
    EXPECT_EQ(host.Count("-INSTALL"), 1);
    EXPECT_EQ(host.Count("-UNINSTALL"), 1);
}

TEST(MainForm, TheMemoIsTheLogBox) {
    TFakeHost host;
    TfrmMain form(host, false);
    EXPECT_TRUE(form.IsEmpty());
    EXPECT_EQ(form.LineCount(), 0u);
    form.AppendLine("um");
    form.AppendLine("---->dois");
    form.ReplaceLastLine("---->tres");
    EXPECT_EQ(form.LastLine(), "---->tres");
    EXPECT_EQ(form.LineCount(), 2u);
    for (int i = 0; i < 10; ++i) form.AppendLine("linha " + std::to_string(i));
    form.TrimTo(3);
    EXPECT_EQ(form.LineCount(), 3u);
    EXPECT_EQ(form.mmoLog->toPlainText(), QString("linha 7\nlinha 8\nlinha 9"));
    Click(&form, "btnClear");
    EXPECT_TRUE(form.IsEmpty());
}

// The log box follows its lines to the last: those written before the form is shown (the start-up's), then
// a burst of lines arriving one by one (the help text is one), long lines wrapped; once the user has
// scrolled up the view stays where the user put it, until the user goes back to the end.
TEST(MainForm, TheLogBoxShowsTheLastOfABurstUnlessTheUserScrolledUp) {
    TFakeHost host;
    host.Running = true;  // the first show starts nothing
    TfrmMain form(host, false);
    QPlainTextEdit* box = form.mmoLog;
    QScrollBar* bar = box->verticalScrollBar();
    // Lines arrive one by one, each in its own turn of the event loop, as the log's queue hands them over;
    // a long one now and then.
    auto burst = [&form](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            form.AppendLine("[" + std::to_string(i) + "]-> linha " + std::to_string(i) + " " +
                            (i % 40 == 39 ? std::string(400, 'x') : std::string()));
            if (i % 7 == 0) form.ReplaceLastLine("---->" + std::to_string(i));
            QApplication::processEvents();
        }
    };
    // Whether the end of the text (the last line's last piece, when it wraps) is in the view.
    auto lastLineInView = [box] {
        QApplication::processEvents();
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        return box->viewport()->rect().contains(box->cursorRect(end));
    };
    burst(0, 60);
    form.resize(900, 520);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(lastLineInView());
    burst(60, 120);
    EXPECT_TRUE(lastLineInView());
    // A long line wraps: no sideways scrolling.
    form.AppendLine(std::string(600, 'y'));
    QApplication::processEvents();
    EXPECT_GT(box->document()->lastBlock().layout()->lineCount(), 1);
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(lastLineInView());

    bar->triggerAction(QAbstractSlider::SliderToMinimum);  // the user scrolls to the top
    burst(200, 60);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(lastLineInView());

    bar->triggerAction(QAbstractSlider::SliderToMaximum);  // and back to the end: the box follows again
    burst(300, 60);
    EXPECT_TRUE(lastLineInView());
}

// ---- the program's choice of its face ----

namespace {

struct TRun {
    pid_t pid = -1;
    std::string exe;  // what the process runs once it settled
};

// Starts a program with exactly these arguments and environment, its output (both streams) into AOut.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& AOut) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, AOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::string ReadFile(const std::string& AName) {
    std::ifstream in(AName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the server program on an empty configuration (so that it cannot serve: no entity code).
pid_t StartProgram(const std::string& AConfig, bool AConsole, bool ADisplay) {
    const std::string program = NIMBREL_SERVER_EXE;
    std::vector<std::string> args{program, "--config-dir", AConfig, "--product-dir", AConfig};
    if (AConsole) args.push_back("--console");
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + AConfig, "PATH=/usr/bin:/bin"};
    if (ADisplay) env.push_back("DISPLAY=:99");
    return Spawn(args, env, AConfig + "/out.txt");
}

// An X server of the test's own (Xvfb, no window manager) on a display number it picks itself; stopped by
// its pid.
class TXvfb {
public:
    // False when Xvfb could not be started.
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                      "-screen", "0", "1024x768x24"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        display_ = number.empty() ? std::string() : ":" + number;
        return !display_.empty();
    }
    ~TXvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

// Whether something accepts connections on 127.0.0.1:APort.
bool Listening(int APort) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(APort));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

std::string ExeOf(pid_t pid) {
    char buf[4096];
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Whether the process takes SIGTERM as a stop request yet: the program blocks it on its main thread and waits
// for it on a thread of its own (the blocked-signals mask of /proc/<pid>/status).
bool CatchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

// Waits (at most AMs) for the process to end; its exit status, or -1 while it runs.
int WaitExit(pid_t pid, int AMs) {
    int status = 0;
    for (QElapsedTimer t; t.isValid() || (t.start(), true);) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (t.elapsed() > AMs) return -1;
        QTest::qWait(20);
    }
    return -1;
}

}  // namespace

TEST(ProgramFace, WithADisplayTheServerProgramOpensTheMainFormAndConsoleKeepsTheConsole) {
    QTemporaryDir dir;
    const std::string config = dir.path().toStdString();
    // Its log lines and hub posts go to a port where nothing listens.
    std::ofstream(config + "/Vidazori.ini") << "[NIMBREL_PYX]\nLogServicePort=1\nHubPort=1\nAutoStartGuardian=0\n";
    const std::string desktop = std::string(NIMBREL_SERVER_EXE) + "_desktop";

    // With a display: the desktop program, which stays open (the form reports the failed start) until SIGTERM.
    const pid_t withForm = StartProgram(config, false, true);
    ASSERT_GT(withForm, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ExeOf(withForm) == desktop && CatchesSigterm(withForm); }, 20000))
        << ExeOf(withForm);
    EXPECT_EQ(WaitExit(withForm, 300), -1);
    kill(withForm, SIGTERM);
    EXPECT_EQ(WaitExit(withForm, 10000), 0);

    // With --console, or without a display: the console, which ends at once with 1 (nothing to serve with).
    for (auto [console, display] : {std::pair{true, true}, std::pair{false, false}}) {
        const pid_t onConsole = StartProgram(config, console, display);
        ASSERT_GT(onConsole, 0);
        EXPECT_EQ(WaitExit(onConsole, 20000), 1) << "console " << console << " display " << display;
    }
}

TEST(ProgramFace, ADisplayThatDoesNotOpenLeavesTheConsoleAndSaysSo) {
    QTemporaryDir dir;
    const std::string config = dir.path().toStdString();
    std::ofstream(config + "/Vidazori.ini") << "[NIMBREL_PYX]\nLogServicePort=1\nHubPort=1\nAutoStartGuardian=0\n";
    // No X server answers on a display number this high; Qt chooses its platform itself (no QT_QPA_PLATFORM).
    const std::vector<std::string> env{"DISPLAY=:1987", "XDG_RUNTIME_DIR=" + config, "PATH=/usr/bin:/bin"};
    for (const std::string& program : {std::string(NIMBREL_SERVER_EXE), std::string(NIMBREL_SERVER_EXE) + "_desktop"}) {
        const std::string out = config + "/fallback.txt";
        const pid_t pid = Spawn({program, "--config-dir", config, "--product-dir", config}, env, out);
        ASSERT_GT(pid, 0) << program;
        // The console serves (and ends with 1: this configuration has nothing to serve with), never Qt's abort.
        EXPECT_EQ(WaitExit(pid, 20000), 1) << program << "\n" << ReadFile(out);
        const std::string said = ReadFile(out);
        EXPECT_NE(said.find("DISPLAY=:1987 não abre nenhum display"), std::string::npos) << program << "\n" << said;
        EXPECT_NE(said.find("o servidor serve no console"), std::string::npos) << said;
        EXPECT_NE(said.find("--console"), std::string::npos) << said;
    }
}

TEST(ProgramFace, UnderAnXServerWithoutAWindowManagerTheFormStartsTheServer) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    TXvfb x;
    ASSERT_TRUE(x.Start());
    QTemporaryDir dir;
    const std::string config = dir.path().toStdString();
    const int port = FreePort();
    std::ofstream(config + "/Vidazori.ini") << "[NIMBREL_PYX]\nLogServicePort=1\nHubPort=1\nAutoStartGuardian=0\nport="
                                            << port << "\n";
    QDir().mkpath(QString::fromStdString(config + "/product/Orvane/ServidorApl"));
    std::ofstream(config + "/product/Orvane/ServidorApl/XVSCliente.ini") << "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n";
    const std::string out = config + "/out.txt";
    const pid_t pid = Spawn({NIMBREL_SERVER_EXE, "--config-dir", config, "--product-dir", config + "/product"},
                            {"DISPLAY=" + x.Display(), "XDG_RUNTIME_DIR=" + config, "PATH=/usr/bin:/bin"}, out);
    ASSERT_GT(pid, 0);
    // The main form opened on the X server and, with nobody to activate its window, started the server.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listening(port) || WaitExit(pid, 0) != -1; }, 30000)) << ReadFile(out);
    EXPECT_TRUE(Listening(port)) << ReadFile(out);
    EXPECT_EQ(ExeOf(pid), std::string(NIMBREL_SERVER_EXE) + "_desktop");
    EXPECT_TRUE(QTest::qWaitFor([&] { return CatchesSigterm(pid); }, 20000));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 20000), 0) << ReadFile(out);
}
