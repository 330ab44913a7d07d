#include "Zedirivez/lib/AuditQueue.h"

#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/BrFormat.h"
#include "platform/web/WorkerPool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>

// Named, not anonymous: the unity build joins this file with others that have globals of these names.
namespace audit_queue {

using TText = std::shared_ptr<const std::string>;

// Where a record waits: in memory, in this run's spool file, or in a file of an earlier run.
enum class TSource { Memory, Spool, Earlier };

struct TWaiting {
    TText text;  // empty while the record is on disk
    TText token;
    size_t bytes = 0;
    TSource source = TSource::Memory;
    off_t next = 0;  // of a record of an earlier run: where the line after it begins
};

// An unsent file of an earlier run: its records from `read` on are not yet accepted by the gateway.
struct TEarlier {
    std::string path;
    off_t read = 0;
    off_t size = 0;
};

std::mutex gMutex;
std::condition_variable gWake;
std::deque<TWaiting> gMemory;
std::deque<TWaiting> gSpooled;
std::deque<TEarlier> gEarlier;
size_t gMemoryBytes = 0;
// Where the first record of the spool file not yet sent begins, where the file ends, and how much of its
// beginning (sent already) was given back to the file system.
off_t gSpoolRead = 0;
off_t gSpoolEnd = 0;
off_t gSpoolFreed = 0;
bool gSpoolFailed = false;  // the last write to the spool failed: the record waits in memory past its bound
bool gSending = false;
bool gStopping = false;
bool gAway = false;
std::atomic<bool> gRefusing{false};
TText gLastToken;

enum class TOutcome { Done, Again };

constexpr const char* kUnsentPrefix = "audit-unsent-";
constexpr const char* kUnsentSuffix = ".jsonl";
constexpr const char* kProgressSuffix = ".sent";
// The sent beginning of the spool is given back to the file system a megabyte at a time at least.
constexpr off_t kFreeStep = off_t{1} << 20;

std::string LogFolder() { return TLibFunctions::GetExePath() + "log/"; }

void Log(const std::string& AText) { TLibFunctions::PrintLogs(Tlogs{"[TAuditQueue]", AText}, true); }

std::string Megabytes(size_t ABytes) {
    return TBrFormat::FormatFloat("0.0", static_cast<double>(ABytes) / 1048576.0) + " MB";
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The offset of the first record of a file not yet accepted, kept beside it; 0 when none is kept.
off_t ReadProgress(const std::string& AFile) {
    const int fd = ::open((AFile + kProgressSuffix).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    off_t at = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) at = at * 10 + (buf[i] - '0');
    return at;
}

// Keeps the offset in a fixed width, so that the file is rewritten in place.
void SaveProgress(const std::string& AFile, off_t AAt) {
    const int fd = ::open((AFile + kProgressSuffix).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%020lld\n", static_cast<long long>(AAt));
    const bool written = ::pwrite(fd, buf, 21, 0) == 21;
    ::close(fd);
    if (!written) Log("o progresso de " + AFile + " não pôde ser guardado; seus registros enviados podem ir de novo");
}

void RemoveWithProgress(const std::string& AFile) {
    std::error_code ec;
    std::filesystem::remove(AFile, ec);
    std::filesystem::remove(AFile + kProgressSuffix, ec);
}

// ---- unsent files: their names sort in the order they were written ----

// "audit-unsent-<14 digits>[-<n>].jsonl": the time and the number of a file written in the same second.
bool UnsentKey(const std::string& AName, std::pair<std::string, long>& AKey) {
    const size_t prefix = std::strlen(kUnsentPrefix), suffix = std::strlen(kUnsentSuffix);
    if (AName.size() < prefix + 14 + suffix || AName.compare(0, prefix, kUnsentPrefix) != 0 ||
        AName.compare(AName.size() - suffix, suffix, kUnsentSuffix) != 0)
        return false;
    const std::string middle = AName.substr(prefix, AName.size() - prefix - suffix);
    std::string stamp = middle.substr(0, 14), rest = middle.substr(14);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::all_of(stamp.begin(), stamp.end(), digit)) return false;
    long n = 0;
    if (!rest.empty()) {
        if (rest[0] != '-' || rest.size() == 1 || rest.size() > 10 || !std::all_of(rest.begin() + 1, rest.end(), digit))
            return false;
        n = std::stol(rest.substr(1));
    }
    AKey = {std::move(stamp), n};
    return true;
}

// The unsent files of the log folder, oldest first.
std::vector<std::pair<std::pair<std::string, long>, std::string>> UnsentFiles() {
    std::vector<std::pair<std::pair<std::string, long>, std::string>> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(LogFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::pair<std::string, long> key;
        std::error_code fe;
        if (it->is_regular_file(fe) && UnsentKey(it->path().filename().string(), key))
            files.push_back({key, it->path().string()});
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A new unsent file's name, after every one there is (the clock may go back, or two stop in one second).
std::string NextUnsentName() {
    std::pair<std::string, long> key{TBrFormat::FormatDateTime("yyyymmddhhnnss", TBrFormat::Now()), 0};
    const auto files = UnsentFiles();
    if (!files.empty() && files.back().first >= key) key = {files.back().first.first, files.back().first.second + 1};
    return LogFolder() + kUnsentPrefix + key.first + (key.second ? "-" + std::to_string(key.second) : std::string()) +
           kUnsentSuffix;
}

// ---- this run's spool ----

size_t SpoolDiskBytes() { return static_cast<size_t>(gSpoolEnd - gSpoolFreed); }

// Refusing follows the spool's bytes on disk (and a spool that cannot be written); its changes are logged.
void UpdateRefusing() {
    const bool full = (TAuditSettings::SpoolBytes > 0 && SpoolDiskBytes() >= TAuditSettings::SpoolBytes) || gSpoolFailed;
    if (full == gRefusing.load()) return;
    gRefusing = full;
    if (full)
        Log("o gateway de auditoria está atrasado: " +
            (gSpoolFailed ? "o arquivo " + TAuditQueue::SpoolFileName() + " não pode ser escrito"
                          : "o arquivo " + TAuditQueue::SpoolFileName() + " chegou a " + Megabytes(SpoolDiskBytes()) +
                                " (AuditSpoolMB)") +
            "; as requisições auditadas são recusadas (503) até que o gateway receba os registros");
    else
        Log("o gateway de auditoria recebeu registros do arquivo " + TAuditQueue::SpoolFileName() + " (" +
            Megabytes(SpoolDiskBytes()) + " esperam); as requisições auditadas voltam a ser atendidas");
}

// Appends a line to the spool; false when the file cannot be written (the record then waits in memory).
bool AppendToSpool(const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(LogFolder(), ec);
    const int fd = ::open(TAuditQueue::SpoolFileName().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = WriteAll(fd, text.data(), text.size()) && WriteAll(fd, "\n", 1);
    ::close(fd);
    if (written) gSpoolEnd += static_cast<off_t>(text.size() + 1);
    else if (::truncate(TAuditQueue::SpoolFileName().c_str(), gSpoolEnd) != 0)  // no part of a line is left
        Log("o fim parcial de " + TAuditQueue::SpoolFileName() + " não pôde ser cortado: " + std::strerror(errno));
    return written;
}

// The text of the first spooled record; empty when the file cannot be read.
std::string ReadSpooled(size_t bytes) {
    std::string text(bytes, '\0');
    const int fd = ::open(TAuditQueue::SpoolFileName().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(fd, text.data() + got, bytes - got, gSpoolRead + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got < bytes) return std::string();
    return text;
}

// What of the spool was sent goes back to the file system (where it can punch holes; elsewhere the file
// keeps its size until it is sent whole).
void FreeSentSpool() {
    const off_t upto = gSpoolRead & ~off_t{4095};
    if (upto - gSpoolFreed < kFreeStep) return;
    const int fd = ::open(TAuditQueue::SpoolFileName().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, gSpoolFreed, upto - gSpoolFreed) == 0)
        gSpoolFreed = upto;
    ::close(fd);
}

void DropFirstSpooled() {
    gSpoolRead += static_cast<off_t>(gSpooled.front().bytes + 1);
    gSpooled.pop_front();
    if (gSpooled.empty()) {
        // All sent: the file starts again empty.
        RemoveWithProgress(TAuditQueue::SpoolFileName());
        gSpoolRead = gSpoolEnd = gSpoolFreed = 0;
    } else {
        SaveProgress(TAuditQueue::SpoolFileName(), gSpoolRead);
        FreeSentSpool();
    }
    UpdateRefusing();
}

// ---- files of earlier runs ----

bool EarlierSendable() {
    return !gEarlier.empty() && !TAuditSettings::GatewayToken.empty() && !TAuditSettings::CurrentUrl().empty();
}

enum class TLine { Record, Skip, End };

// The line of the file that begins at `AAt`: its text, and where the next one begins. A line that begins with
// zero bytes lies in a part given back (sent already); a last line without its end was cut by a crash.
TLine ReadLine(const std::string& AFile, off_t AAt, std::string& AText, off_t& ANext, bool& ACut) {
    AText.clear();
    ACut = false;
    const int fd = ::open(AFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TLine::End;
    char buf[65536];
    off_t at = AAt;
    bool ended = false;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const char* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(n)));
        const size_t take = nl ? static_cast<size_t>(nl - buf) : static_cast<size_t>(n);
        AText.append(buf, take);
        at += static_cast<off_t>(take);
        if (nl) {
            ++at;
            ended = true;
            break;
        }
    }
    ::close(fd);
    ANext = at;
    if (!ended && AText.empty()) return TLine::End;
    ACut = !ended;
    if (!AText.empty() && AText[0] == '\0') return TLine::Skip;
    if (AText.find_first_not_of(" \t\r") == std::string::npos) return TLine::Skip;
    return TLine::Record;
}

// The first record of the oldest earlier file, or false when they are all sent.
bool FirstEarlier(TWaiting& out) {
    while (!gEarlier.empty()) {
        TEarlier& file = gEarlier.front();
        std::string text;
        off_t next = 0;
        bool cut = false;
        const TLine line = ReadLine(file.path, file.read, text, next, cut);
        if (line == TLine::End) {
            RemoveWithProgress(file.path);
            Log("os registros de auditoria de " + file.path + " foram entregues ao gateway");
            gEarlier.pop_front();
            continue;
        }
        if (line == TLine::Record && cut) {
            Log("o último registro de " + file.path + " foi cortado por uma parada abrupta; vai para Audit/log.log");
            TLibFunctions::PrintLogs(Tlogs{text}, "Audit", "log.log", false);
        }
        if (line == TLine::Skip || cut) {
            file.read = next;
            SaveProgress(file.path, next);
            continue;
        }
        out.text = std::make_shared<const std::string>(std::move(text));
        out.token = std::make_shared<const std::string>(TAuditSettings::GatewayToken);
        out.bytes = out.text->size();
        out.source = TSource::Earlier;
        out.next = next;
        return true;
    }
    return false;
}

// Finds the unsent files of the log folder (after a leftover spool became one) and where each goes on.
void LoadEarlier() {
    gEarlier.clear();
    for (auto& [key, path] : UnsentFiles()) {
        TEarlier file;
        file.path = path;
        std::error_code ec;
        file.size = static_cast<off_t>(std::filesystem::file_size(path, ec));
        file.read = std::min(ReadProgress(path), file.size);
        gEarlier.push_back(std::move(file));
    }
}

size_t EarlierBytes() {
    size_t bytes = 0;
    for (auto& file : gEarlier) bytes += static_cast<size_t>(std::max<off_t>(0, file.size - file.read));
    return bytes;
}

// ---- the sender ----

TOutcome PostOnce(const TWaiting& record) {
    try {
        TRecSendRequest req;
        req.New();
        req.TipoRequisicao = TTipoRequisicao::trPost;
        req.Token = *record.token;
        // The address of now: the record waited for the gateway to come back, maybe at another address.
        req.BaseURL = TAuditSettings::CurrentUrl();
        if (req.BaseURL.empty()) {
            TLibFunctions::PrintLogs(Tlogs{"[TAuditQueue]", "sem endereço do gateway de auditoria; registro em Audit/log.log"},
                                     true);
            TLibFunctions::PrintLogs(Tlogs{*record.text}, "Audit", "log.log", false);
            return TOutcome::Done;
        }
        req.Body = *record.text;
        const TRecResponse res = TLibFunctions::sendRequest(req, false);
        if (res.StatusCode == 200 || res.StatusCode == 201) return TOutcome::Done;
        if (res.StatusCode == 0) return TOutcome::Again;
        TLibFunctions::PrintLogs(Tlogs{*record.text}, "Audit", "log.log", false);
        return TOutcome::Done;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TAuditQueue]", "o gateway de auditoria não respondeu; o registro espera: " +
                                                            std::string(e.what())},
                                 true);
        return TOutcome::Again;
    }
}

