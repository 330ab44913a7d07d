// "Vidazori.ini": reading into the settings and writing them back.
#include "Zedirivez/Horse/ServerSettings.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/HorseGuardian.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/service/JwksValidator.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/Integracao/Tolm/Config.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/Spellings.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using testing_support::TTempDir;

namespace {

// Each entry's holder as the program starts, before anything reads or sets a setting, and the default the
// entry gives then. Taken while the test program is initialised: every holder is declared, with its initial
// value, in a header included above, so it is initialised before this.
struct TInitial {
    const TSetting* setting;
    std::string value, def;
};
const std::vector<TInitial> gInitialHolders = [] {
    std::vector<TInitial> out;
    for (const TSetting& s : ServerSettings())
        out.push_back({&s, SettingValue(s), s.DefaultOf ? s.DefaultOf() : s.Default ? s.Default : ""});
    return out;
}();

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
        {"[NIMBREL_PYX]\nport=8080\nShowLogs=1\nuseSwagger=0\nAmbiente=0\n", {}},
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
    for (const char* value : {"65536", "70000", "99999999999"}) {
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

// Each value of the settings whose product rule decides it (a fallback, a floor, "any other value"), and of one
// whose bounds are our own: whether the server starts, the value it uses and the line its start-up log shows
// (empty: none). Ambiente depends on the machine too: only a development machine (the marker file and the check
// service's 200) reads it, and one running as a service runs in homologation.
TEST_F(SettingsTest, EachValueIsTakenAsItsRuleSays) {
    enum TMachine { Production, Development, DevelopmentService };
    const auto port = [] { return static_cast<long long>(TSystemIdentity::HttpPort.load()); };
    const auto timeOut = [] { return static_cast<long long>(TTolmConfig::TimeOut()); };
    const auto ambiente = [] { return static_cast<long long>(TServerSettings::Ambiente); };
    const auto ezavodo = [] { return static_cast<long long>(TEzavodoSettings::TimeoutMs); };
    const auto workers = [] { return static_cast<long long>(TServerSettings::HttpWorkerThreads); };
    const struct {
        std::string line;
        bool starts;
        std::function<long long()> used;
        long long value;
        std::string logged;
        TMachine machine = Production;
    } cases[] = {
        {"port=8080", true, port, 8080, ""},
        {"port=1", true, port, 1, ""},
        {"port=65535", true, port, 65535, ""},
        {"port=0", true, port, 20030, "port=0 está fora do intervalo de portas 1 a 65535; usado o padrão 20030"},
        {"port=-5", true, port, 20030, "port=-5 está fora do intervalo de portas 1 a 65535; usado o padrão 20030"},
        {"port=abc", true, port, 20030, "port=abc não é um número inteiro; usado o padrão 20030"},
        {"port=65536", false, port, 20030, "port=65536 está fora do intervalo de portas 1 a 65535"},
        {"port=99999999999", false, port, 20030, "port=99999999999 está fora do intervalo de portas 1 a 65535"},
        {"integracaoTimeOut=45000", true, timeOut, 45000, ""},
        {"integracaoTimeOut=7200000", true, timeOut, 7200000, ""},
        {"integracaoTimeOut=0", true, timeOut, 30000,
         "integracaoTimeOut=0 está fora do intervalo 1 a 2147483647 milissegundos; usado o padrão 30000"},
        {"integracaoTimeOut=-5", true, timeOut, 30000,
         "integracaoTimeOut=-5 está fora do intervalo 1 a 2147483647 milissegundos; usado o padrão 30000"},
        {"integracaoTimeOut=2147483648", false, timeOut, 30000,
         "integracaoTimeOut=2147483648 está fora do intervalo 1 a 2147483647 milissegundos"},
        {"Ambiente=0", true, ambiente, 0, ""},
        {"Ambiente=1", true, ambiente, 0, "Ambiente=1: esta máquina não é uma máquina de desenvolvimento; usado 0 (produção)"},
        {"Ambiente=2", true, ambiente, 0, "Ambiente=2 está fora do intervalo 0 a 1; usado o padrão 0"},
        {"Ambiente=-1", true, ambiente, 0, "Ambiente=-1 está fora do intervalo 0 a 1; usado o padrão 0"},
        {"Ambiente=1", true, ambiente, 1, "", Development},
        {"Ambiente=0", true, ambiente, 0, "", Development},
        {"Ambiente=2", true, ambiente, 0, "Ambiente=2 está fora do intervalo 0 a 1; usado o padrão 0", Development},
        {"Ambiente=0", true, ambiente, 1, "Ambiente=0: máquina de desenvolvimento executando como serviço; usado 1 (homologação)",
         DevelopmentService},
        {"Ambiente=1", true, ambiente, 1, "", DevelopmentService},
        {"EzavodoTimeout=900000", true, ezavodo, 900000, ""},
        {"EzavodoTimeout=600000", true, ezavodo, 600000, ""},
        {"EzavodoTimeout=599999", true, ezavodo, 600000,
         "EzavodoTimeout=599999 está abaixo do mínimo de 600000 milissegundos; usado 600000"},
        {"EzavodoTimeout=1000", true, ezavodo, 600000,
         "EzavodoTimeout=1000 está abaixo do mínimo de 600000 milissegundos; usado 600000"},
        {"EzavodoTimeout=-1", true, ezavodo, 600000,
         "EzavodoTimeout=-1 está abaixo do mínimo de 600000 milissegundos; usado 600000"},
        {"EzavodoTimeout=2147483648", false, ezavodo, 600000,
         "EzavodoTimeout=2147483648 está fora do intervalo 600000 a 2147483647 milissegundos"},
        // Bounds of our own stop the start on either side.
        {"HttpWorkerThreads=8", true, workers, 8, ""},
        {"HttpWorkerThreads=0", false, workers, 64, "HttpWorkerThreads=0 está fora do intervalo 1 a 1024"},
        {"HttpWorkerThreads=1025", false, workers, 64, "HttpWorkerThreads=1025 está fora do intervalo 1 a 1024"},
    };
    testing_support::TFakeHttpPeer checkService;  // answers 200 to /checkMaquina (and takes the log lines)
    const std::string peers = "CheckMaquinaUrl=" + checkService.BaseUrl() +
                              "\nLogServiceHost=127.0.0.1\nLogServicePort=" + std::to_string(checkService.Port()) + "\n";
    for (const auto& c : cases) {
        const std::string name = c.line + (c.machine == Production ? "" : c.machine == Development ? " (development)" : " (service)");
        std::filesystem::remove(dir.File("product/Windows/XV.INI"));
        if (c.machine != Production) dir.Write("product/Windows/XV.INI", "[XV]\r\n");
        Tserver::RunMode = c.machine == DevelopmentService ? 1 : 2;
        // Every holder at its default first: a value that stops the start leaves its holder as it was.
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n" + peers);
        Tserver::setConfigSystem();
        Tserver::initializeVars();
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n" + peers + c.line + "\n");
        TXvServer::ResetMachineCheck();
        Tserver::setConfigSystem();
        Tserver::initializeVars();
        EXPECT_EQ(Tserver::SettingsError.empty(), c.starts) << name << ": " << Tserver::SettingsError;
        EXPECT_EQ(c.used(), c.value) << name;
        const std::string where = dir.File("Vidazori.ini") + " [NIMBREL_PYX] ";
        if (!c.starts) {
            EXPECT_EQ(Tserver::SettingsError, where + c.logged) << name;
            continue;
        }
        std::string notes;
        for (const std::string& note : Tserver::SettingsNotes) notes += note + "\n";
        EXPECT_EQ(notes, c.logged.empty() ? "" : where + c.logged + "\n") << name;
    }
    horse::TWorkerPools::Pool("log").WaitIdle();
    TXvServer::ResetMachineCheck();
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n");
    Tserver::initializeVars();
}

// What an administrator's edits give: a key written twice keeps its first value and says so with every line
// (a secret's value written "***"), a section written twice too; a flag that is neither 0 nor 1 gets a line
// with the value used, as a number does; peer workers that leave no reserve get a line; and every line names
// the file behind a link (the package's state folder links to the file under /etc).
TEST_F(SettingsTest, AnAdministratorsEditsAreToldWithTheFileEdited) {
    const auto port = [] { return std::to_string(TSystemIdentity::HttpPort.load()); };
    const auto showLogs = [] { return std::to_string(TServerSettings::ShowLogs); };
    const auto usePool = [] { return std::to_string(TServerSettings::usePool); };
    const auto senha = [] { return TEzavodoSettings::Senha; };
    const auto peers = [] { return std::to_string(TServerSettings::PeerWorkersTotal); };
    const std::string plain = dir.File("Vidazori.ini"), edited = dir.File("etc/Vidazori.ini");
    const std::string noReserve =
        ": não sobra reserva de workers para as requisições que não esperam por um serviço externo";
    const struct {
        const char* file;  // the whole file; nullptr: none
        bool linked;       // the config folder's Vidazori.ini is a link to etc/Vidazori.ini, which holds the file
        bool starts;
        std::function<std::string()> used;
        std::string value;
        std::vector<std::string> lines;  // after the file's name
    } cases[] = {
        {"[NIMBREL_PYX]\nport=8080\nport=9090\n", false, true, port, "8080",
         {" [NIMBREL_PYX] port aparece 2 vezes: linha 2 (port=8080) e linha 3 (port=9090); vale a primeira"}},
        {"[NIMBREL_PYX]\nPort = 8080\nShowLogs=1\nport=9090\nPORT=1\n", false, true, port, "8080",
         {" [NIMBREL_PYX] port aparece 3 vezes: linha 2 (Port = 8080), linha 4 (port=9090) e linha 5 (PORT=1); vale a primeira"}},
        {"[NIMBREL_PYX]\nEzavodoSenha=primeira-senha\nEzavodoSenha=segunda-senha\n", false, true, senha, "primeira-senha",
         {" [NIMBREL_PYX] EzavodoSenha aparece 2 vezes: linha 2 (EzavodoSenha=***) e linha 3 (EzavodoSenha=***); vale a primeira"}},
        {"[NIMBREL_PYX]\nport=8080\n[OUTRA]\nport=1\n[nimbrel_pyx]\nport=9090\nShowLogs=1\n", false, true, showLogs, "0",
         {": a seção [NIMBREL_PYX] aparece 2 vezes (linhas 1 e 5); só as chaves da primeira são lidas",
          " [NIMBREL_PYX] port aparece 2 vezes: linha 2 (port=8080) e linha 6 (port=9090); vale a primeira"}},
        // Through a link: the file behind it is read and named.
        {"[NIMBREL_PYX]\nport=8081\n", true, true, port, "8081", {}},
        {"[NIMBREL_PYX]\nport=70000\n", true, false, port, "20030",
         {" [NIMBREL_PYX] port=70000 está fora do intervalo de portas 1 a 65535"}},
        {"[NIMBREL_PYX]\nport=abc\n", true, true, port, "20030",
         {" [NIMBREL_PYX] port=abc não é um número inteiro; usado o padrão 20030"}},
        // Flags: 0 and 1 say nothing; any other whole number is on and text is the default, each with a line.
        {"[NIMBREL_PYX]\nShowLogs=1\nusePool=0\n", false, true, showLogs, "1", {}},
        {"[NIMBREL_PYX]\nShowLogs=abc\n", false, true, showLogs, "0",
         {" [NIMBREL_PYX] ShowLogs=abc não é um número (0 desliga, 1 liga); usado o padrão 0"}},
        {"[NIMBREL_PYX]\nShowLogs=\n", false, true, showLogs, "0",
         {" [NIMBREL_PYX] ShowLogs= não é um número (0 desliga, 1 liga); usado o padrão 0"}},
        {"[NIMBREL_PYX]\nShowLogs=-1\n", false, true, showLogs, "1", {" [NIMBREL_PYX] ShowLogs=-1 não é 0 nem 1; usado 1 (liga)"}},
        {"[NIMBREL_PYX]\nusePool=2\n", false, true, usePool, "1", {" [NIMBREL_PYX] usePool=2 não é 0 nem 1; usado 1 (liga)"}},
        // The peers' workers together leave a reserve of HTTP workers, or a line says they do not.
        {"[NIMBREL_PYX]\nHttpWorkerThreads=8\nPeerWorkersTotal=7\n", false, true, peers, "7", {}},
        {"[NIMBREL_PYX]\nHttpWorkerThreads=8\n", false, true, peers, "4", {}},
        {"[NIMBREL_PYX]\nHttpWorkerThreads=8\nPeerWorkersTotal=8\n", false, true, peers, "8",
         {" [NIMBREL_PYX] PeerWorkersTotal=8 não é menor que HttpWorkerThreads=8" + noReserve}},
        {"[NIMBREL_PYX]\nPeerWorkersTotal=100\n", false, true, peers, "100",
         {" [NIMBREL_PYX] PeerWorkersTotal=100 não é menor que HttpWorkerThreads=64" + noReserve}},
        {"[NIMBREL_PYX]\nHttpWorkerThreads=1\n", false, true, peers, "1",
         {" [NIMBREL_PYX] PeerWorkersTotal=1 não é menor que HttpWorkerThreads=1" + noReserve}},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.linked ? "(linked) " : "") + c.file;
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n");
        Tserver::setConfigSystem();
        Tserver::initializeVars();  // every holder at its default
        std::filesystem::remove(plain);
        std::filesystem::remove(edited);
        if (c.linked) {
            dir.Write("etc/Vidazori.ini", c.file);
            std::filesystem::create_symlink(edited, plain);
        } else {
            dir.Write("Vidazori.ini", c.file);
        }
        Tserver::setConfigSystem();
        Tserver::initializeVars();
        const std::string file = c.linked ? edited : plain;
        EXPECT_EQ(Tserver::SettingsError.empty(), c.starts) << name << ": " << Tserver::SettingsError;
        EXPECT_EQ(c.used(), c.value) << name;
        std::string expected, logged;
        for (const std::string& line : c.lines) expected += file + line + "\n";
        for (const std::string& note : Tserver::SettingsNotes) logged += note + "\n";
        if (!c.starts) logged += Tserver::SettingsError + "\n";
        EXPECT_EQ(logged, expected) << name;
    }
    // A link to a file that is not there yet names that file.
    std::filesystem::remove(plain);
    std::filesystem::remove(edited);
    std::filesystem::create_symlink(edited, plain);
    Tserver::initializeVars();
    ASSERT_EQ(Tserver::SettingsNotes.size(), 1u);
    EXPECT_EQ(Tserver::SettingsNotes[0], "arquivo de configurações " + edited + " não encontrado; usados os valores padrão");
    std::filesystem::remove(plain);
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n");
    Tserver::initializeVars();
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

// One default per setting: a holder's own initial value (what code that never reads the settings sees) is the
// default of its entry. Holders that only the reading fills (the port, from the system identity; the folders of
// this run) start empty and take their computed default there.
TEST(SettingsTable, EachHoldersInitialValueIsItsEntrysDefault) {
    size_t held = 0;
    for (const TInitial& i : gInitialHolders) {
        const TSetting& s = *i.setting;
        if (s.DefaultOf && (i.value.empty() || i.value == "0")) continue;
        EXPECT_EQ(i.value, i.def) << s.Key << ": the holder starts at " << i.value << ", the table's default is " << i.def;
        if (!i.def.empty()) ++held;
    }
    EXPECT_GE(held, 50u) << "entries whose holder has an initial value of its own";
}

// docs/settings.md gives every key of the table a row of its own: its default, and a meaning that begins with
// the entry's line of meaning; every entry has one.
TEST(SettingsDocument, GivesEveryKeyItsDefaultAndMeaning) {
    std::ifstream in(std::string(NIMBREL_SOURCE_DIR) + "/docs/settings.md");
    ASSERT_TRUE(in);
    struct TRow {
        std::string key, def, meaning;
    };
    std::vector<TRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        for (size_t at = 2, bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3) cells.push_back(line.substr(at, bar - at));
        ASSERT_EQ(cells.size(), 3u) << line;
        rows.push_back({cells[0], cells[1], line.substr(line.rfind(" | ") + 3)});
    }
    size_t keys = 0;
    for (const TSetting& s : ServerSettings()) {
        ++keys;
        const std::string key = std::string("`") + s.Key + "`";
        auto row = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) { return r.key == key; });
        ASSERT_NE(row, rows.end()) << s.Key << " has no row of its own in docs/settings.md";
        const std::string def = s.Default && *s.Default ? s.Default : "empty";
        EXPECT_NE(row->def.find(def), std::string::npos) << s.Key << ": the document's default is " << row->def;
        EXPECT_GT(std::string(s.Meaning).size(), 10u) << s.Key << " has no line of meaning";
        EXPECT_EQ(row->meaning.rfind(s.Meaning, 0), 0u) << s.Key << ": the table says \"" << s.Meaning
                                                        << "\", the document \"" << row->meaning.substr(0, 120) << "\"";
    }
    EXPECT_EQ(rows.size(), keys) << "a row of docs/settings.md names no key of the table";
}

