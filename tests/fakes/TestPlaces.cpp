/*
 * Gives tests a temporary folder that is removed with its object, and points the program's static
 * settings at that folder or at the Firebird server named by environment variables. Those settings
 * belong to the whole process and nothing here restores them, so a call also affects the tests
 * that run after it.
 */
#include "tests/fakes/TestPlaces.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "src/RegisterRouters.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

TTempDir::TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nimbrel-test-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen name over the X's in place, so it needs the
    // string's own buffer.
    char* made = mkdtemp(tmpl.data());
    path_ = std::string(made ? made : tmpl.c_str()) + "/";
}

TTempDir::~TTempDir() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TTempDir::Write(const std::string& name, const std::string& content) const {
    std::filesystem::path p(path_ + name);
    // Missing parent folders are made, so a name such as "log/NIMBREL.BKP" needs no preparation.
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps "\r\n" as given; the temporary stream closes at the end of the statement,
    // so the file is complete on return.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

// A missing file reads as an empty text.
std::string TTempDir::Read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string TestEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

platform::db::TFbAttachParams TestServerAttachParams(int connectSeconds, int statementSeconds) {
    platform::db::TFbAttachParams p;
    p.Host = TestEnv("NIMBREL_TEST_FB_HOST");
    p.Port = std::atoi(TestEnv("NIMBREL_TEST_FB_PORT").c_str());
    p.Database = TestEnv("NIMBREL_TEST_FB_DATABASE");
    p.UserName = "SYSDBA";
    p.Password = TestEnv("NIMBREL_TEST_FB_PASSWORD");
    p.CharSet = "ISO8859_1";
    p.ConnectTimeoutSeconds = connectSeconds;
    p.StatementTimeoutSeconds = statementSeconds;
    return p;
}

bool UseTestDatabase() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    // Returns before any setting is touched, so a caller that gets false finds them as they were.
    if (env("NIMBREL_TEST_FB_DATABASE").empty()) return false;
    TNimbrelProduct::Install();
    TRegisterRouters::setConfigSystem();
    TDatabaseSettings::ConnectionString =
        env("NIMBREL_TEST_FB_HOST") + "/" + env("NIMBREL_TEST_FB_PORT") + ":" + env("NIMBREL_TEST_FB_DATABASE");
    TDatabaseSettings::FirebirdVersion = 3;
    // Both generations get the same password, since tests switch FirebirdVersion while the server
    // stays the same one.
    TDatabaseSettings::AdminPasswordFB3 = env("NIMBREL_TEST_FB_PASSWORD");
    TDatabaseSettings::AdminPasswordFB2 = env("NIMBREL_TEST_FB_PASSWORD");
    TDatabaseSettings::Embedded = false;
    TServerSettings::usePool = false;
    return true;
}

void UsePlaces(const TTempDir& dir) {
    TNimbrelProduct::Install();
    TServerPlaces::ConfigDir = dir.Path();
    TServerPlaces::ProductDir = dir.Path() + "product/";
}

}  // namespace testing_support