// The first waiting record with its text: an earlier run's first, then this run's; false when none waits.
bool First(TWaiting& out) {
    if (EarlierSendable() && FirstEarlier(out)) return true;
    while (gMemory.empty() && !gSpooled.empty()) {
        out = gSpooled.front();
        std::string text = ReadSpooled(out.bytes);
        if (!text.empty()) {
            out.text = std::make_shared<const std::string>(std::move(text));
            out.source = TSource::Spool;
            return true;
        }
        Log("o arquivo " + TAuditQueue::SpoolFileName() + " não pôde ser lido; um registro de auditoria se perdeu");
        DropFirstSpooled();
    }
    if (gMemory.empty()) return false;
    out = gMemory.front();
    return true;
}

void DropFirst(const TWaiting& ARecord) {
    switch (ARecord.source) {
        case TSource::Earlier:
            if (!gEarlier.empty()) {
                gEarlier.front().read = ARecord.next;
                SaveProgress(gEarlier.front().path, ARecord.next);
            }
            break;
        case TSource::Memory:
            if (!gMemory.empty()) {
                gMemoryBytes -= gMemory.front().bytes;
                gMemory.pop_front();
            }
            if (gSpoolFailed && gMemoryBytes <= TAuditSettings::QueueBytes) {
                gSpoolFailed = false;
                UpdateRefusing();
            }
            break;
        case TSource::Spool:
            if (!gSpooled.empty()) DropFirstSpooled();
            break;
    }
}

