// TRadOzarLibrary: digests, encodings, paths, stored documents written to files, the personal settings
// file and facts about the process.
#include "RadOzar/RadOzarLibrary.h"

#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/ini/IniFile.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using platform::text::ReplaceAll;

namespace {

constexpr size_t kMaxHexBytes = 152556566;

}  // namespace

std::string TRadOzarLibrary::Md5(const std::string& strText) { return TLibFunctions::GetMD5(strText); }

std::string TRadOzarLibrary::HashFileMD5(const std::string& AFileName) { return TLibFunctions::GetMd5File(AFileName); }

// Always two upper-case digits, the high half first, so 10 gives "0A". FileToHEX needs the fixed
// width, because its output has no separators.
std::string TRadOzarLibrary::ByteToHex(uint8_t AByte) {
    static const char kHex[] = "0123456789ABCDEF";
    return {kHex[AByte >> 4], kHex[AByte & 0xF]};
}

// Produces the hexadecimal form that SaveBlopToFile turns back into bytes when ASerialized is set.
// An empty file gives an empty text; one that can't be opened raises.
std::string TRadOzarLibrary::FileToHEX(const std::string& AFileName) {
    std::ifstream in(AFileName, std::ios::binary);
    if (!in) throw std::runtime_error("Não foi possível abrir o arquivo " + AFileName);
    std::string out;
    char buf[65536];
    size_t total = 0;
    while (total < kMaxHexBytes && in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, kMaxHexBytes - total))), in.gcount() > 0) {
        // The last block is normally shorter than the buffer and leaves the stream in a failed
        // state, so the count read, not the buffer's size, says how many bytes are valid.
        const size_t n = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < n; ++i) out += ByteToHex(static_cast<uint8_t>(buf[i]));
        total += n;
    }
    return out;
}

// Replaces the slash, the one Base64 character that would split a path. The marker can't clash
// with encoded data, because "!" is not in the Base64 alphabet; "+" and "=" stay.
std::string TRadOzarLibrary::EncoderBase64(const std::string& S) {
    return ReplaceAll(TLibFunctions::EncodeBase64(S), "/", "!xv!");
}

// The slashes must be restored before decoding. Ordinary Base64 without the marker is decoded
// unchanged.
std::string TRadOzarLibrary::DecoderBase64(const std::string& StringBase64) {
    return TLibFunctions::DecodeBase64(ReplaceAll(StringBase64, "!xv!", "/"));
}

std::string TRadOzarLibrary::TrailingPath(const std::string& APath) {
    // An empty path stays empty; without this test it would turn into "/", the root. A path of
    // blanks only does become "/", since it is trimmed later.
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

// Reads the resident memory from the Linux status file, where it is given in kB, hence the factor
// 1024. The 6 skips the label "VmRSS:". Without that line the result is a fixed text rather than
// an exception.
std::string TRadOzarLibrary::GetMemoryUsedCurrent() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return ConvertToBytes(std::atoll(line.c_str() + 6) * 1024);
    return "-1 Bytes (Unable to get process info)";
}

// Moves up a unit only when the value is greater than the next power of 1024: 1024 stays "1024 B",
// while 1536 is divided once and gives 1.5 KB. Negative values stay in bytes.
std::string TRadOzarLibrary::ConvertToBytes(int64_t ABytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB"};
    int i = 0;
    while (i < 7 && static_cast<double>(ABytes) > std::pow(1024.0, i + 1)) ++i;
    // "###0.##": at most two decimals, none when they are zero.
    std::string number = TBrFormat::FormatFloat(static_cast<double>(ABytes) / std::pow(1024.0, i), 2, false);
    // Zeros are removed only when there is a decimal separator, or 100 would shrink to 1. The
    // separator itself stops the loop and is then dropped if nothing follows it.
    if (size_t comma = number.find(TBrFormat::DecimalSeparator); comma != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == TBrFormat::DecimalSeparator) number.pop_back();
    }
    return number + " " + kUnits[i];
}

// ---- a stored document written to a file ----

