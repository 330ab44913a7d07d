// Log lines of TLibFunctions: numbering, prefix, daily file and the log box.
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"

#include "platform/text/BrFormat.h"
#include "Zedirivez/lib/LocalStorage.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/service/MainThread.h"
#include "platform/text/SecretText.h"
#include "platform/web/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace {

// Formats log items into one numbered line on the calling thread and passes it to a job on the
// "log" pool, which shows it and stores it. PrintLogs drives this: it keeps the second item for
// GetLastLog, calls BuildLogLine, then enqueues; the job picks standard output or printMemo, which
// in turn moves the text to the main thread, where the box is touched. The state here is shared by
// those threads, so it is atomic or guarded by a mutex. SetLogBox, SetLogToStdout and
// EndLogPostsAt take effect on lines already queued, because the job reads their values when it
// runs.
std::atomic<int> gLineNumber{0};
std::atomic<int> gPendingBoxTexts{0};
std::mutex gLastLogMutex;
std::string gLastLog;
std::atomic<ILogBox*> gLogBox{nullptr};
using TLogClock = std::chrono::steady_clock;
// The largest time a steady clock can hold marks "no end set". It is kept as a raw count so that
// the atomic holds a plain number.
constexpr TLogClock::rep kPostsNeverEnd = TLogClock::time_point::max().time_since_epoch().count();
std::atomic<TLogClock::rep> gPostsEndAt{kPostsNeverEnd};
// Keeps lines from different threads from mixing, since the text and its line end are two separate
// writes.
std::mutex gStdoutMutex;
std::atomic<bool> gLogToStdout{false};

void WriteLogLineToStdout(const std::string& line) {
    std::lock_guard lock(gStdoutMutex);
    std::cout << line << std::endl;
}

// With the default end the comparison stays false; after EndLogPostsAt it turns true once the
// clock reaches that moment.
bool PostsEnded() { return TLogClock::now().time_since_epoch().count() >= gPostsEndAt.load(); }

constexpr int kMaxPendingBoxTexts = 200;
// Bytes read past a cut before the secrets are masked: a secret of 2,000 characters, each escaped as \uXXXX.
constexpr size_t kMaskRoom = 12000;
constexpr size_t kBoxMaxLines = 1200;
constexpr size_t kBoxKeepLines = 1000;

// The name of today's file in a log folder.
std::string DailyLogName() {
    return TSystemIdentity::SystemName + "_" + TBrFormat::FormatDateTime("ddmmyyyy", TBrFormat::Now()) + ".log";
}

}  // namespace

TLogItem::TLogItem(double v) : text(TBrFormat::FloatToStr(v)) {}

void TLibFunctions::SetLogBox(ILogBox* box) { gLogBox = box; }
bool TLibFunctions::HasLogBox() { return gLogBox.load() != nullptr; }

std::string TLibFunctions::GetLastLog() {
    std::lock_guard lock(gLastLogMutex);
    return gLastLog;
}

void TLibFunctions::Clear() { gLineNumber = 0; }

std::string TLibFunctions::DefaultLogFileName() {
    return GetExePath() + "log/" + DailyLogName();
}

