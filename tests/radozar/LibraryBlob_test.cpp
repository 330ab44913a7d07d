// Stored documents written to files under their folders, and the personal settings file.
#include "RadOzar/RadOzarLibrary.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using platform::db::TValue;

// Points the server's static folder settings at a temporary directory for each test and puts the
// old values back afterwards. SaveBlopToFile and the personal settings functions take their
// folders from these statics, so each test sees a configuration folder of its own under cfg/.
class LibraryBlob : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: TearDown reads these three values back by position.
        saved_ = {TServerPlaces::ConfigDir, TServerSettings::FilesRepositoryDir, TServerSettings::FilesTempDir};
        TServerPlaces::ConfigDir = dir_.Path() + "cfg/";
        // With both settings empty, the defaults apply: Files and TEMP under the configuration
        // folder.
        TServerSettings::FilesRepositoryDir.clear();
        TServerSettings::FilesTempDir.clear();
        fs::create_directories(TServerPlaces::ConfigDir);
    }
    void TearDown() override {
        // The settings belong to the whole process, so without this later tests would use a folder
        // made for this one.
        TServerPlaces::ConfigDir = saved_[0];
        TServerSettings::FilesRepositoryDir = saved_[1];
        TServerSettings::FilesTempDir = saved_[2];
    }
    std::string Cfg(const std::string& name) const { return dir_.Path() + "cfg/" + name; }
    // Takes the same short name as Cfg, but dir_ adds the temporary path itself, so a name built
    // by Cfg must not be passed here.
    std::string Read(const std::string& cfgName) const { return dir_.Read("cfg/" + cfgName); }

    testing_support::TTempDir dir_;
    std::vector<std::string> saved_;
};

TEST_F(LibraryBlob, ContentAsItIsOrFromHexadecimal) {
    struct Case {
        TValue blob;
        // True means the text may be hexadecimal: "255044" is read in pairs, 25, 50 and 44, which
        // are "%", "P" and "D". With false the same six characters are written as they are.
        bool serialized;
        // Texts with control or zero bytes are built with an explicit length, since a plain
        // literal would end at the first zero byte.
        std::string expected;
    } cases[] = {
        {TValue::Text("255044"), true, "%PD"},
        {TValue::Text("255044"), false, "255044"},
        {TValue::Text("%PDF-1.4 rest"), true, "%PDF-1.4 rest"},  // a PDF is never taken as hexadecimal
        {TValue::Text("2550f"), true, std::string("%P\x0f", 3)},  // an odd last digit alone
        {TValue::Bytes(std::string("\x00\xff", 2)), false, std::string("\x00\xff", 2)},
        {TValue::Text(""), true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A separate name for each case keeps one result from hiding another. SetUp does not make
        // TEMP, so the call has to.
        const std::string name = "TEMP/doc" + std::to_string(n++) + ".bin";
        EXPECT_TRUE(TRadOzarLibrary::SaveBlopToFile(c.blob, Cfg(name), c.serialized, true)) << name;
        EXPECT_EQ(Read(name), c.expected) << name;
    }
}

TEST_F(LibraryBlob, NullOrBadContent) {
    // A null blob makes the folder only.
    EXPECT_FALSE(TRadOzarLibrary::SaveBlopToFile(TValue::Null(), Cfg("Files/novo/doc.pdf"), true, true));
    // The missing folders are made before the content is looked at, so they exist although the
    // call returned false.
    EXPECT_TRUE(fs::is_directory(Cfg("Files/novo")));
    EXPECT_FALSE(fs::exists(Cfg("Files/novo/doc.pdf")));
    // A bad digit: what was read before it is written, then the failure.
    EXPECT_FALSE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("25ZZ44"), Cfg("Files/bad.bin"), true, false));
    // 25 gives "%", then ZZ stops the reading; 44 is not reached.
    EXPECT_EQ(Read("Files/bad.bin"), "%");
    // The last argument chooses how failure is told: true raises, false returns false.
    EXPECT_THROW(TRadOzarLibrary::SaveBlopToFile(TValue::Text("25ZZ44"), Cfg("Files/bad.bin"), true, true),
                 std::runtime_error);
    // A folder where the file should be.
    fs::create_directories(Cfg("Files/dir.pdf"));
    EXPECT_FALSE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("x"), Cfg("Files/dir.pdf"), false, false));

    platform::db::TMemDataSet ds;
    platform::db::TFieldDef def;
    def.Name = "CONTEUDO";
    def.DataType = platform::db::TFieldType::ftBlob;
    ds.AddField(def);
    ds.AppendRow({TValue::Text("4142")});
    // The blob can also come straight from a dataset field; 41 and 42 are "A" and "B".
    EXPECT_TRUE(TRadOzarLibrary::SaveBlopToFile(ds.FieldByName("CONTEUDO"), Cfg("Files/f.bin"), true, true));
    EXPECT_EQ(Read("Files/f.bin"), "AB");
}

