// TRadOzarLibrary: the framework's utility library, class functions only, by theme in its units (the
// conditionals, nulls, object lifetime and comparison in RadOzarLibraryCore.cpp, dates and times in
// RadOzarLibraryDates.cpp, files and encodings in RadOzarLibraryFiles.cpp; the message boxes are those of
// TRadOzarMessage); and the small types of its unit.
//
// Dates are TDateTime values: days since 30 December 1899, the fraction the time of day; 0 stands for "no
// date" where an operation says so. Unix times are signed counts of seconds (or of milliseconds where the
// name says so) since 1 January 1970 00:00, the TDateTime 25569.
#pragma once

#include "RadOzar/CollectionsClass.h"
#include "RadOzar/ConstantsClass.h"
#include "RadOzar/MathematicClass.h"
#include "RadOzar/MessageClass.h"
#include "RadOzar/ObjectClass.h"
#include "RadOzar/VariablesClass.h"
#include "RadOzar/RadOzarLibraryReflection.h"
#include "platform/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// One value boxed as an object, so that it can ride on an item of a string list (the key of the key/value
// string lists); the list that carries it owns it.
class TValueObject : public TRadOzarObject {
public:
    explicit TValueObject(TVariant AValue) : FValue(std::move(AValue)) {}
    const TVariant& Value() const { return FValue; }
    void SetValue(TVariant AValue) { FValue = std::move(AValue); }

private:
    TVariant FValue;
};

// The structure of a model's table as the framework DAO reads it.
struct TSystemTableStructure {
    std::string TableName;
    std::string PKFieldName;
    std::string PKFieldNameWithType;
    std::vector<std::string> RequiredFields;
};

// A named value with untyped pointers beside it (the framework modules' named properties). The pointers
// are not owned.
struct TProperty {
    std::string Name;
    TVariant Value;
    std::vector<void*> PointerList;
};

// The framework's dictionary class for its modules to derive from.
class TRadOzarExDict : public TExDict {};

// A list of objects that ObjectEquals compares by class, not by identity. The objects are not owned.
class TPointerList : public std::vector<const TRadOzarObject*> {
public:
    using std::vector<const TRadOzarObject*>::vector;
};

class TRadOzarLibrary : public TRadOzarLibraryReflection {
public:
    // ---- conditionals ----
    // AParamTrue when ACondition holds, else AParamFalse, as their common type (a copy). Both arguments are
    // evaluated by the caller: IIF guards nothing. Two literal texts give a std::string.
    template <class A, class B>
    static std::common_type_t<A, B> IIF(bool ACondition, A AParamTrue, B AParamFalse) {
        if (ACondition) return AParamTrue;
        return AParamFalse;
    }
    static std::string IIF(bool ACondition, const char* AParamTrue, const char* AParamFalse) {
        return ACondition ? AParamTrue : AParamFalse;
    }

    // ---- nulls ----
    // The hint the framework's filter fields show while empty; Coalesce reads it as no value.
    static constexpr const char* kFilterPlaceholder = "filtro por intervalo (ex: 1-3;5;9)";
    // AValue converted to the kind of ADefault, or ADefault when AValue is no value: Null, a text that is
    // blank, or the filter placeholder. An unassigned AValue is a value (0 for an integer default, "" for a
    // text one). A value that does not convert raises EVariantTypeCastError ("abc" with an integer
    // default). An unassigned or Null ADefault leaves the value as it is.
    static TVariant Coalesce(const TVariant& AValue, const TVariant& ADefault);
    // The first value that is not Null after the same reading, unconverted; Null when all are; unassigned
    // for no values.
    static TVariant Coalesce(std::initializer_list<TVariant> AValues);
    static TVariant Coalesce(std::span<const TVariant> AValues);

    // ---- object lifetime ----
    // Empties the variable first, then frees the object it held; nothing for an empty one. An exception of
    // the destructor passes, the variable already empty.
    template <class T>
    static void FreeAndNilEx(T*& AObject) {
        T* object = AObject;
        AObject = nullptr;
        delete object;
    }
    template <class T>
    static void FreeAndNilEx(std::unique_ptr<T>& AObject) {
        std::unique_ptr<T> object = std::move(AObject);
        object.reset();
    }
    template <class T>
    static void FreeAndNilEx(std::shared_ptr<T>& AObject) {
        std::shared_ptr<T> object = std::move(AObject);
        object.reset();
    }

