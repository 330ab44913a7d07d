// TRadOzarStrings: the framework's text toolbox, class functions only.
#pragma once

#include "RadOzar/CollectionsClass.h"
#include "RadOzar/ConstantsClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/StringListClass.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Alignment and content of a field of a fixed-width record line: the "L" styles pad on the left (the text
// right-aligned), the "R" styles on the right. Zero, currency and date styles pad with "0", nine styles
// with "9", the others with blanks.
enum class TTypeFillStyle {
    tfsLSpace, tfsLZero, tfsLNine, tfsLAlpha, tfsLGeral, tfsLMoeda, tfsLDate,
    tfsRSpace, tfsRZero, tfsRNine, tfsRAlpha, tfsRGeral, tfsRMoeda, tfsRDate
};

// Texts are UTF-8; lengths and positions count characters.
class TRadOzarStrings {
public:
    // ---- values ----
    // A value held as text as an SQL literal or a display text in one of the modes: an empty text and the
    // exact text "NULL" are NULL in every mode; the null modes write NULL for their "no value" numbers
    // (tsfNullZero: 0; tsfNullNegative and tsfNullID: -1 and -987654321; tsfNullIDZeroNegative: all three);
    // the quoted modes double single quotes; the SQL date, time, integer modes raise for a text that does
    // not read ("'x' is not a valid date"), the display modes give 0; the SQL decimal modes raise
    // ESqlValueRange for a number that no decimal column holds.
    static std::string FormatFieldStr(const std::string& AField, TTypeSTRField AReturnFieldType);
    // "NULL" for a date of 0 or less, else the date as "'dd.mm.yyyy'".
    static std::string GetDateNonUSSQL(double AData);
    // The time of day as "'hh:nn:ss'".
    static std::string GetTimeSQL(TDateTime ATime);
    // SHA-1 of the text's UTF-8 bytes, 40 lower-case hexadecimal digits.
    static std::string GetHashString(const std::string& AText);
    static int GetTypeSTRField(TTypeSTRField AType) { return static_cast<int>(AType); }
    static TTypeSTRField GetTypeSTRField(int AType) { return static_cast<TTypeSTRField>(AType); }
    // Empty for 0, else the decimal text.
    static std::string IntegerZeroToEmpty(int32_t AInteger) { return AInteger == 0 ? std::string() : std::to_string(AInteger); }

    // ---- tags ----
    // The items between ATagStart and ATagEnd (the search for the next start tag begins at the last
    // character of the end tag, so "|" as both tags makes a list). APosition picks one: 1 the first, -1
    // the last; 0 or past the count picks none (an empty result).
    // Extract gives the item (between its tags with AWithTags); Change, with a non-empty ANewValue, gives
    // all items rebuilt with that one replaced: each between its tags with AModelXML, else each after the
    // start tag and only the last followed by the end tag. An empty ANewValue extracts.
    static std::string ExtractBetweenTags(const std::string& AValue, const std::string& ATagStart, const std::string& ATagEnd,
                                          int APosition, bool AWithTags, bool AModelXML);
    static std::string ChangeBetweenTags(const std::string& AValue, const std::string& ANewValue, const std::string& ATagStart,
                                         const std::string& ATagEnd, int APosition, bool AWithTags, bool AModelXML);

    // ---- splitting and counting ----
    // Every character of ADelimiter delimits; n delimiters give n + 1 items (empty ones kept); an empty
    // text gives none.
    static std::vector<std::string> Split(const std::string& AValue, const std::string& ADelimiter);
    // How many times ASubText occurs in Text (0 when either is empty).
    static int CountStr(const std::string& ASubText, const std::string& Text);
    // Whether AText equals one of the strings (case-sensitive).
    static bool StringInSet(const std::string& AText, const std::vector<std::string>& AStringSet);

    // ---- numbers ----
    // The text without its leading "0" characters ("0012" gives "12", "000" gives "").
    static std::string EmptyLeadingZeros(const std::string& AValue);
    // The digits and the characters of ACharSet (single-byte ones), in order.
    static std::string OnlyNumber(const std::string& AValue, const std::string& ACharSet = std::string());

