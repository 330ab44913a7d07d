// TXvServer against a temporary product folder and fake peers: the client settings file (read, changed,
// saved), the entity codes from the file or from the legacy server, the group of entities, the
// connection string and Firebird version, the method-path encoding and the development-machine check.
#include "Zedirivez/lib/XvServer.h"

#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"
#include "platform/web/WorkerPool.h"
#include "src/RegisterRouters.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::UnusedPort;
using testing_support::TFakeHttpPeer;
using testing_support::TRecordedRequest;
using testing_support::TTempDir;

// Paths here are relative to the temporary folder. The first settings test expects
// ClientSettingsFileName() to equal dir.Path() plus this text, so dir.Path() has to end with a
// separator.
const std::string kSettingsFile = "product/Orvane/ServidorApl/XVSCliente.ini";
// The closing slash belongs to the path: requests are matched against this text as a whole, not by
// prefix.
const std::string kGetCodigoEntidade = "/datasnap/rest/TXvClienteServer/getCodigoEntidade/";

// The group query the legacy server is asked, for the maker-side entity code.
std::string GroupQuery(int code) {
    // Spacing counts in this text. The query is encoded into the request path, so one space more
    // or less gives a different Base64 text and the path no longer equals the one the server code
    // asks for.
    return std::string(" SELECT ") + "       LIST(SE.ENT_CODIGO) AS ENT_CODIGOS " + "  FROM SAC_ENTIDADE SE " +
           " WHERE SE.ent_status='A'  AND EXISTS(SELECT " + "                    SE1.ENT_SRVCIDADE " +
           "               FROM SAC_ENTIDADE SE1 " + "              WHERE SE.ENT_SRVCIDADE = SE1.ENT_SRVCIDADE " +
           "                AND SE1.ENT_CODIGO = " + std::to_string(code) + ") ";
}

// Uses plain Base64 and not TXvServer::EncodeParam, so a slash in the encoded text would stay a
// slash in this path.
std::string GroupQueryPath(int code) {
    return "/datasnap/rest/TXvServer/ConsultaSql/json/" + TTextCodec::EncodeBase64(GroupQuery(code)) + "/";
}

// "user:password" of a basic Authorization header, or empty text.
std::string BasicCredentials(const TRecordedRequest& r) {
    // A missing header and a scheme other than Basic both give empty text, so a caller's check on
    // the credentials fails instead of reading past the end. rfind with position 0 is a prefix
    // test, and substr(6) skips the six characters of "Basic ".
    auto it = r.headers.find("Authorization");
    if (it == r.headers.end() || it->second.rfind("Basic ", 0) != 0) return "";
    return TTextCodec::DecodeBase64(it->second.substr(6));
}

