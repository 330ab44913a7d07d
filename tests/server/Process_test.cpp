// The server program itself, started with a config folder of its own: in the foreground it answers and
// SIGTERM stops it cleanly; help and mistakes on the command line are answered without touching a file; a
// start that cannot serve ends the program with a non-zero exit code and a line that tells why.
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <pwd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

using testing_support::UnusedPort;

namespace {

using TRun = testing_support::TCommandRun;

// Runs the program with `args` until it ends and closes its output, at most `seconds`; a program still
// running then is killed (by its pid) and reported as timed out.
TRun RunProgram(const std::vector<std::string>& args, int seconds = 60) {
    std::vector<std::string> all{NIMBREL_SERVER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    return testing_support::RunCommand(all, std::string(), seconds);
}

}  // namespace

// In the foreground and as a service (whose standard output is the journal) alike.
TEST(ServerProcess, ServesInTheForegroundAndStopsOnSigterm) {
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "as a service" : "in the foreground");
        testing_support::TTempDir dir;
        testing_support::TFakeHttpPeer logService;
        const int port = UnusedPort();
        dir.Write("log/NIMBREL.BKP", "");
        // The configured database does not exist: the server serves all the same and says so in one line.
        const std::string database = "127.0.0.1/1:" + dir.Path() + "nao-existe.fdb";
        dir.Write("product/Orvane/ServidorApl/XVSCliente.ini",
                  "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" + database + "|3\r\n");
        // It listens on the configured address only.
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nAutoStartGuardian=0\nListenAddress=127.0.0.1\nport=" + std::to_string(port) +
                                      "\nLogServicePort=" + std::to_string(logService.Port()) + "\n");

        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string exe = NIMBREL_SERVER_EXE, flag = "--config-dir", cfg = dir.Path(), pflag = "--product-dir",
                    product = dir.Path() + "product";
        std::string serviceSwitch = "-RunService";
        char* argv[] = {exe.data(), flag.data(), cfg.data(), pflag.data(), product.data(),
                        service ? serviceSwitch.data() : nullptr, nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);

        // The banner on the console tells that the server listens.
        FILE* console = fdopen(out[0], "r");
        std::string seen;
        char line[4096];
        bool listening = false;
        while (!listening && fgets(line, sizeof line, console)) {
            seen += line;
            listening = std::string(line).find("Server rodando na porta " + std::to_string(port)) != std::string::npos;
        }
        ASSERT_TRUE(listening) << seen;

        httplib::Client client("127.0.0.1", port);
        auto res = client.Get("/diag/memory");
        ASSERT_TRUE(res);
        // Another address of this machine (the loopback network is 127.0.0.0/8) is not listened on.
        EXPECT_FALSE(httplib::Client("127.0.0.2", port).Get("/diag/memory"));
        auto said = logService.WaitFor(1, [&](const testing_support::TRecordedRequest& r) {
            return r.body.find("[Tserver.CheckDatabase]") != std::string::npos;
        }, std::chrono::seconds(30));
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].body.find("Banco de dados " + database + " não pôde ser aberto: "), std::string::npos)
            << said[0].body;
        EXPECT_EQ(res->status, 200);
        // Without useSwagger=1 neither the API document nor its page is served.
        for (const char* path : {"/swagger/doc/json", "/swagger/doc/html"}) {
            auto doc = client.Get(path);
            ASSERT_TRUE(doc) << path;
            EXPECT_EQ(doc->status, 404) << path << ": " << doc->body;
        }

        ASSERT_EQ(kill(pid, SIGTERM), 0);
        while (fgets(line, sizeof line, console)) seen += line;  // until the program closes its output
        fclose(console);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << seen;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (!service) {
            EXPECT_NE(seen.find("- Stopping Server"), std::string::npos) << seen;
        }
        EXPECT_FALSE(client.Get("/diag/memory"));
        // Each log line reaches standard output once: the console's, or the journal's of a service.
        const std::string banner = "Server rodando na porta " + std::to_string(port);
        EXPECT_EQ(seen.find(banner), seen.rfind(banner)) << seen;
        EXPECT_NE(seen.find("[Tserver.CheckDatabase]"), std::string::npos) << seen;
    }
}

