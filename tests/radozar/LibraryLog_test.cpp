// The framework's log file: header, line form, filter, secrets, and concurrent writers.
#include "RadOzar/LogRedaction.h"
#include "RadOzar/RadOzarLibrary.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kSeparator = "//" + std::string(76, '-') + "//";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class LibraryLog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = TServerPlaces::ConfigDir;
        TServerPlaces::ConfigDir = dir_.Path();
    }
    void TearDown() override { TServerPlaces::ConfigDir = saved_; }
    std::string Content() const { return dir_.Read(TRadOzarLibrary::LogFileName().substr(dir_.Path().size())); }

    testing_support::TTempDir dir_;
    std::string saved_;
};

const std::regex kLine(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: (.*))");

TEST_F(LibraryLog, TheFirstLineMakesTheFileWithItsHeader) {
    EXPECT_EQ(TRadOzarLibrary::LogFileName().rfind(dir_.Path(), 0), 0u);
    EXPECT_EQ(TRadOzarLibrary::LogFileName().substr(TRadOzarLibrary::LogFileName().size() - 4), ".log");
    TRadOzarLibrary::WriteToLog("primeira", false);
    TRadOzarLibrary::WriteToLog("segunda\r\nlinha", false);
    const auto lines = Lines(Content());
    ASSERT_EQ(lines.size(), 6u) << Content();
    EXPECT_EQ(lines[0], kSeparator);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Arquivo de log criado em \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << lines[1];
    EXPECT_EQ(lines[2], kSeparator);
    EXPECT_EQ(lines[3], "");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[4], m, kLine)) << lines[4];
    EXPECT_EQ(m[1], "primeira");
    // A message is always one line.
    ASSERT_TRUE(std::regex_match(lines[5], m, kLine)) << lines[5];
    EXPECT_EQ(m[1], "segunda  linha");

    TRadOzarLibrary::CreateLogFile();
    EXPECT_EQ(Lines(Content()).size(), 4u);
}

TEST_F(LibraryLog, AFolderThatCannotBeWrittenRaises) {
    TServerPlaces::ConfigDir = dir_.Path() + "missing/";
    EXPECT_THROW(TRadOzarLibrary::WriteToLog("x", false), std::runtime_error);
    EXPECT_THROW(TRadOzarLibrary::CreateLogFile(), std::runtime_error);
}

TEST_F(LibraryLog, TheFilterNeedsTheStateAndASwitchedOnMarker) {
    struct Case {
        bool state, webSocket, eZavodo;
        std::string message;
        bool written;
    } cases[] = {
        {false, true, true, "[TXvSocket.Connect] ok", false},
        {true, false, false, "[TXvSocket.Connect] ok", false},
        {true, true, false, "[txvsocket.connect] ok", true},
        {true, true, false, "[TAtosPessoalView.Enviar] ok", false},
        {true, false, true, "[TATOSPESSOALCONTROLLER.save] ok", true},
        {true, false, true, "[TAtosPessoalView.Enviar] ok", true},
        {true, false, true, "[TXvSocket.Connect] ok", false},
        {true, true, true, "TXvSocket.Connect without its bracket", false},
        {true, true, true, "nothing of either", false},
    };
    for (const Case& c : cases) {
        TVariables state;
        state.SystemInformation.Config->Modules.PYX.Log.WebSocket = c.webSocket;
        state.SystemInformation.Config->Modules.PYX.Log.eZavodo = c.eZavodo;
        std::optional<TVariables::TScope> scope;
        if (c.state) scope.emplace(state);
        EXPECT_EQ(TRadOzarLibrary::ValidWriteToLog(c.message), c.written) << c.message;
        TRadOzarLibrary::CreateLogFile();
        TRadOzarLibrary::WriteToLog(c.message, true);
        EXPECT_EQ(Lines(Content()).size(), c.written ? 5u : 4u) << c.message;
        // Without the check every message is written.
        TRadOzarLibrary::WriteToLog(c.message, false);
        EXPECT_EQ(Lines(Content()).size(), c.written ? 6u : 5u) << c.message;
    }
    // A descendant's own filter.
    TRadOzarLibrary::CreateLogFile();
    TRadOzarLibrary::WriteToLog("aceita", true, [](const std::string& m) { return m == "aceita"; });
    TRadOzarLibrary::WriteToLog("recusada", true, [](const std::string& m) { return m == "aceita"; });
    EXPECT_EQ(Lines(Content()).size(), 5u);
}

TEST_F(LibraryLog, LinesOfThreadsAndProcessesNeverInterleave) {
    constexpr int kThreads = 8, kLinesEach = 200;
    const std::string filler(3000, 'x');
    // A second process appends at the same time.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kLinesEach; ++i) TRadOzarLibrary::WriteToLog("P " + std::to_string(i) + " " + filler, false);
        _exit(0);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &filler] {
            for (int i = 0; i < kLinesEach; ++i)
                TRadOzarLibrary::WriteToLog("T" + std::to_string(t) + " " + std::to_string(i) + " " + filler, false);
        });
    for (auto& t : threads) t.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const auto lines = Lines(Content());
    ASSERT_EQ(lines.size(), 4u + (kThreads + 1) * kLinesEach);
    EXPECT_EQ(lines[0], kSeparator);
    std::map<std::string, int> next;  // each writer's lines arrive in its own order
    const std::regex body(R"((T\d|P) (\d+) (x+))");
    for (size_t i = 4; i < lines.size(); ++i) {
        std::smatch m, b;
        ASSERT_TRUE(std::regex_match(lines[i], m, kLine)) << "line " << i;
        const std::string text = m[1];
        ASSERT_TRUE(std::regex_match(text, b, body)) << "line " << i;
        EXPECT_EQ(b[3].length(), static_cast<long>(filler.size())) << "line " << i;
        EXPECT_EQ(std::stoi(b[2]), next[b[1]]++) << "line " << i;
    }
    EXPECT_EQ(next.size(), static_cast<size_t>(kThreads + 1));
}

TEST_F(LibraryLog, NoSecretReachesTheFile) {
    TRadOzarLibrary::WriteToLog("[TXvSocket.Login] senha=abc123 Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig", false);
    const std::string content = Content();
    EXPECT_EQ(content.find("abc123"), std::string::npos) << content;
    EXPECT_EQ(content.find("eyJ"), std::string::npos) << content;
    EXPECT_NE(content.find("senha=***"), std::string::npos) << content;
}

TEST(LogRedaction, SecretsBecomeStars) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"senha=abc123 fim", "senha=*** fim"},
        {"password: 's3 cret' fim", "password: '***' fim"},
        {R"({"token":"abc","user":"joao"})", R"({"token":"***","user":"joao"})"},
        {R"({"NovaSenha" : "x\"y", "b":1})", R"({"NovaSenha" : "***", "b":1})"},
        {"Authorization: Bearer abc.def fim", "Authorization: *** fim"},
        {"header Bearer abc.def fim", "header Bearer *** fim"},
        {"Basic dXNlcjpwYXNz", "Basic ***"},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln.", "jwt ***."},
        {"api_key=k1&x=2", "api_key=***&x=2"},
        // Text without a value after the name, and ordinary text, stay as they are.
        {"senha incorreta para o usuário", "senha incorreta para o usuário"},
        {"Senha:", "Senha:"},
        {"usuario=joao valor=12", "usuario=joao valor=12"},
        {"eyJ sem pontos", "eyJ sem pontos"},
    };
    for (const Case& c : cases) EXPECT_EQ(radozar::RedactSecrets(c.text), c.expected) << c.text;
}

}  // namespace
