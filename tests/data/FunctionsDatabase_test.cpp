// TLibFunctionsDatabase without a database: the parts of a connection string, the connection parameters
// by Firebird version, and the user read from a bearer token's subject.
#include "Zedirivez/connections/FunctionsDatabase.h"

#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "src/RegisterRouters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

using O = TCommandLineOptionsType;

// An unsigned token in the usual "Bearer header.payload.signature" form around the given payload text.
std::string BearerWithPayload(const std::string& payload, const std::string& bearer = "Bearer ") {
    // The bearer text goes in front exactly as given, trailing blank included, so a caller can
    // vary its case. Header and payload are encoded separately and joined with dots, which the
    // URL-safe alphabet does not contain.
    return bearer + TTextCodec::EncodeBase64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + TTextCodec::EncodeBase64Url(payload) +
           ".c2lnbmF0dXJl";
}

// A token whose subject names the user and password as the token issuer writes them.
std::string UserToken(const std::string& user, const std::string& password, int index = 12,
                      const std::string& bearer = "Bearer ") {
    // User and password go in through EncodeBase31, so the expected plain values in the tests also
    // depend on the reading side decoding them again.
    nlohmann::json sub = {{"index", index},
                          {"user", TLibSystemSecurity::EncodeBase31(user)},
                          {"key", TLibSystemSecurity::EncodeBase31(password)}};
    // The subject is dumped to text first, so the payload carries JSON inside a JSON string. A
    // subject given directly as an object is refused, as the last test of this file expects. The
    // exp value is in Unix seconds and falls at the start of 2100 UTC.
    nlohmann::json payload = {{"sub", sub.dump()}, {"exp", 4102444800}};
    return BearerWithPayload(payload.dump(), bearer);
}

// The settings are static members shared by the whole process, so the fixture swaps in known
// values before each test and puts the earlier ones back afterwards.
class DatabaseSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This runs before the copy below, so the saved values are the settings as they stand
        // after it.
        TRegisterRouters::setConfigSystem();
        // The values fill the struct by position. Most members are strings, so two swapped entries
        // would still compile and TearDown would restore them crosswise. Note that the FB3
        // password comes before the FB2 one, while the libraries run 2, 3, 5.
        saved = {TDatabaseSettings::ConnectionString, TDatabaseSettings::FirebirdVersion,  TDatabaseSettings::AdminPasswordFB3,
                 TDatabaseSettings::AdminPasswordFB2, TDatabaseSettings::ClientLibraryFB2, TDatabaseSettings::ClientLibraryFB3,
                 TDatabaseSettings::ClientLibraryFB5, TServerSettings::usePool};
        // Each password and library gets its own text, so an expectation shows which setting was
        // picked. FirebirdVersion is left alone here, and each test must set it before it loads
        // parameters.
        TDatabaseSettings::ConnectionString = "dbhost/3051:C:\\dados\\base.fdb";
        TDatabaseSettings::AdminPasswordFB3 = "adm-fb3";
        TDatabaseSettings::AdminPasswordFB2 = "adm-fb2";
        TDatabaseSettings::ClientLibraryFB2 = "lib-fb2";
        TDatabaseSettings::ClientLibraryFB3 = "lib-fb3";
        TDatabaseSettings::ClientLibraryFB5 = "lib-fb5";
        TServerSettings::usePool = true;
    }
    void TearDown() override {
        // Restored field by field, so a setting newly changed in SetUp needs a member in the
        // struct, an entry in its initialiser and a line here.
        TDatabaseSettings::ConnectionString = saved.connectionString;
        TDatabaseSettings::FirebirdVersion = saved.version;
        TDatabaseSettings::AdminPasswordFB3 = saved.fb3;
        TDatabaseSettings::AdminPasswordFB2 = saved.fb2;
        TDatabaseSettings::ClientLibraryFB2 = saved.lib2;
        TDatabaseSettings::ClientLibraryFB3 = saved.lib3;
        TDatabaseSettings::ClientLibraryFB5 = saved.lib5;
        TServerSettings::usePool = saved.usePool;
    }

    // The member order is the order of the initialiser list in SetUp.
    struct {
        std::string connectionString;
        int version;
        std::string fb3, fb2, lib2, lib3, lib5;
        bool usePool;
    } saved;
};

}  // namespace

