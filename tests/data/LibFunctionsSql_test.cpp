// The Firebird literal builders of TLibFunctions: quoting, the no-value marker, numbers with a point,
// month-first dates, times with a leading blank and the list-and-range condition.
#include "Zedirivez/lib/LibFunctionsSql.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/Raised.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using testing_support::RaisedMessage;

// Every literal of the server is quoted here (the connection layer's user statements and the filter
// language among them); the filter takes one enclosing pair of quotes off first.
TEST(QuotedStr, DoublesEveryQuoteAndDequotedStrTakesOneEnclosingPairOff) {
    // Both results start from the same raw text; the third column is not the reverse of the
    // second. A lone quote is no pair and stays, and in " 'x' " the outer blanks keep the quotes
    // from enclosing the text. For "''''" the outer pair goes and the doubled quote inside becomes
    // one.
    struct Case {
        const char* text;
        const char* quoted;
        const char* dequoted;
    } cases[] = {
        {"abc", "'abc'", "abc"},
        {"", "''", ""},
        {"O'Brien", "'O''Brien'", "O'Brien"},
        {"'", "''''", "'"},
        {"''", "''''''", ""},
        {"'a''b'", "'''a''''b'''", "a'b"},
        {"'a'b'", "'''a''b'''", "a'b"},
        {"''''", "''''''''''", "'"},
        {" 'x' ", "' ''x'' '", " 'x' "},
        {"'x", "'''x'", "'x"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TLibFunctions::QuotedStr(c.text), c.quoted) << "[" << c.text << "]";
        EXPECT_EQ(TLibFunctions::DequotedStr(c.text), c.dequoted) << "[" << c.text << "]";
    }
}

TEST(StringToFBValue, QuotesTheTrimmedTextOrFallsBackToTheDefaultOrNull) {
    // The text -987654321 marks a missing value, also with blanks around it, and then the fallback
    // is used. The longer -9876543210 is ordinary text and gets quoted. A fallback is trimmed and
    // quoted in the same way, and a blank one gives an unquoted null.
    struct Case {
        const char* value;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"abc", "", "'abc'"},
        {"  O'Brien  ", "", "'O''Brien'"},
        {"''", "", "''''''"},
        {"-987654321", "x", "'x'"},
        {" -987654321 ", "", "null"},
        {"-9876543210", "", "'-9876543210'"},
        {"", " d ", "'d'"},
        {"", "it's", "'it''s'"},
        {"   ", "  ", "null"},
        {"", "", "null"},
        {"a;DROP TABLE X", "", "'a;DROP TABLE X'"},
    };
    for (auto& c : cases)
        EXPECT_EQ(TLibFunctions::StringToFBValue(c.value, c.fallback), c.expected) << "[" << c.value << "]";
}

TEST(IntToFBValue, PositiveNumbersAsDigitsOtherwiseNullOrZero) {
    // Zero, negative numbers and the no-value marker all count as missing. The flag then chooses
    // between the keyword Null and the digit 0. The value 9876543210 is beyond 32 bits and must
    // come through whole.
    struct Case {
        long long value;
        bool nullWhenMissing;
        const char* expected;
    } cases[] = {
        {5, true, "5"},          {5, false, "5"},   {9876543210LL, false, "9876543210"},
        {0, true, "Null"},       {-5, true, "Null"}, {-987654321, true, "Null"},
        {0, false, "0"},         {-5, false, "0"},
    };
    for (auto& c : cases)
        EXPECT_EQ(TLibFunctions::IntToFBValue(c.value, c.nullWhenMissing), c.expected) << c.value << " " << c.nullWhenMissing;
}

TEST(CurToFBCur, WholeTenthsGetTwoDecimalsOtherFractionsTheShortestText) {
    // The choice is made after rounding to four places: 12.30004 becomes 12.3000, which is whole
    // tenths and is written 12.30, while 12.3004 keeps a digit in the fourth place and is written
    // as it is.
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {12, "12.00"},       {12.3, "12.30"},     {12.35, "12.35"},   {12.345, "12.345"},
        {1234.5, "1234.50"}, {-0.5, "-0.50"},     {0, "0.00"},        {-12.345, "-12.345"},
        {1234567.89, "1234567.89"}, {0.125, "0.125"}, {100000, "100000.00"},
        // A fraction that rounds to a whole number at four places counts as tenths: two decimals, rounded.
        {12.99999, "13.00"}, {12.30004, "12.30"}, {12.3004, "12.3004"},
    };
    for (auto& c : cases) EXPECT_EQ(TLibFunctions::CurToFBCur(c.value), c.expected) << c.value;
}

