// TVersionResource: the version information of an executable file: its string table ("CompanyName",
// "FileVersion", ...) and its fixed part (flags, operating-system kind, file kind and subtype).
//
// Linux executables carry no such resource; the running program's one is configured by the build (the
// project version and the NIMBREL_VERSION_* settings of CMake). OfFile gives it for the running
// executable and nothing for any other file. AppendLines writes the information as "key: value" lines, the
// string values in their fixed key order, then "Attributes", "Plataform" and "FileType".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TVersionResource {
    static constexpr uint32_t ffDebug = 0x1, ffPreRelease = 0x2, ffPatched = 0x4, ffPrivateBuild = 0x8,
                              ffSpecialBuild = 0x20;

    // Key and value of each string present.
    std::vector<std::pair<std::string, std::string>> Strings;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;

    // The running program's information, from the build.
    static const TVersionResource& OfProgram();
    // The information of a file: the program's for the running executable, none for any other (or a
    // missing) file.
    static std::optional<TVersionResource> OfFile(const std::string& AFileName);

    void AppendLines(std::vector<std::string>& ALines) const;
};
