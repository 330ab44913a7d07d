// The version lines of an executable file.
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/VersionResource.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(LibraryVersion, TheRunningProgramHasTheBuildsVersion) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> lines{"linha anterior"};
    ASSERT_TRUE(TRadOzarLibrary::FileVerInfo(exe, lines));
    EXPECT_EQ(lines.front(), "linha anterior");
    EXPECT_EQ(TRadOzarLibrary::GetFileVerInfo(exe, TFileInfo::fiFileVersion), NIMBREL_TEST_PROJECT_VERSION);
    EXPECT_EQ(TRadOzarLibrary::GetFileVerInfo(exe, TFileInfo::fiProductVersion), NIMBREL_TEST_PROJECT_VERSION);
    EXPECT_EQ(TRadOzarLibrary::GetFileVerInfo(exe, TFileInfo::fiFileType), "Application");
    EXPECT_EQ(lines.back(), "FileType: Application");
    EXPECT_EQ(TRadOzarLibrary::IsVersionRC(exe), TRadOzarLibrary::IsVersionPreRelease(exe));
}

TEST(LibraryVersion, OtherFilesHaveNone) {
    testing_support::TTempDir dir;
    dir.Write("a.exe", "MZ");
    for (const std::string& file : {dir.File("a.exe"), dir.File("missing.exe"), std::string()}) {
        std::vector<std::string> lines;
        EXPECT_FALSE(TRadOzarLibrary::FileVerInfo(file, lines)) << file;
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(TRadOzarLibrary::GetFileVerInfo(file, TFileInfo::fiFileVersion), "");
        EXPECT_FALSE(TRadOzarLibrary::IsVersionDebug(file));
        EXPECT_EQ(TRadOzarLibrary::IsVersionRC(file), TRadOzarLibrary::IsVersionPreRelease(file));
    }
}

TEST(LibraryVersion, LinesOfAResource) {
    TVersionResource r;
    r.Strings = {{"Comments", "c"}, {"FileVersion", "1.2.3.4"}, {"CompanyName", "Orvane"}};
    r.FileFlags = TVersionResource::ffPatched | TVersionResource::ffDebug | TVersionResource::ffSpecialBuild;
    r.FileOS = 0x40004;
    r.FileType = 3;
    r.FileSubtype = 4;
    std::vector<std::string> lines;
    r.AppendLines(lines);
    // Strings in the fixed key order, then the fixed part.
    EXPECT_EQ(lines, (std::vector<std::string>{"CompanyName: Orvane", "FileVersion: 1.2.3.4", "Comments: c",
                                               "Attributes: *Debug* *Special Build* *Patched* ",
                                               "Plataform: Win32 API", "FileType: Device driver - Driver de Vídeo"}));

    struct Kind {
        uint32_t os, type, subtype;
        std::string platform, fileType;
    } kinds[] = {
        {0, 0, 0, "Plataform: Unknown", "FileType: Unknown"},
        {4, 2, 0, "Plataform: Win32 API", "FileType: Dynamic-Link Lib."},
        {0x10001, 4, 3, "Plataform: 16-bit Windows sob MS-DOS", "FileType: Font - Font TrueType"},
        {0x40000, 3, 12, "Plataform: Windows NT", "FileType: Device driver - Driver "},
        {0x30000, 7, 0, "Plataform: 32-bit OS/2", "FileType: Static-Link Lib."},
        {0x50000, 6, 0, "Plataform: Outside Standard. Code: 327680", "FileType: "},
    };
    for (const Kind& k : kinds) {
        TVersionResource plain;
        plain.FileOS = k.os;
        plain.FileType = k.type;
        plain.FileSubtype = k.subtype;
        std::vector<std::string> out;
        plain.AppendLines(out);
        // No attributes line without flags.
        EXPECT_EQ(out, (std::vector<std::string>{k.platform, k.fileType})) << k.os << " " << k.type;
    }
}

}  // namespace
