// Host helpers of TLibFunctions in their Linux forms: hashes and Base64 of texts and files, service state
// through a fake systemctl, registry values kept as files, environment variables, the product folders,
// the legacy server's per-call password and the small text and number helpers.
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsTextUtil.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/Raised.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using testing_support::RaisedMessage;

namespace {

using testing_support::TTempDir;

// A temporary folder as config, product and registry folder; registry values are files below it.
class HostTest : public ::testing::Test {
protected:
    // The earlier places are copied before UsePlaces redirects them to the temporary folder. The
    // registry override is set last, to a subfolder that does not exist until a test writes a
    // value below it.
    void SetUp() override {
        savedConfig = TServerPlaces::ConfigDir;
        savedProduct = TServerPlaces::ProductDir;
        savedRegistry = TRegistryPlaces::Override;
        testing_support::UsePlaces(dir);
        TRegistryPlaces::Override = dir.Path() + "registry";
    }
    void TearDown() override {
        // Log lines of the unit (a missing registry key) must not outlive the folder.
        horse::TWorkerPools::Pool("log").WaitIdle();
        // The places are static and outlive the fixture. Without this, later tests would look for
        // files in a folder that has been deleted.
        TServerPlaces::ConfigDir = savedConfig;
        TServerPlaces::ProductDir = savedProduct;
        TRegistryPlaces::Override = savedRegistry;
    }

    // The folder is a member, so it lives until the fixture object is destroyed, which is after
    // TearDown has waited for the log and restored the places.
    TTempDir dir;
    std::string savedConfig, savedProduct, savedRegistry;
};

}  // namespace