    // ---- comparison ----
    // True for two nulls, false for one; otherwise Sender's Equals (by default: the same object).
    static bool ObjectEquals(const TRadOzarObject* Sender, const TRadOzarObject* AComponent);
    template <class A, class B>
    static bool ObjectEquals(const std::shared_ptr<A>& Sender, const std::shared_ptr<B>& AComponent) {
        return ObjectEquals(static_cast<const TRadOzarObject*>(Sender.get()), static_cast<const TRadOzarObject*>(AComponent.get()));
    }
    // False for a null Sender; otherwise whether Sender's Equals holds for one non-null object of the list.
    static bool ObjectEquals(const TRadOzarObject* Sender, std::span<const TRadOzarObject* const> AComponents);
    static bool ObjectEquals(const TRadOzarObject* Sender, std::initializer_list<const TRadOzarObject*> AComponents) {
        return ObjectEquals(Sender, std::span<const TRadOzarObject* const>(AComponents.begin(), AComponents.size()));
    }
    // False for a null Sender; otherwise whether one non-null object of the list is of Sender's class (by
    // class name, whoever the object is).
    static bool ObjectEquals(const TRadOzarObject* Sender, const TPointerList& AComponents);
    // AFrom <= AValue <= ATo.
    static bool InRange(int32_t AValue, int32_t AFrom, int32_t ATo) { return TRadOzarMath::InRange(AValue, AFrom, ATo); }

    // ---- the signed-in user ----
    // Whether the user of the calling thread's current TVariables holds a support role (support, technician,
    // supervisor, developer or finance); false outside a request's variables.
    static bool IsUserOrvane();
    // The property value of the configuration item that applies to the code, property, competence and
    // contract (any user and entity), read on the current variables' connection; empty when none applies.
    // Raises std::runtime_error without current variables and passes the read's errors on.
    static std::string GetSysConfigItem(const std::string& ASigla, const std::string& AProp, TDateTime ACompetencia,
                                        int32_t AIDContrato);

    // ---- dates and times ----
    // Round((dtDate - 25569) x 86400), halves to the even neighbour; x 1000 with AConvertMilliseconds.
    static int64_t DateTimeToUnix(TDateTime dtDate);
    static int64_t DateTimeToUnix(TDateTime dtDate, bool AConvertMilliseconds);
    // The milliseconds plus ATimeZoneHourFix hours.
    static int64_t DateTimeToUnixMilliseconds(TDateTime dtDate, int ATimeZoneHourFix);
    // USec / 86400 + 25569; with AConvertMilliseconds, of USec div 1000 (toward zero).
    static TDateTime UnixToDateTime(int64_t USec);
    static TDateTime UnixToDateTime(int64_t USec, bool AConvertMilliseconds);
    // The milliseconds form of USec + ATimeZoneHourFix hours (a caller that added 4 going one way adds -4
    // coming back).
    static TDateTime UnixToDateTimeMilliseconds(int64_t USec, int ATimeZoneHourFix);
    static int GetTimeZoneHours() { return 4; }
    // Both dates given (not 0) and the first not after the second.
    static bool ValidaPeriodo(TDateTime ADataInicial, TDateTime ADataFinal);
    // The calendar months the period touches (0 or less when the end lies in an earlier month).
    static int MonthsOfBetween(TDateTime ADateStart, TDateTime ADateEnd);
    // The time between the dates in words ("3 anos, 2 meses e 12 dias"); empty for equal dates.
    static std::string DateExtend(TDateTime ADateThen, TDateTime ADateNow);
    // A date written as eight digits DDMMYYYY; 0 when it is no valid date.
    static TDateTime DateFromStr(const std::string& ADate);
    // A date written "yyyy-mm-dd"; 0 for an empty text; raises for a text that is not such a date.
    static TDateTime AmericanDateToBrasilianDate(const std::string& AStrDate);
    // The date and time read at the positions of the tokens yyyy, mm, dd, hh, nn, ss, zzz of the format;
    // 0 without a year above 1, a month and a day, or when the parts make no date.
    static TDateTime GetDateTimeFromString(const std::string& ADate, const std::string& AFormat);
    // The greater or the lesser of two dates, a date of 0 or less counting as missing; equal dates give
    // the second, none gives 0.
    static TDateTime GetDateComparing(TDateTime ADateOne, TDateTime ADateTwo, TTypeComparing AResultComparing);
    // The period split in the commercial reckoning, or in the one chosen.
    static TRecDateSplit GetDateSplit(TDateTime ADateStart, TDateTime ADateEnd);
    static TRecDateSplit GetDateSplit(TDateTime ADateStart, TDateTime ADateEnd, TTypePeriodoCalculo APeriodoCalculo);
    // The time of day as hhnnsszzz; the calling thread then waits a millisecond, so two calls of one thread
    // never give the same value within a day.
    static int GetDistinctTempValue();

