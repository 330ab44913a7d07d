// TRadOzarLibrary: the framework's utility library, class functions only, by theme in its units (dates and
// times in RadOzarLibraryDates.cpp, files and encodings in RadOzarLibraryFiles.cpp; the message boxes are
// those of TRadOzarMessage).
//
// Dates are TDateTime values: days since 30 December 1899, the fraction the time of day; 0 stands for "no
// date" where an operation says so. Unix times are signed counts of seconds (or of milliseconds where the
// name says so) since 1 January 1970 00:00, the TDateTime 25569.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "RadOzar/MessageClass.h"
#include "RadOzar/RadOzarLibraryReflection.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

class TRadOzarLibrary : public TRadOzarLibraryReflection {
public:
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
};