TEST(HostIdentity, NewGuidIsABracedVersionFourGuidInUpperCaseHex) {
    // The set collects each GUID, so a repeated one would leave it with fewer than 64 entries at
    // the end.
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string g = TLibFunctions::NewGUID();
        // 32 hex digits, 4 hyphens and 2 braces make 38 characters. This is an ASSERT because the
        // fixed positions read further down need the full length.
        ASSERT_EQ(g.size(), 38u) << g;
        for (size_t k = 0; k < g.size(); ++k) {
            const char c = g[k];
            // The opening brace shifts everything by one, so the hyphens that stand at 8, 13, 18
            // and 23 in a bare GUID are at 9, 14, 19 and 24 here.
            if (k == 0) EXPECT_EQ(c, '{') << g;
            else if (k == 37) EXPECT_EQ(c, '}') << g;
            else if (k == 9 || k == 14 || k == 19 || k == 24) EXPECT_EQ(c, '-') << g;
            else EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << g;
        }
        // Position 15 is the first digit of the third group, which holds the version. Position 20,
        // checked next, opens the fourth group, whose top bits hold the variant, so only 8, 9, A
        // or B may stand there.
        EXPECT_EQ(g[15], '4') << g;                                 // version 4
        EXPECT_NE(std::string("89AB").find(g[20]), std::string::npos) << g;  // RFC 4122 variant
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(HostHashes, Md5OfTextIsUpperCaseHexOfItsAsciiBytes) {
    // Empty text is not a special case: it gives the MD5 of zero bytes and not an empty result.
    EXPECT_EQ(TLibFunctions::GetMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(TLibFunctions::GetMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(TLibFunctions::Md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(TLibFunctions::GetMD5("a\u00e7\u00e3o"), TLibFunctions::GetMD5("a??o"));
}

TEST(HostHashes, Base64OfTextTakesAsciiBytes) {
    EXPECT_EQ(TLibFunctions::EncodeBase64("abc"), "YWJj");
    EXPECT_EQ(TLibFunctions::DecodeBase64("YWJj"), "abc");
    EXPECT_EQ(TLibFunctions::EncodeBase64("ab"), "YWI=");
    // The same replacement as for the digest happens before encoding, so accented letters do not
    // survive a round trip through these two functions.
    EXPECT_EQ(TLibFunctions::EncodeBase64("a\u00e7\u00e3o"), TLibFunctions::EncodeBase64("a??o"));
    // Decoded bytes above 127 become "?".
    EXPECT_EQ(TLibFunctions::DecodeBase64(TTextCodec::EncodeBase64("a\xE3z")), "a?z");
}

// Base64 appended in pieces of a multiple of 3 bytes is the Base64 of the whole, every byte value and
// both paddings included.
TEST(HostHashes, Base64AppendedInPiecesIsTheBase64OfTheWhole) {
    std::string bytes;
    // The step 97 is odd and so shares no factor with 256, which makes any 256 consecutive bytes
    // hold each value once. The length is 770, so the text passes through all values three times
    // and ends two bytes into a group of three.
    for (int i = 0; i < 3 * 256 + 2; ++i) bytes += static_cast<char>((i * 97 + 13) % 256);
    // Size 1 ends in two padding signs, while 2, 767 and 770 leave a remainder of two bytes and
    // end in one. Sizes 0 and 3 need no padding.
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(767), bytes.size()}) {
        const std::string whole = bytes.substr(0, size);
        // Only the last piece may be shorter than a multiple of 3, so padding can appear only at
        // the end. The size 3000 is longer than the whole text and covers the case of a single
        // call.
        for (size_t piece : {size_t(3), size_t(48), size_t(3000)}) {
            // The leading "x" shows that the function appends to the output and does not replace
            // it.
            std::string out = "x";
            for (size_t at = 0; at < whole.size(); at += piece)
                TTextCodec::AppendBase64(whole.data() + at, std::min(piece, whole.size() - at), out);
            EXPECT_EQ(out, "x" + TTextCodec::EncodeBase64(whole)) << size << " in pieces of " << piece;
        }
    }
}

TEST_F(HostTest, FilesAreDigestedAndEncodedWhole) {
    std::string content;
    for (int i = 0; i < 100; ++i) content += static_cast<char>('A' + i % 26);
    // The length 8 is given because the literal holds a zero byte, at which the plain constructor
    // would stop. Line breaks, 0xFF and zero are there to show that the file is read as raw bytes.
    content += std::string("\r\n\xFF\0tail", 8);
    dir.Write("f.bin", content);

    dir.Write("abc.txt", "abc");
    // This is the digest of the text "abc" from the hash test above, so file and text digests
    // agree on the same bytes.
    EXPECT_EQ(TLibFunctions::GetMd5File(dir.File("abc.txt")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_THROW(TLibFunctions::GetMd5File(dir.File("missing")), std::exception);

    std::string encoded = TLibFunctions::EncodeBase64Arquivo(dir.File("f.bin"));
    // The 108 bytes of the file encode to 144 characters, longer than the 76 of a MIME line, so an
    // encoder that wraps its output would fail here.
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(TTextCodec::DecodeBase64(encoded), content);

    // An empty name, a blank one, a missing file and a folder all give the same message, so a
    // caller cannot tell them apart by it.
    for (const std::string& bad : {std::string(), std::string("   "), dir.File("missing"), dir.Path()})
        EXPECT_EQ(RaisedMessage([&] { TLibFunctions::EncodeBase64Arquivo(bad); }), "O Arquivo informado não é válido") << bad;
}

TEST_F(HostTest, ServiceStateIsReadFromSystemctl) {
    // The script logs its arguments first, so refused requests are recorded too. The service name
    // is the third argument both for show and for start or stop. Only starting broken.service
    // fails, with a text on the error stream and exit code 3; the other commands apart from show
    // succeed silently.
    dir.Write("bin/systemctl",
              "#!/bin/sh\n"
              "echo \"$@\" >> \"" + dir.File("systemctl.log") + "\"\n"
              "if [ \"$1\" = start ] && [ \"$3\" = broken.service ]; then echo 'Unit broken.service refused.' >&2; exit 3; fi\n"
              "[ \"$1\" = show ] || exit 0\n"
              "case \"$3\" in\n"
              "  missing.service) printf 'LoadState=not-found\\nActiveState=inactive\\n' ;;\n"
              "  running.service) printf 'LoadState=loaded\\nActiveState=active\\n' ;;\n"
              "  stopped.service) printf 'LoadState=loaded\\nActiveState=inactive\\n' ;;\n"
              "  failed.service) printf 'LoadState=loaded\\nActiveState=failed\\n' ;;\n"
              "  starting.service) printf 'LoadState=loaded\\nActiveState=activating\\n' ;;\n"
              "  stopping.service) printf 'LoadState=loaded\\nActiveState=deactivating\\n' ;;\n"
              "  broken.service) exit 1 ;;\n"
              "esac\n");
    // The file is written as plain data and needs the execute bit before it can be run from PATH.
    chmod(dir.File("bin/systemctl").c_str(), 0755);
    // getenv gives a null pointer for an unset variable, and a std::string must not be built from
    // null.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes in front, so the fake is found before any systemctl installed on the
    // machine.
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);

    // The numbers follow the printed states: -1 for a unit that is not found, 1 for inactive or
    // failed, 2 for activating, 3 for deactivating and 4 for active. A show command that itself
    // fails gives 0. The names have no suffix here, while the script expects ".service", so the
    // function has to add it.
    struct Case {
        const char* service;
        int state;
    } cases[] = {{"missing", -1}, {"running", 4}, {"stopped", 1}, {"failed", 1},
                 {"starting", 2}, {"stopping", 3}, {"broken", 0}};
    for (auto& c : cases) EXPECT_EQ(TLibFunctions::GetStatusWinService(c.service, ""), c.state) << c.service;

    // Start and stop ask without waiting for the unit; they answer whether systemctl took the request.
    EXPECT_TRUE(TLibFunctions::StartWinService("NIMBREL_PYX_UPDATE_30030", 0));
    EXPECT_TRUE(TLibFunctions::stopWinService("NIMBREL_PYX_UPDATE_30030", 0));
    std::string failure;
    EXPECT_FALSE(TLibFunctions::StartWinService("broken", 0, &failure));
    // The message is made of the full command line, the exit code and the text from the error
    // stream, here without its line end.
    EXPECT_EQ(failure, "systemctl start --no-block broken.service falhou (código 3): Unit broken.service refused.");
    std::string log = dir.Read("systemctl.log");
    // The line end is part of the searched text, so nothing may follow the unit name in the logged
    // command.
    EXPECT_NE(log.find("show --property=LoadState,ActiveState running.service\n"), std::string::npos) << log;
    EXPECT_NE(log.find("start --no-block NIMBREL_PYX_UPDATE_30030.service\n"), std::string::npos) << log;
    EXPECT_NE(log.find("stop --no-block NIMBREL_PYX_UPDATE_30030.service\n"), std::string::npos) << log;

    // Without the tool the service manager cannot be reached.
    setenv("PATH", dir.File("empty").c_str(), 1);
    // A tool that cannot be run gives -2, apart from the 0 of a tool that ran and failed. The
    // message below differs as well: it has no exit code, because there was none.
    EXPECT_EQ(TLibFunctions::GetStatusWinService("running", ""), -2);
    EXPECT_FALSE(TLibFunctions::StartWinService("running", 0, &failure));
    EXPECT_EQ(failure, "systemctl start --no-block running.service não pôde ser executado");
    // PATH belongs to the whole process, so it is put back for the tests that follow.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(HostTest, RegistryFoldersAreValueFilesUnderTheirKeyFolder) {
    // Each level of a registry key is a folder and the value is a file in the last one. Both paths
    // are relative to the temporary folder.
    const std::string shell = "registry/HKEY_CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders/";
    const std::string machine = "registry/HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/";
    const std::string missingKey =
        "Chave não encontrada no arquivo de registro do Windows. Por favor, informe a Orvane sobre esse erro.";

    // Nothing has been written yet, so the key folders are missing and each of these numbers must
    // raise the message.
    for (int folder : {0, 1, 2, 3, 8})
        EXPECT_EQ(RaisedMessage([&] { TLibFunctions::GetPastaWindows(folder); }), missingKey) << folder;

    // Writing a value also creates its key folder, which the check for folder 1 below relies on.
    // The line ends and outer blanks in these two files must not appear in the results.
    dir.Write(shell + "DeskTop", "C:\\Users\\joao\\Desktop\r\n");
    dir.Write(machine + "ProgramFilesDir", " C:\\Program Files \n");
    EXPECT_EQ(TLibFunctions::GetPastaWindows(0), "C:\\Users\\joao\\Desktop");
    EXPECT_EQ(TLibFunctions::GetPastaWindows(1), "");  // key present, value absent
    EXPECT_EQ(TLibFunctions::GetPastaWindows(3), "C:\\Program Files");
    // Number 7 and numbers outside the range give an empty text and raise nothing, unlike the
    // missing key above.
    EXPECT_EQ(TLibFunctions::GetPastaWindows(7), "");
    EXPECT_EQ(TLibFunctions::GetPastaWindows(-1), "");
    EXPECT_EQ(TLibFunctions::GetPastaWindows(10), "");
}

TEST_F(HostTest, TheProgramFilesFolderIsTheProductFolderAndHoldsTheUtilities) {
    // Folder 9 comes back without a closing slash, while ProductDir ends in one, so a slash is
    // added before comparing.
    EXPECT_EQ(TLibFunctions::GetPastaWindows(9) + "/", TServerPlaces::ProductDir);
    EXPECT_EQ(TLibFunctions::PastaUtilitarios(), TServerPlaces::ProductDir + "Orvane/Utilitarios/");
    EXPECT_EQ(TLibFunctions::PastaUtilitarios().back(), '/');
    // An empty product folder makes the utilities folder fall back to /opt. TearDown puts the
    // earlier value back.
    TServerPlaces::ProductDir.clear();
    EXPECT_EQ(TLibFunctions::PastaUtilitarios(), "/opt/Orvane/Utilitarios/");
}

TEST_F(HostTest, EnvironmentVariablesRoundTripAndReachTheProcess) {
    const std::string name = "NIMBREL_HOST_TEST_VAR";
    // A value already present in the environment could otherwise answer the first read, which
    // expects an empty text.
    unsetenv(name.c_str());
    EXPECT_EQ(TLibFunctions::GetEnvVarValue(name, true), "");
    EXPECT_TRUE(TLibFunctions::SetEnvVarValue(name, "valor 1", true));
    EXPECT_EQ(TLibFunctions::GetEnvVarValue(name, true), "valor 1");
    // Setting the variable must also change the running process. The null check is an ASSERT
    // because the comparison after it reads through the pointer.
    ASSERT_NE(std::getenv(name.c_str()), nullptr);
    EXPECT_STREQ(std::getenv(name.c_str()), "valor 1");
    // The machine's variables are kept apart from the user's.
    EXPECT_EQ(TLibFunctions::GetEnvVarValue(name, false), "");
    // The same name now holds "maquina" for the machine and "valor 1" for the user, and the last
    // read shows that the second write did not disturb the first.
    EXPECT_TRUE(TLibFunctions::SetEnvVarValue(name, "maquina", false));
    EXPECT_EQ(TLibFunctions::GetEnvVarValue(name, false), "maquina");
    EXPECT_EQ(TLibFunctions::GetEnvVarValue(name, true), "valor 1");
    // The process environment is not part of the temporary folder, so the variable has to be
    // removed by hand.
    unsetenv(name.c_str());
}

TEST_F(HostTest, RemoveOldExeDeletesTheOldCopyOnlyBesideTheCurrentOne) {
    dir.Write("nimbrel_pyx.old", "old");
    // The old copy exists but the current program does not, so the call must leave the old copy in
    // place.
    TLibFunctions::RemoveOldExe("nimbrel_pyx");
    EXPECT_TRUE(std::filesystem::exists(dir.File("nimbrel_pyx.old")));

    dir.Write("nimbrel_pyx", "new");
    // With the current program beside it, the same call removes only the ".old" file.
    TLibFunctions::RemoveOldExe("nimbrel_pyx");
    EXPECT_FALSE(std::filesystem::exists(dir.File("nimbrel_pyx.old")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("nimbrel_pyx")));

    TLibFunctions::RemoveOldExe("nimbrel_pyx");  // nothing left to delete
    EXPECT_TRUE(std::filesystem::exists(dir.File("nimbrel_pyx")));
}

TEST(HostIdentity, ComputerNameAndVolumeSerialHaveTheirWindowsShapes) {
    std::string name = TLibFunctions::GetComputerName();
    EXPECT_FALSE(name.empty());
    // Windows limits a computer name to 15 characters. The check for a point below also rules out
    // a host name with its domain.
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find('.'), std::string::npos);

    std::string serial = TLibFunctions::GetVolumeSerial();
    // An empty serial is accepted, so the test also passes on a machine where none can be read.
    // Otherwise it must be 8 hex digits in upper case.
    if (!serial.empty()) {
        ASSERT_EQ(serial.size(), 8u) << serial;
        for (char c : serial) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << serial;
    }
    // The serial must stay the same from one call to the next, and that includes the empty result.
    EXPECT_EQ(TLibFunctions::GetVolumeSerial(), serial);
}

TEST(HashSenha, TheDigestCarriesTheDatePartsAtTheSharedPositions) {
    const auto savedPrefix = TLegacySettings::HashPrefix;
    const auto savedSalt = TLegacySettings::HashSalt;
    const auto savedPositions = TLegacySettings::HashPositions;
    // Known settings replace the product's, so the digest can be built by hand below. The
    // positions are ascending and count from zero.
    TLegacySettings::HashPrefix = "P";
    TLegacySettings::HashSalt = "0123456789ABCDEFGHI";
    TLegacySettings::HashPositions = {3, 9, 15, 21, 27, 33};

    TDateTime when = TBrFormat::EncodeDateTime(2026, 12, 31, 10, 4, 5, 7);
    // Month 0C; year 26 and minutes 4 as 1A04; day 1F; seconds 05; hour 0A; milliseconds 007.
    std::string expected = TLibFunctions::GetMD5("Pjoao20261231100405007" "0123456789ABCDEFGHI");
    // The order matters, because each position counts in a text that already holds the earlier
    // parts. The month at 3 moves the rest by two characters before the year and minutes go in at
    // 9.
    expected.insert(3, "0C");
    expected.insert(9, "1A04");
    expected.insert(15, "1F");
    expected.insert(21, "05");
    expected.insert(27, "0A");
    expected.insert(33, "007");
    // The name is passed with blanks around it, while the expected digest is built from "joao", so
    // the function has to trim.
    EXPECT_EQ(TLibFunctions::HashSenha(" joao ", when), expected);
    // The 32 characters of the MD5 plus inserted parts of 2, 4, 2, 2, 2 and 3 make 47.
    EXPECT_EQ(expected.size(), 47u);

    // This is a plain TEST without TearDown, so the settings are restored here. It has to happen
    // before the calls below, which are meant to run with the product's settings.
    TLegacySettings::HashPrefix = savedPrefix;
    TLegacySettings::HashSalt = savedSalt;
    TLegacySettings::HashPositions = savedPositions;

    // With the product's settings: 47 characters that change from one millisecond to the next.
    TDateTime now = TBrFormat::Now();
    std::string a = TLibFunctions::HashSenha("NIMBREL_PYX", now);
    // A TDateTime counts days, and a day has 86,400,000 milliseconds, so this adds one
    // millisecond.
    std::string b = TLibFunctions::HashSenha("NIMBREL_PYX", now + 1.0 / 86400000.0);
    EXPECT_EQ(a.size(), 47u);
    EXPECT_EQ(b.size(), 47u);
    EXPECT_NE(a, b);
    EXPECT_EQ(TLibFunctions::HashSenha("NIMBREL_PYX", now), a);
}

TEST(HostText, IsBase64OnlyForTextThatEncodesBackTheSame) {
    // The rejected texts each break the round trip: a missing padding sign, a trailing line break,
    // a foreign character, or the URL-safe alphabet in place of the standard one.
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"YWJj", true}, {"YWI=", true}, {"aGVsbG8gd29ybGQ=", true}, {"abc", false},
        {"YWJ", false}, {"YWJj\n", false}, {"Zm9v*", false}, {"-_8", false},
    };
    for (auto& c : cases) EXPECT_EQ(TLibFunctions::isBase64(c.text), c.expected) << c.text;
}

