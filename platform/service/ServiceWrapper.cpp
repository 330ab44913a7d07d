#include "platform/service/ServiceWrapper.h"
#include "platform/text/TextUtil.h"

#include "platform/service/MainThread.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

using platform::text::Upper;

extern char** environ;

namespace platform {

namespace {

std::string QuoteArg(const std::string& a) {
    // systemd splits ExecStart like a shell does; quote arguments that need it.
    if (!a.empty() && a.find_first_of(" \t\"'\\$;") == std::string::npos) return a;
    std::string out = "\"";
    for (char c : a) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out + "\"";
}

std::string ExePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace

namespace {

// The switch name of an argument led by "-" or "/" (upper case), or an empty text. Arguments led by "--"
// are the program's own long options.
std::string SwitchName(const std::string& a) {
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/') || a.rfind("--", 0) == 0) return "";
    return Upper(a.substr(1));
}

}  // namespace

bool TServiceWrapper::IsSwitch(const std::string& arg) {
    const std::string name = SwitchName(arg);
    return name == "INSTALL" || name == "UNINSTALL" || name == "RUNSERVICE" || name == "RESTART" || name == "P";
}

TServiceWrapper::TSwitch TServiceWrapper::ParseSwitch(int argc, char** argv) {
    TSwitch found = TSwitch::None;
    bool desktop = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = SwitchName(argv[i]);
        if (name.empty()) continue;
        if (name == "INSTALL") found = TSwitch::Install;
        else if (name == "UNINSTALL") found = TSwitch::Uninstall;
        else if (name == "RUNSERVICE") found = TSwitch::RunService;
        else if (name == "RESTART") found = TSwitch::Restart;
        else if (name == "P") desktop = true;
    }
    return desktop ? TSwitch::None : found;
}

std::string TServiceWrapper::UnitFolder() {
    const char* env = std::getenv("NIMBREL_SYSTEMD_UNIT_DIR");
    return env && *env ? env : "/etc/systemd/system";
}

std::string TServiceWrapper::UnitFileText(const std::string& exePath) const {
    std::string exec = QuoteArg(exePath) + " -RunService";
    for (auto& a : serviceArgs_) exec += " " + QuoteArg(a);
    return "[Unit]\n"
           "Description=" + description_ + "\n"
           "After=network.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" + exec + "\n"
           "Restart=on-failure\n"
           "KillSignal=SIGTERM\n"
           "TimeoutStopSec=30\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

int TServiceWrapper::RunSystemctl(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string prog = "systemctl";
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TServiceWrapper::RunSystemctlReporting(const std::vector<std::string>& args) {
    const int rc = RunSystemctl(args);
    if (rc == 0) return true;
    std::string command = "systemctl";
    for (auto& a : args) command += " " + a;
    if (rc < 0) std::cerr << command << " falhou: systemctl não pôde ser executado\n";
    else std::cerr << command << " falhou (código " << rc << ")\n";
    failed_ = true;
    return false;
}

bool TServiceWrapper::RunAsService(int argc, char** argv) {
    TSwitch sw = ParseSwitch(argc, argv);
    if (sw == TSwitch::None) return false;
    failed_ = false;
    const std::string unitName = serviceName_ + ".service";
    const std::filesystem::path unitFile = std::filesystem::path(UnitFolder()) / unitName;
    switch (sw) {
        case TSwitch::Install: {
            std::error_code ec;
            std::filesystem::create_directories(unitFile.parent_path(), ec);
            std::ofstream out(unitFile, std::ios::trunc);
            out << UnitFileText(ExePath());
            out.close();
            if (!out) {
                std::cerr << "Não foi possível gravar " << unitFile << "\n";
                failed_ = true;
                return true;
            }
            if (RunSystemctlReporting({"daemon-reload"}) && RunSystemctlReporting({"enable", unitName}))
                std::cout << "Serviço " << displayName_ << " instalado: " << unitFile.string() << "\n";
            break;
        }
        case TSwitch::Uninstall: {
            // The file goes and systemd forgets it even when the unit could not be disabled or stopped.
            const bool disabled = RunSystemctlReporting({"disable", "--now", unitName});
            std::error_code ec;
            std::filesystem::remove(unitFile, ec);
            if (ec) {
                std::cerr << "Não foi possível remover " << unitFile << ": " << ec.message() << "\n";
                failed_ = true;
            }
            if (RunSystemctlReporting({"daemon-reload"}) && disabled && !ec)
                std::cout << "Serviço " << displayName_ << " removido\n";
            break;
        }
        case TSwitch::Restart:
            RunSystemctlReporting({"restart", unitName});
            break;
        case TSwitch::RunService:
            if (onStart_) onStart_();
            TMainThread::Run();
            if (onStop_) onStop_();
            break;
        case TSwitch::None:
            break;
    }
    return true;
}

}  // namespace platform