TEST(ExtractCommandLineDatabase, SplitsHostPortAndPath) {
    // One row gives the text and the three parts expected from it. Without a slash the port is
    // 3050, and without a separating colon the whole text is the path and the host is 127.0.0.1.
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"dbhost/3051:C:\\dados\\base.fdb", "dbhost", "3051", "C:\\dados\\base.fdb"},
        {"dbhost:C:\\dados\\base.fdb", "dbhost", "3050", "C:\\dados\\base.fdb"},
        {"127.0.0.1:/var/lib/firebird/base.fdb", "127.0.0.1", "3050", "/var/lib/firebird/base.fdb"},
        // An address holding two colons, the separating colon and the drive letter's colon.
        {"fe80::1:C:\\dados\\base.fdb", "fe80::1", "3050", "C:\\dados\\base.fdb"},
        {"fe80::1/3052:C:\\base.fdb", "fe80::1", "3052", "C:\\base.fdb"},
        {"dbhost::base", "dbhost", "3050", "base"},
        {"localhost/3050:employee", "localhost", "3050", "employee"},
        {"/var/lib/firebird/base.fdb", "127.0.0.1", "3050", "/var/lib/firebird/base.fdb"},
        {"base.fdb", "127.0.0.1", "3050", "base.fdb"},
        {"", "127.0.0.1", "3050", ""},
    };
    // Each part is asked for by its own call on the same text. For "fe80::1/3052:C:\\base.fdb" the
    // three calls give "fe80::1", "3052" and "C:\\base.fdb", so neither the colons of the address
    // nor the one after the drive letter may be taken for the separator.
    for (auto& c : cases) {
        EXPECT_EQ(TLibFunctionsDatabase::ExtractCommandLineDatabase(c.text, O::cloHost), c.host) << c.text;
        EXPECT_EQ(TLibFunctionsDatabase::ExtractCommandLineDatabase(c.text, O::cloPort), c.port) << c.text;
        EXPECT_EQ(TLibFunctionsDatabase::ExtractCommandLineDatabase(c.text, O::cloPath), c.path) << c.text;
    }
}

TEST_F(DatabaseSettingsTest, OnFirebird3And5TheTokenUserConnectsWithTheRoleAndCharacterSet) {
    // Both versions must give the same parameters except for the client library, so one set of
    // expectations serves both.
    for (int version : {3, 5}) {
        TDatabaseSettings::FirebirdVersion = version;
        TConnectionParams p = TLibFunctionsDatabase::LoadFileIni(UserToken("joao", "pw"));
        EXPECT_EQ(p.UserName, "joao") << version;
        EXPECT_EQ(p.Password, "pw") << version;
        EXPECT_EQ(p.UserId, 12) << version;
        EXPECT_EQ(p.Role, "SUBADMIN") << version;
        EXPECT_EQ(p.charSet, "ISO8859_1") << version;
        // The library is the one value here that depends on which of the two versions is set.
        EXPECT_EQ(p.PathVendorLib, version == 3 ? "lib-fb3" : "lib-fb5");
        EXPECT_EQ(p.Host, "dbhost");
        // The port leaves the connection string as the text "3051" and arrives here as a number.
        EXPECT_EQ(p.Port, 3051);
        EXPECT_EQ(p.Database, "C:\\dados\\base.fdb");
        EXPECT_FALSE(p.UserAtivo);
        EXPECT_FALSE(p.UserOrvane);
        EXPECT_TRUE(p.usePool);
        EXPECT_EQ(p.DriverConnection, TDriverConnection::dcFireDAC);
        EXPECT_EQ(p.ManagerDataBase, TManagerDataBase::mdbFirbird);
        EXPECT_EQ(p.Protocol, TProtocolConnection::pcTcpIp);
    }
}

TEST_F(DatabaseSettingsTest, OnFirebird2EveryLoginIsTheAdministrator) {
    TDatabaseSettings::FirebirdVersion = 2;
    // The empty string stands for a request without a token. On version 2 the user named by a
    // token does not reach the connection, so both passes expect the same login.
    for (const std::string& token : {UserToken("joao", "pw"), std::string()}) {
        TConnectionParams p = TLibFunctionsDatabase::LoadFileIni(token);
        EXPECT_EQ(p.UserName, "SYSDBA");
        EXPECT_EQ(p.Password, "adm-fb2");
        EXPECT_EQ(p.PathVendorLib, "lib-fb2");
        EXPECT_EQ(p.charSet, "");
        EXPECT_EQ(p.Role, "");
        // This flag still tells the two cases apart: it is true only for the empty token, although
        // both connect as SYSDBA.
        EXPECT_EQ(p.UserAtivo, token.empty());
    }
}

TEST_F(DatabaseSettingsTest, WithoutATokenTheAdministratorConnectsWithoutTheRole) {
    TDatabaseSettings::FirebirdVersion = 3;
    // The fixture turns the pool on, so the false expected at the end can only come from this
    // setting.
    TServerSettings::usePool = false;
    TConnectionParams p = TLibFunctionsDatabase::LoadFileIni("");
    EXPECT_EQ(p.UserName, "SYSDBA");
    EXPECT_EQ(p.Password, "adm-fb3");
    // The role stays empty because no token user connects, while the character set below follows
    // the version and is still filled.
    EXPECT_EQ(p.Role, "");
    EXPECT_EQ(p.charSet, "ISO8859_1");
    EXPECT_EQ(p.PathVendorLib, "lib-fb3");
    EXPECT_TRUE(p.UserAtivo);
    EXPECT_FALSE(p.usePool);
}

