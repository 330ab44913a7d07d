// "Vidazori.ini": reading into the settings and writing them back.
#include "Zedirivez/Horse/SettingsTable.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/Spellings.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    TServerSettings::ListenAddress = "127.0.0.1";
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
    EXPECT_EQ(TServerSettings::ListenAddress, "0.0.0.0");  // every interface
}

// The passwords and keys of the settings are written "***" in every text that comes back from an outgoing
// call (its address, its failure, the peer's body).
TEST_F(SettingsTest, TheSettingsSecretsAreMaskedInTextsThatComeBack) {
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nEzavodoSenha=senha-ezv-9\ncontroladorApiKey= chave-controlador-9 \n"
                              "GatewaySocketAccessValue=acesso-gw-9\n");
    Tserver::initializeVars();
    EXPECT_EQ(platform::text::MaskValues("a senha-ezv-9 b chave-controlador-9 c acesso-gw-9", {}), "a *** b *** c ***");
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

// scripts/run.sh completes the demo's settings with scripts/demo-settings.sh: every demo key the server
// section lacks is added (the watchdog off, the embedded engine, the API page, console logs, 127.0.0.1), the
// keys it has are kept, and PORT replaces the port. The server reads the result.
TEST_F(SettingsTest, TheDemoSettingsCompleteTheFileAndKeepItsKeys) {
    struct Case {
        const char* earlier;  // nullptr: no settings file yet
        const char* port;     // PORT given to the script, or nullptr
        bool watchdog;
        int expectedPort;
        const char* address;
        bool swagger;
    } cases[] = {
        {nullptr, nullptr, false, 20030, "127.0.0.1", true},
        {nullptr, "20031", false, 20031, "127.0.0.1", true},
        {"[OUTRA]\r\nAutoStartGuardian=1\r\n[NIMBREL_PYX]\r\nport=8088\r\n", nullptr, false, 8088, "127.0.0.1", true},
        {"[nimbrel_pyx]\nport=8089\n", nullptr, false, 8089, "127.0.0.1", true},
        {"[OUTRA]\nx=1\n", nullptr, false, 20030, "127.0.0.1", true},
        {"[NIMBREL_PYX]\nautostartguardian=1\nport=8090\n", nullptr, true, 8090, "127.0.0.1", true},
        // A file of one key, with or without its section, gets every other demo key.
        {"[NIMBREL_PYX]\nport=20031\n", nullptr, false, 20031, "127.0.0.1", true},
        {"port=20031\n", nullptr, false, 20031, "127.0.0.1", true},
        // PORT replaces the file's port; what the file chose otherwise stays.
        {"[NIMBREL_PYX]\nPort = 8091\nListenAddress=0.0.0.0\nuseSwagger=0\n[Z]\nport=1\n", "8092", false, 8092,
         "0.0.0.0", false},
    };
    for (auto& c : cases) {
        const std::string name = std::string(c.earlier ? c.earlier : "(none)") + " PORT=" + (c.port ? c.port : "");
        std::filesystem::remove(dir.File("Vidazori.ini"));
        if (c.earlier) dir.Write("Vidazori.ini", c.earlier);
        const std::vector<std::string> script = {"env", c.port ? "PORT=" + std::string(c.port) : "-uPORT", "bash",
                                                 std::string(NIMBREL_SOURCE_DIR) + "/scripts/demo-settings.sh",
                                                 dir.Path()};
        auto run = testing_support::RunCommand(script);
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out + run.err, "") << name;
        Tserver::setConfigSystem();
        TServerSettings::AutoStartGuardian = !c.watchdog;
        TServerSettings::ShowLogs = false;
        TServerSettings::useSwagger = !c.swagger;
        TDatabaseSettings::Embedded = false;
        Tserver::initializeVars();
        EXPECT_EQ(TServerSettings::AutoStartGuardian, c.watchdog) << name;
        EXPECT_EQ(TSystemIdentity::HttpPort, c.expectedPort) << name;
        EXPECT_EQ(TServerSettings::ListenAddress, c.address) << name;
        EXPECT_EQ(TServerSettings::useSwagger, c.swagger) << name;
        EXPECT_TRUE(TServerSettings::ShowLogs) << name;
        EXPECT_TRUE(TDatabaseSettings::Embedded) << name;
        // A second run changes nothing.
        const std::string once = dir.Read("Vidazori.ini");
        run = testing_support::RunCommand(script);
        EXPECT_EQ(run.exitCode, 0) << name;
        EXPECT_EQ(dir.Read("Vidazori.ini"), once) << name;
    }
    // Another section's keys are the other section's.
    EXPECT_NE(dir.Read("Vidazori.ini").find("[Z]\nport=1\n"), std::string::npos);
    // A PORT that is no port stops the script and leaves the file alone.
    const std::string before = dir.Read("Vidazori.ini");
    for (const char* bad : {"0", "65536", "80a"}) {
        auto run = testing_support::RunCommand({"env", std::string("PORT=") + bad, "bash",
                                                std::string(NIMBREL_SOURCE_DIR) + "/scripts/demo-settings.sh", dir.Path()});
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_NE(run.err.find("PORT must be a port number"), std::string::npos) << bad << ": " << run.err;
    }
    EXPECT_EQ(dir.Read("Vidazori.ini"), before);
}