// TXvServer and the settings classes keep static state that outlives a test. The fixture therefore
// points them at its own folder and fake peers, drops what was loaded before, and puts the old
// settings back afterwards. Each test writes the settings file first and then calls the reader it
// checks.
class XvServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TRegisterRouters::setConfigSystem();
        testing_support::UsePlaces(dir);
        // The values are matched to the struct by position, so this order must follow the
        // declaration of saved. Two texts swapped here would still compile and would be restored
        // into the wrong settings. They are taken before the lines below overwrite them.
        saved = {TDatabaseSettings::ConnectionString, TDatabaseSettings::FirebirdVersion, TServerSettings::customPath,
                 TLegacySettings::CheckServiceUrl,     TServerSettings::LogServiceHost,   TServerSettings::LogServicePort};
        TServerSettings::customPath.clear();
        TLegacySettings::CheckServiceUrl.clear();
        // Log lines of the unit go to a service of the test's own.
        TServerSettings::LogServiceHost = "127.0.0.1";
        TServerSettings::LogServicePort = logService.Port();
        // This address is the one TVars reads, used for the entity code request. The group query
        // takes its address from XV_IP and XV_PortHttp in the client settings file instead, so a
        // test can break one and leave the other working.
        dir.Write("product/Orvane/Utilitarios/path.ini",
                  "[SISTEMA]\r\nIP=127.0.0.1\r\nPORTA=" + std::to_string(legacy.Port()) + "\r\n");
        // Both resets are needed, because clear() does not drop the kept answer of the machine
        // check.
        TXvServer::clear();
        TXvServer::ResetMachineCheck();
    }
    void TearDown() override {
        TXvServer::clear();
        TXvServer::ResetMachineCheck();
        // Pending log work must end before the log address is restored and before logService is
        // destroyed with the fixture. Otherwise a late log line could go to the real address or to
        // a peer that is gone.
        horse::TWorkerPools::Pool("log").WaitIdle();
        TDatabaseSettings::ConnectionString = saved.connectionString;
        TDatabaseSettings::FirebirdVersion = saved.version;
        TServerSettings::customPath = saved.customPath;
        TLegacySettings::CheckServiceUrl = saved.checkUrl;
        TServerSettings::LogServiceHost = saved.logHost;
        TServerSettings::LogServicePort = saved.logPort;
    }

    // The client settings file with the given lines; the group query goes to the fake legacy server.
    void WriteSettings(const std::vector<std::string>& lines, bool withGroupServer = true) {
        // Replaces the whole file. Every entry gets its own CRLF, so an empty entry becomes a
        // blank line.
        std::string text;
        if (withGroupServer) text += "XV_IP=127.0.0.1\r\nXV_PortHttp=" + std::to_string(legacy.Port()) + "\r\n";
        for (auto& l : lines) text += l + "\r\n";
        dir.Write(kSettingsFile, text);
    }
    std::string SettingsText() const { return dir.Read(kSettingsFile); }
    size_t RequestsTo(const std::string& path) {
        size_t n = 0;
        // The comparison adds 1 for an equal path and 0 otherwise.
        for (auto& r : legacy.Requests()) n += r.path == path;
        return n;
    }

    TTempDir dir;
    TFakeHttpPeer legacy;
    TFakeHttpPeer logService;
    struct {
        std::string connectionString;
        int version;
        std::string customPath, checkUrl, logHost;
        int logPort;
    } saved;
};

}  // namespace

// The file is removed halfway to show that the address is not kept from the first reading: the
// same calls then give empty text and port 0.
TEST_F(XvServerTest, TheLegacyServerAddressComesFromPathIni) {
    EXPECT_EQ(TVars::IPXvServer(), "127.0.0.1");
    EXPECT_EQ(TVars::PortXvServer(), legacy.Port());
    std::filesystem::remove(dir.File("product/Orvane/Utilitarios/path.ini"));
    EXPECT_EQ(TVars::IPXvServer(), "");
    EXPECT_EQ(TVars::PortXvServer(), 0);
}

TEST_F(XvServerTest, SettingsAreReadByNameAndSavedKeepingTheOtherLines) {
    EXPECT_EQ(TXvServer::ClientSettingsFileName(), dir.Path() + kSettingsFile);
    // The lines cover what a rewrite could damage: a section header, a comment, a blank line, a
    // non-ASCII byte and a value with an equals sign of its own. FORMULA=a=b splits at the first
    // sign only, giving the name FORMULA and the value a=b.
    WriteSettings({"[SECAO]", "; comentario", "ENT_CODIGO=57", "CODIGO_ENT_ESTRUTURANTES=57", "Nome=Jo\xE3o",
                   "FORMULA=a=b", "REPOSITORIO=\\\\srv\\repo", "", "ULTIMA=1"});
    TXvServer::IniServidor();
    // Names without regard to case; texts of the file are ISO-8859-1 and read as UTF-8.
    EXPECT_EQ(TXvServer::GetValue("nome"), "Jo\u00e3o");
    EXPECT_EQ(TXvServer::GetValue("ent_codigo"), "57");
    EXPECT_EQ(TXvServer::GetValue("FORMULA"), "a=b");
    EXPECT_EQ(TXvServer::GetValue("AUSENTE"), "");
    EXPECT_EQ(TXvServer::pathRepositorio(), "\\\\srv\\repo");

    TXvServer::SetValue("NOME", "Z\u00e9");     // replaced on its own line, the name as written there
    TXvServer::SetValue("NOVA", "valor");       // appended
    TXvServer::SetValue("REPOSITORIO", "");     // removed
    TXvServer::SetValue("NAO_EXISTE", "");      // nothing to remove
    TXvServer::Save();
    // Untouched lines keep their place and text, including the blank one. The value set as UTF-8
    // is written back as the single byte E9, the REPOSITORIO line is gone without leaving a gap,
    // and NOVA stands at the end.
    EXPECT_EQ(SettingsText(), "XV_IP=127.0.0.1\r\nXV_PortHttp=" + std::to_string(legacy.Port()) +
                                  "\r\n[SECAO]\r\n; comentario\r\nENT_CODIGO=57\r\nCODIGO_ENT_ESTRUTURANTES=57\r\n"
                                  "Nome=Z\xE9\r\nFORMULA=a=b\r\n\r\nULTIMA=1\r\nNOVA=valor\r\n");

    // Without clear() the values below could come from memory and would say nothing about the
    // saved file.
    TXvServer::clear();
    TXvServer::IniServidor();
    EXPECT_EQ(TXvServer::GetValue("NOME"), "Z\u00e9");
    EXPECT_EQ(TXvServer::GetValue("REPOSITORIO"), "");
}

