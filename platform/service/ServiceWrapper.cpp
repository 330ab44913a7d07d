/*
 * Turns one command-line switch into the matching work on a systemd unit, or into running the
 * service itself. The setters collect names, folders and callbacks first; RunAsService then parses
 * the switch and, for an install, checks the values, prepares the user and the folder, writes the
 * text built by UnitFileText and enables the unit. The command line in that text carries
 * -RunService, so systemd leads the program back here to the start callback, TMainThread::Run and
 * the stop callback. External commands go through RunReporting, which records a failure in
 * failed_; the result of RunAsService only tells whether a switch was handled.
 */
#include "platform/service/ServiceWrapper.h"
#include "platform/text/TextUtil.h"

#include "platform/service/MainThread.h"
#include "platform/service/RunProgram.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

using platform::text::Upper;

extern char** environ;

namespace platform {

namespace {

// "%" starts a specifier in every value of a unit file: a literal one is written twice.
std::string EscapeSpecifiers(const std::string& a) {
    std::string out;
    for (char c : a) out.append(c == '%' ? 2 : 1, c);
    return out;
}

// Gives one word of a unit line. Inside the quotes a quote or backslash gets a backslash in front,
// while "$" and "%" are doubled because systemd expands variables and specifiers: a b$c becomes "a
// b$$c". An empty text becomes a pair of quotes, otherwise the argument would vanish.
std::string QuoteArg(const std::string& a) {
    // systemd splits command lines and path lists like a shell does; quote arguments that need it.
    if (!a.empty() && a.find_first_of(" \t\"'\\$;%") == std::string::npos) return a;
    std::string out = "\"";
    for (char c : a) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '$' || c == '%') out += c;
        out += c;
    }
    return out + "\"";
}

// A folder's path without a trailing "/" (but "/"), lexically normal, for comparison.
std::string FolderKey(const std::string& folder) {
    std::error_code ec;
    // Resolves symbolic links in the part of the path that exists, so two names of one folder
    // compare equal, such as /lib and /usr/lib where one links to the other. The textual form is
    // the fallback on an error or an empty path.
    std::string p = std::filesystem::weakly_canonical(folder, ec).string();
    if (ec || p.empty()) p = std::filesystem::path(folder).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// A text with its control characters written as \\xNN, for a message.
std::string Printable(const std::string& text) {
    std::string out;
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else out += static_cast<char>(c);
    }
    return out;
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

// The last mode switch on the line wins, but P overrules them wherever it stands: -Install -P
// gives None. Other arguments are passed over.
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
    // A variable that is set but empty counts as unset.
    return env && *env ? env : "/etc/systemd/system";
}

bool TServiceWrapper::IsSystemdUnitFolder(const std::string& folder) {
    std::string path;
    if (RunProgram({"systemctl", "show", "--property=UnitPath", "--value"}, &path) != 0 || path.empty())
        path = "/etc/systemd/system /run/systemd/system /usr/local/lib/systemd/system /usr/lib/systemd/system "
               "/lib/systemd/system";
    const std::string key = FolderKey(folder);
    std::istringstream words(path);
    for (std::string w; words >> w;)
        if (FolderKey(w) == key) return true;
    return false;
}