TEST_F(SettingsTest, WhatCannotBeReadIsToldWithTheDefaultUsed) {
    struct Case {
        const char* file;                // nullptr: no file
        std::vector<std::string> notes;  // one part of each note, in order
    } cases[] = {
        {nullptr, {"Vidazori.ini não encontrado; usados os valores padrão"}},
        {"[OUTRA]\nport=8080\n", {"seção [NIMBREL_PYX] não encontrada em " + dir.File("Vidazori.ini")}},
        {"[NIMBREL_PYX]\nport=abc\n",
         {dir.File("Vidazori.ini") + " [NIMBREL_PYX] port=abc não é um número inteiro; usado o padrão 20030"}},
        {"[NIMBREL_PYX]\nuseSwagger=yes\nusePool=talvez\nHubPort=x\n",
         {"useSwagger=yes não é um número (0 desliga, 1 liga); usado o padrão 0",
          "usePool=talvez não é um número (0 desliga, 1 liga); usado o padrão 1",
          "HubPort=x não é um número inteiro; usado o padrão 20096"}},
        {"[NIMBREL_PYX]\nport=8080\nShowLogs=2\nuseSwagger=0\nAmbiente=1\n", {}},
    };
    for (auto& c : cases) {
        std::filesystem::remove(dir.File("Vidazori.ini"));
        if (c.file) dir.Write("Vidazori.ini", c.file);
        Tserver::setConfigSystem();
        Tserver::initializeVars();
        const std::string shown = c.file ? c.file : "(no file)";
        EXPECT_EQ(Tserver::SettingsError, "") << shown;
        ASSERT_EQ(Tserver::SettingsNotes.size(), c.notes.size()) << shown;
        for (size_t i = 0; i < c.notes.size(); ++i)
            EXPECT_NE(Tserver::SettingsNotes[i].find(c.notes[i]), std::string::npos) << Tserver::SettingsNotes[i];
    }
    // The unreadable values kept their defaults.
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nuseSwagger=yes\nusePool=talvez\n");
    Tserver::initializeVars();
    EXPECT_FALSE(TServerSettings::useSwagger);
    EXPECT_TRUE(TServerSettings::usePool);
}

