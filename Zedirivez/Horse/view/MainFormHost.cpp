/*
 * Connects the desktop form to the real server and runs the desktop program around it.
 * TServerMainFormHost holds no state of its own: it passes the form's calls to Tserver and reads
 * and writes the process-wide settings. RunMainForm creates the application, the host and the form
 * in that order and tears them down in reverse. Installing or removing the service is left to a
 * separate program run, whose output is collected and then printed into the log.
 */
#include "Zedirivez/Horse/view/MainForm.h"

#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/desktop/Desktop.h"
#include "platform/service/MainThread.h"
#include "platform/service/RunProgram.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// readlink writes no terminating zero, so the string is built from the returned length. A failure
// gives an empty path, which RunServiceProgram later turns into an exception.
std::string OwnExecutable() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

class TServerMainFormHost final : public IMainFormHost {
public:
    std::string Caption() override { return TSystemIdentity::SystemName + " v. " + GetServerVersion(); }
    std::string ComputerName() override { return TLibFunctions::GetComputerName(); }
    bool IsDevelopmentMachine() override { return TXvServer::IsMaquinaOrvane(); }
    // The run mode is set before initialize runs. A start error arrives as text and is thrown
    // here, which abandons the construction of the form.
    void Initialize() override {
        Tserver::RunMode = 2;
        Tserver::initialize();
        if (!Tserver::StartError().empty()) throw EStartupError(Tserver::StartError());
    }
    // Options and SetOptions must cover the same fields: the form reads them all, changes some and
    // writes them all back. A field left out here would return with its default and overwrite the
    // setting.
    TMainFormOptions Options() override {
        TMainFormOptions o;
        o.Port = TSystemIdentity::HttpPort;
        o.ShowLogs = TServerSettings::ShowLogs;
        o.aplicarCustomizacao = TServerSettings::aplicarCustomizacao;
        o.useSwagger = TServerSettings::useSwagger;
        o.usePool = TServerSettings::usePool;
        o.AutoStartGuardian = TServerSettings::AutoStartGuardian;
        o.Ambiente = TServerSettings::Ambiente;
        o.customPath = TServerSettings::customPath;
        return o;
    }
    // Changes the values in memory; the form calls SaveInitialParams separately.
    void SetOptions(const TMainFormOptions& o) override {
        TSystemIdentity::HttpPort = o.Port;
        TServerSettings::ShowLogs = o.ShowLogs;
        TServerSettings::aplicarCustomizacao = o.aplicarCustomizacao;
        TServerSettings::useSwagger = o.useSwagger;
        TServerSettings::usePool = o.usePool;
        TServerSettings::AutoStartGuardian = o.AutoStartGuardian;
        TServerSettings::Ambiente = o.Ambiente;
        TServerSettings::customPath = o.customPath;
    }
    void SaveInitialParams() override { Tserver::SaveInitialParams(); }
    void StartServer(int APort) override { Tserver::StartSever(APort); }
    void Stop() override { Tserver::Stop(); }
    bool ServeIsRun() override { return Tserver::ServeIsRun(); }
    void Reconfig(bool ACustomPath) override { Tserver::Reconfig(ACustomPath); }
    std::string ConnectionString() override { return TDatabaseSettings::ConnectionString; }
    // Assigns the text only; the form calls Reconfig(true) afterwards.
    void SetConnectionString(const std::string& AText) override { TDatabaseSettings::ConnectionString = AText; }
    void PrintMemo(const std::string& AText) override { TLibFunctions::printMemo(AText, "", false); }
    void PrintHelper() override {
        std::string exe = std::filesystem::path(OwnExecutable()).filename().string();
        // The unsigned char parameter matters because toupper is undefined for negative values,
        // which bytes of accented names can be.
        std::transform(exe.begin(), exe.end(), exe.begin(), [](unsigned char c) { return std::toupper(c); });
        // The help shows the current port setting, so with HttpPort at 9000 it reads "[9000]".
        const std::string port = std::to_string(TSystemIdentity::HttpPort);
        const Tlogs lines[] = {
            {""},
            {"  ", exe, "  [OPTIONS] "},
            {""},
            {"   show-log", "      Exibe mensagem personalizadas de desenvolvimento."},
            {"   doc-api ", "      Habilita api swagger para documentação do projeto."},
            {"   port    ", "      [0..9999] Inicializa o serviço na porta especificada."},
            {"           ", "      Se não informado, por padrão rodará na porta [" + port + "]"},
            {""},
            {""},
        };
        for (const Tlogs& line : lines) TLibFunctions::PrintLogs(line, true);
    }
    void RunServiceSwitch(const std::string& ASwitch) override {
        // The server program, with the switch and the places of this run; what it said and how it ended
        // go into the form's log.
        const std::vector<std::string> args{ASwitch, "--config-dir", TServerPlaces::ConfigDir, "--product-dir",
                                            TServerPlaces::ProductDir};
        // The lines come back together once the run is over. A program that could not be run
        // throws instead, and the form's Guard reports it.
        for (const std::string& line : RunServiceProgram(ServiceProgramFor(OwnExecutable()), args)) PrintMemo(line);
    }
    void ReportException(const std::exception& e) override {
        TLibFunctions::PrintLogs(Tlogs{"[Application.OnException]", e.what()}, true);
    }
};