    // ---- digests, encodings, paths and the process ----
    // MD5 of the text (7-bit; other characters "?") or of a file's content: 32 upper-case hex digits. A
    // missing or unreadable file raises.
    static std::string Md5(const std::string& strText);
    static std::string HashFileMD5(const std::string& AFileName);
    // Two upper-case hexadecimal digits.
    static std::string ByteToHex(uint8_t AByte);
    // The file's content (at most its first 152556566 bytes), each byte as two upper-case hex digits.
    static std::string FileToHEX(const std::string& AFileName);
    // Base64 of the text (one line, "=" padding) with every "/" written "!xv!", and back; a text that is
    // not Base64 raises.
    static std::string EncoderBase64(const std::string& S);
    static std::string DecoderBase64(const std::string& StringBase64);
    // The path with doubled delimiters made single (one pass), blanks around it removed, and one
    // delimiter at the end; empty for an empty path.
    static std::string TrailingPath(const std::string& APath);
    // The computer's name (at most 15 characters).
    static std::string GetComputerName();
    // The process's resident size in the largest fitting unit, or "-1 Bytes (Unable to get process info)".
    static std::string GetMemoryUsedCurrent();
    // A byte count in the largest unit (B, KB, ... ZB, steps of 1024) that it does not exceed 1024 times:
    // "1024 B", "1 KB", "1,5 KB".
    static std::string ConvertToBytes(int64_t ABytes);

    // ---- message boxes ----
    static void ShowMessage(const TRecMessageParams& AParams) { TRadOzarMessage::ShowMessage(AParams); }
    static void ShowMessage(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType) {
        TRadOzarMessage::ShowMessage(AMessage, ATitle, AType);
    }

    // ---- the framework's log file ----
    // The log file: the executable's name with the extension ".log", in the config folder.
    static std::string LogFileName();
    // Makes the log file anew with its header: a separator line, "Arquivo de log criado em " and the
    // date and time, the separator again, an empty line. Raises std::runtime_error when it cannot write.
    static void CreateLogFile();
    // The filter of WriteToLog: a descendant class passes its own to the three-argument form.
    using TLogFilter = bool (*)(const std::string& AMessage);
    // Appends "dd/mm/yyyy hh:nn:ss: " + the message as one line (its line breaks written as blanks, secrets
    // as "***"; see LogRedaction.h), making the file with its header first when it is missing or empty.
    // With AValid, only messages that the filter accepts are written. Lines of concurrent writers, threads
    // or processes, never interleave. Raises std::runtime_error when it cannot write.
    static void WriteToLog(const std::string& AMessage, bool AValid);
    static void WriteToLog(const std::string& AMessage, bool AValid, TLogFilter AFilter);
    // True only with the framework's current state, when its WebSocket log switch is on and the message
    // contains "[TXvSocket.", or its eZavodo switch is on and the message contains "[TAtosPessoalView." or
    // "[TAtosPessoalController." (letter case ignored).
    static bool ValidWriteToLog(const std::string& AMessage);

    // ---- version information (see VersionResource.h) ----
    // The key text of an item ("FileVersion").
    static std::string FileInfoKey(TFileInfo AKey);
    // Appends the "key: value" lines of the file's version information; true when the file has it and the
    // list is not empty afterwards (lines it held before count).
    static bool FileVerInfo(const std::string& FileName, std::vector<std::string>& FileInfo);
    // The value of one item, or an empty text.
    static std::string GetFileVerInfo(const std::string& AFileName, TFileInfo AKey);
    // Whether the Attributes item names the build kind; IsVersionRC is IsVersionPreRelease; IsVersionWeb is
    // a special build whose InternalName contains " WEB *".
    static bool IsVersionDebug(const std::string& AFileName);
    static bool IsVersionSpecial(const std::string& AFileName);
    static bool IsVersionPrivate(const std::string& AFileName);
    static bool IsVersionPreRelease(const std::string& AFileName);
    static bool IsVersionPatched(const std::string& AFileName);
    static bool IsVersionRC(const std::string& AFileName);
    static bool IsVersionWeb(const std::string& AFileName);

