// TRadOzarLibrary: digests, encodings, paths and facts about the process.
#include "RadOzar/RadOzarLibrary.h"

#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

using platform::text::ReplaceAll;

namespace {

constexpr size_t kMaxHexBytes = 152556566;

}  // namespace

std::string TRadOzarLibrary::Md5(const std::string& strText) { return TLibFunctions::GetMD5(strText); }

std::string TRadOzarLibrary::HashFileMD5(const std::string& AFileName) { return TLibFunctions::GetMd5File(AFileName); }

std::string TRadOzarLibrary::ByteToHex(uint8_t AByte) {
    static const char kHex[] = "0123456789ABCDEF";
    return {kHex[AByte >> 4], kHex[AByte & 0xF]};
}

std::string TRadOzarLibrary::FileToHEX(const std::string& AFileName) {
    std::ifstream in(AFileName, std::ios::binary);
    if (!in) throw std::runtime_error("Não foi possível abrir o arquivo " + AFileName);
    std::string out;
    char buf[65536];
    size_t total = 0;
    while (total < kMaxHexBytes && in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, kMaxHexBytes - total))), in.gcount() > 0) {
        const size_t n = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < n; ++i) out += ByteToHex(static_cast<uint8_t>(buf[i]));
        total += n;
    }
    return out;
}

std::string TRadOzarLibrary::EncoderBase64(const std::string& S) {
    return ReplaceAll(TLibFunctions::EncodeBase64(S), "/", "!xv!");
}

std::string TRadOzarLibrary::DecoderBase64(const std::string& StringBase64) {
    return TLibFunctions::DecodeBase64(ReplaceAll(StringBase64, "!xv!", "/"));
}

std::string TRadOzarLibrary::TrailingPath(const std::string& APath) {
    if (APath.empty()) return std::string();
    std::string path;
    // One pass from left to right: a pair becomes one, so three delimiters become two.
    for (size_t i = 0; i < APath.size(); ++i) {
        path += APath[i];
        if (APath[i] == '/' && i + 1 < APath.size() && APath[i + 1] == '/') ++i;
    }
    path = platform::text::Trim(path);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string TRadOzarLibrary::GetComputerName() { return TLibFunctions::GetComputerName(); }

std::string TRadOzarLibrary::GetMemoryUsedCurrent() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return ConvertToBytes(std::atoll(line.c_str() + 6) * 1024);
    return "-1 Bytes (Unable to get process info)";
}

std::string TRadOzarLibrary::ConvertToBytes(int64_t ABytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB"};
    int i = 0;
    while (i < 7 && static_cast<double>(ABytes) > std::pow(1024.0, i + 1)) ++i;
    // "###0.##": at most two decimals, none when they are zero.
    std::string number = TBrFormat::FormatFloat(static_cast<double>(ABytes) / std::pow(1024.0, i), 2, false);
    if (size_t comma = number.find(TBrFormat::DecimalSeparator); comma != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == TBrFormat::DecimalSeparator) number.pop_back();
    }
    return number + " " + kUnits[i];
}
