// Host helpers of TLibFunctions in their Linux forms: computer name, product folders, registry values kept
// as files, service state through systemctl, version, hashes and small text and number functions.
#include "Zedirivez/lib/LibFunctions.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"

#include <fnmatch.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using platform::text::IsBlank;
using platform::text::Trim;
using platform::text::Upper;

extern char** environ;
namespace fs = std::filesystem;

namespace {

std::string Ascii(const std::string& text) {
    std::string out;
    for (char32_t cp : TTextCodec::Utf8ToCodePoints(text)) out += cp < 128 ? static_cast<char>(cp) : '?';
    return out;
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    std::string out;
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        out += hex;
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Não foi possível abrir o arquivo " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a program found on PATH without a shell; returns its exit code (-1 when it cannot run) and its
// standard output.
int Run(const std::vector<std::string>& args, std::string* output) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Registry roots and keys of the values the server reads.
struct TRegistryValue {
    const char* root;
    const char* key;
    const char* name;
};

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
constexpr int kProgramFilesDir86 = 9;

std::string EnvKey(bool user) {
    return TRegistryPlaces::RegistryDir() +
           (user ? "HKEY_CURRENT_USER/Environment" : "HKEY_LOCAL_MACHINE/System/CurrentControlSet/Control/Session Manager/Environment");
}

}  // namespace

std::string TLibFunctions::GetMD5(const std::string& AValue) { return Md5Hex(Ascii(AValue)); }

std::string TLibFunctions::GetMd5File(const std::string& AFileName) { return Md5Hex(ReadFile(AFileName)); }

std::string TLibFunctions::EncodeBase64(const std::string& ABase64) { return TTextCodec::EncodeBase64(Ascii(ABase64)); }

std::string TLibFunctions::DecodeBase64(const std::string& ABase64) {
    std::string bytes = TTextCodec::DecodeBase64(ABase64);
    for (auto& c : bytes)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    return bytes;
}

std::string TLibFunctions::EncodeBase64Arquivo(const std::string& Apath) {
    std::error_code ec;
    if (IsBlank(Apath) || !fs::is_regular_file(Apath, ec)) throw std::runtime_error("O Arquivo informado não é válido");
    return TTextCodec::EncodeBase64(ReadFile(Apath));
}

std::string TLibFunctions::GetComputerName() {
    char buf[256] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0) return "";
    std::string name = buf;
    if (size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(0, dot);
    return Upper(name.substr(0, 15));
}

std::string TLibFunctions::GetPastaWindows(int ATypeFolder) {
    if (ATypeFolder == kProgramFilesDir86) {
        std::string d = TServerPlaces::ProductDir.empty() ? std::string("/opt/") : TServerPlaces::ProductDir;
        return d.size() > 1 && d.back() == '/' ? d.substr(0, d.size() - 1) : d;
    }
    if (ATypeFolder < 0 || ATypeFolder > kProgramFilesDir86) return "";
    const TRegistryValue& v = kFolders[ATypeFolder];
    fs::path key = fs::path(TRegistryPlaces::RegistryDir()) / v.root / v.key;
    std::error_code ec;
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
    if (IsBlank(Apath)) return GetServerVersion();
    // Other executables carry their version in a "<name>.version" file beside them.
    std::ifstream in(Apath + ".version");
    std::string v;
    if (in) std::getline(in, v);
    return Trim(v);
}

int TLibFunctions::GetStatusWinService(const std::string& sWinService, const std::string&) {
    std::string out;
    int rc = Run({"systemctl", "show", "--property=LoadState,ActiveState", sWinService + ".service"}, &out);
    if (rc < 0) return -2;
    if (rc != 0) return 0;
    std::string load, active;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("LoadState=", 0) == 0) load = Trim(line.substr(10));
        if (line.rfind("ActiveState=", 0) == 0) active = Trim(line.substr(12));
    }
    if (load == "not-found") return -1;
    if (active == "active") return 4;
    if (active == "activating" || active == "reloading") return 2;
    if (active == "deactivating") return 3;
    if (active == "inactive" || active == "failed") return 1;
    return 0;
}

bool TLibFunctions::StartWinService(const std::string& sWinService, int aWait) {
    Run({"systemctl", "start", "--no-block", sWinService + ".service"}, nullptr);
    if (aWait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(aWait));
    return true;
}

bool TLibFunctions::stopWinService(const std::string& sWinService, int aWait) {
    Run({"systemctl", "stop", "--no-block", sWinService + ".service"}, nullptr);
    if (aWait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(aWait));
    return true;
}