TEST(CurToFBCurStr, TurnsBrazilianNumberTextIntoAPlainDecimal) {
    // Points are dropped as thousands separators and the comma becomes the decimal point. Unlike
    // CurToFBCur, no decimals are added: "12,5" stays "12.5" and "12" stays "12".
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1.234,56", "1234.56"}, {" 12,5 ", "12.5"}, {"-3", "-3"}, {"12", "12"}, {"0,05", "0.05"}, {"1.000.000", "1000000"},
    };
    for (auto& c : cases) EXPECT_EQ(TLibFunctions::CurToFBCurStr(c.text), c.expected) << c.text;
}

TEST(CurToFBCurStr, RefusesEmptyTextAndAnythingThatIsNotANumber) {
    for (const char* blank : {"", "   "})
        EXPECT_EQ(RaisedMessage([&] { TLibFunctions::CurToFBCurStr(blank); }), "O Valor não pode ser vazio") << "[" << blank << "]";
    // Whatever is not digits, one decimal point and a leading sign would reach the statement text as code.
    for (const char* bad : {"1;DROP", "1 OR 1=1", "abc", ",", "-", "1,2,3", "--1", "1-", "1e5", "12'"}) {
        // RaisedMessage answers "<no exception>" when nothing was raised, so the first check
        // proves a refusal. The second proves that the text was refused for its content and not
        // taken for an empty one.
        std::string message = RaisedMessage([&] { TLibFunctions::CurToFBCurStr(bad); });
        EXPECT_NE(message, "<no exception>") << bad;
        EXPECT_NE(message, "O Valor não pode ser vazio") << bad;
    }
}

// A number beyond what a decimal column holds never reaches the statement: no text at all (1e308 once gave
// the buffer's leftover bytes, 1e40 a 41-digit literal the database refuses), whatever the builder.
TEST(DecimalLiterals, NumbersBeyondTheDecimalLimitAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles of this size are 0.125 apart, so the next one after .5 is .625. The limit ends in
    // .58 and lies between the two, which makes these the closest values on either side of it.
    const double justAbove = std::nextafter(922337203685477.5, 1e300);  // 922337203685477.625
    // Infinity and not-a-number belong in the list because an ordinary range comparison with a NaN
    // is false both ways and could let it pass.
    for (double v : {1e308, -1e308, 1e40, 1e15, justAbove, -justAbove, inf, -inf, std::nan("")}) {
        EXPECT_FALSE(TLibFunctions::FitsSqlDecimal(v)) << v;
        EXPECT_THROW(TLibFunctions::CurToFBCur(v), ESqlValueRange) << v;
    }
    // The refused value appears in short exponent form and the limits with a decimal comma.
    EXPECT_EQ(RaisedMessage([] { TLibFunctions::CurToFBCur(1e308); }),
              "O valor 1e+308 está fora do intervalo que o banco de dados aceita (de -922337203685477,58 a "
              "922337203685477,58)");
    // The largest accepted double must still be written exactly, with two decimals and no
    // exponent.
    EXPECT_EQ(TLibFunctions::CurToFBCur(922337203685477.5), "922337203685477.50");
    EXPECT_EQ(TLibFunctions::CurToFBCur(-922337203685477.5), "-922337203685477.50");
    // An empty text means that the value is accepted.
    EXPECT_EQ(TLibFunctions::SqlDecimalError(12.5), "");

    // Text is limited both in size and in significant digits. Zeros in front do not count, so
    // "0,000000000000000000001" has one significant digit and passes, while 19 digits after the
    // comma are refused. Accepted text keeps its leading zeros.
    struct Case {
        const char* text;
        const char* expected;  // nullptr: refused as out of range
    } texts[] = {
        {"1000000000000000000000000000000000000000", nullptr},
        {"922.337.203.685.478", nullptr},
        {"-922337203685478", nullptr},
        {"0,1234567890123456789", nullptr},  // 19 significant digits: no literal holds them
        {"922.337.203.685.477,5", "922337203685477.5"},
        {"-922337203685477,5", "-922337203685477.5"},
        {"0,000000000000000000001", "0.000000000000000000001"},
        {"000000000000000000000012,5", "000000000000000000000012.5"},
    };
    for (auto& c : texts) {
        // A null expectation selects the refusal check, which asks for ESqlValueRange itself and
        // not just any exception.
        if (c.expected) EXPECT_EQ(TLibFunctions::CurToFBCurStr(c.text), c.expected) << c.text;
        else EXPECT_THROW(TLibFunctions::CurToFBCurStr(c.text), ESqlValueRange) << c.text;
    }
}