TEST_F(XvServerTest, TheEntityCodeComesFromTheFileWithoutAskingTheLegacyServer) {
    WriteSettings({"ENT_CODIGO=57", "CODIGO_ENT_ESTRUTURANTES=57"});
    EXPECT_EQ(TXvServer::getCodigoEntidade(), 57);
    EXPECT_EQ(RequestsTo(kGetCodigoEntidade), 0u);
}

TEST_F(XvServerTest, AMissingEntityCodeIsAskedOfTheLegacyServerEveryTimeAndNotStored) {
    legacy.Answer(kGetCodigoEntidade, 200, R"({"result":[57]})");
    // A code of 0 counts as missing, just like an absent line.
    WriteSettings({"ENT_CODIGO=0", "CODIGO_ENT_ESTRUTURANTES=57"});
    const std::string before = SettingsText();
    // Loading asks once too, for the group query.
    TXvServer::IniServidor();
    // Drops the request made while loading, so the count of 2 below belongs to the two calls
    // alone.
    legacy.ClearRequests();

    EXPECT_EQ(TXvServer::getCodigoEntidade(), 57);
    EXPECT_EQ(TXvServer::getCodigoEntidade(), 57);
    EXPECT_EQ(RequestsTo(kGetCodigoEntidade), 2u);
    EXPECT_EQ(TXvServer::GetValue("ENT_CODIGO"), "0");
    EXPECT_EQ(SettingsText(), before);

    // The call names this system and carries the per-call password.
    auto calls = legacy.WaitFor(1, [](const TRecordedRequest& r) { return r.path == kGetCodigoEntidade; });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().method, "GET");
    std::string credentials = BasicCredentials(calls.front());
    ASSERT_EQ(credentials.rfind("NIMBREL_PYX:", 0), 0u) << credentials;
    // The password differs from call to call, so only its length is checked: 12 characters of user
    // and colon plus 47 make 59.
    EXPECT_EQ(credentials.size(), std::string("NIMBREL_PYX:").size() + 47);

    // An answer that is not a number gives 0.
    legacy.Answer(kGetCodigoEntidade, 200, R"({"result":["x"]})");
    EXPECT_EQ(TXvServer::getCodigoEntidade(), 0);
}

TEST_F(XvServerTest, TheEntityCodeForTheQueueIsTheMakerSideCodeElseTheEntityCode) {
    struct Case {
        const char* orvaneLine;
        // A code of 99 wins over 57. Zero, a text that is not a number and an absent line all fall
        // back to 57.
        int expected;
    } cases[] = {{"ENT_CODIGO_ORVANE=99", 99}, {"ENT_CODIGO_ORVANE=0", 57}, {"ENT_CODIGO_ORVANE=x", 57}, {"", 57}};
    for (auto& c : cases) {
        WriteSettings({"ENT_CODIGO=57", "CODIGO_ENT_ESTRUTURANTES=57", c.orvaneLine});
        // The previous case is still loaded, so without this the new file would not be read.
        TXvServer::clear();
        EXPECT_EQ(TXvServer::getCodigoEntidadeQueue(), c.expected) << c.orvaneLine;
    }
}