TEST_F(DatabaseSettingsTest, TheUserNameLosesFileNameCharactersAndAnUnknownVersionGetsNoExtras) {
    // Version 4 matches none of the configured libraries, so library, character set and role stay
    // empty, but the token's user and password are still used.
    TDatabaseSettings::FirebirdVersion = 4;
    TConnectionParams p = TLibFunctionsDatabase::LoadFileIni(UserToken("jo*a/o", "p'w"));
    // The star and the slash are dropped and the rest closes up, so "jo*a/o" becomes "joao". The
    // password keeps its quote unchanged.
    EXPECT_EQ(p.UserName, "joao");
    EXPECT_EQ(p.Password, "p'w");
    EXPECT_EQ(p.PathVendorLib, "");
    EXPECT_EQ(p.charSet, "");
    EXPECT_EQ(p.Role, "");
}

TEST_F(DatabaseSettingsTest, APortThatIsNotANumberFails) {
    TDatabaseSettings::FirebirdVersion = 3;
    // A port that is present but not numeric raises an error and does not fall back to 3050. The
    // empty token below keeps token reading out of the cause.
    TDatabaseSettings::ConnectionString = "dbhost/abc:base.fdb";
    EXPECT_THROW(TLibFunctionsDatabase::LoadFileIni(""), std::exception);
}

TEST_F(DatabaseSettingsTest, TheTokenSubjectGivesTheUserAndPasswordInAnyCaseOfBearer) {
    TDatabaseSettings::FirebirdVersion = 3;
    // The scheme word is matched without regard to case, and the same three values must come out
    // each time.
    for (const char* bearer : {"Bearer ", "bearer ", "BEARER "}) {
        TUserInfo u = TLibFunctionsDatabase::GetUserInfo(UserToken("joao", "pw", 12, bearer), true);
        EXPECT_EQ(u.Fid, 12) << bearer;
        EXPECT_EQ(u.FUser, "joao") << bearer;
        EXPECT_EQ(u.FPassWord, "pw") << bearer;
    }
    // The user stays encoded when not asked for; the password is always decoded.
    TUserInfo raw = TLibFunctionsDatabase::GetUserInfo(UserToken("joao", "pw"), false);
    // The expected text is encoded again here, so the test does not depend on what the encoded
    // form looks like.
    EXPECT_EQ(raw.FUser, TLibSystemSecurity::EncodeBase31("joao"));
    EXPECT_EQ(raw.FPassWord, "pw");
}

TEST_F(DatabaseSettingsTest, NoTokenNoBearerOrNoSubjectReadsAsTheAdministrator) {
    // In turn: no text, another scheme, three segments without the scheme word, and a readable
    // payload that has no subject. None of these raises an error; they all read as the
    // administrator.
    const std::string tokens[] = {
        "",
        "Basic am9hbzpwdw==",
        "abc.def.ghi",
        BearerWithPayload(R"({"exp":4102444800})"),
    };
    // The administrator's password follows the version: adm-fb2 on version 2 and adm-fb3 on
    // version 3.
    for (int version : {2, 3}) {
        TDatabaseSettings::FirebirdVersion = version;
        for (auto& token : tokens) {
            TUserInfo u = TLibFunctionsDatabase::GetUserInfo(token, true);
            EXPECT_EQ(u.FUser, "SYSDBA") << token;
            EXPECT_EQ(u.FPassWord, version > 2 ? "adm-fb3" : "adm-fb2") << token;
        }
    }
}

TEST_F(DatabaseSettingsTest, ABearerTokenWhoseSubjectCannotBeReadIsRefused) {
    TDatabaseSettings::FirebirdVersion = 3;
    const std::string header = TTextCodec::EncodeBase64Url(R"({"alg":"HS256"})");
    // These differ from the tokens of the previous test in that the scheme is Bearer and the
    // subject is present but unusable, or the payload cannot be read at all. They must raise an
    // error, because falling back would log such a caller in as the administrator.
    const std::string refused[] = {
        "Bearer " + header,                                 // no payload segment
        "Bearer " + header + ".%%%.c2ln",                   // payload not Base64url
        "Bearer " + header + ".eyJzdWIi+/.c2ln",            // standard alphabet, not the URL-safe one
        BearerWithPayload("not json"),                      // payload not JSON
        BearerWithPayload("[1,2]"),                         // payload not an object
        BearerWithPayload(R"({"sub":"joao"})"),             // subject not a JSON object
        BearerWithPayload(R"({"sub":"[1]"})"),              // subject not a JSON object
        BearerWithPayload(R"({"sub":12})"),                 // subject present but not a text
        BearerWithPayload(R"({"sub":{"user":"x"}})"),       // subject present but not a text
    };
    for (auto& token : refused) {
        // Both entry points are checked, so LoadFileIni must let the error of an unreadable token
        // through and not replace it with default parameters.
        EXPECT_THROW(TLibFunctionsDatabase::GetUserInfo(token, true), std::exception) << token;
        EXPECT_THROW(TLibFunctionsDatabase::LoadFileIni(token), std::exception) << token;
    }
}