// The largest literals the builders write are read by the narrowest decimal columns of the schema.
TEST(DecimalLiterals, TheLargestAcceptedValuesFitTheDecimalColumns) {
    // The test needs a running Firebird server. Being an ASSERT, it ends the test here when there
    // is none, before a connection is opened.
    ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
    auto db = TLibFunctionsDatabase::newConnection();
    // The last literal has 16 significant digits behind four zeros, so it tests many decimal
    // places, while the others test the size.
    for (const std::string& literal :
         {TLibFunctions::CurToFBCur(922337203685477.5), TLibFunctions::CurToFBCur(-922337203685477.5),
          TLibFunctions::CurToFBCurStr("922.337.203.685.477,5"), TLibFunctions::CurToFBCurStr("0,00001234567890123456")}) {
        // RDB$DATABASE holds exactly one row, so the query returns each cast once. With four
        // decimals, 922337203685477.5 is held as the integer 9223372036854775000, just under the
        // 64-bit maximum of 9223372036854775807.
        auto row = db->GetValueFromSql("SELECT CAST(" + literal + " AS NUMERIC(15,4)) AS A, CAST(" + literal +
                                       " AS NUMERIC(15,2)) AS B FROM RDB$DATABASE");
        EXPECT_FALSE(row["A"].IsNull()) << literal;
        // The column keeps two decimals, so the value read back may differ from the literal by the
        // rounding. The smallest literal comes back as 0.
        EXPECT_NEAR(row["B"].ToDouble(), std::stod(literal), 0.01) << literal;
    }
}

TEST(TimeToFBTime, DateTimeGivesTheTimeOfDayWithALeadingBlank) {
    // The date part is dropped and the blank stands inside the quotes. Midnight is a real time and
    // is written out, not turned into null.
    EXPECT_EQ(TLibFunctions::TimeToFBTime(TBrFormat::EncodeDateTime(2026, 1, 2, 14, 5, 9)), "' 14:05:09'");
    EXPECT_EQ(TLibFunctions::TimeToFBTime(TBrFormat::EncodeDateTime(2026, 1, 2, 0, 0, 0)), "' 00:00:00'");
    EXPECT_EQ(TLibFunctions::TimeToFBTime(TDateTime(0.75)), "' 18:00:00'");
}

TEST(TimeToFBTime, TextIsReadAsATimeElseAsAFractionOfADay) {
    // Text that is no time is read as a number of days with a decimal comma, and only the fraction
    // counts: "1,75" gives 18:00 and "3" gives midnight. Other text also gives midnight, while
    // blank text gives null.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"14:05:09", "' 14:05:09'"}, {" 08:30 ", "' 08:30:00'"}, {"0,5", "' 12:00:00'"}, {"1,75", "' 18:00:00'"},
        {"3", "' 00:00:00'"},        {"abc", "' 00:00:00'"},     {"", "null"},          {"   ", "null"},
    };
    // The explicit std::string selects the overload that takes text.
    for (auto& c : cases) EXPECT_EQ(TLibFunctions::TimeToFBTime(std::string(c.text)), c.expected) << "[" << c.text << "]";
}

TEST(DateToFBDate, DateTimeIsWrittenMonthFirstWithTheTimeWhenAsked) {
    TDateTime d = TBrFormat::EncodeDateTime(2026, 12, 31, 10, 4, 5);
    EXPECT_EQ(TLibFunctions::DateToFBDate(d, false), "'12/31/2026'");
    EXPECT_EQ(TLibFunctions::DateToFBDate(d, true), "'12/31/2026 10:04:05'");
    // The fourth of March shows the order, since 03/04 has the month first. A date without a time
    // still gets 00:00:00 when the time is asked for.
    EXPECT_EQ(TLibFunctions::DateToFBDate(TBrFormat::EncodeDateTime(2026, 3, 4), true), "'03/04/2026 00:00:00'");

    // This overload writes to its last argument and returns whether it succeeded. The starting
    // text shows that the old content is replaced.
    std::string out = "untouched";
    EXPECT_TRUE(TLibFunctions::DateToFBDate(d, true, out));
    EXPECT_EQ(out, "'12/31/2026 10:04:05'");
}