TEST_F(XvServerTest, TheGroupOfEntitiesIsAskedOfTheLegacyServerAndSaved) {
    // The answer is registered for code 12, not 57: the maker-side code goes into the query when
    // the file has one. The list sits in an object inside two nested arrays.
    legacy.Answer(GroupQueryPath(12), 200, R"({"result":[[{"ENT_CODIGOS":"12,150"}]]})");
    // Two addresses: the first one is used.
    dir.Write(kSettingsFile, "ENT_CODIGO=57\r\nENT_CODIGO_ORVANE=12\r\nXV_IP=127.0.0.1;10.255.255.1\r\nXV_PortHttp=" +
                                 std::to_string(legacy.Port()) + "\r\n");
    // The two readings enclose the load, so the time sent as the user must lie between them. Both
    // limits are inclusive because the values are whole seconds.
    const int64_t before = TBrFormat::DateTimeToUnix(TBrFormat::Now());
    TXvServer::IniServidor();
    const int64_t after = TBrFormat::DateTimeToUnix(TBrFormat::Now());

    EXPECT_EQ(TXvServer::GetValue("CODIGO_ENT_ESTRUTURANTES"), "12,150");
    EXPECT_NE(SettingsText().find("CODIGO_ENT_ESTRUTURANTES=12,150\r\n"), std::string::npos) << SettingsText();
    EXPECT_NE(SettingsText().find("ENT_CODIGO_ORVANE=12\r\n"), std::string::npos);

    auto calls = legacy.WaitFor(1, [](const TRecordedRequest& r) { return r.path == GroupQueryPath(12); });
    ASSERT_EQ(calls.size(), 1u) << (legacy.Requests().empty() ? std::string("no request") : legacy.Requests().front().path);
    EXPECT_EQ(calls.front().method, "GET");
    // The user is the local time in seconds, the password the per-call value built from it.
    std::string credentials = BasicCredentials(calls.front());
    size_t colon = credentials.find(':');
    ASSERT_NE(colon, std::string::npos) << credentials;
    // atoll gives 0 for text that is not a number, which then fails the lower limit.
    int64_t stamp = std::atoll(credentials.substr(0, colon).c_str());
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(credentials.size() - colon - 1, 47u);

    for (int id : {12, 150}) EXPECT_TRUE(TXvServer::IsGroupEntities(id)) << id;
    // Codes are compared whole. In "12,150" the texts 15, 1, 50 and 0 all occur as parts of a
    // number, so a plain text search would wrongly accept them.
    for (int id : {15, 1, 50, 0}) EXPECT_FALSE(TXvServer::IsGroupEntities(id)) << id;
}