void TLibFunctions::RemoveOldExe(const std::string& AName) {
    std::error_code ec;
    fs::path dir = GetExePath();
    if (fs::exists(dir / (AName + ".old"), ec) && fs::exists(dir / AName, ec)) fs::remove(dir / (AName + ".old"), ec);
}

std::string TLibFunctions::GetEnvVarValue(const std::string& VarName, bool User) {
    std::ifstream in(fs::path(EnvKey(User)) / VarName);
    std::string v;
    if (in) std::getline(in, v);
    return v;
}

bool TLibFunctions::SetEnvVarValue(const std::string& VarName, const std::string& VarValue, bool User) {
    std::error_code ec;
    fs::create_directories(EnvKey(User), ec);
    std::ofstream out(fs::path(EnvKey(User)) / VarName, std::ios::trunc);
    if (!out) return false;
    out << VarValue;
    setenv(VarName.c_str(), VarValue.c_str(), 1);
    return true;
}

std::string TLibFunctions::GetVolumeSerial() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in) std::getline(in, id);
    id = Trim(id);
    if (id.size() < 8) return "";
    return Upper(id.substr(0, 8));
}

std::string TLibFunctions::HashSenha(const std::string& User, TDateTime Data) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(Data, y, m, d, h, n, s, z);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", y, m, d, h, n, s, z);
    std::string text = TLegacySettings::HashPrefix + Trim(User) + stamp + TLegacySettings::HashSalt;
    std::string hash = GetMD5(text);
    auto hex = [](int v, int width) {
        char b[16];
        std::snprintf(b, sizeof b, "%0*X", width, v);
        return std::string(b);
    };
    const std::string pieces[] = {hex(m, 2), hex(y % 100, 2) + hex(n, 2), hex(d, 2), hex(s, 2), hex(h, 2), hex(z, 3)};
    for (size_t i = 0; i < 6; ++i) {
        size_t pos = i < TLegacySettings::HashPositions.size() ? static_cast<size_t>(TLegacySettings::HashPositions[i]) : hash.size();
        if (pos > hash.size()) pos = hash.size();
        hash.insert(pos, pieces[i]);
    }
    return hash;
}

bool TLibFunctions::isBase64(const std::string& Atext) {
    try {
        return TTextCodec::EncodeBase64(TTextCodec::DecodeBase64(Atext)) == Atext;
    } catch (...) {
        return false;
    }
}

bool TLibFunctions::ContainsString(const std::string& ASource, const std::vector<std::string>& aList, bool AForceUpper) {
    std::string src = AForceUpper ? Upper(ASource) : ASource;
    for (auto& item : aList) {
        if (item.empty()) continue;
        if (src.find(AForceUpper ? Upper(item) : item) != std::string::npos) return true;
    }
    return false;
}

std::string TLibFunctions::RetiraZeroInicial(const std::string& P_CAMPO) {
    return !P_CAMPO.empty() && P_CAMPO[0] == '0' ? P_CAMPO.substr(1) : P_CAMPO;
}

std::string TLibFunctions::RPad(const std::string& value, int Tamanho, char caractere) {
    std::string out = value;
    while (static_cast<int>(TTextCodec::Length(out)) < Tamanho) out += caractere;
    return out;
}

double TLibFunctions::Arredondar(double AValue) {
    double out = 0;
    TBrFormat::TryStrToFloat(TBrFormat::FormatFloat(AValue, 2, false), out);
    return out;
}

std::string TLibFunctions::getVersaoEstado(char c) {
    if (c == '2') return "MS";
    if (c == '3') return "MT";
    return "";
}

int64_t TLibFunctions::GetFileSize(const std::string& AFileName) {
    std::error_code ec;
    fs::path name(AFileName);
    const std::string pattern = name.filename().string();
    if (pattern.find_first_of("*?") == std::string::npos) {
        auto size = fs::file_size(name, ec);
        return ec ? 0 : static_cast<int64_t>(size);
    }
    // A wildcard name: the first file of the folder, in name order, that matches it.
    fs::path folder = name.has_parent_path() ? name.parent_path() : fs::path(".");
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && fnmatch(pattern.c_str(), it->path().filename().c_str(), 0) == 0)
            matches.push_back(it->path());
    if (matches.empty()) return 0;
    std::sort(matches.begin(), matches.end());
    auto size = fs::file_size(matches.front(), ec);
    return ec ? 0 : static_cast<int64_t>(size);
}