TEST(ServerProcess, HelpAndMistakesOnTheCommandLineTouchNoFile) {
    testing_support::TTempDir dir;
    const std::string cfg = dir.Path() + "cfg", product = dir.Path() + "product";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool usageOnStdout;  // else on stderr, after the mistake
        std::string mistake;
    } cases[] = {
        {{"--config-dir", cfg, "--product-dir", product, "--help"}, 0, true, ""},
        {{"--config-dir=" + cfg, "--product-dir=" + product, "-RunService", "/?"}, 0, true, ""},
        {{"--config-dir", cfg, "--product-dir", product, "--bogus"}, 2, false, "argumento desconhecido: \"--bogus\""},
        {{"--config-dir", cfg, "--product-dir", product, "-INSTALL", "agora"}, 2, false, "argumento desconhecido: \"agora\""},
        {{"--product-dir", product, "--config-dir"}, 2, false, "--config-dir precisa de uma pasta"},
    };
    for (auto& c : cases) {
        TRun run = RunProgram(c.args);
        const std::string shown = c.args.back();
        ASSERT_FALSE(run.timedOut) << shown;
        EXPECT_EQ(run.exitCode, c.exitCode) << shown;
        const std::string& usage = c.usageOnStdout ? run.out : run.err;
        EXPECT_NE(usage.find("Uso: nimbrel_pyx [--config-dir DIR] [--product-dir DIR]"), std::string::npos) << shown;
        EXPECT_NE(usage.find("-RUNSERVICE"), std::string::npos) << shown;
        if (!c.mistake.empty()) { EXPECT_NE(run.err.find(c.mistake), std::string::npos) << run.err; }
        if (c.usageOnStdout) { EXPECT_EQ(run.err, "") << shown; }
    }
    // No log folder, no key file, no settings: the folders given were not even made.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ServerProcess, AStartThatCannotServeEndsWithALineThatSaysWhy) {
    testing_support::TFakeHttpPeer logService;
    testing_support::TFakeHttpPeer legacy;  // answers without an entity code
    legacy.Answer("/datasnap/rest/TXvClienteServer/getCodigoEntidade/", 200, R"({"result":["x"]})");
    int closedPort = 0;
    {
        testing_support::TFakeHttpPeer gone;
        closedPort = gone.Port();
    }
    const std::string pathIni = "product/Orvane/Utilitarios/path.ini";
    struct Case {
        std::string name;
        std::string settings;  // lines of the server's section besides the log service
        std::string legacyPort;  // "PORTA" of path.ini; empty: no path.ini
        bool service;
        std::vector<std::string> said;
        bool entity = false;  // the client settings name the entity: the start reaches the listen
    } cases[] = {
        {"no entity code, no legacy server", "port=" + std::to_string(UnusedPort()), "", false,
         {"O servidor não foi iniciado: código da entidade indisponível: ", "/product/Orvane/ServidorApl/XVSCliente.ini não traz ENT_CODIGO",
          "o servidor de aplicação legado não está configurado (IP e PORTA da seção [SISTEMA] de ",
          "/product/Orvane/Utilitarios/path.ini)"}},
        {"legacy server down", "port=" + std::to_string(UnusedPort()), std::to_string(closedPort), false,
         {"não traz ENT_CODIGO", "o servidor de aplicação legado em http://127.0.0.1:" + std::to_string(closedPort) + " não respondeu"}},
        {"legacy server without a code", "port=" + std::to_string(UnusedPort()), std::to_string(legacy.Port()), false,
         {"o servidor de aplicação legado respondeu sem um código de entidade; informe ENT_CODIGO em "}},
        {"port out of range", "port=70000\nuseSwagger=yes", "", false,
         {"useSwagger=yes não é um número (0 desliga, 1 liga); usado o padrão 0",
          "O servidor não foi iniciado: ", "[NIMBREL_PYX] port=70000 está fora do intervalo de portas 1 a 65535"}},
        {"as a service", "port=" + std::to_string(UnusedPort()), "", true,
         {"O servidor não foi iniciado: código da entidade indisponível: "}},
        // A start that cannot listen, with the system's reason.
        {"port in use", "ListenAddress=127.0.0.1\nport=" + std::to_string(logService.Port()), "", false,
         {"Could not bind to 127.0.0.1:" + std::to_string(logService.Port()) + ": address in use"}, true},
        {"port in use, as a service", "ListenAddress=127.0.0.1\nport=" + std::to_string(logService.Port()), "", true,
         {"O servidor não foi iniciado: Could not bind to 127.0.0.1:" + std::to_string(logService.Port()) +
          ": address in use"}, true},
        {"no address", "ListenAddress=garbage\nport=" + std::to_string(UnusedPort()), "", false,
         {"Could not bind to garbage:", ": not an address"}, true},
        {"no address, as a service", "ListenAddress=256.1.1.1\nport=" + std::to_string(UnusedPort()), "", true,
         {"Could not bind to 256.1.1.1:", ": not an address"}, true},
        {"an address of no interface", "ListenAddress=192.0.2.1\nport=" + std::to_string(UnusedPort()), "", false,
         {"Could not bind to 192.0.2.1:", ": address not available"}, true},
    };
    for (auto& c : cases) {
        testing_support::TTempDir dir;
        dir.Write("log/NIMBREL.BKP", "");
        dir.Write("product/Orvane/ServidorApl/XVSCliente.ini",
                  std::string(c.entity ? "ENT_CODIGO=1\r\n" : "") + "CODIGO_ENT_ESTRUTURANTES=1\r\n");
        if (!c.legacyPort.empty()) dir.Write(pathIni, "[SISTEMA]\r\nIP=127.0.0.1\r\nPORTA=" + c.legacyPort + "\r\n");
        dir.Write("Vidazori.ini", "[NIMBREL_PYX]\n" + c.settings + "\nLogServicePort=" + std::to_string(logService.Port()) + "\n");
        std::vector<std::string> args{"--config-dir", dir.Path(), "--product-dir", dir.Path() + "product"};
        if (c.service) args.push_back("-RunService");
        TRun run = RunProgram(args);
        ASSERT_FALSE(run.timedOut) << c.name << "\n" << run.out;
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out << run.err;
        // The foreground shows the log lines on the console, and both tell why on stderr.
        const std::string& text = c.service ? run.err : run.out;
        for (auto& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
        EXPECT_NE(run.err.find("O servidor não foi iniciado: "), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.said.back()), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out.find("Server rodando na porta"), std::string::npos) << c.name;
        EXPECT_EQ(text.find("bad/illegal"), std::string::npos) << c.name;
    }
}

