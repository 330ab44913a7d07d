// Folders and files of TLibFunctions: the config folder, file sizes (also of the first file a wildcard
// name matches) and new GUIDs.
#include "Zedirivez/lib/LibFunctionsFiles.h"

#include "Zedirivez/lib/ServerConfig.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace fs = std::filesystem;

std::string TLibFunctions::GetExePath() {
    return TServerPlaces::ConfigDir.empty() ? std::string("./") : TServerPlaces::ConfigDir;
}

std::string TLibFunctions::NewGUID() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    uint64_t a = rng(), b = rng();
    a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC 4122 variant
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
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