// Handed to PumpMainThreadQueue in RunMainForm. Closing the form, rather than exiting, goes
// through closeEvent, which stops the server first. Does nothing while no form exists.
void StopFromSignal() {
    if (TfrmMain* form = TfrmMain::Instance()) form->close();
}

}  // namespace

// Finds the program beside this one whose name lacks "_desktop": "/opt/x/server_desktop" gives
// "/opt/x/server" if that can be executed. Otherwise, or when nothing would remain of the name,
// the own path is returned, an empty one included.
std::string ServiceProgramFor(const std::string& own) {
    const std::filesystem::path self(own);
    const std::string name = self.filename().string();
    const std::string suffix = "_desktop";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return own;
    const std::filesystem::path server = self.parent_path() / name.substr(0, name.size() - suffix.size());
    return access(server.c_str(), X_OK) == 0 ? server.string() : own;
}

// The first argument names the operation in the messages. With "-INSTALL", exit code 0 ends the
// lines with "-INSTALL concluído" and code 3 with "-INSTALL falhou (código 3)"; a nonzero exit is
// thus reported as text, and only a negative result throws.
std::vector<std::string> RunServiceProgram(const std::string& AProgram, const std::vector<std::string>& AArgs) {
    const std::string what = AArgs.empty() ? std::string() : AArgs.front();
    std::vector<std::string> argv{AProgram};
    argv.insert(argv.end(), AArgs.begin(), AArgs.end());
    std::string said;
    // An empty path counts as a failed run without trying one.
    const int rc = AProgram.empty() ? -1 : platform::RunProgram(argv, &said, platform::TProgramErrors::IntoOutput);
    if (rc < 0) throw std::runtime_error("The operation " + what + " could not executed.");
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    lines.push_back(rc == 0 ? what + " concluído" : what + " falhou (código " + std::to_string(rc) + ")");
    return lines;
}

std::unique_ptr<IMainFormHost> MakeServerMainFormHost() { return std::make_unique<TServerMainFormHost>(); }

// Returns the event loop's result, or 1 when the form could not be built.
int RunMainForm(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::desktop::PumpMainThreadQueue(StopFromSignal);
    auto host = MakeServerMainFormHost();
    int rc = 0;
    {
        // The block ends the form's life before the host it refers to and the QApplication its
        // widgets need.
        std::unique_ptr<TfrmMain> form;
        try {
            form = std::make_unique<TfrmMain>(*host);
        } catch (const std::exception& e) {
            host->ReportException(e);
            return 1;
        }
        form->show();
        rc = app.exec();
        // Covers a loop that ended without closeEvent having stopped the server.
        if (host->ServeIsRun()) host->Stop();
    }
    platform::TMainThread::SetWakeup(nullptr);
    return rc;
}