// -INSTALL and -RESTART against a fake systemctl and a fake useradd first on PATH (nothing on the machine
// is created or enabled) and a unit folder of the test's own, which the fake systemctl names as one of
// systemd's: the unit runs as a system user of its own, created when missing, in the configuration folder.
TEST(ServerProcess, ServiceSwitchesWriteAUnitOfItsOwnUserAndEndNonZeroWhenAStepFails) {
    testing_support::TTempDir dir;
    testing_support::TFakeHttpPeer logService;
    dir.Write("log/NIMBREL.BKP", "");
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nLogServicePort=" + std::to_string(logService.Port()) + "\n");
    dir.Write("bin/useradd", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("useradd.log") + "\"\nexit 0\n");
    chmod(dir.File("bin/useradd").c_str(), 0755);
    // The fake user owns nothing: the hand-over of the folder is only logged.
    dir.Write("bin/chown", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("chown.log") + "\"\nexit 0\n");
    chmod(dir.File("bin/chown").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
    setenv("NIMBREL_SYSTEMD_UNIT_DIR", dir.File("units").c_str(), 1);
    struct Case {
        const char* sw;
        int systemctlExit;
        int exitCode;
    } cases[] = {{"/install", 0, 0}, {"/install", 1, 1}, {"-RESTART", 1, 1}, {"-RESTART", 0, 0}};
    for (auto& c : cases) {
        dir.Write("bin/systemctl", "#!/bin/sh\ncase \"$1\" in show) echo \"/etc/systemd/system " + dir.File("units") +
                                       "\"; exit 0;; esac\nexit " + std::to_string(c.systemctlExit) + "\n");
        chmod(dir.File("bin/systemctl").c_str(), 0755);
        TRun run = RunProgram({"--config-dir", dir.Path(), "--product-dir", dir.Path() + "product", c.sw});
        ASSERT_FALSE(run.timedOut) << c.sw;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.sw << " " << c.systemctlExit << "\n" << run.out << run.err;
        EXPECT_EQ(run.err.find("falhou") != std::string::npos, c.exitCode != 0) << run.err;
    }
    const std::string unit = dir.Read("units/NIMBREL_PYX.service");
    EXPECT_NE(unit.find("\nUser=nimbrel_pyx\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nWorkingDirectory=" + dir.Path() + "\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nReadWritePaths=" + dir.Path() + " " + dir.Path() + "product/\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nProtectSystem=strict\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find(" -RunService --config-dir " + dir.Path() + " --product-dir " + dir.Path() + "product/\n"),
              std::string::npos) << unit;
    // The system user is created when missing (the fake creates none, so each install asks again).
    if (!getpwnam("nimbrel_pyx")) {
        const std::string once =
            "--system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin nimbrel_pyx\n";
        EXPECT_EQ(dir.Read("useradd.log"), once + once);
    }

    // A configuration folder without the settings file is refused before anything is written or run.
    std::filesystem::remove_all(dir.File("units"));
    std::filesystem::remove(dir.File("useradd.log"));
    testing_support::TTempDir empty;
    TRun run = RunProgram({"--config-dir", empty.Path(), "--product-dir", dir.Path() + "product", "-INSTALL"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("a pasta de configuração " + empty.Path() + " não tem Vidazori.ini"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("units")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("useradd.log")));
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("NIMBREL_SYSTEMD_UNIT_DIR");
}
