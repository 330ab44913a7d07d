// The server program itself: started in the foreground with a config folder of its own, it answers,
// and SIGTERM stops it cleanly.
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace {

int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

}  // namespace

TEST(ServerProcess, ServesInTheForegroundAndStopsOnSigterm) {
    testing_support::TTempDir dir;
    testing_support::TFakeHttpPeer logService;
    const int port = FreePort();
    dir.Write("log/NIMBREL.BKP", "");
    dir.Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n");
    dir.Write("Vidazori.ini", "[NIMBREL_PYX]\nport=" + std::to_string(port) +
                                  "\nLogServicePort=" + std::to_string(logService.Port()) + "\n");

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = NIMBREL_SERVER_EXE, flag = "--config-dir", cfg = dir.Path(), pflag = "--product-dir",
                product = dir.Path() + "product";
    char* argv[] = {exe.data(), flag.data(), cfg.data(), pflag.data(), product.data(), nullptr};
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
    EXPECT_EQ(res->status, 200);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    while (fgets(line, sizeof line, console)) seen += line;  // until the program closes its output
    fclose(console);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << seen;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(seen.find("- Stopping Server"), std::string::npos) << seen;
    EXPECT_FALSE(client.Get("/diag/memory"));
}
