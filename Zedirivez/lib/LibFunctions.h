// TLibFunctions: the server's utility class (class methods only).
//
// Log lines: PrintLogs builds one numbered, time-stamped line from its items on the caller's thread,
// queues it on the worker pool "log" and returns; the job offers the line to the log box and hands it to
// the local log service, which appends it to the daily file. printMemo shows a text in the log box only.
//
// Request values: ClientIP, isMultiPartForm and getRequest/setRequest/clearRequest work on a live request
// or a snapshot alike.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/types/report.h"
#include "platform/DateTime.h"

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

    // ---- Firebird literals ----
    // Values become SQL literals only through these: quotes doubled, "null" for missing values, a point
    // before decimals, month-first dates.
    static std::string StringToFBValue(const std::string& AValue, const std::string& ADefaultValue = std::string());
    static std::string IntToFBValue(long long AValue, bool IntIsNullValue);
    static std::string CurToFBCur(double AValue);
    static std::string CurToFBCurStr(const std::string& AValue);
    static std::string TimeToFBTime(TDateTime ATime);
    static std::string TimeToFBTime(const std::string& ATime);
    static std::string DateToFBDate(TDateTime ADate, bool AWithTime);
    static bool DateToFBDate(TDateTime ADate, bool AWithTime, std::string& AToDate);
    static std::string DateToFBDateUnix(int64_t ADate, bool AWithTime);
    static std::string DateToFBDate(const std::string& ADate, bool AWithTime, bool ARaiseUp);
    static std::string FormataStringSqlIntervalo(const std::string& NomeCampo, const std::string& Intervalo);

    // ---- outgoing HTTP ----
    // Sends the request once and returns every HTTP status; raises only for transport failures. The
    // record's lists are released afterwards.
    static TRecResponse sendRequest(TRecSendRequest& AParams, bool AprintBody = false);
    // Uploads the record's file as a multipart form, or downloads into FilePath/FileName; never raises.
    static TRecResponse SendRequestMultiPart(TRecSendRequest& AParams);

    // ---- hashes and encodings (text is taken as 7-bit ASCII, other characters "?") ----
    static std::string GetMD5(const std::string& AValue);
    static std::string Md5(const std::string& S) { return GetMD5(S); }
    static std::string GetMd5File(const std::string& AFileName);
    static std::string EncodeBase64(const std::string& ABase64);
    static std::string DecodeBase64(const std::string& ABase64);
    static std::string EncodeBase64Arquivo(const std::string& Apath);

    // ---- host ----
    static std::string GetComputerName();
    // The product's program-files folder (the registry's "ProgramFilesDir (x86)").
    static std::string GetPastaWindows(int ATypeFolder);
    static std::string PastaUtilitarios();
    static std::string GetExeVersion(const std::string& Apath);
    // State of a service (1 stopped, 2 start pending, 3 stop pending, 4 running, ...; -1 unknown service,
    // 0 when the query fails), through systemctl.
    static int GetStatusWinService(const std::string& sWinService, const std::string& sComputerName);
    static bool StartWinService(const std::string& sWinService, int aWait);
    static bool stopWinService(const std::string& sWinService, int aWait);
    static void RemoveOldExe(const std::string& AName);
    static std::string GetEnvVarValue(const std::string& VarName, bool User);
    static bool SetEnvVarValue(const std::string& VarName, const std::string& VarValue, bool User);
    // The volume serial of the system disk: 8 upper-case hexadecimal digits (from /etc/machine-id).
    static std::string GetVolumeSerial();
    static std::string HashSenha(const std::string& User, TDateTime Data);
    static bool isBase64(const std::string& Atext);
    static bool ContainsString(const std::string& ASource, const std::vector<std::string>& aList, bool AForceUpper);
    static std::string RetiraZeroInicial(const std::string& P_CAMPO);
    static std::string RPad(const std::string& value, int Tamanho, char caractere);
    static double Arredondar(double AValue);
    static std::string getVersaoEstado(char c);
    static int64_t GetFileSize(const std::string& AFileName);

    // ---- e-mail, dates, commands ----
    static bool SendEmail(const TSendEmailParams& AParams);
    static bool ValidaDNS(const std::string& AParam);
    // Reads "20yy-mm-dd hh:nn:ss" (ISO 8601, UTC) or "dd/mm/yyyyThh:nn:ss.zzz"; ADate 0 and false otherwise.
    static bool TryStrToDateEx(const std::string& Atext, TDateTime& ADate);
    // Starts a new instance of this executable with AParameters as its command line and returns at once.
    static void CaptureConsoleOutput(const std::string& ACommand, const std::string& AParameters,
                                     const std::string& Afolder, bool aWait);

    // ---- folders and files ----
    // The executable's folder (the config folder), with its trailing "/".
    static std::string GetExePath();
    // A new GUID in registry form: 38 characters, braces, upper-case hexadecimal digits.
    static std::string NewGUID();
};