namespace {

namespace fs = std::filesystem;

// A configured folder (a relative one under the config folder), with its links resolved.
fs::path ResolvedRoot(const std::string& ASetting, const char* ADefault) {
    const std::string name = TServerPlaces::ToLocalPath(ASetting.empty() ? std::string(ADefault) : ASetting);
    fs::path dir = fs::path(name).is_absolute() ? fs::path(name) : fs::path(TServerPlaces::InConfigDir(name));
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so a folder
    // not created yet still works. With the error code it reports failure without throwing, and
    // the unresolved path is used.
    fs::path resolved = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    return (ec ? dir : resolved).lexically_normal();
}

// Compares whole path components, so "/data/Files2" is not under "/data/Files": the relative path
// is "../Files2". The root itself gives "." and is refused. Both paths must already be resolved
// and normalised, as nothing is looked up on disk here.
bool StrictlyUnder(const fs::path& AFile, const fs::path& ARoot) {
    const fs::path rel = AFile.lexically_relative(ARoot);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// The file a document may be written to: a relative name under the repository folder; the result, with
// its links resolved, must lie under the repository or the temporary folder. Empty when it does not.
fs::path AllowedBlobTarget(const std::string& APathFileName) {
    const fs::path repository = ResolvedRoot(TServerSettings::FilesRepositoryDir, "Files");
    const fs::path temp = ResolvedRoot(TServerSettings::FilesTempDir, "TEMP");
    fs::path name = TServerPlaces::ToLocalPath(APathFileName);
    // An absolute name is taken as it is; the check at the end decides about it just as for a
    // relative one.
    if (!name.is_absolute()) name = repository / name;
    std::error_code ec;
    fs::path target = fs::weakly_canonical(name.lexically_normal(), ec);
    // A path that can't be resolved can't be compared with the two folders, so it is refused.
    if (ec) return {};
    target = target.lexically_normal();
    return StrictlyUnder(target, repository) || StrictlyUnder(target, temp) ? target : fs::path();
}

// Accepts both letter cases; -1 marks any other character, which FromHex turns into its error.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of a hexadecimal text, two digits each (an odd last digit alone); on a character that is not a
// digit, the bytes read until then and the failure's text in AError.
std::string FromHex(const std::string& AText, std::string& AError) {
    std::string bytes;
    bytes.reserve(AText.size() / 2 + 1);
    for (size_t i = 0; i < AText.size(); i += 2) {
        // substr stops at the end of the text, so an odd last digit forms a byte of its own: "ABC"
        // gives the bytes AB and 0C.
        const std::string pair = AText.substr(i, 2);
        int value = 0;
        for (char c : pair) {
            const int digit = HexValue(c);
            if (digit < 0) {
                AError = "'" + pair + "' não é um valor hexadecimal válido";
                return bytes;
            }
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Checks the target, creates its folder, then picks the content and writes it, replacing an
// existing file. True means that everything was converted and written. Failures pass through
// failed, which raises or returns false as ARaiseError says.
bool SaveBlopValue(const platform::db::TValue& ABlob, const std::string& APathFileName, bool ASerialized,
                   bool ARaiseError) {
    auto failed = [ARaiseError](const std::string& AError) {
        if (ARaiseError) throw std::runtime_error(AError);
        return false;
    };
    const fs::path target = AllowedBlobTarget(APathFileName);
    if (target.empty())
        return failed("O arquivo \"" + APathFileName + "\" está fora das pastas de documentos e temporária.");
    // The error code is not looked at: if the folder can't be created, opening the file fails
    // below and is reported there.
    std::error_code ec;
    if (target.has_parent_path() && !fs::exists(target.parent_path(), ec))
        fs::create_directories(target.parent_path(), ec);
    // A null value returns false without raising, even with ARaiseError, and leaves an existing
    // file untouched.
    if (ABlob.IsNull()) return false;

    // Bytes and text are taken raw, since they may hold the document itself; other kinds have to
    // be converted to text first.
    const bool bytesOrText =
        ABlob.Kind() == platform::db::TValue::TKind::Bytes || ABlob.Kind() == platform::db::TValue::TKind::Text;
    const std::string content = bytesOrText ? ABlob.RawText() : ABlob.AsText();
    // Content that starts with "%PDF" is already a document and is written as it is, even when
    // ASerialized is set. Hexadecimal text can't begin that way, because "%" is not a digit.
    const bool serialized = ASerialized && content.rfind("%PDF", 0) != 0;
    std::string error;
    const std::string bytes = serialized ? FromHex(content, error) : std::string();
    // The bytes read until a failure of the hexadecimal text are written as well.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (out) out.write(serialized ? bytes.data() : content.data(), static_cast<std::streamsize>(serialized ? bytes.size() : content.size()));
    // Closing flushes the buffer, so the stream is tested only afterwards; a failure during the
    // flush would otherwise go unseen. An earlier hexadecimal error keeps its own message.
    out.close();
    if (!out && error.empty()) error = "Não foi possível gravar o arquivo " + target.string();
    return error.empty() ? true : failed(error);
}

}  // namespace

// The three overloads differ only in how they reach the stored value; SaveBlopValue does the work
// for all of them.
bool TRadOzarLibrary::SaveBlopToFile(const platform::db::TField& ABlob, const std::string& APathFileName,
                                     bool ASerialized, bool ARaiseError) {
    return SaveBlopValue(ABlob.Value(), APathFileName, ASerialized, ARaiseError);
}

bool TRadOzarLibrary::SaveBlopToFile(const platform::db::TValue& ABlob, const std::string& APathFileName,
                                     bool ASerialized, bool ARaiseError) {
    return SaveBlopValue(ABlob, APathFileName, ASerialized, ARaiseError);
}

bool TRadOzarLibrary::SaveBlopToFile(const TVariant& ABlob, const std::string& APathFileName, bool ASerialized,
                                     bool ARaiseError) {
    return SaveBlopValue(ABlob.ToValue(), APathFileName, ASerialized, ARaiseError);
}

// ---- the personal settings file ----

namespace {

// A relative name is placed in the config folder, and a blank setting raises, so both callers fail
// before any settings file is opened.
std::string PersonalIniFile() {
    const std::string& name = TVariables::Require().SystemInformation.Config->Modules.PYX.PathPersonalIni;
    if (platform::text::IsBlank(name)) throw std::runtime_error("O arquivo de configurações pessoais não foi definido.");
    const std::string local = TServerPlaces::ToLocalPath(name);
    return fs::path(local).is_absolute() ? local : TServerPlaces::InConfigDir(local);
}

}  // namespace

// Stores the path as given. A full file name is fine, because LoadINIPathPersonal returns only its
// folder part.
void TRadOzarLibrary::SaveINIPathPersonal(const std::string& AChave, const std::string& ASubChave,
                                          const std::string& APath) {
    platform::TIniFile(PersonalIniFile()).WriteString(AChave, ASubChave, APath);
}

// Returns the folder with its final delimiter: "/docs/a.pdf" gives "/docs/". A missing entry, or a
// value without a delimiter such as "a.pdf", gives the configured PathLocalTemp.
std::string TRadOzarLibrary::LoadINIPathPersonal(const std::string& AChave, const std::string& ASubChave) {
    const std::string temp = TVariables::Require().SystemInformation.Config->Modules.PYX.PathLocalTemp;
    const std::string value = platform::TIniFile(PersonalIniFile()).ReadString(AChave, ASubChave, "");
    // The folder part, in the stored form: up to the last delimiter of either kind.
    const size_t slash = value.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : value.substr(0, slash + 1);
    return folder.empty() ? temp : folder;
}

// ---- the routine up the call stack, under a debugger ----

namespace {

// Linux writes the tracing process's id behind "TracerPid:", and 0 when there is none. The 10
// skips that label; an unreadable status file counts as no debugger.
bool DebuggerAttached() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}

}  // namespace

// Level 0 names the direct caller, 1 the caller above it. The result is empty without a debugger,
// beyond the captured frames, or when dladdr finds no symbol name for the address.
std::string TRadOzarLibrary::GetProcedureName(int ALevel, bool AOnlyProcName) {
    if (ALevel < 0 || !DebuggerAttached()) return std::string();
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    // Frame 0 is this routine.
    if (ALevel + 1 >= count) return std::string();
    Dl_info info{};
    if (!::dladdr(frames[ALevel + 1], &info) || !info.dli_sname) return std::string();
    int status = 0;
    // The demangled name is allocated with malloc, so it is copied into a string and released with
    // free, which also accepts null. A name that can't be demangled, such as a C function's, is
    // used raw.
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    // The parameters go first, because their types may contain "::" too and would mislead the
    // search below. "TRadOzarLibrary::Md5(std::string const&)" becomes "TRadOzarLibrary::Md5",
    // then "Md5".
    if (size_t paren = name.find('('); paren != std::string::npos) name.erase(paren);
    if (AOnlyProcName)
        if (size_t colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}