namespace {

// The length of the text's first ALimit bytes without a UTF-8 character that the cut would leave incomplete.
size_t WholeCharacters(const std::string& AText, size_t ALimit) {
    // Steps back over at most four continuation bytes (10xxxxxx) to reach the byte that starts the
    // last character, whose top bits tell its length.
    const size_t n = std::min(ALimit, AText.size());
    size_t i = n, continuations = 0;
    while (i > 0 && continuations < 4 && (static_cast<unsigned char>(AText[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuations;
    }
    // Nothing but continuation bytes, or no bytes at all: there is no character start to cut
    // before, so the plain limit stands.
    if (i == 0) return n;
    const unsigned char lead = static_cast<unsigned char>(AText[i - 1]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The last character stays if its bytes are all there, otherwise the cut falls before its
    // first byte. "aé" is 61 C3 A9; at limit 2 the lead C3 needs 2 bytes and has 1, so the result
    // is 1 and only "a" remains.
    return length == 1 || continuations + 1 >= length ? n : i - 1;
}

}  // namespace

std::string TLibFunctions::CutText(const std::string& AText, size_t ALimit) {
    if (AText.size() <= ALimit) return AText;
    return AText.substr(0, WholeCharacters(AText, ALimit)) + "... (" + std::to_string(AText.size()) + " bytes)";
}

std::string TLibFunctions::BuildLogLine(const Tlogs& Alogs) {
    std::string line = "[" + TSystemIdentity::SystemName + (TXvServer::IsMaquinaOrvaneFlag() ? "_XV" : "") +
                       " v. " + GetServerVersion() + "] - ";
    line += TBrFormat::FormatDateTime("hh:nn:ss:zzz", TBrFormat::Now()) + ":";
    // The items are copied only up to the limit; the line says how long they were.
    size_t total = 0;
    // The extra 1 stands for the space added after an item, so a single item of 5,000 bytes is
    // reported as 5001 bytes.
    for (auto& item : Alogs) total += item.text.size() + 1;
    const size_t limit = TLogSettings::LogLimit;
    // Secrets are masked before the cut, over room enough past it for the longest secret in its longest
    // reading, so that the cut leaves no part of one.
    const size_t read = limit + kMaskRoom;
    std::string items;
    items.reserve(std::min(total, read));
    for (auto& item : Alogs) {
        if (items.size() >= read) break;
        // Takes only what still fits, so items never grows past read, even when one item is huge.
        items.append(item.text, 0, read - items.size());
        if (items.size() < read) items += ' ';
    }
    items = platform::text::MaskForExit(std::move(items));
    if (total > limit) {
        // Masking can change the length, so the size is tested again. The count in the suffix is
        // still that of the unmasked items.
        if (items.size() > limit) items.resize(WholeCharacters(items, limit));
        items += "... (" + std::to_string(total) + " bytes)";
    }
    line += items;
    // The atomic increment gives concurrent callers different numbers, until Clear starts the
    // count again at 1.
    int number = ++gLineNumber;
    return "[" + std::to_string(number) + "]-> " + line;
}

void TLibFunctions::PrintLogs(const Tlogs& Alogs, bool Ashow, const std::string& Afolder, const std::string& AnameFile,
                              bool AReplaceLastLine) {
    // The second item becomes the last log even when Ashow is false, so GetLastLog also reports
    // lines that were not shown. A line with a single item leaves the earlier value in place.
    if (Alogs.size() >= 2) {
        const std::string& text = Alogs[1].text;
        std::string last = platform::text::MaskForExit(text.substr(0, TLogSettings::LogLimit + kMaskRoom));
        if (text.size() > TLogSettings::LogLimit)
            last = last.substr(0, WholeCharacters(last, TLogSettings::LogLimit)) + "... (" + std::to_string(text.size()) +
                   " bytes)";
        std::lock_guard lock(gLastLogMutex);
        gLastLog = std::move(last);
    }
    if (!Ashow) return;
    try {
        std::string folder = GetExePath() + (Afolder.empty() ? std::string("log") : TServerPlaces::ToLocalPath(Afolder));
        std::string fileName = folder + "/" + (AnameFile.empty() ? DailyLogName() : AnameFile);
        std::error_code ec;
        // The error_code overloads do not throw on a file system error, so a folder that cannot be
        // made does not stop the line from being shown.
        if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
        // Built before queueing, so number and time tell when the caller logged, not when a worker
        // got to it.
        std::string line = BuildLogLine(Alogs);
        // The captures are copies because the job outlives this call and its arguments.
        bool queued = horse::TWorkerPools::Pool("log").Enqueue(
            [line, fileName, AReplaceLastLine] {
                const bool toStdout = gLogToStdout.load();
                if (PostsEnded()) {
                    // The stop's time has come: the line is written where the operator (or the journal) sees it,
                    // directly, since the box's queue may be full or no longer read.
                    WriteLogLineToStdout(line);
                    return;
                }
                try {
                    // Standard output takes the place of the box here; the line still goes on to
                    // the storage below.
                    if (toStdout) WriteLogLineToStdout(line);
                    else printMemo(line, "", AReplaceLastLine);
                    std::string name = fileName;
                    TLocalStorage storage(name);
                    storage.add("log", line, 0);
                } catch (const std::exception& e) {
                    printMemo(e.what(), "", false);
                }
            },
            "log");
        // The pool refused the job: the line is shown from this thread and is not handed to the
        // storage.
        if (!queued) {
            if (gLogToStdout.load()) WriteLogLineToStdout(line);
            else printMemo(line, "", AReplaceLastLine);
        }
    } catch (const std::exception& e) {
        printMemo(std::string("[*******]") + e.what(), Afolder, false);
    }
}

void TLibFunctions::PrintLogs(const Tlogs& Alogs, bool Ashow, const std::string& AnameFile, bool AReplaceLastLine) {
    PrintLogs(Alogs, Ashow, std::string(), AnameFile, AReplaceLastLine);
}

void TLibFunctions::PrintLogs(const std::string& Alog, bool Ashow, const std::string& AnameFile, bool AReplaceLastLine) {
    PrintLogs(Tlogs{Alog}, Ashow, std::string(), AnameFile, AReplaceLastLine);
}

void TLibFunctions::PrintLogs(const Tlogs& Alogs, const std::string& Afolder, const std::string& AnameFile,
                              bool AReplaceLastLine) {
    PrintLogs(Alogs, true, Afolder, AnameFile, AReplaceLastLine);
}

void TLibFunctions::PrintLogs(const std::string& Alog, const std::string& Afolder, const std::string& AnameFile,
                              bool AReplaceLastLine) {
    PrintLogs(Tlogs{Alog}, true, Afolder, AnameFile, AReplaceLastLine);
}

void TLibFunctions::EndLogPostsAt(std::chrono::steady_clock::time_point at) {
    gPostsEndAt = at.time_since_epoch().count();
}

void TLibFunctions::SetLogToStdout(bool on) { gLogToStdout = on; }

void TLibFunctions::ResumeLogPosts() { gPostsEndAt = kPostsNeverEnd; }

int TLibFunctions::LogPostTimeoutMs(int usual) {
    const TLogClock::rep end = gPostsEndAt.load();
    if (end == kPostsNeverEnd) return usual;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          TLogClock::duration(end - TLogClock::now().time_since_epoch().count()))
                          .count();
    // The result stays between 1 and usual: with usual 5000 and 1200 ms left it is 1200, and once
    // the end has passed it is 1. usual must be at least 1, as clamp needs its lower bound not
    // above the upper.
    return static_cast<int>(std::clamp<long long>(left, 1, usual));
}

void TLibFunctions::printMemo(const std::string& Atext, const std::string& Afolder, bool AReplaceLastLine) {
    // Only texts with an empty folder reach the box.
    if (!Afolder.empty() || !HasLogBox()) return;
    // Counting before comparing means that threads arriving together cannot all slip under the
    // limit; a refused text gives its place back.
    if (++gPendingBoxTexts > kMaxPendingBoxTexts) {
        --gPendingBoxTexts;
        return;  // the box is flooded
    }
    platform::TMainThread::Queue([Atext, AReplaceLastLine] {
        // The destructor frees the place on every way out of the job, including the early return
        // and an exception. Without it the count would creep up to the limit and the box would
        // fall silent.
        struct TDone {
            ~TDone() { --gPendingBoxTexts; }
        } done;
        // Read again because the box may have been removed while the text waited in the queue.
        ILogBox* box = gLogBox.load();
        if (!box) return;
        if (!AReplaceLastLine) {
            box->AppendLine(Atext);
        } else if (box->IsEmpty()) {
            // The "---->" prefix marks a line that the next replacing text may overwrite. A last
            // line without it is kept, and the new text is added below it.
            box->AppendLine("---->" + Atext);
        } else if (box->LastLine().rfind("---->", 0) == 0) {
            box->ReplaceLastLine("---->" + Atext);
        } else {
            // Goes back through the queue as an ordinary append, taking a place of its own in the
            // pending count.
            printMemo("---->" + Atext, "", false);
        }
        // Trimming from 1201 lines down to 1000 leaves room for about 200 more, so it does not run
        // at each append.
        if (box->LineCount() > kBoxMaxLines) box->TrimTo(kBoxKeepLines);
    });
}