void Send() {
    auto pause = std::chrono::seconds(1);
    std::unique_lock lock(gMutex);
    for (;;) {
        TWaiting record;
        if (!First(record)) break;
        lock.unlock();
        const TOutcome outcome = PostOnce(record);
        lock.lock();
        if (outcome == TOutcome::Done) {
            DropFirst(record);
            gAway = false;
            pause = std::chrono::seconds(1);
            continue;
        }
        gAway = true;
        if (gStopping) break;
        gWake.wait_for(lock, pause, [] { return gStopping; });
        pause = std::min<std::chrono::seconds>(pause * 2, std::chrono::seconds(30));
    }
    gSending = false;
}

// Starts the sender unless it runs; called with the lock held, which it releases.
void StartSender(std::unique_lock<std::mutex>& lock) {
    if (gSending || gStopping) return;
    gSending = true;
    lock.unlock();
    if (!horse::TWorkerPools::Pool("audit").Enqueue(TVars::AddThreadMonitor([] { Send(); }), "SendLogGw")) {
        std::lock_guard again(gMutex);
        gSending = false;
    }
}

// Moves what waits to unsent files: the records in memory to one, then the spool from its first unsent record
// (its file renamed, with its progress). The files of earlier runs stay as they are.
void WriteUnsent() {
    std::error_code ec;
    std::filesystem::create_directories(LogFolder(), ec);
    const std::string spool = TAuditQueue::SpoolFileName();
    if (!gMemory.empty()) {
        const std::string name = NextUnsentName();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = fd >= 0;
        for (auto& record : gMemory)
            written = written && WriteAll(fd, record.text->data(), record.text->size()) && WriteAll(fd, "\n", 1);
        if (fd >= 0) ::close(fd);
        if (written) {
            Log("registros de auditoria não enviados ao gateway estão em " + name + " (" + std::to_string(gMemory.size()) +
                " registros)");
            gMemory.clear();
            gMemoryBytes = 0;
        } else {
            Log("os registros de auditoria na memória não puderam ser escritos em " + name + "; " +
                std::to_string(gMemory.size()) + " registros se perderam");
            std::filesystem::remove(name, ec);
            gMemory.clear();
            gMemoryBytes = 0;
        }
    }
    if (std::filesystem::exists(spool, ec)) {
        const std::string name = NextUnsentName();
        // A spool left by a run that did not stop keeps the progress that run wrote beside it.
        if (!gSpooled.empty() || gSpoolRead > 0) SaveProgress(spool, gSpoolRead);
        std::filesystem::rename(spool, name, ec);
        if (ec) {
            Log("o arquivo " + spool + " não pôde passar a " + name + ": " + ec.message() + "; fica onde está");
            return;
        }
        std::error_code pe;
        if (std::filesystem::exists(spool + kProgressSuffix, pe)) std::filesystem::rename(spool + kProgressSuffix, name + kProgressSuffix, pe);
        Log("registros de auditoria não enviados ao gateway estão em " + name +
            (gSpooled.empty() ? std::string() : " (" + std::to_string(gSpooled.size()) + " registros)"));
    }
    gSpooled.clear();
    gSpoolRead = gSpoolEnd = gSpoolFreed = 0;
    gSpoolFailed = false;
    UpdateRefusing();
}

}  // namespace audit_queue

