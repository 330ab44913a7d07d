#include "Zedirivez/lib/ServerConfig.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

std::string WithSlash(std::string dir) {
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

void TServerPlaces::Init(int argc, char** argv) {
    ExePath = ReadExePath();
    std::string configDir, productDir;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto take = [&](std::string_view name, std::string& out) {
            if (a == name && i + 1 < argc) {
                out = argv[++i];
                return true;
            }
            if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
                out = std::string(a.substr(name.size() + 1));
                return true;
            }
            return false;
        };
        if (take("--config-dir", configDir)) continue;
        if (take("--product-dir", productDir)) continue;
    }
    if (configDir.empty()) configDir = std::filesystem::path(ExePath).parent_path().string();
    if (productDir.empty()) {
        const char* env = std::getenv("NIMBREL_PRODUCT_DIR");
        productDir = env && *env ? env : "/opt";
    }
    std::error_code ec;
    auto abs = std::filesystem::absolute(configDir, ec);
    ConfigDir = WithSlash(ec ? configDir : abs.string());
    abs = std::filesystem::absolute(productDir, ec);
    ProductDir = WithSlash(ec ? productDir : abs.string());
}

std::string TServerPlaces::ToLocalPath(const std::string& name) {
    std::string out = name;
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string TServerPlaces::InConfigDir(const std::string& relative) {
    std::string rel = ToLocalPath(relative);
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    return (ConfigDir.empty() ? std::string("./") : ConfigDir) + rel;
}

std::string TRegistryPlaces::RegistryDir() {
    if (!Override.empty()) return Override.back() == '/' ? Override : Override + "/";
    const char* env = std::getenv("NIMBREL_REGISTRY_DIR");
    if (env && *env) {
        std::string d = env;
        return d.back() == '/' ? d : d + "/";
    }
    return (TServerPlaces::ProductDir.empty() ? std::string("/opt/") : TServerPlaces::ProductDir) + "registry/";
}
