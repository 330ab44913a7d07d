// TLibFunctions log lines: PrintLogs builds one numbered, time-stamped line from its items on the caller's
// thread, queues it on the worker pool "log" and returns; the job offers the line to the log box and hands
// it to the local log service, which appends it to the daily file. printMemo shows a text in the log box
// only. What a line carries after its prefix is cut at TLogSettings::LogLimit bytes (and says how long it
// was), so that no text, however long, reaches the log whole.
#pragma once

#include <cstddef>
#include <chrono>
#include <string>
#include <vector>

// One item of a log line: any value that converts to text (null converts to empty text).
struct TLogItem {
    std::string text;
    TLogItem(const std::string& s) : text(s) {}
    TLogItem(std::string&& s) : text(std::move(s)) {}
    TLogItem(const char* s) : text(s ? s : "") {}
    TLogItem(std::nullptr_t) {}
    TLogItem(int v) : text(std::to_string(v)) {}
    TLogItem(long v) : text(std::to_string(v)) {}
    TLogItem(long long v) : text(std::to_string(v)) {}
    TLogItem(unsigned v) : text(std::to_string(v)) {}
    TLogItem(unsigned long v) : text(std::to_string(v)) {}
    TLogItem(unsigned long long v) : text(std::to_string(v)) {}
    TLogItem(double v);
    TLogItem(bool v) : text(v ? "True" : "False") {}
};
using Tlogs = std::vector<TLogItem>;

struct TLogSettings {
    // The most bytes of a log line after its prefix (and of a text that a log line shows).
    static inline size_t LogLimit = 4096;
};

// The desktop log box: the main form's memo, or the console in foreground mode. Calls arrive on the main
// thread only.
class ILogBox {
public:
    virtual ~ILogBox() = default;
    virtual void AppendLine(const std::string& text) = 0;
    virtual bool IsEmpty() const = 0;
    virtual std::string LastLine() const = 0;
    virtual void ReplaceLastLine(const std::string& text) = 0;
    virtual size_t LineCount() const = 0;
    // Deletes lines from the top until `keep` remain, in one update.
    virtual void TrimTo(size_t keep) = 0;
};

namespace TLibFunctions {
void PrintLogs(const Tlogs& Alogs, bool Ashow, const std::string& Afolder, const std::string& AnameFile,
               bool AReplaceLastLine);
void PrintLogs(const Tlogs& Alogs, bool Ashow, const std::string& AnameFile = std::string(),
               bool AReplaceLastLine = false);
void PrintLogs(const std::string& Alog, bool Ashow, const std::string& AnameFile = std::string(),
               bool AReplaceLastLine = false);
void PrintLogs(const Tlogs& Alogs, const std::string& Afolder, const std::string& AnameFile,
               bool AReplaceLastLine);
void PrintLogs(const std::string& Alog, const std::string& Afolder, const std::string& AnameFile,
               bool AReplaceLastLine);
// A folder written as a literal ("Audit") would otherwise convert to the show flag and pick the
// overloads above that take a file name in its place.
inline void PrintLogs(const Tlogs& Alogs, const char* Afolder, const std::string& AnameFile, bool AReplaceLastLine) {
    PrintLogs(Alogs, std::string(Afolder ? Afolder : ""), AnameFile, AReplaceLastLine);
}
inline void PrintLogs(const std::string& Alog, const char* Afolder, const std::string& AnameFile,
                      bool AReplaceLastLine) {
    PrintLogs(Alog, std::string(Afolder ? Afolder : ""), AnameFile, AReplaceLastLine);
}
void printMemo(const std::string& Atext, const std::string& Afolder, bool AReplaceLastLine);
// The process's stop: from `at` on no line is posted to the log service (one that hangs would hold the
// stop), the lines still queued go to standard output; a post begun before then ends by `at`. The next
// start lifts it (ResumeLogPosts).
void EndLogPostsAt(std::chrono::steady_clock::time_point at);
// Every log line also to standard output, once (a service, whose standard output is the journal).
void SetLogToStdout(bool on);
void ResumeLogPosts();
// The milliseconds a post to the log service may take: `usual`, or less when the stop's time is nearer.
int LogPostTimeoutMs(int usual);
void Clear();
std::string GetLastLog();
// Registers the log box (nullptr removes it). The box is touched on the main thread only.
void SetLogBox(ILogBox* box);
bool HasLogBox();
// The text cut at ALimit bytes (not inside a UTF-8 character), followed by "... (<n> bytes)" when it was longer.
std::string CutText(const std::string& AText, size_t ALimit = TLogSettings::LogLimit);
// Builds the finished line text without queueing it (the line number is raised); exposed for tests.
std::string BuildLogLine(const Tlogs& Alogs);
// The daily log file of the default "log" folder for the current date.
std::string DefaultLogFileName();
}  // namespace TLibFunctions