TEST_F(XvServerTest, WithTheLegacyServerUnreachableTheGroupHoldsTheMakerSideCodeAlone) {
    dir.Write(kSettingsFile,
              "ENT_CODIGO=57\r\nENT_CODIGO_ORVANE=12\r\nXV_IP=127.0.0.1\r\nXV_PortHttp=" + std::to_string(UnusedPort()) + "\r\n");
    const std::string before = SettingsText();
    TXvServer::IniServidor();
    // The fallback lives in memory only: the value reads as 12 while the file still has no such
    // line. The group is built from the maker-side code, so 57 is not in it.
    EXPECT_EQ(TXvServer::GetValue("CODIGO_ENT_ESTRUTURANTES"), "12");
    EXPECT_TRUE(TXvServer::IsGroupEntities(12));
    EXPECT_FALSE(TXvServer::IsGroupEntities(57));
    // The failed request leaves the file as it was.
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(XvServerTest, AGroupAnswerThatIsNotAnOkStatusKeepsTheCodeButStillSaves) {
    // The body is a well-formed list on purpose, to show that the status decides and "1,2" is
    // ignored. The file has no maker-side code, so the query is made with 57. Unlike an
    // unreachable server, an answered request leads to a save.
    legacy.Answer(GroupQueryPath(57), 500, R"({"result":[[{"ENT_CODIGOS":"1,2"}]]})");
    WriteSettings({"ENT_CODIGO=57"});
    TXvServer::IniServidor();
    EXPECT_EQ(TXvServer::GetValue("CODIGO_ENT_ESTRUTURANTES"), "57");
    EXPECT_NE(SettingsText().find("CODIGO_ENT_ESTRUTURANTES=57\r\n"), std::string::npos) << SettingsText();
}

TEST_F(XvServerTest, TheConnectionStringAndFirebirdVersionComeFromTheSystemKey) {
    // The value splits at the bar and the spaces around it are dropped: "... base.fdb | 3" gives
    // the path and version 3. A missing version, or one that is not a number, gives 2.
    struct Case {
        const char* value;
        const char* connection;
        int version;
    } cases[] = {
        {"dbhost/3051:C:\\dados\\base.fdb | 3", "dbhost/3051:C:\\dados\\base.fdb", 3},
        {"dbhost:base.fdb|5", "dbhost:base.fdb", 5},
        {"dbhost:base.fdb|x", "dbhost:base.fdb", 2},
        {"dbhost:base.fdb", "dbhost:base.fdb", 2},
        {"", "", 2},
    };
    for (auto& c : cases) {
        WriteSettings({"ENT_CODIGO=57", "CODIGO_ENT_ESTRUTURANTES=57", std::string("3=") + c.value});
        TXvServer::clear();
        // Starting from 5 proves that the default of 2 is really assigned and not left over from
        // the case before.
        TDatabaseSettings::FirebirdVersion = 5;
        // The previous case filled this setting, and a filled one is kept, so it must be emptied
        // for each case.
        TServerSettings::customPath.clear();
        TXvServer::pathDatabase(false);
        EXPECT_EQ(TDatabaseSettings::ConnectionString, c.connection) << c.value;
        EXPECT_EQ(TDatabaseSettings::FirebirdVersion, c.version) << c.value;
        // An empty custom connection string takes the key's value as it stands.
        EXPECT_EQ(TServerSettings::customPath, c.value);
    }

    // A custom connection string of its own is kept.
    TServerSettings::customPath = "custom:db";
    TXvServer::pathDatabase(false);
    EXPECT_EQ(TServerSettings::customPath, "custom:db");

    // With a custom path the caller's connection string is split and the key is not read.
    TDatabaseSettings::ConnectionString = "other:/db/x.fdb |3";
    TXvServer::pathDatabase(true);
    EXPECT_EQ(TDatabaseSettings::ConnectionString, "other:/db/x.fdb");
    EXPECT_EQ(TDatabaseSettings::FirebirdVersion, 3);
}

TEST_F(XvServerTest, ClearMakesTheNextReaderLoadTheFileAgain) {
    WriteSettings({"ENT_CODIGO=57", "CODIGO_ENT_ESTRUTURANTES=57"});
    EXPECT_EQ(TXvServer::getCodigoEntidade(), 57);
    WriteSettings({"ENT_CODIGO=58", "CODIGO_ENT_ESTRUTURANTES=58"});
    // The file already says 58, but the loaded values stay in use until clear(). The group behaves
    // the same way as the code.
    EXPECT_EQ(TXvServer::getCodigoEntidade(), 57);
    EXPECT_TRUE(TXvServer::IsGroupEntities(57));
    TXvServer::clear();
    EXPECT_EQ(TXvServer::getCodigoEntidade(), 58);
    EXPECT_TRUE(TXvServer::IsGroupEntities(58));
    EXPECT_FALSE(TXvServer::IsGroupEntities(57));
}

TEST(XvServerParams, SlashesOfTheBase64TextTravelAsXvMarkers) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"abc", "YWJj"},
        {"???", "Pz8!xv!"},
        {"??????", "Pz8!xv!Pz8!xv!"},
        {"?>", "Pz4="},
        {"", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TXvServer::EncodeParam(c.text), c.encoded) << c.text;
        EXPECT_EQ(TXvServer::DecodeParam(c.encoded), c.text) << c.encoded;
    }
    // The round trip covers a two-byte UTF-8 character as well as question marks, since the text
    // is handled as bytes.
    const std::string bytes = "SELECT * FROM T WHERE A = '\xC3\xA7' /* ??? */";
    EXPECT_EQ(TXvServer::DecodeParam(TXvServer::EncodeParam(bytes)), bytes);
}