    // ---- padding ----
    // Padded to ALength characters with APad's first character: with AFront the pad goes in front and a
    // longer value keeps its first ALength characters; without, it goes behind and a longer value keeps
    // its last ALength.
    static std::string PadC(const std::string& AValue, int ALength, const std::string& APad, bool AFront);
    static std::string PadC(int64_t AValue, int ALength, const std::string& APad, bool AFront) {
        return PadC(std::to_string(AValue), ALength, APad, AFront);
    }
    static std::string LPad(const std::string& AValue, int ALength, const std::string& APad) { return PadC(AValue, ALength, APad, true); }
    static std::string LPad(int64_t AValue, int ALength, const std::string& APad) { return PadC(AValue, ALength, APad, true); }
    static std::string RPad(const std::string& AValue, int ALength, const std::string& APad) { return PadC(AValue, ALength, APad, false); }
    static std::string RPad(int64_t AValue, int ALength, const std::string& APad) { return PadC(AValue, ALength, APad, false); }
    static std::string SetSize(const std::string& AText, int ASize) { return RPad(AText, ASize, " "); }

    // ---- characters ----
    // Only "0"-"9", "A"-"Z" and "a"-"z".
    static std::string CleanText(const std::string& AString);
    // Same length: every character outside the printable set of record files becomes a blank.
    static std::string SpaceCleanChar(const std::string& AText);
    // Letters with accents (and "ç") become plain; blanks, digits and plain letters stay; the rest goes.
    static std::string ChangeAccents(const std::string& AText);
    // Upper case, the Portuguese letters with accents included ("ÿ" becomes "Y").
    static std::string SpecialUpperCase(const std::string& AText);
    // Each character's code in upper-case hexadecimal, at least two digits.
    static std::string StrToHex(const std::string& AValue);

    // ---- Brazilian data ----
    // A telephone number's area code, number or both, from its digits: 5 to 9 digits are the number; 10 an
    // area code of 2 and 8 digits; more, the last 9 digits and the area code before them. Formatted: the
    // number with "-" before its last four digits, the area code (of 10 digits or more) as "(11)".
    static std::string GetPartPhone(const std::string& APhone, TPartPhoneType APartyPhone, bool AFormated);
    // The area code of a state ("SP" gives 11); 0 for an unknown text (case-sensitive).
    static int GetDDDByUF(const std::string& AUF);
    // The 27 states, each as key and value; and "S"/"N" with "S - Sim"/"N - Não".
    static std::unique_ptr<TExDict> GetListUF();
    static std::unique_ptr<TExDict> GetListSimNao();

    // A currency amount in Portuguese words ("Dois Milhões e Quinhentos Mil Reais e Dez Centavos"); with
    // AShowMoeda the reals and cents are named, without it the fraction is in "Décimos". An amount below 0
    // or above 999999999999.99 gives an empty text and, with AShowMessage, a message box saying so. Cents
    // are rounded to the even hundredth; a fraction that rounds to a whole real (0.995) counts as one more
    // real. Never raises.
    static std::string GetValorExtenso(double AValor, bool AShowMoeda, bool AShowMessage);

    // ---- lists of parts ----
    // The text split at ATag's characters without its last part, the others joined by ATag (empty
    // leading parts vanish: ".a.b" gives "a").
    static std::string DeleteLastTag(const std::string& AValue, const std::string& ATag);
    // The items between separators, from index 0. The last character of the text ends the last item and
    // belongs to it, even when it is the separator ("a;" gives one item "a;"). An empty text gives one
    // unassigned element. With AForceResultPair an odd count gets an empty text at the end.
    static TArrayVariant Explode(char32_t ACharSeparator, const std::string& AContext, bool AForceResultPair);
    // The text exploded in pairs, each added to AStrings with StringsObjectAdd (key, then value):
    // "a;1;b;2" adds "1" under "a" and "2" under "b". With ARemoveSeparatorStartAndEnd the text's first and
    // then its last character go first. The separator text's first character is used; an empty one, or a
    // null list, raises std::invalid_argument.
    static void ExplodeToStrings(TStrings* AStrings, char32_t ACharSeparator, const std::string& AContext,
                                 bool ARemoveSeparatorStartAndEnd);
    static void ExplodeToStrings(TStrings* AStrings, const std::string& ACharSeparator, const std::string& AContext,
                                 bool ARemoveSeparatorStartAndEnd);