TEST_F(LibraryBlob, OnlyUnderTheRepositoryAndTemporaryFolders) {
    fs::create_directories(dir_.Path() + "outside");
    fs::create_directories(Cfg("Files"));
    // A name through this link begins with the repository folder but leads outside it, so
    // comparing texts alone would accept it.
    fs::create_directory_symlink(dir_.Path() + "outside", Cfg("Files/link"));
    // Each name fails for its own reason: "Files/../a.bin" climbs out again, "Filesx" only shares
    // its first letters with the folder, and "Files" is the folder itself and not a file in it.
    const std::string refused[] = {
        dir_.Path() + "outside/a.bin",  Cfg("a.bin"),          Cfg("Files/../a.bin"),  Cfg("Filesx/a.bin"),
        Cfg("Files/link/a.bin"),        Cfg("Files"),          "../a.bin",             "sub/../../a.bin",
        Cfg("TEMP/../Vidazori.ini"),    "/etc/nimbrel-test.bin",
    };
    for (const std::string& name : refused) {
        EXPECT_FALSE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), name, true, false)) << name;
        EXPECT_THROW(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), name, true, true), std::runtime_error) << name;
    }
    // A false result is not enough: this shows that nothing was written through the link or by the
    // direct name.
    EXPECT_TRUE(fs::is_empty(dir_.Path() + "outside"));
    EXPECT_FALSE(fs::exists(Cfg("a.bin")));
    EXPECT_FALSE(fs::exists(dir_.Path() + "a.bin"));

    // A relative name lies under the repository; backslashes are delimiters.
    EXPECT_TRUE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), "docs\\a.bin", true, true));
    EXPECT_EQ(Read("Files/docs/a.bin"), "A");

    // Other folders named by the settings replace the defaults.
    TServerSettings::FilesRepositoryDir = dir_.Path() + "repo";
    // A relative folder in the settings is taken under the configuration folder, so this means
    // cfg/tmp2.
    TServerSettings::FilesTempDir = "tmp2";
    // Once a repository is set, the default Files folder is refused.
    EXPECT_FALSE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), Cfg("Files/b.bin"), true, false));
    EXPECT_TRUE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), dir_.Path() + "repo/b.bin", true, false));
    EXPECT_TRUE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), Cfg("tmp2/b.bin"), true, false));
    EXPECT_TRUE(TRadOzarLibrary::SaveBlopToFile(TValue::Text("41"), "c.bin", true, false));
    EXPECT_EQ(dir_.Read("repo/c.bin"), "A");
}

TEST_F(LibraryBlob, PersonalSettingsKeepAFolder) {
    // No variables are installed on the thread yet, so there is no settings file to find, and both
    // calls raise.
    EXPECT_THROW(TRadOzarLibrary::LoadINIPathPersonal("Caminhos", "Exportar"), std::runtime_error);
    EXPECT_THROW(TRadOzarLibrary::SaveINIPathPersonal("Caminhos", "Exportar", "/x/"), std::runtime_error);

    TVariables state;
    state.SystemInformation.Config->Modules.PYX.PathPersonalIni = "pessoal\\usuario.ini";  // under the config folder
    // The folder returned when the stored value has none.
    state.SystemInformation.Config->Modules.PYX.PathLocalTemp = "/tmp/pyx/";
    TVariables::TScope scope(state);
    // What comes back is the stored text up to its last slash or backslash, delimiter included.
    // "planilha.xlsx" has no delimiter, so the temporary folder is returned.
    struct Case {
        std::string stored, loaded;
    } cases[] = {
        {"/home/joao/exportar/planilha.xlsx", "/home/joao/exportar/"},
        {"C:\\Dados\\Exportar\\x.txt", "C:\\Dados\\Exportar\\"},
        {"/home/joao/exportar/", "/home/joao/exportar/"},
        {"planilha.xlsx", "/tmp/pyx/"},
        {"", "/tmp/pyx/"},
    };
    for (const Case& c : cases) {
        TRadOzarLibrary::SaveINIPathPersonal("Caminhos", "Exportar", c.stored);
        EXPECT_EQ(TRadOzarLibrary::LoadINIPathPersonal("Caminhos", "Exportar"), c.loaded) << c.stored;
    }
    // SetUp did not make the folder "pessoal"; saving did, and the backslash in the setting was
    // read as a delimiter.
    EXPECT_TRUE(fs::exists(Cfg("pessoal/usuario.ini")));
    // A key that was never saved gives the temporary folder and does not raise.
    EXPECT_EQ(TRadOzarLibrary::LoadINIPathPersonal("Caminhos", "Outra"), "/tmp/pyx/");
}

TEST(LibraryProcess, TheRoutineNameOnlyUnderADebugger) {
    // The tests do not run under a debugger.
    EXPECT_EQ(TRadOzarLibrary::GetProcedureName(0, true), "");
}

}  // namespace