namespace {

// Adds a fake check service to the base fixture. The base TearDown also serves here, as it
// restores the service URL and forgets the kept answer.
class MachineCheckTest : public XvServerTest {
protected:
    void SetUp() override {
        // The base step has to come first: it saves the old URL and then clears it, which would
        // undo the assignment below.
        XvServerTest::SetUp();
        TLegacySettings::CheckServiceUrl = checkService.BaseUrl();
    }
    void PlaceMarker() { dir.Write("product/Windows/XV.INI", "[XV]\r\n"); }
    std::vector<TRecordedRequest> Checks() {
        std::vector<TRecordedRequest> out;
        // Other paths are left out, so the counts concern the machine check alone.
        for (auto& r : checkService.Requests())
            if (r.path == "/checkMaquina") out.push_back(r);
        return out;
    }

    TFakeHttpPeer checkService;
};

}  // namespace

TEST_F(MachineCheckTest, WithoutTheMarkerFileTheAnswerIsFalseAndNothingIsAsked) {
    EXPECT_FALSE(TXvServer::IsMaquinaOrvane());
    EXPECT_FALSE(TXvServer::IsMaquinaOrvaneFlag());
    EXPECT_TRUE(checkService.Requests().empty());
    // Placing the marker later changes nothing for the rest of the process.
    PlaceMarker();
    // The first answer is kept even when it is false and no request was made, so the marker must
    // be placed before the first check.
    EXPECT_FALSE(TXvServer::IsMaquinaOrvane());
    EXPECT_TRUE(checkService.Requests().empty());
}

TEST_F(MachineCheckTest, WithTheMarkerTheServiceDecidesByStatus200) {
    PlaceMarker();
    struct Case {
        int status;
        bool expected;
    } cases[] = {{200, true}, {201, false}, {500, false}};
    for (auto& c : cases) {
        // Without the reset, the later cases would get the answer kept from the first one. The
        // request list is emptied too, so that each case counts from zero.
        TXvServer::ResetMachineCheck();
        checkService.ClearRequests();
        checkService.Answer("/checkMaquina", c.status, "{}");
        EXPECT_EQ(TXvServer::IsMaquinaOrvane(), c.expected) << c.status;
        EXPECT_EQ(TXvServer::IsMaquinaOrvaneFlag(), c.expected) << c.status;
        // The check and the flag together cause one request, since the flag reuses the kept
        // answer.
        EXPECT_EQ(Checks().size(), 1u) << c.status;
    }
}

TEST_F(MachineCheckTest, TheCheckPostsTheComputerAndVolumeOncePerProcess) {
    PlaceMarker();
    checkService.Answer("/checkMaquina", 200, "{}");
    EXPECT_TRUE(TXvServer::IsMaquinaOrvane());

    auto checks = Checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front().method, "POST");
    auto type = checks.front().headers.find("Content-Type");
    ASSERT_NE(type, checks.front().headers.end());
    EXPECT_EQ(type->second, "application/json");
    // The body is compared as text, so the order of the fields and the space after the comma
    // count.
    EXPECT_EQ(checks.front().body, "{\"hostname\":\"" + TLibFunctions::GetComputerName() + "\", \"volume\":\"" +
                                       TLibFunctions::GetVolumeSerial() + "\"}");

    // The answer is kept: neither a changed service nor clear() asks again.
    checkService.Answer("/checkMaquina", 500, "{}");
    TXvServer::clear();
    // Asking again would now give false because of status 500, so true together with a count of
    // still 1 shows that the kept answer was used.
    EXPECT_TRUE(TXvServer::IsMaquinaOrvane());
    EXPECT_EQ(Checks().size(), 1u);
}

TEST_F(MachineCheckTest, AnUnreachableOrUnconfiguredServiceCountsAsNotADevelopmentMachine) {
    PlaceMarker();
    TLegacySettings::CheckServiceUrl = "http://127.0.0.1:" + std::to_string(UnusedPort());
    EXPECT_FALSE(TXvServer::IsMaquinaOrvane());

    // Needed because a failed check is kept as well: the next call would return the earlier false
    // without ever meeting the empty URL.
    TXvServer::ResetMachineCheck();
    TLegacySettings::CheckServiceUrl.clear();
    EXPECT_FALSE(TXvServer::IsMaquinaOrvane());
    // The fake service stays unasked in both halves: the first URL points to another port and the
    // second is empty.
    EXPECT_TRUE(checkService.Requests().empty());
}
