/*
 * Writes a shell script named systemctl into a folder of this process and puts it first on PATH,
 * and fills an HTTP peer with ready answers for repository files. Script and tests share plain
 * files in that folder: one state file for each unit and a log with a line for each call.
 * UseFakeSystemctl has to run before a state is set, because it empties and creates the folder.
 * The repository side computes its answers when a file is added, and its counters read the
 * requests the peer recorded.
 */
#include "tests/service/ServiceFakes.h"

#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/TextUtil.h"
#include "tests/fakes/ServerFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace service_tests {

namespace {

const std::string kMethods = "/datasnap/rest/TXvClienteServer/";

// The process id in the name gives test programs that run at the same time folders of their own.
std::string BinDir() {
    static const std::string dir = std::string(NIMBREL_BUILD_DIR) + "/tests/fake-systemctl-" + std::to_string(getpid());
    return dir;
}

// A file that cannot be opened reads as empty text, as for a unit without a state or a log before
// the first call.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The loop takes unsigned bytes, since a negative char would index before the digits. "Az" becomes
// "417A".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The value is not escaped: a quote or backslash in it would change the JSON.
std::string Wrapped(const std::string& value) { return "{\"result\":[\"" + value + "\"]}"; }

}  // namespace

void UseFakeSystemctl() {
    std::filesystem::remove_all(BinDir());
    std::filesystem::create_directories(BinDir());
    const std::string script = BinDir() + "/systemctl";
    // The unit is read from the third word, as in "start --no-block X.service". The temporary
    // stream closes at the end of this statement, so the script is complete before it can be run.
    std::ofstream(script) << "#!/bin/sh\n"
                             "d=$(dirname \"$0\")\n"
                             "echo \"$@\" >> \"$d/calls.log\"\n"
                             "case \"$1\" in\n"
                             "  show) if [ -f \"$d/$3.state\" ]; then printf 'LoadState=loaded\\nActiveState=%s\\n' \"$(cat \"$d/$3.state\")\";\n"
                             "        else printf 'LoadState=not-found\\nActiveState=inactive\\n'; fi ;;\n"
                             "  start) if [ \"$(cat \"$d/$3.state\" 2>/dev/null)\" = refused ]; then\n"
                             "           echo \"Failed to start $3: Access denied\" >&2; exit 4; fi\n"
                             "         echo active > \"$d/$3.state\" ;;\n"
                             "  stop) echo inactive > \"$d/$3.state\" ;;\n"
                             "esac\n";
    chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    // The old PATH stays behind the folder because the script itself needs dirname and cat.
    setenv("PATH", (BinDir() + ":" + (path ? path : "")).c_str(), 1);
}

void SetUnitState(const std::string& unit, const std::string& activeState) {
    // The script looks the state up by the full unit name, so unit "X" is kept in
    // "X.service.state".
    std::ofstream(BinDir() + "/" + unit + ".service.state") << activeState << "\n";
}

std::string UnitState(const std::string& unit) {
    std::string s = ReadAll(BinDir() + "/" + unit + ".service.state");
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string Calls() { return ReadAll(BinDir() + "/calls.log"); }

// Counts log lines, so a text that occurs twice in one call counts once.
size_t CallsWith(const std::string& text) {
    std::istringstream lines(Calls());
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find(text) != std::string::npos;
    return n;
}

void TFakeRepository::UseAsLegacyServer() {
    testing_support::ServerDir().Write("product/Orvane/Utilitarios/path.ini",
                                       "[SISTEMA]\r\nIP=127.0.0.1\r\nPORTA=" + std::to_string(peer_.Port()) + "\r\n");
}

void TFakeRepository::Add(const std::string& serverPath, const TFile& file) {
    const std::string encoded = TXvServer::EncodeParam(serverPath);
    // The repository writes its digests in lower case.
    const std::string md5 = file.md5.empty() ? platform::text::Lower(TLibFunctions::GetMD5(file.content)) : file.md5;
    // Rounds up: 10 bytes in parts of 4 give (10 + 3) / 4 = 3 parts of 4, 4 and 2 bytes. Empty
    // content still has one part, answered with empty text. `partSize` must not be 0.
    const size_t parts = file.content.empty() ? 1 : (file.content.size() + file.partSize - 1) / file.partSize;
    peer_.Answer(kMethods + "Md5Arquivo/" + encoded + "/", 200, Wrapped(md5));
    peer_.Answer(kMethods + "PropertsFile/" + encoded + "/", 200, Wrapped(file.date + "|" + std::to_string(parts)));
    for (size_t i = 0; i < parts; ++i) {
        const int n = static_cast<int>(i + 1);
        // Parts are numbered from 1 in the request and in `partText`, while the offset counts from
        // 0; substr shortens the last part by itself.
        std::string hex = Hex(file.content.substr(i * file.partSize, file.partSize));
        if (auto it = file.partText.find(n); it != file.partText.end()) hex = it->second;
        // With `unwrapped`, part 1 goes out as bare text and later parts keep the wrapping.
        peer_.Answer(kMethods + "GetFile/" + std::to_string(n) + "/" + encoded + "/", 200,
                     file.unwrapped && n == 1 ? hex : Wrapped(hex));
    }
}

size_t TFakeRepository::RequestsFor(const std::string& serverPath) {
    const std::string encoded = TXvServer::EncodeParam(serverPath);
    size_t n = 0;
    // Counts requests of every method for the file; the slashes on both sides keep a longer name
    // that contains this one from matching.
    for (auto& r : peer_.Requests()) n += r.path.find("/" + encoded + "/") != std::string::npos;
    return n;
}

size_t TFakeRepository::PartRequests(const std::string& serverPath, int part) {
    // The whole path is compared, so part 1 is not counted for part 11.
    const std::string path = kMethods + "GetFile/" + std::to_string(part) + "/" + TXvServer::EncodeParam(serverPath) + "/";
    size_t n = 0;
    for (auto& r : peer_.Requests()) n += r.path == path;
    return n;
}

}  // namespace service_tests
