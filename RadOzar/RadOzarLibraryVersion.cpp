// TRadOzarLibrary: the version lines of an executable file and the build kinds they name.
#include "RadOzar/RadOzarLibrary.h"

#include "RadOzar/VersionResource.h"
#include "platform/text/TextUtil.h"

using platform::text::Upper;

// Turns a file's version resource into text lines and answers questions about its build from them.
// The build tests all go through GetFileVerInfo, which has FileVerInfo collect the lines and
// searches them for the name FileInfoKey supplies. That name comes from a table indexed by the
// enum's ordinal, so the table must keep the order of TFileInfo.
std::string TRadOzarLibrary::FileInfoKey(TFileInfo AKey) {
    static const char* const kKeys[] = {"CompanyName",    "FileDescription", "FileVersion", "InternalName",
                                        "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
                                        "Comments",       "Attributes",       "Plataform",   "FileType"};
    return kKeys[static_cast<int>(AKey)];
}

bool TRadOzarLibrary::FileVerInfo(const std::string& FileName, std::vector<std::string>& FileInfo) {
    const auto resource = TVersionResource::OfFile(FileName);
    if (!resource) return false;
    resource->AppendLines(FileInfo);
    // A resource that yields only empty lines counts as no version information.
    for (auto& line : FileInfo)
        if (!line.empty()) return true;
    return false;
}

std::string TRadOzarLibrary::GetFileVerInfo(const std::string& AFileName, TFileInfo AKey) {
    std::vector<std::string> lines;
    // The result is ignored: with no resource the list stays empty and the search ends in an empty
    // text.
    FileVerInfo(AFileName, lines);
    const std::string key = Upper(FileInfoKey(AKey) + ":");
    // The offset found in the upper-cased copy is applied to the original, so Upper must preserve
    // byte positions. One separator after the colon is skipped: in "FileVersion: 1.2" the key
    // takes 12 bytes and the value starts at 13.
    for (auto& line : lines)
        if (size_t at = Upper(line).find(key); at != std::string::npos)
            return at + key.size() + 1 < line.size() ? line.substr(at + key.size() + 1) : std::string();
    return std::string();
}

namespace {

// The marker is matched case-sensitively, unlike the key; a missing attribute gives false.
bool AttributesContain(const std::string& AFileName, const char* AMarker) {
    return TRadOzarLibrary::GetFileVerInfo(AFileName, TFileInfo::fiAttributes).find(AMarker) != std::string::npos;
}

}  // namespace

bool TRadOzarLibrary::IsVersionDebug(const std::string& AFileName) { return AttributesContain(AFileName, "*Debug*"); }
bool TRadOzarLibrary::IsVersionSpecial(const std::string& AFileName) {
    return AttributesContain(AFileName, "*Special Build*");
}
bool TRadOzarLibrary::IsVersionPrivate(const std::string& AFileName) {
    return AttributesContain(AFileName, "*Private Build*");
}
bool TRadOzarLibrary::IsVersionPreRelease(const std::string& AFileName) {
    return AttributesContain(AFileName, "*Pre-Release Build*");
}
bool TRadOzarLibrary::IsVersionRC(const std::string& AFileName) { return IsVersionPreRelease(AFileName); }
bool TRadOzarLibrary::IsVersionPatched(const std::string& AFileName) { return AttributesContain(AFileName, "*Patched*"); }
bool TRadOzarLibrary::IsVersionWeb(const std::string& AFileName) {
    // Needs both the special-build marker and the internal name's; the second lookup is skipped
    // when the first fails.
    return IsVersionSpecial(AFileName) &&
           GetFileVerInfo(AFileName, TFileInfo::fiInternalName).find(" WEB *") != std::string::npos;
}