TEST(HostText, ContainsStringLooksForAnyNonEmptyItem) {
    // The last argument turns on matching without regard to case, which must work whichever side
    // holds the capitals.
    EXPECT_FALSE(TLibFunctions::ContainsString("ABCDEF", {"cd"}, false));
    EXPECT_TRUE(TLibFunctions::ContainsString("ABCDEF", {"cd"}, true));
    EXPECT_TRUE(TLibFunctions::ContainsString("abcdef", {"CD"}, true));
    EXPECT_TRUE(TLibFunctions::ContainsString("ABCDEF", {"x", "DE"}, false));
    // An empty item would be found in any text, so it is skipped. An empty list likewise finds
    // nothing.
    EXPECT_FALSE(TLibFunctions::ContainsString("ABCDEF", {""}, false));
    EXPECT_FALSE(TLibFunctions::ContainsString("ABCDEF", {}, true));
}

TEST(HostText, LeadingZeroPaddingAndState) {
    // At most one zero is removed, and no digit is kept back: "00" becomes "0", and "0" becomes an
    // empty text.
    struct Zero {
        const char* in;
        const char* out;
    } zeros[] = {{"0", ""}, {"00", "0"}, {"012", "12"}, {"12", "12"}, {"", ""}};
    for (auto& z : zeros) EXPECT_EQ(TLibFunctions::RetiraZeroInicial(z.in), z.out) << z.in;

    // The text is filled on the right up to the width, and a text already longer than that is
    // returned whole, not cut.
    EXPECT_EQ(TLibFunctions::RPad("ab", 5, '*'), "ab***");
    EXPECT_EQ(TLibFunctions::RPad("abcdef", 5, '*'), "abcdef");
    EXPECT_EQ(TLibFunctions::RPad("", 2, '0'), "00");
    EXPECT_EQ(TLibFunctions::RPad("\u00e7\u00e3o", 5, '.'), "\u00e7\u00e3o..");  // characters, not bytes

    // The argument is a character and not a number. Characters without a state, the zero character
    // included, give an empty text.
    EXPECT_EQ(TLibFunctions::getVersaoEstado('2'), "MS");
    EXPECT_EQ(TLibFunctions::getVersaoEstado('3'), "MT");
    EXPECT_EQ(TLibFunctions::getVersaoEstado('\0'), "");
    EXPECT_EQ(TLibFunctions::getVersaoEstado('1'), "");
}

TEST(HostNumbers, ArredondarRoundsToTwoDecimals) {
    // Negative values round by their distance from zero, so -1.236 becomes -1.24. The table holds
    // no exact halves such as 1.235, whose result would depend on how the double is stored.
    struct Case {
        double in, out;
    } cases[] = {{1.236, 1.24}, {1.234, 1.23}, {-1.236, -1.24}, {1234567.891, 1234567.89}, {0.5, 0.5}, {0, 0}, {7, 7}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(TLibFunctions::Arredondar(c.in), c.out) << c.in;
}

TEST_F(HostTest, FileSizeOfANameOrOfTheFirstFileMatchingAPattern) {
    // The two sizes differ, 5 and 10 bytes, so a result shows which file a pattern matched.
    dir.Write("data/b.log", "12345");
    dir.Write("data/c.txt", "1234567890");
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("data/c.txt")), 10);
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("data/missing.txt")), 0);
    // A folder gives 0, as do a missing file and a pattern without a match, so 0 does not prove
    // that an empty file exists.
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("data")), 0);
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("data/*.log")), 5);
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("data/c.tx?")), 10);
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("data/*.xml")), 0);
    EXPECT_EQ(TLibFunctions::GetFileSize(dir.File("nowhere/*.log")), 0);
}