TEST_F(SettingsTest, APortOutsideTheRangeIsAnErrorTheServerDoesNotStartWith) {
    for (const char* value : {"0", "-5", "65536", "70000", "99999999999"}) {
        Tserver::setConfigSystem();
        dir.Write("Vidazori.ini", std::string("[NIMBREL_PYX]\nport=") + value + "\n");
        Tserver::initializeVars();
        EXPECT_EQ(TSystemIdentity::HttpPort, 20030) << value;
        EXPECT_NE(Tserver::SettingsError.find(std::string("[NIMBREL_PYX] port=") + value + " está fora do intervalo de portas 1 a 65535"),
                  std::string::npos)
            << Tserver::SettingsError;
    }
    for (const char* value : {"1", "65535"}) {
        dir.Write("Vidazori.ini", std::string("[NIMBREL_PYX]\nport=") + value + "\n");
        Tserver::initializeVars();
        EXPECT_EQ(Tserver::SettingsError, "") << value;
        EXPECT_EQ(TSystemIdentity::HttpPort, std::stoi(value));
    }
}

TEST_F(SettingsTest, TheScramblerKeyIsTakenOnlyAsTwentySevenUpperCaseLetters) {
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nRandomHashKey=QWERTYUIOPASDFGHJKLZXCVBNMQ\n");
    Tserver::initializeVars();
    EXPECT_EQ(TFrameworkSettings::RandomHashKey, "QWERTYUIOPASDFGHJKLZXCVBNMQ");
    EXPECT_TRUE(Tserver::SettingsNotes.empty());

    for (const char* value : {"QWERTY", "qwertyuiopasdfghjklzxcvbnmq", "QWERTYUIOPASDFGHJKLZXCVBNM1"}) {
        dir.Write("Vidazori.ini", std::string("[NIMBREL_PYX]\nRandomHashKey=") + value + "\n");
        Tserver::initializeVars();
        EXPECT_EQ(TFrameworkSettings::RandomHashKey, "") << value;
        ASSERT_EQ(Tserver::SettingsNotes.size(), 1u) << value;
        EXPECT_NE(Tserver::SettingsNotes[0].find("RandomHashKey não tem 27 letras maiúsculas"), std::string::npos);
        EXPECT_EQ(Tserver::SettingsNotes[0].find(value), std::string::npos) << "the note shows the key";
    }
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nport=8080\n");
    Tserver::initializeVars();
    EXPECT_EQ(TFrameworkSettings::RandomHashKey, "");
}

TEST_F(SettingsTest, TheHubSettingsHaveNoBuiltInSecretsAndTheEnvironmentWins) {
    unsetenv("NIMBREL_HUB_CLIENT_KEY");
    unsetenv("NIMBREL_HUB_CALLBACK_USER");
    Tserver::initializeVars();
    EXPECT_EQ(TServerSettings::HubClientKey, "");
    EXPECT_EQ(TServerSettings::HubCallbackUser, "");
    EXPECT_EQ(TServerSettings::HubQueueLimit, 1000);
    EXPECT_EQ(TServerSettings::HubRetryPauseMs, 3000);

    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nHubClientKey=chave-do-arquivo\nHubCallbackUser=usuario-do-arquivo\n"
                              "HubQueueLimit=0\nHubRetryPause=-5\n");
    Tserver::initializeVars();
    EXPECT_EQ(TServerSettings::HubClientKey, "chave-do-arquivo");
    EXPECT_EQ(TServerSettings::HubCallbackUser, "usuario-do-arquivo");
    // A queue of no notices and a negative pause are mistakes the server does not start with.
    EXPECT_NE(Tserver::SettingsError.find("HubQueueLimit=0 está fora do intervalo 1 a 1000000"), std::string::npos)
        << Tserver::SettingsError;

    setenv("NIMBREL_HUB_CLIENT_KEY", "chave-do-ambiente", 1);
    setenv("NIMBREL_HUB_CALLBACK_USER", "usuario-do-ambiente", 1);
    Tserver::initializeVars();
    EXPECT_EQ(TServerSettings::HubClientKey, "chave-do-ambiente");
    EXPECT_EQ(TServerSettings::HubCallbackUser, "usuario-do-ambiente");
    unsetenv("NIMBREL_HUB_CLIENT_KEY");
    unsetenv("NIMBREL_HUB_CALLBACK_USER");
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nport=8080\n");
    Tserver::initializeVars();
}

