/*
 * Describes the running program's version from constants compiled into it, and renders that
 * description as text lines. Build fills one resource, which OfProgram keeps and shares. OfFile
 * hands it out only for a path that leads to the running executable, and AppendLines turns a
 * resource into lines for display.
 */
#include "RadOzar/VersionResource.h"

#include "RadOzar/RadOzarVersion.h"
#include "Zedirivez/lib/ServerConfig.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Sets the order of the lines in AppendLines, whatever the order in Strings. A key absent from
// this list is not printed.
const char* const kKeys[] = {"CompanyName",      "FileDescription", "FileVersion",    "InternalName", "LegalCopyright",
                             "OriginalFilename", "ProductName",     "ProductVersion", "Comments"};

std::string PlatformText(uint32_t os) {
    switch (os) {
        case 0: return "Unknown";
        case 0x4:
        case 0x40004: return "Win32 API";
        case 0x10000: return "MS-DOS";
        case 0x10001: return "16-bit Windows sob MS-DOS";
        case 0x20000: return "16-bit OS/2";
        case 0x30000: return "32-bit OS/2";
        case 0x40000: return "Windows NT";
        // An unlisted code is shown in decimal, so 0x50000 reads 327680.
        default: return "Outside Standard. Code: " + std::to_string(os);
    }
}

std::string FileTypeText(uint32_t type, uint32_t subtype) {
    static const char* const kDrivers[] = {"Desconhecido", "de Impressao", "de Teclado", "de Idioma", "de Vídeo",
                                           "de Mouse",     "de Rede",      "de Sistema", "Instalavel", "Multimida"};
    static const char* const kFonts[] = {"Desconhecida", "Raster", "Vetorial", "TrueType"};
    switch (type) {
        case 0: return "Unknown";
        case 1: return "Application";
        case 2: return "Dynamic-Link Lib.";
        // The bound must match the length of kDrivers. Subtype 2 gives "de Teclado"; 10 or more
        // leaves the text ending after "Driver ".
        case 3: return std::string("Device driver - Driver ") + (subtype < 10 ? kDrivers[subtype] : "");
        case 4: return std::string("Font - Font ") + (subtype < 4 ? kFonts[subtype] : "");
        case 5: return "Virtual Device";
        case 7: return "Static-Link Lib.";
        default: return "";
    }
}

TVersionResource Build() {
    TVersionResource r;
    const std::pair<const char*, const char*> values[] = {
        {"CompanyName", NIMBREL_VERSION_COMPANY_NAME},       {"FileDescription", NIMBREL_VERSION_FILE_DESCRIPTION},
        {"FileVersion", NIMBREL_VERSION_FILE_VERSION},       {"InternalName", NIMBREL_VERSION_INTERNAL_NAME},
        {"LegalCopyright", NIMBREL_VERSION_LEGAL_COPYRIGHT}, {"OriginalFilename", NIMBREL_VERSION_ORIGINAL_FILENAME},
        {"ProductName", NIMBREL_VERSION_PRODUCT_NAME},       {"ProductVersion", NIMBREL_VERSION_PRODUCT_VERSION},
        {"Comments", NIMBREL_VERSION_COMMENTS},
    };
    // A constant with empty text adds no entry, so AppendLines prints no line for its key.
    for (auto& [key, value] : values)
        if (*value) r.Strings.emplace_back(key, value);
    r.FileFlags = NIMBREL_VERSION_FILE_FLAGS;
    r.FileOS = NIMBREL_VERSION_FILE_OS;
    r.FileType = NIMBREL_VERSION_FILE_TYPE;
    r.FileSubtype = NIMBREL_VERSION_FILE_SUBTYPE;
    return r;
}

}  // namespace

const TVersionResource& TVersionResource::OfProgram() {
    // Built on the first call, with initialization that is thread-safe by the language, and kept
    // until the program ends, so callers may hold the reference.
    static const TVersionResource resource = Build();
    return resource;
}

std::optional<TVersionResource> TVersionResource::OfFile(const std::string& AFileName) {
    std::error_code ec;
    const fs::path file = TServerPlaces::ToLocalPath(AFileName);
    // A missing path or a directory gives no resource; the error goes to ec and nothing is thrown
    // for it.
    if (AFileName.empty() || !fs::is_regular_file(file, ec)) return std::nullopt;
    // Tries the configured path and then Linux's own link to the running executable.
    // fs::equivalent compares the files themselves, not their names, so a symbolic link or another
    // spelling of the path also matches.
    for (const std::string& exe : {TServerPlaces::ExePath, std::string("/proc/self/exe")})
        if (!exe.empty() && fs::equivalent(file, exe, ec)) return OfProgram();
    return std::nullopt;
}

// Adds to ALines without clearing it. The platform and file type lines are written in every case,
// even when Strings is empty.
void TVersionResource::AppendLines(std::vector<std::string>& ALines) const {
    for (const char* key : kKeys)
        for (auto& [k, v] : Strings)
            if (k == key) {
                ALines.push_back(k + ": " + v);
                // Leaves only the inner loop: the first entry with this key wins and the next key
                // follows.
                break;
            }
    // Flags add up, each with a trailing space, so debug and patched together give "*Debug*
    // *Patched* ". With none of the five set, the line is left out.
    std::string attributes;
    if (FileFlags & ffDebug) attributes += "*Debug* ";
    if (FileFlags & ffSpecialBuild) attributes += "*Special Build* ";
    if (FileFlags & ffPrivateBuild) attributes += "*Private Build* ";
    if (FileFlags & ffPreRelease) attributes += "*Pre-Release Build* ";
    if (FileFlags & ffPatched) attributes += "*Patched* ";
    if (!attributes.empty()) ALines.push_back("Attributes: " + attributes);
    ALines.push_back("Plataform: " + PlatformText(FileOS));
    ALines.push_back("FileType: " + FileTypeText(FileType, FileSubtype));
}