TEST(DateToFBDate, UnixSecondsAreTakenAsUtc) {
    EXPECT_EQ(TLibFunctions::DateToFBDateUnix(0, false), "'01/01/1970'");
    EXPECT_EQ(TLibFunctions::DateToFBDateUnix(0, true), "'01/01/1970 00:00:00'");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds after the start of 2026 in UTC. Using UTC
    // keeps the result the same in any time zone of the host.
    EXPECT_EQ(TLibFunctions::DateToFBDateUnix(1767225600 + 3723, true), "'01/01/2026 01:02:03'");
    // Negative seconds are valid and count back from 1970, so one day earlier gives the last day
    // of 1969.
    EXPECT_EQ(TLibFunctions::DateToFBDateUnix(-86400, false), "'12/31/1969'");
}

TEST(DateToFBDate, TextIsReadAsUnixSecondsBrazilianDateOrIsoElseNull) {
    // Plain digits are Unix seconds, so "0" is a date and not a missing value. An ISO text with an
    // offset is moved to UTC: 22:00 at -03:00 becomes 01:00 of the next day. Without an offset the
    // time is kept. Enclosing quotes are taken off first, and an impossible day such as 31/02
    // gives null.
    struct Case {
        const char* text;
        bool withTime;
        const char* expected;
    } cases[] = {
        {"31/12/2026", false, "'12/31/2026'"},
        {"31/12/2026 08:30:00", true, "'12/31/2026 08:30:00'"},
        {"0", false, "'01/01/1970'"},
        {"1767225600", true, "'01/01/2026 00:00:00'"},
        {"2026-12-31T10:00:00", false, "'12/31/2026'"},
        {"2026-12-31T10:00:00", true, "'12/31/2026 10:00:00'"},
        {"2026-12-31T22:00:00-03:00", true, "'01/01/2027 01:00:00'"},
        {"'31/12/2026'", false, "'12/31/2026'"},
        {" '0' ", false, "'01/01/1970'"},
        {"'2026-12-31T10:00:00'", true, "'12/31/2026 10:00:00'"},
        {"abc", false, "null"},
        {"'abc'", false, "null"},
        {"31/02/2026", false, "null"},
        {"", false, "null"},
        {"   ", true, "null"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TLibFunctions::DateToFBDate(std::string(c.text), c.withTime, false), c.expected) << "[" << c.text << "]";
        // Text that is not a date is not an error, also when errors are asked for.
        EXPECT_EQ(TLibFunctions::DateToFBDate(std::string(c.text), c.withTime, true), c.expected) << "[" << c.text << "]";
    }
}

TEST(FormataStringSqlIntervalo, BuildsRangesAndAListOnTheColumn) {
    // Commas and semicolons separate entries. Ranges are written first and the single numbers are
    // gathered in one IN list. The ends of a range may come in either order, and "4-6-9-2" spans
    // its lowest and highest numbers. Characters that are not digits are dropped, so "1a2" is 12
    // and an entry without digits disappears. A range with a zero or missing end is left out
    // whole.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1,3-5;8", "(NUM BETWEEN 3 AND 5 OR NUM IN (1,8))"},
        {"5-3", "(NUM BETWEEN 3 AND 5)"},
        {"1-3,5-7", "(NUM BETWEEN 1 AND 3 OR NUM BETWEEN 5 AND 7)"},
        {"1--3", "(NUM BETWEEN 1 AND 3)"},
        {"4-6-9-2", "(NUM BETWEEN 2 AND 9)"},
        {" 1 , 2 ", "(NUM IN (1,2))"},
        {"7", "(NUM IN (7))"},
        {"1a2", "(NUM IN (12))"},
        {"1;DROP TABLE X", "(NUM IN (1))"},
        {"0-4", ""},
        {"3-0", ""},
        {"7-", ""},
        {"-5", ""},
        {"0-4,6", "(NUM IN (6))"},
        {"abc", ""},
        {"", ""},
        {",;,", ""},
    };
    // When no entry remains, the result is an empty text without brackets, so a caller has to
    // check for it before joining it with AND.
    for (auto& c : cases) EXPECT_EQ(TLibFunctions::FormataStringSqlIntervalo("NUM", c.text), c.expected) << "[" << c.text << "]";
}