// ---- the settings table ---------------------------------------------------------------------------

// Every number has its bounds: a value outside them stops the start with a line that names the key, the value
// and the range; a value that is no number keeps the default with a note; a value in bounds reaches its holder.
TEST_F(SettingsTest, ANumberOutsideItsBoundsIsAnErrorTheServerDoesNotStartWith) {
    const struct {
        std::string line, error;
    } refused[] = {
        {"HttpWorkerThreads=100000", "HttpWorkerThreads=100000 está fora do intervalo 1 a 1024"},
        {"HttpWorkerThreads=0", "HttpWorkerThreads=0 está fora do intervalo 1 a 1024"},
        {"HttpWorkerThreads=-1", "HttpWorkerThreads=-1 está fora do intervalo 1 a 1024"},
        {"PeerAnswerMaxMB=0", "PeerAnswerMaxMB=0 está fora do intervalo 1 a 4096 MB"},
        {"AuditAnswerMaxMB=-1", "AuditAnswerMaxMB=-1 está fora do intervalo 1 a 1024 MB"},
        {"HttpHeadTimeout=0", "HttpHeadTimeout=0 está fora do intervalo 1 a 3600 segundos"},
        {"EzavodoEnviosSimultaneos=9", "EzavodoEnviosSimultaneos=9 está fora do intervalo 1 a 8"},
        {"EzavodoLoginTimeout=999", "EzavodoLoginTimeout=999 está fora do intervalo 1000 a 2147483647 milissegundos"},
        {"LogLimit=10", "LogLimit=10 está fora do intervalo 256 a 1048576"},
        {"HubRetryPause=-5", "HubRetryPause=-5 está fora do intervalo 0 a 3600000 milissegundos"},
        {"integracaoTimeOut=0", "integracaoTimeOut=0 está fora do intervalo 1 a 3600000 milissegundos"},
        {"HubPort=99999999999999999999", "HubPort=99999999999999999999 está fora do intervalo 1 a 65535"},
    };
    for (const auto& c : refused) {
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n" + c.line + "\n");
        Tserver::initializeVars();
        EXPECT_NE(Tserver::SettingsError.find("[NIMBREL_PYX] " + c.error), std::string::npos)
            << c.line << ": " << Tserver::SettingsError;
    }
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nHttpWorkerThreads=8\nPeerAnswerMaxMB=2\nLogLimit=300\nPeerWorkers=0\n"
                              "StopTimeout=0\nEzavodoEnviosSimultaneos=8\nHttpBodyTimeout=muitos\n");
    Tserver::initializeVars();
    EXPECT_EQ(Tserver::SettingsError, "");
    EXPECT_EQ(TServerSettings::HttpWorkerThreads, 8);
    EXPECT_EQ(platform::THttpClient::DefaultAnswerLimit(), size_t{2} << 20);
    EXPECT_EQ(TLogSettings::LogLimit, 300u);
    EXPECT_EQ(TServerSettings::PeerWorkers, 0);
    EXPECT_EQ(TServerSettings::StopTimeoutSeconds, 0);
    EXPECT_EQ(TEzavodoSettings::PostsAtOnce, 8);
    EXPECT_EQ(TServerSettings::HttpBodyTimeout, 60);
    ASSERT_EQ(Tserver::SettingsNotes.size(), 1u);
    EXPECT_NE(Tserver::SettingsNotes[0].find("HttpBodyTimeout=muitos não é um número inteiro; usado o padrão 60"),
              std::string::npos);
    // Read again without them, each is back at its default.
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n");
    Tserver::initializeVars();
    EXPECT_EQ(TServerSettings::HttpWorkerThreads, 64);
    EXPECT_EQ(platform::THttpClient::DefaultAnswerLimit(), size_t{16} << 20);
    EXPECT_EQ(TLogSettings::LogLimit, 4096u);
}

