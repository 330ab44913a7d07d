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
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>

// Named, not anonymous: the unity build joins this file with others that have globals of these names.
namespace audit_queue {

using TText = std::shared_ptr<const std::string>;

struct TWaiting {
    TText text;  // empty while the record is in the spool file
    TText token;
    size_t bytes = 0;
};

std::mutex gMutex;
std::condition_variable gWake;
std::deque<TWaiting> gMemory;
std::deque<TWaiting> gSpooled;
size_t gMemoryBytes = 0;
// Where the first record of the spool file not yet sent begins.
off_t gSpoolRead = 0;
off_t gSpoolEnd = 0;
bool gSending = false;
bool gStopping = false;
TText gLastToken;

enum class TOutcome { Done, Again };

std::string LogFolder() { return TLibFunctions::GetExePath() + "log/"; }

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

// Appends a line to the spool; false when the file cannot be written (the record then waits in memory).
bool AppendToSpool(const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(LogFolder(), ec);
    const int fd = ::open(TAuditQueue::SpoolFileName().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string line = text + '\n';
    const bool written = WriteAll(fd, line.data(), line.size());
    ::close(fd);
    if (written) gSpoolEnd += static_cast<off_t>(line.size());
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

void DropFirstSpooled() {
    gSpoolRead += static_cast<off_t>(gSpooled.front().bytes + 1);
    gSpooled.pop_front();
    if (!gSpooled.empty()) return;
    // All sent: the file starts again empty.
    std::error_code ec;
    std::filesystem::remove(TAuditQueue::SpoolFileName(), ec);
    gSpoolRead = gSpoolEnd = 0;
}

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

// The first waiting record with its text; false when none waits.
bool First(TWaiting& out) {
    while (gMemory.empty() && !gSpooled.empty()) {
        out = gSpooled.front();
        std::string text = ReadSpooled(out.bytes);
        if (!text.empty()) {
            out.text = std::make_shared<const std::string>(std::move(text));
            return true;
        }
        TLibFunctions::PrintLogs(Tlogs{"[TAuditQueue]", "o arquivo " + TAuditQueue::SpoolFileName() +
                                                            " não pôde ser lido; um registro de auditoria se perdeu"},
                                 true);
        DropFirstSpooled();
    }
    if (gMemory.empty()) return false;
    out = gMemory.front();
    return true;
}

void DropFirst() {
    if (!gMemory.empty()) {
        gMemoryBytes -= gMemory.front().bytes;
        gMemory.pop_front();
    } else if (!gSpooled.empty()) {
        DropFirstSpooled();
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
            DropFirst();
            pause = std::chrono::seconds(1);
            continue;
        }
        if (gStopping) break;
        gWake.wait_for(lock, pause, [] { return gStopping; });
        pause = std::min<std::chrono::seconds>(pause * 2, std::chrono::seconds(30));
    }
    gSending = false;
}

// Moves what waits (memory first, then the spool file from its first unsent record) to an unsent file.
void WriteUnsent(std::unique_lock<std::mutex>&) {
    const size_t count = gMemory.size() + gSpooled.size();
    std::error_code ec;
    const bool spool = std::filesystem::exists(TAuditQueue::SpoolFileName(), ec);
    if (count == 0 && !spool) return;
    std::filesystem::create_directories(LogFolder(), ec);
    const std::string name =
        LogFolder() + "audit-unsent-" + TBrFormat::FormatDateTime("yyyymmddhhnnss", TBrFormat::Now()) + ".jsonl";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (auto& record : gMemory) written = written && WriteAll(fd, (*record.text + '\n').data(), record.text->size() + 1);
    if (spool && written) {
        const int in = ::open(TAuditQueue::SpoolFileName().c_str(), O_RDONLY | O_CLOEXEC);
        char buf[65536];
        off_t at = gSpooled.empty() && count == 0 ? 0 : gSpoolRead;
        for (ssize_t n; in >= 0 && (n = ::pread(in, buf, sizeof buf, at)) > 0; at += n)
            written = written && WriteAll(fd, buf, static_cast<size_t>(n));
        if (in >= 0) ::close(in);
    }
    if (fd >= 0) ::close(fd);
    if (!written) {
        TLibFunctions::PrintLogs(Tlogs{"[TAuditQueue]", "os registros de auditoria não enviados não puderam ser escritos em " +
                                                            name + "; ficam em " + TAuditQueue::SpoolFileName()},
                                 true);
        return;
    }
    TLibFunctions::PrintLogs(
        Tlogs{"[TAuditQueue]", "registros de auditoria não enviados ao gateway estão em " + name +
                                   (count ? " (" + std::to_string(count) + " registros)" : std::string())},
        true);
    std::filesystem::remove(TAuditQueue::SpoolFileName(), ec);
    gMemory.clear();
    gSpooled.clear();
    gMemoryBytes = 0;
    gSpoolRead = gSpoolEnd = 0;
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
        aq::gSpooled.push_back(std::move(waiting));
    } else {
        if (!fits)
            TLibFunctions::PrintLogs(Tlogs{"[TAuditQueue]", "o arquivo " + SpoolFileName() +
                                                                " não pôde ser escrito; o registro espera na memória"},
                                     true);
        waiting.text = std::make_shared<const std::string>(std::move(record));
        aq::gMemoryBytes += waiting.bytes;
        aq::gMemory.push_back(std::move(waiting));
    }
    if (aq::gSending || aq::gStopping) return;
    aq::gSending = true;
    lock.unlock();
    if (!horse::TWorkerPools::Pool("audit").Enqueue(TVars::AddThreadMonitor([] { aq::Send(); }), "SendLogGw")) {
        std::lock_guard again(aq::gMutex);
        aq::gSending = false;
    }
}

void TAuditQueue::Stop() {
    std::lock_guard lock(aq::gMutex);
    aq::gStopping = true;
    aq::gWake.notify_all();
}

void TAuditQueue::Park() {
    std::unique_lock lock(aq::gMutex);
    // The pools are stopped: no sender runs, and one that was queued was dropped.
    aq::gSending = false;
    aq::WriteUnsent(lock);
}

void TAuditQueue::Resume() {
    std::unique_lock lock(aq::gMutex);
    aq::gStopping = false;
    if (aq::gMemory.empty() && aq::gSpooled.empty()) aq::WriteUnsent(lock);
}

TAuditQueue::TState TAuditQueue::State() {
    std::lock_guard lock(aq::gMutex);
    return {aq::gMemoryBytes, aq::gMemory.size(), aq::gSpooled.size()};
}
