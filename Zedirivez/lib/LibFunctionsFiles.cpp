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
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", written digit by digit (every request makes one).
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(38, '-');
    out.front() = '{';
    out.back() = '}';
    size_t at = 1;
    auto put = [&](uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i) out[at++] = kHex[(v >> (4 * i)) & 0xF];
    };
    put(a >> 32, 8);
    ++at;
    put(a >> 16, 4);
    ++at;
    put(a, 4);
    ++at;
    put(b >> 48, 4);
    ++at;
    put(b, 12);
    return out;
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