    // ---- files ----
    // Writes a stored document to a file: with ASerialized its content is hexadecimal text (two digits a
    // byte, an odd last digit alone) unless it starts with "%PDF"; otherwise the content as it is. The file
    // must lie, links resolved, under the repository or the temporary folder (TServerSettings; "Files" and
    // "TEMP" of the config folder by default; a relative name lies under the repository); anything else is
    // refused. A missing folder of the file is made first. A null value writes nothing and gives false. A
    // failure (a refused name, a bad digit, a write) raises with ARaiseError, else gives false; the bytes
    // read before a bad digit are written.
    static bool SaveBlopToFile(const platform::db::TField& ABlob, const std::string& APathFileName, bool ASerialized,
                               bool ARaiseError);
    static bool SaveBlopToFile(const TVariant& ABlob, const std::string& APathFileName, bool ASerialized,
                               bool ARaiseError);
    static bool SaveBlopToFile(const platform::db::TValue& ABlob, const std::string& APathFileName,
                               bool ASerialized, bool ARaiseError);
    // Adds files to an archive (made when missing), each under its own file name, deflated, an entry of the
    // same name replaced; or, when the first name is a folder ending in a delimiter, makes the archive anew
    // from every file below that folder, named by its relative path (the other names are ignored). True;
    // a failure raises std::runtime_error with its own text.
    static bool ZipFileCompress(const std::string& AZipFile, const std::string& AFileName);
    static bool ZipFileCompress(const std::string& AZipFile, const std::vector<std::string>& AFilesName);
    // Extracts every entry into APath with its folders; true. Entries that are absolute, have a ".." part,
    // or are links leading out of APath are refused, all named, before anything is written. Any failure (a
    // missing archive too) raises "Não foi possível extrair os dados do arquivo: \"<AZipFile>\".\r\n" and
    // the failure's own text.
    static bool ZipFileDeCompress(const std::string& AZipFile, const std::string& APath);
    // A path kept under key ASubChave of section AChave in the personal settings file of the framework's
    // current state (its folder made when missing), and read back as its folder part (up to the last
    // delimiter), or the current state's local temporary folder when that part is empty. Both raise
    // without a current state or personal settings file.
    static void SaveINIPathPersonal(const std::string& AChave, const std::string& ASubChave, const std::string& APath);
    static std::string LoadINIPathPersonal(const std::string& AChave, const std::string& ASubChave);

    // ---- the process ----
    // While a debugger is attached, the name of the routine ALevel levels up the call stack (0: the caller),
    // without its qualifiers when AOnlyProcName; otherwise, or when it has no name, an empty text.
    static std::string GetProcedureName(int ALevel, bool AOnlyProcName);

    // ---- composed message boxes (TRadOzarMessage) ----
    static TModalResult MessageDlg(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType,
                                   TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx) {
        return TRadOzarMessage::MessageDlg(AMessage, ATitle, AType, AButtons, ADefButton, AHelpCtx);
    }
    static bool Pergunta(const std::string& AMessage) { return TRadOzarMessage::Pergunta(AMessage); }
    static bool ShowMessageQuestion(const std::string& AMessage) { return TRadOzarMessage::Pergunta(AMessage); }
    // The lines (each ended by CR LF) in a box for the current user: title "ATENÇÃO", information, OK,
    // "Courier New", 500 by 200.
    static void ShowMessageEx(const std::vector<std::string>& AMessage);
    // An error for the current user: title "ERRO", information, OK, "Courier New", 300 by 200. The message,
    // then (after a blank line when the message is not empty) "DIREZAD INTERNA: " and the exception's text;
    // a stack trace, when given, becomes the debug trace after "*-*-*-*-* Trace *-*-*-*-*" and a blank line.
    static void ShowMessageException(const std::string& AMessage, const std::exception* AException,
                                     const std::string& AStackTrace = std::string());
};
