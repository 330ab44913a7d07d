// Host helpers of TLibFunctions in their Linux forms: computer name, product folders, registry values kept
// as files, service state through systemctl, versions and starting another instance of the program.
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "platform/service/RunProgram.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/web/WorkerPool.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using platform::text::IsBlank;
using platform::text::Trim;
using platform::text::Upper;

// POSIX leaves the declaration of this variable to the program; CaptureConsoleOutput hands it to
// the new instance, which so inherits the whole environment of this process.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Two separators in a row give an empty item and a trailing one gives none: "a  b " split at
// blanks becomes "a", "" and "b". Callers that don't want empty items have to skip them.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, sep);) out.push_back(item);
    return out;
}

// Runs a program found on PATH without a shell; returns its exit code (-1 when it cannot run) and its
// standard output, with its standard error too when `withErrors` (else that goes nowhere).
int Run(const std::vector<std::string>& args, std::string* output, bool withErrors = false) {
    return platform::RunProgram(args, output,
                                withErrors ? platform::TProgramErrors::IntoOutput : platform::TProgramErrors::Discard);
}

// Runs "systemctl <verb> --no-block <unit>.service"; false with the reason in AFailure when it failed.
bool RunUnitCommand(const std::string& verb, const std::string& unit, std::string* AFailure) {
    // With --no-block systemctl only queues the job, so exit code 0 means that the request was
    // accepted, not that the unit has already started or stopped.
    const std::vector<std::string> args{"systemctl", verb, "--no-block", unit + ".service"};
    std::string said;
    // systemctl writes its reasons to standard error, so that stream is captured too and ends up
    // in the failure text.
    const int rc = Run(args, &said, true);
    if (rc == 0) return true;
    if (AFailure) {
        std::string command;
        for (auto& a : args) command += (command.empty() ? "" : " ") + a;
        *AFailure = rc < 0 ? command + " não pôde ser executado"
                           : command + " falhou (código " + std::to_string(rc) + ")";
        // Trimming comes first so that the final line break doesn't turn into a trailing blank;
        // the inner breaks then become blanks and the reason stays on one line.
        said = Trim(said);
        for (char& c : said)
            if (c == '\n' || c == '\r') c = ' ';
        if (!said.empty()) *AFailure += ": " + said;
    }
    return false;
}

// Registry roots and keys of the values the server reads.
struct TRegistryValue {
    // The root and the key form a folder path below the registry folder; the name is a file in
    // that folder, whose first line is the value.
    const char* root;
    const char* key;
    const char* name;
};

// The position in this table is the ATypeFolder number callers pass to GetPastaWindows (3 is
// "ProgramFilesDir"), so entries must not be reordered or inserted in the middle.
const TRegistryValue kFolders[] = {
    {"HKEY_CURRENT_USER", "Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders", "DeskTop"},
    {"HKEY_CURRENT_USER", "Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders", "Favorites"},
    {"HKEY_CURRENT_USER", "Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders", "Personal"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "ProgramFilesDir"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "CommonFilesDir"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "WallPaperDir"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "ConfigPath"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "SystemRoot"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "ProgramFilesPath"},
    {"HKEY_LOCAL_MACHINE", "Software/Microsoft/Windows/CurrentVersion", "ProgramFilesDir (x86)"},
};
// Has to stay the index of the last table entry, because GetPastaWindows also uses it as the upper
// bound of its range check.
constexpr int kProgramFilesDir86 = 9;

// The parts are joined as plain text, so RegistryDir() has to bring its own trailing "/".
std::string EnvKey(bool user) {
    return TRegistryPlaces::RegistryDir() +
           (user ? "HKEY_CURRENT_USER/Environment" : "HKEY_LOCAL_MACHINE/System/CurrentControlSet/Control/Session Manager/Environment");
}

}  // namespace