// docs/settings.md names every key of the table with its default.
TEST(SettingsDocument, NamesEveryKeyWithItsDefault) {
    std::ifstream in(std::string(NIMBREL_SOURCE_DIR) + "/docs/settings.md");
    ASSERT_TRUE(in);
    std::vector<std::pair<std::string, std::string>> rows;  // (keys cell, default cell)
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const size_t second = line.find(" | ", 2);
        const size_t third = second == std::string::npos ? second : line.find(" | ", second + 3);
        if (third == std::string::npos) continue;
        rows.emplace_back(line.substr(0, second), line.substr(second + 3, third - second - 3));
    }
    for (const TSetting& s : ServerSettings()) {
        const std::string key = std::string("`") + s.Key + "`";
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first.find(key) != std::string::npos; });
        ASSERT_NE(row, rows.end()) << s.Key << " is not in docs/settings.md";
        const std::string def = s.Default && *s.Default ? s.Default : "empty";
        EXPECT_NE(row->second.find(def), std::string::npos) << s.Key << ": the document's default is " << row->second;
    }
}

// Every secret of the table is one of the configured secrets: masked in every spelling of what leaves the
// process, whether it came from the file or from its environment variable.
TEST_F(SettingsTest, EverySecretOfTheTableIsMaskedInEverySpelling) {
    std::string file = "[NIMBREL_PYX]\n";
    std::vector<std::string> values;
    int n = 0;
    for (const TSetting& s : ServerSettings()) {
        if (!s.Secret) continue;
        // 27 upper-case letters, so that the scrambler's key is one it takes.
        const std::string value = (std::string("SEGREDO") + static_cast<char>('A' + n++) + "QWERTYUIOPASDFGHJKLZXCV").substr(0, 27);
        values.push_back(value);
        if (s.Env) unsetenv(s.Env);
        file += std::string(s.Key) + "=" + value + "\n";
    }
    ASSERT_EQ(values.size(), 13u);
    dir.Write("Vidazori.ini", file);
    Tserver::initializeVars();
    for (const std::string& v : values) {
        for (const std::string& form : {v, testing_support::EveryBytePercent(v, false), testing_support::EveryByteEscaped(v),
                                        v.substr(0, 5) + "\r\n" + v.substr(5)})
            EXPECT_EQ(platform::text::MaskForExit("<" + form + ">"), "<***>") << v << " as " << form;
    }
    // From the environment too.
    setenv("NIMBREL_EZAVODO_SENHA", "senha-do-ambiente-77", 1);
    Tserver::initializeVars();
    unsetenv("NIMBREL_EZAVODO_SENHA");
    EXPECT_EQ(platform::text::MaskForExit("x senha-do-ambiente-77"), "x ***");
}

// An installed program finds its data at share/nimbrel_pyx/ beside its bin/; a program in a build, its
// build's folder.
TEST(InstalledData, IsFoundBesideTheProgramsBinFolderElseTheBuildsOwn) {
    testing_support::TTempDir dir;
    const std::string saved = TServerPlaces::ExePath;
    dir.Write("usr/bin/nimbrel_pyx", "");
    dir.Write("usr/share/nimbrel_pyx/swagger-ui/swagger-ui.css", "");
    TServerPlaces::ExePath = dir.File("usr/bin/nimbrel_pyx");
    EXPECT_EQ(TServerPlaces::InstalledData("swagger-ui", "/build/ui"), dir.File("usr/share/nimbrel_pyx/swagger-ui"));
    EXPECT_EQ(TServerPlaces::InstalledData("db", "/build/db"), "/build/db");
    TServerPlaces::ExePath = dir.File("build/app/nimbrel_pyx");
    EXPECT_EQ(TServerPlaces::InstalledData("swagger-ui", "/build/ui"), "/build/ui");
    TServerPlaces::ExePath = saved;
}
