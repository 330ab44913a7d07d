// INI files: defaults, Booleans and integers, names without regard to case, and writes that keep the rest
// of the file.
#include "platform/ini/IniFile.h"

#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::TIniFile;
using testing_support::TTempDir;

// A settings file as the product's tools write it: CRLF lines, a comment, blank lines, two sections.
const char* const kSettings =
    "; written by the installer\r\n"
    "[NIMBREL_PYX]\r\n"
    "Port=20030\r\n"
    "ShowLogs=1\r\n"
    "useSwagger=0\r\n"
    "usePool=-3\r\n"
    "Ambiente=yes\r\n"
    "Spaced =  42  \r\n"
    "; Mode=commented out\r\n"
    "Url=http://host/?a=b\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Other]\r\n"
    "Port=1\r\n";

// GoogleTest builds a new fixture object for each test, so SetUp writes the sample file afresh and
// a test that changes or deletes keys does not alter what the next one reads.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir.Write("Vidazori.ini", kSettings); }
    std::string FileName() const { return dir.File("Vidazori.ini"); }

    // As a fixture member it outlives the test body, so each TIniFile declared in a test is
    // destroyed before the folder object.
    TTempDir dir;
};

TEST(IniFile, AMissingFileReadsAsTheDefaults) {
    TTempDir dir;
    TIniFile ini(dir.File("absent.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
    // Asked with both defaults, because one call alone could not tell the returned default from a
    // fixed answer.
    EXPECT_TRUE(ini.ReadBool("S", "k", true));
    EXPECT_FALSE(ini.ReadBool("S", "k", false));
    EXPECT_FALSE(ini.SectionExists("S"));
    EXPECT_FALSE(ini.ValueExists("S", "k"));
    EXPECT_TRUE(ini.ReadSection("S").empty());
    // Checked after the reads above, since it is those calls that could have left an empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("absent.ini"))) << "reading must not create the file";
}

TEST_F(IniFileTest, ReadsStringsAndIntegersWithDefaultsForMissingSectionsAndKeys) {
    TIniFile ini(FileName());
    EXPECT_EQ(ini.ReadInteger("NIMBREL_PYX", "Port", 0), 20030);
    EXPECT_EQ(ini.ReadInteger("nimbrel_pyx", "PORT", 0), 20030);
    // Both sections hold a Port key, so getting 1 rather than 20030 shows that the section name
    // takes part in the lookup, again in another case.
    EXPECT_EQ(ini.ReadInteger("OTHER", "port", 0), 1);
    // The line is "Spaced =  42  ": the blank before "=" is not part of the key, and those around
    // the value are dropped for strings as well as integers.
    EXPECT_EQ(ini.ReadInteger("NIMBREL_PYX", "Spaced", 0), 42);
    EXPECT_EQ(ini.ReadString("NIMBREL_PYX", "spaced", ""), "42");
    EXPECT_EQ(ini.ReadInteger("NIMBREL_PYX", "Ambiente", 5), 5) << "text that is not an integer";
    // Only the first "=" separates key from value; the second one, in "?a=b", stays in the text.
    EXPECT_EQ(ini.ReadString("NIMBREL_PYX", "Url", ""), "http://host/?a=b");
    // A key that is present but empty counts as existing, so the string read gives "" and not the
    // default. The integer read below still falls back to 9, as empty text is no number.
    EXPECT_EQ(ini.ReadString("NIMBREL_PYX", "Empty", "def"), "");
    EXPECT_TRUE(ini.ValueExists("NIMBREL_PYX", "empty"));
    EXPECT_EQ(ini.ReadInteger("NIMBREL_PYX", "Empty", 9), 9);

    EXPECT_EQ(ini.ReadString("NIMBREL_PYX", "Mode", "def"), "def") << "a commented line is no key";
    EXPECT_EQ(ini.ReadString("Missing", "Port", "def"), "def");
    EXPECT_EQ(ini.ReadString("NIMBREL_PYX", "Missing", "def"), "def");
    // A key of another section is not seen.
    EXPECT_EQ(ini.ReadString("Other", "ShowLogs", "def"), "def");

    EXPECT_TRUE(ini.SectionExists("other"));
    // The names come back as spelled in the file and without their values.
    EXPECT_EQ(ini.ReadSection("Other"), (std::vector<std::string>{"Port"}));
}

TEST_F(IniFileTest, ReadsBooleansAsNonZeroIntegersAndOtherTextAsTheDefault) {
    TIniFile ini(FileName());
    // Each key is read with both defaults. Equal columns mean the stored text decided the result;
    // false then true means the default was passed through.
    struct TCase {
        const char* key;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    };
    const TCase cases[] = {
        {"ShowLogs", true, true},     // "1"
        {"useSwagger", false, false}, // "0"
        {"usePool", true, true},      // "-3": any non-zero integer
        {"Port", true, true},         // "20030"
        {"Ambiente", false, true},    // "yes": not an integer
        {"Empty", false, true},       // ""
        {"Missing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadBool("NIMBREL_PYX", c.key, false), c.whenDefaultFalse);
        EXPECT_EQ(ini.ReadBool("NIMBREL_PYX", c.key, true), c.whenDefaultTrue);
    }
}

TEST_F(IniFileTest, WritesKeepEveryOtherSectionKeyAndComment) {
    {
        TIniFile ini(FileName());
        ini.WriteInteger("nimbrel_pyx", "PORT", 20031);  // an existing key, other case: replaced in place
        ini.WriteBool("NIMBREL_PYX", "usePool", false);
        ini.WriteBool("NIMBREL_PYX", "AutoStartGuardian", true);  // a new key in an existing section
        ini.WriteString("Added", "customPath", "C:\\Orvane\\db.fdb");  // a new section
    }
    // The whole text is compared, so a moved or reformatted line fails too. The replaced key takes
    // the spelling of the call (Port becomes PORT), the new key goes after the section's last key
    // and before the blank line, and the new section follows a blank line at the end.
    EXPECT_EQ(dir.Read("Vidazori.ini"),
              "; written by the installer\r\n"
              "[NIMBREL_PYX]\r\n"
              "PORT=20031\r\n"
              "ShowLogs=1\r\n"
              "useSwagger=0\r\n"
              "usePool=0\r\n"
              "Ambiente=yes\r\n"
              "Spaced =  42  \r\n"
              "; Mode=commented out\r\n"
              "Url=http://host/?a=b\r\n"
              "Empty=\r\n"
              "AutoStartGuardian=1\r\n"
              "\r\n"
              "[Other]\r\n"
              "Port=1\r\n"
              "\r\n"
              "[Added]\r\n"
              "customPath=C:\\Orvane\\db.fdb\r\n");

    // A second object has to load the file, so these values come from disk and not from what the
    // writer held in memory.
    TIniFile reread(FileName());
    EXPECT_EQ(reread.ReadInteger("NIMBREL_PYX", "Port", 0), 20031);
    // The default is the opposite of the stored value, so a lost key could not pass.
    EXPECT_FALSE(reread.ReadBool("NIMBREL_PYX", "usePool", true));
    EXPECT_TRUE(reread.ReadBool("NIMBREL_PYX", "AutoStartGuardian", false));
    EXPECT_EQ(reread.ReadString("added", "CUSTOMPATH", ""), "C:\\Orvane\\db.fdb");
    EXPECT_EQ(reread.ReadInteger("Other", "Port", 0), 1);
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatKey) {
    {
        TIniFile ini(FileName());
        ini.DeleteKey("Other", "PORT");
        // Deleting a missing key, or from a missing section, must neither throw nor touch the Port
        // of the other section.
        ini.DeleteKey("Other", "Missing");
        ini.DeleteKey("Missing", "Port");
    }
    TIniFile reread(FileName());
    EXPECT_FALSE(reread.ValueExists("Other", "Port"));
    // Port was the only key here, and the emptied section keeps its header.
    EXPECT_TRUE(reread.SectionExists("Other"));
    EXPECT_EQ(reread.ReadInteger("NIMBREL_PYX", "Port", 0), 20030);
}

TEST(IniFile, TheFirstWriteCreatesTheFileAndItsFolders) {
    TTempDir dir;
    const std::string name = dir.File("Orvane/ServidorApl/XVSCliente.ini");
    {
        TIniFile ini(name);
        ini.WriteBool("Geral", "Ativo", true);
        ini.WriteInteger("Geral", "Entidade", -12);
    }
    // In a new file the header is the first line, with no blank line before it as there is when a
    // section is added to existing text.
    EXPECT_EQ(dir.Read("Orvane/ServidorApl/XVSCliente.ini"), "[Geral]\r\nAtivo=1\r\nEntidade=-12\r\n");
    TIniFile reread(name);
    EXPECT_EQ(reread.ReadInteger("GERAL", "entidade", 0), -12);
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

// A file reached through links (the state folder's link to the file under /etc) is read and written where
// the last link points; the links stay links, and the file's name is that file's.
TEST(IniFile, AFileBehindLinksIsTheOneReadAndWritten) {
    TTempDir dir;
    namespace fs = std::filesystem;
    dir.Write("etc/Vidazori.ini", "[S]\r\nk=1\r\n");
    fs::create_directory(dir.File("state"));
    // A relative target is resolved from the link's own folder, so "../etc" under state leads to
    // etc, whatever the working directory.
    fs::create_symlink("../etc/Vidazori.ini", dir.File("state/middle.ini"));  // relative, as ln -s may write it
    fs::create_symlink(dir.File("state/middle.ini"), dir.File("state/Vidazori.ini"));
    TIniFile ini(dir.File("state/Vidazori.ini"));
    EXPECT_EQ(ini.RealFileName(), dir.File("etc/Vidazori.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
    ini.WriteInteger("S", "k", 2);
    // Renaming a new file onto the link's name would replace the link with a plain file, which
    // these two checks would catch.
    EXPECT_TRUE(fs::is_symlink(dir.File("state/Vidazori.ini")));
    EXPECT_TRUE(fs::is_symlink(dir.File("state/middle.ini")));
    // The TIniFile is still alive here, so the write has to be on disk when WriteInteger returns.
    EXPECT_EQ(dir.Read("etc/Vidazori.ini"), "[S]\r\nk=2\r\n");
    // A plain file is named as given; a link to nothing names the file it points to.
    EXPECT_EQ(platform::RealFileName(dir.File("etc/Vidazori.ini")), dir.File("etc/Vidazori.ini"));
    // The target etc/new.ini is never created, so the name must be found without the file
    // existing.
    fs::create_symlink(dir.File("etc/new.ini"), dir.File("state/new.ini"));
    EXPECT_EQ(platform::RealFileName(dir.File("state/new.ini")), dir.File("etc/new.ini"));
}

TEST(IniFile, AWriteThatCannotBeSavedRaises) {
    TTempDir dir;
    // A plain file takes the folder's name, so nothing can be created beneath it.
    dir.Write("blocker", "a file where a folder should be");
    TIniFile ini(dir.File("blocker/settings.ini"));
    // Only the write is expected to throw; constructing the object on such a path must succeed.
    EXPECT_THROW(ini.WriteString("S", "k", "v"), std::runtime_error);
}

}  // namespace