std::string TLibFunctions::GetComputerName() {
    char buf[256] = {0};
    // One byte less than the buffer is offered, so the last byte stays zero and the name is
    // terminated even when it had to be cut.
    if (gethostname(buf, sizeof buf - 1) != 0) return "";
    std::string name = buf;
    // Only the host part is kept, in the form of a NetBIOS name of at most 15 characters:
    // "web-server-production.example.org" becomes "WEB-SERVER-PROD".
    if (size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(0, dot);
    return Upper(name.substr(0, 15));
}

// Index 9 is answered from the product folder without touching the registry files; the others read
// a file. An index out of range or a missing value gives "", while a missing key folder raises
// std::runtime_error.
std::string TLibFunctions::GetPastaWindows(int ATypeFolder) {
    if (ATypeFolder == kProgramFilesDir86) {
        std::string d = TServerPlaces::ProductDir.empty() ? std::string("/opt/") : TServerPlaces::ProductDir;
        // One trailing "/" is dropped because callers add their own, so "/opt/" becomes "/opt"; a
        // lone "/" is kept.
        return d.size() > 1 && d.back() == '/' ? d.substr(0, d.size() - 1) : d;
    }
    if (ATypeFolder < 0 || ATypeFolder > kProgramFilesDir86) return "";
    const TRegistryValue& v = kFolders[ATypeFolder];
    fs::path key = fs::path(TRegistryPlaces::RegistryDir()) / v.root / v.key;
    std::error_code ec;
    // A missing key folder means the registry tree itself is not in place, so it is logged and
    // raised, unlike a single missing value below.
    if (!fs::is_directory(key, ec)) {
        const std::string msg =
            "Chave não encontrada no arquivo de registro do Windows. Por favor, informe a Orvane sobre esse erro.";
        PrintLogs(Tlogs{msg}, TServerSettings::ShowLogs);
        throw std::runtime_error(msg);
    }
    std::ifstream in(key / v.name);
    if (!in) return "";
    std::string value;
    std::getline(in, value);
    return Trim(value);
}

std::string TLibFunctions::PastaUtilitarios() { return GetPastaWindows(kProgramFilesDir86) + "/Orvane/Utilitarios/"; }

std::string TLibFunctions::GetExeVersion(const std::string& Apath) {
    // A blank path stands for the running server, whose version comes from the program itself and
    // not from a file.
    if (IsBlank(Apath)) return GetServerVersion();
    // Other executables carry their version in a "<name>.version" file beside them.
    std::ifstream in(Apath + ".version");
    std::string v;
    if (in) std::getline(in, v);
    return Trim(v);
}

// The second argument is ignored: the query goes to the systemctl of this machine. A result of -2
// means that systemctl could not be run at all, 0 that it failed or reported a state not mapped
// here.
int TLibFunctions::GetStatusWinService(const std::string& sWinService, const std::string&) {
    std::string out;
    int rc = Run({"systemctl", "show", "--property=LoadState,ActiveState", sWinService + ".service"}, &out);
    if (rc < 0) return -2;
    if (rc != 0) return 0;
    std::string load, active;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The offsets 10 and 12 are the lengths of "LoadState=" and "ActiveState="; matching by
        // prefix makes the order of the lines irrelevant.
        if (line.rfind("LoadState=", 0) == 0) load = Trim(line.substr(10));
        if (line.rfind("ActiveState=", 0) == 0) active = Trim(line.substr(12));
    }
    // Must come before the tests of the active state: systemctl reports an unknown unit as
    // inactive too, which would otherwise be returned as 1, stopped.
    if (load == "not-found") return -1;
    if (active == "active") return 4;
    if (active == "activating" || active == "reloading") return 2;
    if (active == "deactivating") return 3;
    if (active == "inactive" || active == "failed") return 1;
    return 0;
}

bool TLibFunctions::StartWinService(const std::string& sWinService, int aWait, std::string* AFailure) {
    const bool ok = RunUnitCommand("start", sWinService, AFailure);
    // A fixed pause that blocks the calling thread, also after a failed request. The result still
    // tells only whether the request was accepted; the state has to be asked for with
    // GetStatusWinService.
    if (aWait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(aWait));
    return ok;
}

bool TLibFunctions::stopWinService(const std::string& sWinService, int aWait, std::string* AFailure) {
    const bool ok = RunUnitCommand("stop", sWinService, AFailure);
    if (aWait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(aWait));
    return ok;
}

void TLibFunctions::RemoveOldExe(const std::string& AName) {
    std::error_code ec;
    fs::path dir = GetExePath();
    // The ".old" copy goes only when the current file is there, so one of the two remains. Errors
    // end up in ec and are not reported.
    if (fs::exists(dir / (AName + ".old"), ec) && fs::exists(dir / AName, ec)) fs::remove(dir / (AName + ".old"), ec);
}

// Reads the stored file, not the environment of the process, and only its first line, untrimmed; a
// variable without a file gives "".
std::string TLibFunctions::GetEnvVarValue(const std::string& VarName, bool User) {
    std::ifstream in(fs::path(EnvKey(User)) / VarName);
    std::string v;
    if (in) std::getline(in, v);
    return v;
}

bool TLibFunctions::SetEnvVarValue(const std::string& VarName, const std::string& VarValue, bool User) {
    std::error_code ec;
    // The error is not looked at here, because a folder that could not be created makes the
    // opening of the file fail just below.
    fs::create_directories(EnvKey(User), ec);
    std::ofstream out(fs::path(EnvKey(User)) / VarName, std::ios::trunc);
    if (!out) return false;
    out << VarValue;
    // Also changes the running process, replacing an existing value, so instances started later
    // inherit it. This is not reached when the file could not be opened.
    setenv(VarName.c_str(), VarValue.c_str(), 1);
    return true;
}

std::string TLibFunctions::GetVolumeSerial() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in) std::getline(in, id);
    id = Trim(id);
    if (id.size() < 8) return "";
    // The first 8 digits stand in for the serial: an id starting "3f2a9c01" gives "3F2A9C01". A
    // missing or shorter id gives "".
    return Upper(id.substr(0, 8));
}

std::string TLibFunctions::getVersaoEstado(char c) {
    if (c == '2') return "MS";
    if (c == '3') return "MT";
    return "";
}

// Only AParameters is used; the command, the folder and the wait flag are ignored and no output is
// collected.
void TLibFunctions::CaptureConsoleOutput(const std::string&, const std::string& AParameters, const std::string&, bool) {
    std::string exe = TServerPlaces::ExePath;
    if (exe.empty()) return;
    std::vector<std::string> args{exe};
    // Arguments are cut at blanks and quotes have no meaning, so a single argument can't contain a
    // blank; repeated blanks add no empty arguments.
    for (auto& a : Split(AParameters, ' '))
        if (!a.empty()) args.push_back(a);
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
    // Nobody waits for the new instance; its end is collected in the background.
    horse::TWorkerPools::Pool("default").Enqueue([pid] { waitpid(pid, nullptr, 0); }, "CaptureConsoleOutput");
}
