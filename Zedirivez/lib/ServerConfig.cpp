/*
 * Works out the folders and files the server uses from the command line, the environment and the
 * path of the running executable. Init fills the shared static places, and the other methods build
 * on them at each call. Before Init these are empty, so the methods fall back to "./", to "/opt/"
 * or to reading the executable's path again.
 */
#include "Zedirivez/lib/ServerConfig.h"

#include "platform/ini/IniFile.h"

#include "Zedirivez/lib/LibFunctionsFiles.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

std::string WithSlash(std::string dir) {
    // An empty folder becomes "./", since a lone "/" would point at the root.
    if (dir.empty()) return "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ReadExePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace

void TServerPlaces::Init(std::string configDir, std::string productDir) {
    // ExePath comes first because the default config folder is taken from it.
    ExePath = ReadExePath();
    if (configDir.empty()) configDir = std::filesystem::path(ExePath).parent_path().string();
    if (productDir.empty()) {
        const char* env = std::getenv("NIMBREL_PRODUCT_DIR");
        // A variable that is set but empty counts as not set.
        productDir = env && *env ? env : "/opt";
    }
    std::error_code ec;
    auto abs = std::filesystem::absolute(configDir, ec);
    ConfigDir = WithSlash(ec ? configDir : abs.string());
    abs = std::filesystem::absolute(productDir, ec);
    ProductDir = WithSlash(ec ? productDir : abs.string());
}

std::string TSystemIdentity::SettingsSection() {
    std::string section = SystemName;
    // Each search starts again from the beginning, so an "x64" formed by an erasure goes too:
    // "xx6464" becomes "x64", then empty.
    for (size_t p; (p = section.find("x64")) != std::string::npos;) section.erase(p, 3);
    return section;
}

std::string TServerPlaces::SettingsFile() { return TLibFunctions::GetExePath() + "Vidazori.ini"; }

std::string TServerPlaces::ToLocalPath(const std::string& name) {
    std::string out = name;
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string TServerPlaces::InstalledData(const std::string& name, const std::string& fallback) {
    const std::string exe = ExePath.empty() ? ReadExePath() : ExePath;
    if (exe.empty()) return fallback;
    // Two steps up leave the bin folder: for /usr/bin/app the data is sought under /usr/share.
    const std::filesystem::path installed =
        std::filesystem::path(exe).parent_path().parent_path() / "share" / "nimbrel_pyx" / name;
    std::error_code ec;
    return std::filesystem::is_directory(installed, ec) ? installed.string() : fallback;
}

std::string TServerPlaces::EditedSettingsFile() {
    return platform::RealFileName((ConfigDir.empty() ? std::string("./") : ConfigDir) + "Vidazori.ini");
}

std::string TServerPlaces::InConfigDir(const std::string& relative) {
    // Conversion comes before the trimming below, so a leading backslash is removed as well:
    // "\log\x.log" gives "log/x.log".
    std::string rel = ToLocalPath(relative);
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    return (ConfigDir.empty() ? std::string("./") : ConfigDir) + rel;
}

std::string TRegistryPlaces::RegistryDir() {
    // Override wins over the environment variable, and that over the product folder; the choice is
    // made anew at each call.
    if (!Override.empty()) return Override.back() == '/' ? Override : Override + "/";
    const char* env = std::getenv("NIMBREL_REGISTRY_DIR");
    if (env && *env) {
        std::string d = env;
        return d.back() == '/' ? d : d + "/";
    }
    return (TServerPlaces::ProductDir.empty() ? std::string("/opt/") : TServerPlaces::ProductDir) + "registry/";
}