namespace aq = audit_queue;

std::string TAuditQueue::SpoolFileName() { return aq::LogFolder() + "audit-spool.jsonl"; }

void TAuditQueue::Push(std::string record, std::string token) {
    std::unique_lock lock(aq::gMutex);
    aq::TWaiting waiting;
    if (!aq::gLastToken || *aq::gLastToken != token) aq::gLastToken = std::make_shared<const std::string>(std::move(token));
    waiting.token = aq::gLastToken;
    waiting.bytes = record.size();
    const bool fits = aq::gSpooled.empty() && aq::gMemoryBytes + record.size() <= TAuditSettings::QueueBytes &&
                      aq::gMemory.size() < static_cast<size_t>(std::max(1, TAuditSettings::QueueLimit));
    if (!fits && aq::AppendToSpool(record)) {
        waiting.source = aq::TSource::Spool;
        aq::gSpooled.push_back(std::move(waiting));
        aq::gSpoolFailed = false;
    } else {
        if (!fits) {
            aq::Log("o arquivo " + SpoolFileName() + " não pôde ser escrito; o registro espera na memória");
            aq::gSpoolFailed = true;
        }
        waiting.text = std::make_shared<const std::string>(std::move(record));
        aq::gMemoryBytes += waiting.bytes;
        aq::gMemory.push_back(std::move(waiting));
    }
    aq::UpdateRefusing();
    aq::StartSender(lock);
}

