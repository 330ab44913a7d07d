// TRadOzarLibrary: the framework's own log file in the config folder, named after the executable.
//
// Every write holds the process's log mutex and an exclusive lock on the open file (flock), and sends its
// whole text in one append: lines of several threads or processes never interleave, and the header of a
// new file is written by the one writer that finds the file empty.
#include "RadOzar/RadOzarLibrary.h"

#include "RadOzar/LogRedaction.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSeparator[] = "//----------------------------------------------------------------------------//";

std::mutex gLogMutex;

std::string Stamp() { return TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss", TBrFormat::Now()); }

std::string Header() {
    return std::string(kSeparator) + "\n" + "Arquivo de log criado em " + Stamp() + "\n" + kSeparator + "\n\n";
}

[[noreturn]] void Fail(const std::string& what, const std::string& file, int err) {
    throw std::runtime_error(what + " " + file + ": " + std::strerror(err));
}

// Appends (or, with truncate, replaces) under the file lock; the header goes first when the file is empty.
void WriteLocked(const std::string& line, bool truncate) {
    const std::string file = TRadOzarLibrary::LogFileName();
    std::lock_guard lock(gLogMutex);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    if (fd < 0) Fail("Não foi possível abrir o arquivo de log", file, errno);
    std::string text;
    int err = 0;
    if (::flock(fd, LOCK_EX) != 0) err = errno;
    struct stat st {};
    if (!err && ::fstat(fd, &st) != 0) err = errno;
    if (!err) {
        text = (st.st_size == 0 ? Header() : std::string()) + line;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    ::close(fd);  // releases the file lock
    if (err) Fail("Não foi possível gravar o arquivo de log", file, err);
}

// One message as one line: cut at the log's limit, line breaks inside it become blanks, secrets become "***".
std::string LogLine(const std::string& AMessage) {
    std::string message = radozar::RedactSecrets(TLibFunctions::CutText(AMessage));
    for (auto& c : message)
        if (c == '\r' || c == '\n') c = ' ';
    return Stamp() + ": " + message + "\n";
}

bool ContainsLower(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

}  // namespace

std::string TRadOzarLibrary::LogFileName() {
    std::string exe = std::filesystem::path(TServerPlaces::ExePath).filename().string();
    if (exe.empty()) exe = "nimbrel_pyx";
    const std::string dir = TServerPlaces::ConfigDir.empty() ? std::string("./") : TServerPlaces::ConfigDir;
    return dir + std::filesystem::path(exe).replace_extension(".log").string();
}

void TRadOzarLibrary::CreateLogFile() { WriteLocked(std::string(), true); }

void TRadOzarLibrary::WriteToLog(const std::string& AMessage, bool AValid) {
    WriteToLog(AMessage, AValid, &TRadOzarLibrary::ValidWriteToLog);
}

void TRadOzarLibrary::WriteToLog(const std::string& AMessage, bool AValid, TLogFilter AFilter) {
    if (AValid && !(AFilter ? AFilter(AMessage) : ValidWriteToLog(AMessage))) return;
    WriteLocked(LogLine(AMessage), false);
}

bool TRadOzarLibrary::ValidWriteToLog(const std::string& AMessage) {
    const TVariables* state = TVariables::Current();
    if (!state) return false;
    const std::string message = platform::text::Lower(AMessage);
    if (state->SystemInformation.Config->Modules.PYX.Log.WebSocket && ContainsLower(message, "[txvsocket.")) return true;
    return state->SystemInformation.Config->Modules.PYX.Log.eZavodo &&
           (ContainsLower(message, "[tatospessoalview.") || ContainsLower(message, "[tatospessoalcontroller."));
}