bool TServiceWrapper::IsUserName(const std::string& name) {
    // A leading "-" would make useradd take the name for an option.
    if (name.empty() || name.size() > 32 || name[0] == '-') return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

std::string TServiceWrapper::UnitFileText(const std::string& exePath) const {
    std::string exec = QuoteArg(exePath) + " -RunService";
    for (auto& a : serviceArgs_) exec += " " + QuoteArg(a);
    std::string service = "[Service]\n"
                          "Type=simple\n";
    if (!User().empty()) service += "User=" + User() + "\n";
    // The program, its folders and the sandbox (which leaves writable only the folders named here). Home
    // folders stay hidden unless one of the program's places lies in one; then they are read-only.
    std::vector<std::string> places{exePath};
    std::string writable;
    for (const std::string& folder : {workingFolder_, productFolder_}) {
        if (folder.empty()) continue;
        places.push_back(folder);
        writable += (writable.empty() ? "" : " ") + QuoteArg(folder);
    }
    // WorkingDirectory takes the rest of the line as a single path, so it gets no quotes, only
    // doubled percent signs; the list of writable folders needs the quotes to keep its entries
    // apart.
    if (!workingFolder_.empty()) service += "WorkingDirectory=" + EscapeSpecifiers(workingFolder_) + "\n";
    if (!writable.empty()) service += "ReadWritePaths=" + writable + "\n";
    bool inHome = false;
    for (const std::string& p : places) {
        // The added "/" lets a place that is /home itself match "/home/", while /homework does
        // not.
        const std::string key = FolderKey(p) + "/";
        for (const char* home : {"/home/", "/root/", "/run/user/"})
            if (key.rfind(home, 0) == 0) inHome = true;
    }
    service += std::string("ProtectHome=") + (inHome ? "read-only" : "yes") + "\n";
    // The sandbox text has to end with a line break, because ExecStart= is appended right after
    // it.
    service += UnitSandbox();
    // systemd sends SIGTERM, on which TMainThread::Run returns, and the stop callback then has the
    // rest of the 30 seconds before the process is killed. With on-failure, a service that ended
    // with exit code 0 is not started again.
    service += "ExecStart=" + exec + "\n"
               "Restart=on-failure\n"
               "KillSignal=SIGTERM\n"
               "TimeoutStopSec=30\n";
    return "[Unit]\n"
           "Description=" + EscapeSpecifiers(description_) + "\n"
           "After=network.target\n"
           "\n" + service +
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

std::string TServiceWrapper::UnitSandbox() {
    // The lines of packaging/sandbox.conf, shared with the package's unit, without its comments.
    return
#include "UnitSandbox.inc"
        ;
}

bool TServiceWrapper::HasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Returns whether the command exited with 0, so that steps can be chained with && and stop at the
// first failure. failed_ is only set here, not cleared, so one failed step marks the whole run.
bool TServiceWrapper::RunReporting(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const int rc = RunProgram(argv);
    if (rc == 0) return true;
    std::string command = program;
    for (auto& a : args) command += " " + a;
    if (rc < 0) std::cerr << command << " falhou: " << program << " não pôde ser executado\n";
    else std::cerr << command << " falhou (código " << rc << ")\n";
    failed_ = true;
    return false;
}

// Refusals come before the first change to the system: creating the user is the last step and runs
// only when the other checks have passed.
bool TServiceWrapper::InstallChecks() {
    // A line break (or any other control character) in a place would start a line of its own in the unit.
    std::vector<std::pair<std::string, std::string>> texts{{"o programa", ExePath()},
                                                             {"a pasta de configuração", workingFolder_},
                                                             {"a pasta do produto", productFolder_},
                                                             {"o usuário", User()},
                                                             {"o nome do serviço", serviceName_},
                                                             {"a descrição", description_}};
    for (const auto& a : serviceArgs_) texts.emplace_back("um argumento", a);
    for (const auto& [what, text] : texts)
        if (HasControlCharacter(text)) {
            std::cerr << "Serviço não instalado: " << what << " tem um caractere de controle (quebra de linha, "
                      << "tabulação ou outro): \"" << Printable(text) << "\"\n";
            failed_ = true;
            return false;
        }
    if (!requiredFile_.empty()) {
        std::error_code ec;
        const auto file = std::filesystem::path(workingFolder_) / requiredFile_;
        if (!std::filesystem::is_regular_file(file, ec)) {
            std::cerr << "Serviço não instalado: a pasta de configuração " << workingFolder_ << " não tem "
                      << requiredFile_ << " (informe com --config-dir a pasta das configurações do serviço)\n";
            failed_ = true;
            return false;
        }
    }
    const std::string& user = User();
    // Without a user the unit gets no User= line and the working folder keeps its owner.
    if (user.empty()) return true;
    if (!IsUserName(user)) {
        std::cerr << "Serviço não instalado: \"" << user << "\" não é um nome de usuário\n";
        failed_ = true;
        return false;
    }
    if (const passwd* pw = getpwnam(user.c_str())) {
        // Compared by number, so another account name with uid 0 is refused as well.
        if (pw->pw_uid == 0) {
            std::cerr << "Serviço não instalado: o usuário " << user << " é o superusuário (uid 0); o serviço não "
                      << "roda como root (deixe --service-user de fora para usar o usuário de sistema "
                      << defaultUser_ << ")\n";
            failed_ = true;
            return false;
        }
        return true;
    }
    // Naming the default user explicitly is the same as naming none: it may be created.
    if (!serviceUser_.empty() && serviceUser_ != defaultUser_) {
        std::cerr << "Serviço não instalado: o usuário " << user << " não existe (crie-o, ou deixe --service-user de "
                  << "fora para usar o usuário de sistema " << defaultUser_ << ")\n";
        failed_ = true;
        return false;
    }
    // --user-group makes a group named like the user, which the later chown with "user:" picks up
    // as the login group.
    if (!RunReporting("useradd", {"--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                                  "--shell", "/usr/sbin/nologin", user}))
        return false;
    std::cout << "Usuário de sistema " << user << " criado\n";
    return true;
}

bool TServiceWrapper::RunAsService(int argc, char** argv) {
    TSwitch sw = ParseSwitch(argc, argv);
    if (sw == TSwitch::None) return false;
    failed_ = false;
    const std::string unitName = serviceName_ + ".service";
    const std::filesystem::path unitFile = std::filesystem::path(UnitFolder()) / unitName;
    switch (sw) {
        case TSwitch::Install: {
            // True also on a refusal, since the switch was handled; Failed() carries the result.
            if (!InstallChecks()) return true;
            // The working folder (settings, keys, logs, stored files) becomes the service user's, once, here.
            if (geteuid() == 0 && !User().empty() && !workingFolder_.empty() &&
                !RunReporting("chown", {"-R", User() + ":", workingFolder_}))
                return true;
            std::error_code ec;
            // A failure here is not tested, as opening the file below then fails and is reported.
            std::filesystem::create_directories(unitFile.parent_path(), ec);
            std::ofstream out(unitFile, std::ios::trunc);
            out << UnitFileText(ExePath());
            // Closed before the test so that an error in writing out the buffer is seen too.
            out.close();
            if (!out) {
                std::cerr << "Não foi possível gravar " << unitFile << "\n";
                failed_ = true;
                return true;
            }
            if (!IsSystemdUnitFolder(unitFile.parent_path().string())) {
                // systemd does not read this folder: linking and enabling the unit is the operator's step.
                std::cout << "Unidade " << unitName << " gravada em " << unitFile.string()
                          << ", fora das pastas de unidades do systemd: habilite-a você mesmo (systemctl link "
                          << unitFile.string() << " && systemctl enable " << unitName << ")\n";
                break;
            }
            // The reload comes first so that systemd knows the new file when it enables it.
            if (RunReporting("systemctl", {"daemon-reload"}) && RunReporting("systemctl", {"enable", unitName}))
                std::cout << "Serviço " << displayName_ << " instalado: " << unitFile.string() << " (usuário "
                          << User() << ")\n";
            break;
        }
        case TSwitch::Uninstall: {
            // The file goes and systemd forgets it even when the unit could not be disabled or stopped.
            const bool disabled = RunReporting("systemctl", {"disable", "--now", unitName});
            std::error_code ec;
            std::filesystem::remove(unitFile, ec);
            if (ec) {
                std::cerr << "Não foi possível remover " << unitFile << ": " << ec.message() << "\n";
                failed_ = true;
            }
            // The reload stands first in the condition so that it runs whatever happened before.
            if (RunReporting("systemctl", {"daemon-reload"}) && disabled && !ec)
                std::cout << "Serviço " << displayName_ << " removido\n";
            break;
        }
        case TSwitch::Restart:
            RunReporting("systemctl", {"restart", unitName});
            break;
        case TSwitch::RunService:
            // Needs TMainThread::BlockStopSignals() to have run: otherwise SIGTERM would end the
            // process before the stop callback. The start callback has to return for the loop to
            // begin, and all three steps run on the calling thread.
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