    // ---- numbers as texts ----
    // A number written any way ("1.234,56", "1,234.56", "1234.5") as "1.234,56" (AFormatMil; without it
    // "1234,56") with ANumberDec decimals: cut there (ARound false) or rounded half away from zero (ARound
    // true). A text that is no number counts as 0. A number too long to write in 18 digits raises with the
    // message "*** TLibStrings.OnlyCurrency: EXCEÇÃO GERADA ***", CR LF and the cause.
    static std::string OnlyDouble(const std::string& AValue, bool AFormat, bool ARound, int ANumberDec, bool AFormatMil);
    static std::string OnlyFloat(const std::string& AValue, bool AFormat, bool ARound, int ANumberDec, bool AFormatMil) {
        return OnlyDouble(AValue, AFormat, ARound, ANumberDec, AFormatMil);
    }
    // A number written any way as the short Brazilian form ("1,234.50" gives "1234,5"); "0" for no number.
    static std::string ToFloatStr(const std::string& AValue);
    // A whole number zero-padded to ALength digits ("00042"); a negative one as its text. Null gives "";
    // unless ANotEmpty, a result that is 0 gives "" except the exact "000".
    static std::string StrZero(const TVariant& AValue, int ALength, bool ANotEmpty);
    // The amount written by a number pattern ("#,##0.00"), then with AValue's decimal separator made
    // ADecimalSeparator: "," turns every "." into ",", "." every "," into "." (so "1.234.50").
    static std::string CurrencyToString(double AValue, const std::string& AFormat, const std::string& ADecimalSeparator);

    // ---- fixed-width record lines ----
    // Writes one field at characters APositionStart to APositionEnd (from 1) of ALine, widening the line with
    // blanks as needed; nothing when APositionEnd < APositionStart. The field is AContext as text (trimmed
    // for a text; Null is ""; an unassigned value "0"), padded or cut to the width by its style: alpha styles
    // without accents, currency styles in whole cents ("1234,5" gives "123450"), date styles of a number
    // written DDMMYYYY (1012024 is 1 January 2024) as DDMMYYYY (L) or YYYYMMDD (R), 0 as nothing. A date
    // value that is no date, or a currency value that is no number, raises "'x' is not a valid ...".
    static void StrFormatFill(int APositionStart, int APositionEnd, TTypeFillStyle AStyle, const TVariant& AContext,
                              std::string& ALine);

    // ---- key/value string lists (an item's text is its value, its TValueObject its key) ----
    // Adds an item AValue with the key AKey; a null list raises std::invalid_argument.
    static void StringsObjectAdd(TStrings* AStrings, const std::string& AKey, const std::string& AValue);
    // The key, or the text, of item AIndex; "" for a null list, an index out of range or an item without key.
    static std::string StringsObjectGetKey(const TStrings* AStrings, int AIndex);
    static std::string StringsObjectGet(const TStrings* AStrings, int AIndex) { return StringsObjectGetKey(AStrings, AIndex); }
    static std::string StringsObjectGetValue(const TStrings* AStrings, int AIndex);
    // The index of the first item whose key (or text) is exactly AKey (AValue), else AResultNotFound; a
    // null list raises std::invalid_argument.
    static int StringsObjectFindByKey(const TStrings* AStrings, const std::string& AKey, int AResultNotFound);
    static int StringsObjectFind(const TStrings* AStrings, const std::string& AKey, int AResultNotFound) {
        return StringsObjectFindByKey(AStrings, AKey, AResultNotFound);
    }
    static int StringsObjectFindByValue(const TStrings* AStrings, const std::string& AValue, int AResultNotFound);

    // ---- random codes and the scrambler ----
    // ALenght characters drawn uniformly from the digits, then the upper-case, then the lower-case letters,
    // as AType chooses; "" when it chooses none. Each thread has its own generator, seeded once from the
    // system's entropy: the codes are not secrets (secrets come from OpenSSL).
    static std::string GetRandomCode(int ALenght, TTypeRandomCodes AType);
    // A reversible scrambling of a text into lower-case hexadecimal, keyed by the 27-letter key of the
    // settings (TFrameworkSettings::RandomHashKey) or, when it is not set, by a random key made once and
    // kept in "radozar.key" in the config folder (owner-only). "C" scrambles, starting from a seed drawn
    // below AJewel (at most 256); "D" unscrambles. "" for an empty ASource, another action, a text "D"
    // cannot read, or a character of code 255 or above (the scrambler writes codes below 255 only).
    static std::string BuildRandomHash(const std::string& AAction, const std::string& ASource, int AJewel);
};