// The desktop writes back the product's keys before a start, in their order, through the table: a file without
// them gets them in that order, and a development machine's environment and custom database only there.
TEST_F(SettingsTest, SavingWritesTheProductsKeysInTheirOrder) {
    testing_support::TFakeHttpPeer checkService;  // answers 200 to /checkMaquina (and takes the log lines)
    for (bool development : {false, true}) {
        TXvServer::ResetMachineCheck();
        std::filesystem::remove(dir.File("product/Windows/XV.INI"));
        if (development) dir.Write("product/Windows/XV.INI", "[XV]\r\n");
        dir.Write("Vidazori.ini", "[TOLM]\r\nchave=abc\r\n");
        TLegacySettings::CheckServiceUrl = checkService.BaseUrl();
        TServerSettings::LogServicePort = checkService.Port();
        TSystemIdentity::HttpPort = 8081;
        TServerSettings::ShowLogs = true;
        TServerSettings::aplicarCustomizacao = true;
        TServerSettings::useSwagger = false;
        TServerSettings::usePool = true;
        TServerSettings::AutoStartGuardian = false;
        TServerSettings::Ambiente = 1;
        TServerSettings::customPath = "/db/custom.fdb";
        Tserver::SaveInitialParams();
        EXPECT_EQ(dir.Read("Vidazori.ini"), std::string("[TOLM]\r\nchave=abc\r\n\r\n[NIMBREL_PYX]\r\nport=8081\r\nShowLogs=1\r\n"
                                                         "aplicarCustomizacao=1\r\nuseSwagger=0\r\nusePool=1\r\nAutoStartGuardian=0\r\n") +
                                                 (development ? "Ambiente=1\r\ncustomPath=/db/custom.fdb\r\n" : ""))
            << (development ? "development machine" : "other machine");
    }
    horse::TWorkerPools::Pool("log").WaitIdle();
    TXvServer::ResetMachineCheck();
    TServerSettings::customPath.clear();
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n");
    Tserver::initializeVars();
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
