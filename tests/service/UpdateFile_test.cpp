// TXvServer::UpdateFile against a fake legacy server's repository: when it asks, what it fetches, the MD5
// check and the ".new" file, the date stamped on the file.
#include "Zedirivez/lib/XvServer.h"

#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/service/ServiceFakes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;
using service_tests::TFakeRepository;
using testing_support::LogLinesWith;
using testing_support::ServerDir;

namespace {

// Takes the calendar fields as people write them, while tm counts years from 1900 and months from
// 0. With tm_isdst at -1 the library decides whether daylight saving applied on that date, so the
// expected time holds in the machine's own time zone.
time_t Local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Answers 0 for a file that cannot be read, so a missing file fails the date comparison as a plain
// mismatch.
time_t ModifiedAt(const std::string& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

class UpdateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is emptied before the test as well as after it, because TearDown does not run
        // when a test process dies, and a leftover local file would change whether UpdateFile asks
        // or downloads.
        repository.UseAsLegacyServer();
        fs::remove_all(Folder());
    }
    void TearDown() override { fs::remove_all(Folder()); }
    static std::string Folder() { return ServerDir().Path() + "repo-test/"; }
    bool Update(const std::string& server, const std::string& local, bool verify = true) {
        return TXvServer::UpdateFile(server, Folder() + local, verify, TTypeFile::tfNone, true);
    }
    TFakeRepository repository;
};

}  // namespace

TEST_F(UpdateFile, AMissingFileIsFetchedInPartsVerifiedAndStampedWithTheRepositorysDate) {
    TFakeRepository::TFile file;
    file.content = "conteudo do arquivo";  // 19 bytes: 5 parts of 4
    file.unwrapped = true;                  // the first part comes without the JSON wrapping
    // The repository's name starts with one backslash, while the request below has none in front
    // and two after PADRAO. Both spellings must lead to the same file.
    repository.Add("\\PADRAO\\Vidazori\\x64\\arquivo.bin", file);
    ASSERT_TRUE(Update("PADRAO\\\\Vidazori\\x64\\arquivo.bin", "sub/pasta/arquivo.bin"));
    const std::string local = Folder() + "sub/pasta/arquivo.bin";
    EXPECT_EQ(ServerDir().Read("repo-test/sub/pasta/arquivo.bin"), file.content);
    EXPECT_FALSE(fs::exists(local + ".new"));
    EXPECT_EQ(ModifiedAt(local), Local(2024, 1, 31, 12, 0, 0));
    // Each part may be asked for once, and the fetch must stop after the fifth, which holds only
    // the last 3 bytes.
    for (int part = 1; part <= 5; ++part)
        EXPECT_EQ(repository.PartRequests("\\PADRAO\\Vidazori\\x64\\arquivo.bin", part), 1u) << part;
    EXPECT_EQ(repository.PartRequests("\\PADRAO\\Vidazori\\x64\\arquivo.bin", 6), 0u);

    // The same date again: the MD5 matches, nothing more is fetched.
    repository.Peer().ClearRequests();
    // False also means that nothing had to be replaced. The single request left is the question
    // about the file, with no part behind it.
    EXPECT_FALSE(Update("PADRAO\\Vidazori\\x64\\arquivo.bin", "sub/pasta/arquivo.bin"));
    EXPECT_EQ(repository.RequestsFor("\\PADRAO\\Vidazori\\x64\\arquivo.bin"), 1u);
}

TEST_F(UpdateFile, WhatIsNotAskedOrNotFetched) {
    TFakeRepository::TFile file;
    file.content = "novo";
    file.date = "20200101000000";
    repository.Add("\\PADRAO\\velho.bin", file);
    ServerDir().Write("repo-test/velho.bin", "local e mais novo");

    // A folder, not a file; a present file without the date check: no request.
    EXPECT_FALSE(Update("PADRAO\\Vidazori\\x64\\", "x"));
    EXPECT_FALSE(Update("PADRAO\\velho.bin", "velho.bin", false));
    // Must come before the next Update, which does send a request.
    EXPECT_TRUE(repository.Peer().Requests().empty());
    // The MD5 differs but the local file is newer: nothing is downloaded.
    EXPECT_FALSE(Update("PADRAO\\velho.bin", "velho.bin"));
    EXPECT_EQ(repository.PartRequests("\\PADRAO\\velho.bin", 1), 0u);
    EXPECT_EQ(ServerDir().Read("repo-test/velho.bin"), "local e mais novo");
    // Not in the repository (said when ShowLogs is on).
    TServerSettings::ShowLogs = true;
    EXPECT_FALSE(Update("PADRAO\\ausente.bin", "ausente.bin"));
    TServerSettings::ShowLogs = false;
    EXPECT_FALSE(LogLinesWith("Arquivo não encontrado no servidor!").empty());
    EXPECT_FALSE(fs::exists(Folder() + "ausente.bin"));
}

TEST_F(UpdateFile, AnOlderLocalCopyIsReplacedOnlyByAVerifiedOne) {
    ServerDir().Write("repo-test/app.bin", "versao antiga");
    // Backdated because a local file newer than the repository's is kept, as the velho.bin case
    // shows, and then no corrupt part would be fetched.
    fs::last_write_time(Folder() + "app.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 5));
    // The 12 bytes travel as 3 parts of 4, and each case replaces the digits of one part.
    // "00000000" is valid hexadecimal of the right length, so only the MD5 of the whole file can
    // expose it.
    const struct {
        const char* name;
        TFakeRepository::TFile file;
    } corrupt[] = {
        {"a part that differs", {"versao nova!", "20240131120000", 4, "", {{2, "00000000"}}}},
        {"an odd number of digits", {"versao nova!", "20240131120000", 4, "", {{3, "6F7"}}}},
        {"a part that is no hexadecimal", {"versao nova!", "20240131120000", 4, "", {{1, "ZZZZZZZZ"}}}},
        {"a part the server failed", {"versao nova!", "20240131120000", 4, "", {{1, ""}}}},
    };
    for (auto& c : corrupt) {
        repository.Add("\\S3\\app.bin", c.file);
        EXPECT_FALSE(Update("S3\\app.bin", "app.bin")) << c.name;
        EXPECT_EQ(ServerDir().Read("repo-test/app.bin"), "versao antiga") << c.name;
    }
    // Each part that came without valid contents (odd digits, no hexadecimal) is in the log.
    EXPECT_EQ(LogLinesWith("recebida sem conteúdo válido").size(), 2u);
    // The local file is still the old one after four refused downloads, so the same call now
    // succeeds with intact parts.
    TFakeRepository::TFile good;
    good.content = "versao nova!";
    repository.Add("\\S3\\app.bin", good);
    EXPECT_TRUE(Update("S3\\app.bin", "app.bin"));
    EXPECT_EQ(ServerDir().Read("repo-test/app.bin"), "versao nova!");
    EXPECT_FALSE(fs::exists(Folder() + "app.bin.new"));
}

TEST_F(UpdateFile, ALegacyServerThatIsDownAnswersFalse) {
    // Written after SetUp, so that the connection goes to port 1 of this machine and not to the
    // fake.
    testing_support::ServerDir().Write("product/Orvane/Utilitarios/path.ini", "[SISTEMA]\r\nIP=127.0.0.1\r\nPORTA=1\r\n");
    EXPECT_FALSE(Update("PADRAO\\a.bin", "a.bin"));
    EXPECT_FALSE(LogLinesWith("Failed to initialize connection to the xvCliente server").empty());
}
