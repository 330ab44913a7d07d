// "Vidazori.ini": reading into the settings and writing them back.
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

using testing_support::TTempDir;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::UsePlaces(dir);
        Tserver::setConfigSystem();
        Tserver::RunMode = 2;
    }
    TTempDir dir;
};

}  // namespace

TEST_F(SettingsTest, NoFileGivesTheDefaults) {
    TServerSettings::ShowLogs = true;
    TServerSettings::usePool = false;
    Tserver::initializeVars();
    EXPECT_EQ(TSystemIdentity::HttpPort, 20030);
    EXPECT_FALSE(TServerSettings::ShowLogs);
    EXPECT_FALSE(TServerSettings::useSwagger);
    EXPECT_TRUE(TServerSettings::usePool);
    EXPECT_FALSE(TServerSettings::aplicarCustomizacao);
    EXPECT_TRUE(TServerSettings::AutoStartGuardian);
    EXPECT_EQ(TServerSettings::Ambiente, 0);
    EXPECT_EQ(TServerSettings::LogServicePort, 20096);
    EXPECT_EQ(TServerSettings::CorsAllowedOrigins, "*");
}

TEST_F(SettingsTest, PortIsTakenOnlyWhenAboveZero) {
    struct Case {
        std::string value;
        int port;
    } cases[] = {{"0", 20030}, {"-5", 20030}, {"8080", 8080}, {"abc", 20030}};
    for (auto& c : cases) {
        Tserver::setConfigSystem();
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nport=" + c.value + "\n");
        Tserver::initializeVars();
        EXPECT_EQ(TSystemIdentity::HttpPort, c.port) << c.value;
        EXPECT_EQ(TSystemIdentity::UpdatePort, 30030);
        EXPECT_EQ(TSystemIdentity::UpdateServiceName, "NIMBREL_PYX_UPDATE_30030");
    }
}

TEST_F(SettingsTest, BooleansAndTheEnvironmentOutsideADevelopmentMachine) {
    dir.Write("Vidazori.ini",
              "[OTHER]\nShowLogs=1\n[nimbrel_pyx]\nShowLogs=2\nuseSwagger=1\nusePool=0\naplicarCustomizacao=yes\n"
              "AutoStartGuardian=0\nAmbiente=1\ncustomPath=/db/custom.fdb\n");
    TServerSettings::customPath.clear();
    Tserver::initializeVars();
    EXPECT_TRUE(TServerSettings::ShowLogs);
    EXPECT_TRUE(TServerSettings::useSwagger);
    EXPECT_FALSE(TServerSettings::usePool);
    EXPECT_FALSE(TServerSettings::aplicarCustomizacao);  // not an integer: the default
    EXPECT_FALSE(TServerSettings::AutoStartGuardian);
    EXPECT_EQ(TServerSettings::Ambiente, 0);        // production everywhere but on a development machine
    EXPECT_EQ(TServerSettings::customPath, "");     // read only on a development machine
}

TEST_F(SettingsTest, SavingWritesTheServerKeysAndKeepsTheRest) {
    dir.Write("Vidazori.ini",
              "; supplier keys\n[TOLM]\nchave=abc\n\n[NIMBREL_PYX]\nport=1234\ncustomPath=/keep/me.fdb\nAmbiente=1\n");
    Tserver::initializeVars();
    TSystemIdentity::HttpPort = 8081;
    TServerSettings::ShowLogs = true;
    TServerSettings::useSwagger = false;
    TServerSettings::usePool = true;
    TServerSettings::aplicarCustomizacao = false;
    TServerSettings::AutoStartGuardian = false;
    Tserver::SaveInitialParams();
    std::string text = dir.Read("Vidazori.ini");
    EXPECT_NE(text.find("; supplier keys"), std::string::npos);
    EXPECT_NE(text.find("[TOLM]\r\nchave=abc"), std::string::npos);
    EXPECT_NE(text.find("port=8081"), std::string::npos);
    EXPECT_NE(text.find("ShowLogs=1"), std::string::npos);
    EXPECT_NE(text.find("useSwagger=0"), std::string::npos);
    EXPECT_NE(text.find("usePool=1"), std::string::npos);
    EXPECT_NE(text.find("aplicarCustomizacao=0"), std::string::npos);
    EXPECT_NE(text.find("AutoStartGuardian=0"), std::string::npos);
    // Not a development machine: the environment keys stay as they were.
    EXPECT_NE(text.find("customPath=/keep/me.fdb"), std::string::npos);
    EXPECT_NE(text.find("Ambiente=1"), std::string::npos);

    Tserver::setConfigSystem();
    Tserver::initializeVars();
    EXPECT_EQ(TSystemIdentity::HttpPort, 8081);
    EXPECT_TRUE(TServerSettings::ShowLogs);
    EXPECT_FALSE(TServerSettings::AutoStartGuardian);
}
