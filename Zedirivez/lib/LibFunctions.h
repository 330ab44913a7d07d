// TLibFunctions: the server's utility class (class methods only).
//
// Log lines: PrintLogs builds one numbered, time-stamped line from its items on the caller's thread,
// queues it on the worker pool "log" and returns; the job offers the line to the log box and hands it to
// the local log service, which appends it to the daily file. printMemo shows a text in the log box only.
//
// Request values: ClientIP, isMultiPartForm and getRequest/setRequest/clearRequest work on a live request
// or a snapshot alike.
#pragma once

#include "Zedirivez/types/report.h"

#include <cstdint>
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

enum class TTypeRequest : uint8_t { trQuery = 0, trHeader = 1, trParams = 2 };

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

class TLibFunctions {
public:
    // ---- log lines ----
    static void PrintLogs(const Tlogs& Alogs, bool Ashow, const std::string& Afolder, const std::string& AnameFile,
                          bool AReplaceLastLine);
    static void PrintLogs(const Tlogs& Alogs, bool Ashow, const std::string& AnameFile = std::string(),
                          bool AReplaceLastLine = false);
    static void PrintLogs(const std::string& Alog, bool Ashow, const std::string& AnameFile = std::string(),
                          bool AReplaceLastLine = false);
    static void PrintLogs(const Tlogs& Alogs, const std::string& Afolder, const std::string& AnameFile,
                          bool AReplaceLastLine);
    static void PrintLogs(const std::string& Alog, const std::string& Afolder, const std::string& AnameFile,
                          bool AReplaceLastLine);
    // A folder written as a literal ("Audit") would otherwise convert to the show flag and pick the
    // overloads above that take a file name in its place.
    static void PrintLogs(const Tlogs& Alogs, const char* Afolder, const std::string& AnameFile, bool AReplaceLastLine) {
        PrintLogs(Alogs, std::string(Afolder ? Afolder : ""), AnameFile, AReplaceLastLine);
    }
    static void PrintLogs(const std::string& Alog, const char* Afolder, const std::string& AnameFile,
                          bool AReplaceLastLine) {
        PrintLogs(Alog, std::string(Afolder ? Afolder : ""), AnameFile, AReplaceLastLine);
    }
    static void printMemo(const std::string& Atext, const std::string& Afolder, bool AReplaceLastLine);
    static void Clear();
    static std::string GetLastLog();
    // Registers the log box (nullptr removes it). The box is touched on the main thread only.
    static void SetLogBox(ILogBox* box);
    static bool HasLogBox();
    // Builds the finished line text without queueing it (the line number is raised); exposed for tests.
    static std::string BuildLogLine(const Tlogs& Alogs);
    // The daily log file of the default "log" folder for the current date.
    static std::string DefaultLogFileName();

    // ---- request values ----
    static std::string ClientIP(const THorseRequest& Req);
    static bool isMultiPartForm(const THorseRequest& AReq);
    static bool getRequest(TRequestRef AReq, TTypeRequest AType, const std::string& AField, std::string& AValue);
    static void setRequest(TRequestRef AReq, TTypeRequest AType, const std::string& AField, const std::string& AValue);
    static void clearRequest(TRequestRef AReq, TTypeRequest AType);

    // ---- text ----
    // Accented letters become their plain letters of the same case.
    static std::string RemoveAcentos(const std::string& AValue);
    // Without the characters not allowed in Windows file names (" * / : < > ? \ |), accents removed.
    static std::string RemoveCaracterNome(const std::string& AValue);
    static std::string SomenteNumero(const std::string& AValue);

    // ---- folders and files ----
    // The executable's folder (the config folder), with its trailing "/".
    static std::string GetExePath();
    // A new GUID in registry form: 38 characters, braces, upper-case hexadecimal digits.
    static std::string NewGUID();
};
