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
#include "platform/db/DataSet.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class IDataSet;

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

// The display masks of Set_Mascara, in their fixed order.
enum class TPMascaras : uint8_t {
    M_TELEFONE,
    M_CPF_CNPJ,
    M_CEP,
    M_CNS,
    M_NUMEROS,
    M_MM_YYYY,
    M_HORA,
    M_DATA,
    M_HORA_H,
    M_NUMERIC,
    M_SIGTAP
};

// A value that cannot take the kind asked of it (Coalesce).
class EVariantTypeCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

    // ---- text utilities (positions and lengths in characters) ----
    // The value in the mask's display form; M_NUMERIC with no digits raises.
    static std::string Set_Mascara(const std::string& AValue, TPMascaras AMask, int ADecimals);
    // Empty text for values of at most one character (but M_NUMEROS) and when the mask fails; 2 decimals.
    static std::string Set_Mascara(const std::string& AValue, TPMascaras AMask);
    // The trimmed value without digits and without ".".
    static std::string removeNumero(const std::string& AValue);
    // The digits and the decimal comma; "-" in front for "-" or "(" in the text. With ASomenteDigitos the
    // digits only.
    static std::string TrimStr(const std::string& Atexto, bool ASomenteDigitos);
    // Field Sequencia (0 is the first) of Texto split at Separador; empty text when there is none.
    static std::string SubString(const std::string& Texto, const std::string& Separador, int Sequencia);
    // The value cut, not rounded, to CasasDecimais decimals.
    static double TotalSemArredondar(double Vlr, int CasasDecimais);
    // Upper case with the Portuguese accented letters (ÿ becomes Y).
    static std::string UpperCaseMesmo(const std::string& AValue);
    // The trimmed value in lower case with the Portuguese accented letters.
    static std::string LowerCaseMesmo(const std::string& AValue);
    // Title case for personal names: Roman numerals upper case, the particles de, dos, da, e, do, du, das
    // lower case (di and a lone d count as Roman numerals).
    static std::string PriMaiuscula(const std::string& AValue);
    // True when every character is an ASCII letter, a digit or "_" (also for empty text).
    static bool verificaCaracterEspecial(const std::string& Str);
    // True when ANum is its first character repeated AQtde times (true for an empty ANum).
    static bool Verifica_NumRepetidos(const std::string& ANum, int AQtde);
    static std::string LPad(const std::string& value, int Tamanho, char caractere);
    static std::string Preenchebrancos(const std::string& Str, int Tam);
    // The amount in Portuguese words with "Reais" and "Centavos" ("Um Real."); empty text for amounts
    // that round to zero cents; the sign is ignored. Raises std::out_of_range from one billion on and for
    // values that are not finite.
    static std::string ValorExtenso(double AValue);
    // "14 de Dezembro de 2026"; empty text for a value that is no date.
    static std::string DataExtenso(TDateTime ADate);
    // Reads (ANewValue empty) or replaces one of the texts between ATagStart and ATagEnd. APosition 1 is
    // the first, -1 the last; 0 or beyond the count gives empty text. A replacement returns the rebuilt
    // sequence of tagged texts only; without AModelXML only the last text keeps its end tag.
    static std::string ExtractTagsBetween(const std::string& AValue, int APosition, const std::string& ATagStart,
                                          const std::string& ATagEnd, const std::string& ANewValue = std::string(),
                                          bool AWithTags = false, bool AModelXML = false);

    // ---- CPF and CNPJ ----
    // Punctuation is ignored, fewer than 11 digits get leading zeros, repeated digits are invalid.
    static bool ValidaCPF(const std::string& ACPF);
    // The same as ValidarCNPJAlfanumerico (the numeric CNPJ is its all-digit case).
    static bool ValidaCNPJ(const std::string& ACNPJ);
    // 14 letters or digits (case ignored, punctuation dropped) whose two check digits are right.
    static bool ValidarCNPJAlfanumerico(const std::string& CNPJ);

    // ---- JSON and datasets ----
    // A JSON array: with AExportFields first {"fieldTypes":[{"field","type","size","requerid"}...]}, then one
    // object per row from the current position to the end, keyed by the field names in lower case. An
    // empty dataset (cursor at its end) gives one row of zeros and empty texts with "isempty": "True". A
    // row that fails to build ends with "Erro": null; any other failure is logged and raised.
    static nlohmann::ordered_json DataSetToJson(const std::shared_ptr<IDataSet>& ADataSet, bool AExportFields);
    static nlohmann::ordered_json DataSetToJson(platform::db::TMemDataSet& ADataSet, bool AExportFields);
    // The same, with "ftLargeint" values written as text.
    static nlohmann::ordered_json ClientDataSetToJson(const std::shared_ptr<IDataSet>& ADataSet, bool AExportFields);
    static nlohmann::ordered_json ClientDataSetToJson(platform::db::TMemDataSet& ADataSet, bool AExportFields);
    // Replaces the fields and rows of ADataSet: with AFiedTypes by JsonToDataSetDataType, otherwise by
    // JsonToDataSetAdapeter. The cursor ends on the first row.
    static void JsonToDataSet(const nlohmann::ordered_json& AJson, platform::db::TMemDataSet& ADataSet, bool AFiedTypes);
    // AJson is {"data":[...]}; its first element may be {"fieldTypes":[...]}; without it the first row's
    // keys make the fields (texts memo, anything else floating point). A marker row with "isempty" leaves
    // the dataset empty with its fields. Failures raise std::runtime_error.
    static void JsonToDataSetDataType(const nlohmann::ordered_json& AJson, platform::db::TMemDataSet& ADataSet);
    // AJson is an array of row objects (or one object); the first object's keys make the fields: texts
    // ftString, whole numbers ftLargeint, other numbers ftFloat, Booleans ftBoolean, objects and arrays
    // ftMemo with their JSON text; a key whose values are of mixed kinds ftString.
    static void JsonToDataSetAdapeter(const nlohmann::ordered_json& AJson, platform::db::TMemDataSet& ADataSet);
    // Sends the request and loads its JSON answer's "data" into ADataSet; a status other than 200 and 201
    // raises with the answer's content as message; an empty answer leaves ADataSet unchanged.
    static void get(TRecSendRequest& AParams, platform::db::TMemDataSet& ADataSet);
    // "yyyy-mm-ddThh:nn:ss" read from fixed positions; the current date and time when it cannot be read.
    static TDateTime JSONDate_To_Datetime(const std::string& JSONDate);
    // The text of AFileName + ".ath" in the executable's folder; empty text when it is missing, empty or
    // names a place outside that folder.
    static std::string LoadFileToObject(const std::string& AFileName);
    template <typename T>
    static T IIF(bool ACondicao, const T& ASeTrue, const std::type_identity_t<T>& ASeFalse) {
        return ACondicao ? ASeTrue : ASeFalse;
    }
    static std::string IIF(bool ACondicao, const char* ASeTrue, const char* ASeFalse) {
        return ACondicao ? ASeTrue : ASeFalse;
    }
    // ADefault when AValue is missing (null, empty or blank text); otherwise AValue converted to the kind
    // of ADefault (EVariantTypeCastError when it cannot be).
    static platform::db::TValue Coalesce(const platform::db::TValue& AValue, const platform::db::TValue& ADefault);
    // The first value that is not missing, or null.
    static platform::db::TValue Coalesce(const std::vector<platform::db::TValue>& AValues);
    // Releases the record's lists and file, ignoring any failure.
    static void doAfeterRequest(TRecSendRequest& AParams);
    // An empty answer (status 0) after releasing the record's lists.
    static TRecResponse ClearParams(TRecSendRequest& AParams);
    // Accepts the server certificate (PEM, followed by its intermediates) exactly when it chains to the
    // system's trusted authorities, is valid now for a TLS server and names AHostName (a name or an IP).
    static void OnValidateCertificate(const void* Sender, const std::string& AHostName,
                                      const std::string& ACertificateChainPem, bool& Accepted);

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
    // Keyed stream cipher (modulo 255) written as reversed upper-case hexadecimal; an empty password raises
    // std::invalid_argument.
    static std::string RC4Hash(const std::string& PlainText, const std::string& Password);
    // Each character becomes the Windows-1252 character (low byte of mChave - code - 1) mod 256; applying it
    // twice with the same key gives the text back.
    static std::string EndCrypt(const std::string& mStr, uint16_t mChave);
    // The first 35 characters right-justified in 30, scrambled into 35 by a fixed position table.
    static std::string troca(const std::string& origem);
    // The inverse placement of troca (every "." removed first); 35 characters.
    static std::string destroca(const std::string& origem);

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