bool TAuditQueue::Refusing() { return aq::gRefusing.load(std::memory_order_relaxed); }

void TAuditQueue::Stop() {
    std::lock_guard lock(aq::gMutex);
    aq::gStopping = true;
    aq::gWake.notify_all();
}

void TAuditQueue::Park() {
    std::unique_lock lock(aq::gMutex);
    // The pools are stopped: no sender runs, and one that was queued was dropped.
    aq::gSending = false;
    aq::WriteUnsent();
    aq::gEarlier.clear();
}

void TAuditQueue::Resume() {
    std::unique_lock lock(aq::gMutex);
    aq::gStopping = false;
    // A spool without its records in memory was left by a run that did not stop.
    if (aq::gMemory.empty() && aq::gSpooled.empty()) aq::WriteUnsent();
    aq::LoadEarlier();
    if (aq::gEarlier.empty()) return;
    const std::string what = std::to_string(aq::gEarlier.size()) + " arquivo(s) log/" + aq::kUnsentPrefix + "*" +
                             aq::kUnsentSuffix + " de execuções anteriores, " + aq::Megabytes(aq::EarlierBytes());
    if (TAuditSettings::CurrentUrl().empty()) {
        aq::Log("registros de auditoria esperam em " + what + "; sem endereço do gateway de auditoria, ficam nos arquivos");
        return;
    }
    if (TAuditSettings::GatewayToken.empty()) {
        aq::Log("o gateway de auditoria está atrasado: " + what +
                ", esperam; sem a credencial do servidor para o gateway (AuditGatewayToken) não são enviados");
        return;
    }
    aq::Log("o gateway de auditoria está atrasado: " + what + "; enviados agora, antes dos registros novos");
    aq::StartSender(lock);
}

TAuditQueue::TState TAuditQueue::State() {
    std::lock_guard lock(aq::gMutex);
    TState state;
    state.memoryBytes = aq::gMemoryBytes;
    state.memoryRecords = aq::gMemory.size();
    state.spooledRecords = aq::gSpooled.size();
    state.spoolBytes = aq::SpoolDiskBytes();
    state.earlierFiles = aq::gEarlier.size();
    state.earlierBytes = aq::EarlierBytes();
    state.gatewayAway = aq::gAway;
    state.refusing = aq::gRefusing.load();
    return state;
}

bool TAuditQueue::Behind(const TState& AState) {
    return AState.gatewayAway || AState.refusing || AState.spooledRecords > 0 || AState.earlierBytes > 0;
}
