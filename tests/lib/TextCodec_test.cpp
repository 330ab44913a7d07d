// Text conversions: UTF-8 and code points, ISO-8859-1 towards the database, Base64 and Base64url.
#include "Zedirivez/lib/TextCodec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(TextCodec, Utf8AndCodePointsBothWays) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u32string cps;
    };
    // The NUL case passes its length of 3 explicitly, because building the string from the literal
    // alone would stop at the NUL and leave just "a".
    const std::vector<Case> cases = {
        {"ASCII", "Ana", U"Ana"},
        {"two bytes", "ação", U"ação"},
        {"three bytes", "€ 5", U"€ 5"},
        {"four bytes", "😀", U"\U0001F600"},
        {"NUL kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"empty", "", U""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTextCodec::Utf8ToCodePoints(c.utf8), c.cps);
        EXPECT_EQ(TTextCodec::CodePointsToUtf8(c.cps), c.utf8);
        // Length counts code points rather than bytes: "ação" takes 6 bytes in UTF-8 but has
        // length 4.
        EXPECT_EQ(TTextCodec::Length(c.utf8), c.cps.size());
    }
}

TEST(TextCodec, InvalidUtf8BytesAreKeptAsLatin1Characters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string cps;
        std::string latin1;
    };
    // A byte that belongs to no valid sequence becomes the code point of the same value, so E7
    // turns into U+00E7. In the mixed case the pair C3 A9 and the lone E9 both give U+00E9. The
    // way back to UTF-8 is therefore not checked here: it could not tell which of the two
    // spellings was read.
    const std::vector<Case> cases = {
        {"Latin-1 text", "a\xE7\xE3o", U"a\u00E7\u00E3o", "a\xE7\xE3o"},  // "ação" from an ISO8859_1 column
        {"lone continuation byte", "N\xBA 5", U"N\u00BA 5", "N\xBA 5"},   // "Nº 5"
        {"truncated sequence at the end", "a\xC3", U"a\u00C3", "a\xC3"},
        {"overlong form", "\xC0\x80", U"\u00C0\u0080", "\xC0\x80"},
        {"lead byte followed by ASCII", "\xE9t\xE9", U"\u00E9t\u00E9", "\xE9t\xE9"},
        {"valid and invalid mixed", "é\xE9", U"\u00E9\u00E9", "\xE9\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTextCodec::Utf8ToCodePoints(c.bytes), c.cps);
        // Length counts the same characters.
        EXPECT_EQ(TTextCodec::Length(c.bytes), c.cps.size());
        EXPECT_EQ(TTextCodec::Utf8ToLatin1(c.bytes), c.latin1);
    }
}

TEST(TextCodec, Latin1BothWays) {
    EXPECT_EQ(TTextCodec::Latin1ToUtf8("Jo\xE3o \xC1vila"), "João Ávila");
    EXPECT_EQ(TTextCodec::Latin1ToUtf8("N\xBA\xFF"), "Nº\u00FF");
    EXPECT_EQ(TTextCodec::Utf8ToLatin1("João Ávila"), "Jo\xE3o \xC1vila");
    // Each character outside Latin-1 becomes one "?", whatever its UTF-8 length.
    EXPECT_EQ(TTextCodec::Utf8ToLatin1("€ 10 – ok 😀"), "? 10 ? ok ?");
    // Every Latin-1 byte survives the trip.
    std::string all;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    // The text starts with a NUL byte, which has to survive as well.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(TTextCodec::Utf8ToLatin1(TTextCodec::Latin1ToUtf8(all)), all);
    // The 128 bytes from 0x80 up take two bytes each in UTF-8, so the converted text is 384 bytes
    // long but still 256 characters.
    EXPECT_EQ(TTextCodec::Length(TTextCodec::Latin1ToUtf8(all)), 256u);
}

TEST(TextCodec, Base64) {
    // The test vectors of RFC 4648.
    struct Case {
        std::string bytes;
        std::string b64;
    };
    // Lengths 0 to 6 cover each remainder of a division by three twice: one byte left over gives
    // two digits and "==", two bytes left over give three digits and "=".
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg=="},
                                           {"fo", "Zm8="},
                                           {"foo", "Zm9v"},
                                           {"foob", "Zm9vYg=="},
                                           {"fooba", "Zm9vYmE="},
                                           {"foobar", "Zm9vYmFy"}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(TTextCodec::EncodeBase64(c.bytes), c.b64);
        EXPECT_EQ(TTextCodec::DecodeBase64(c.b64), c.bytes);
    }
    EXPECT_EQ(TTextCodec::DecodeBase64("Zm9vYg"), "foob") << "padding is optional";
    EXPECT_EQ(TTextCodec::DecodeBase64("Zm9v\r\nYmFy "), "foobar") << "line breaks and blanks are skipped";
    // The bytes are chosen to reach both special digits: FB FF 00 splits into the 6-bit values 62,
    // 63, 60 and 0, written "+/8A". The explicit length keeps the zero byte in the string.
    const std::string binary("\xFB\xFF\x00\x10", 4);
    EXPECT_EQ(TTextCodec::EncodeBase64(binary), "+/8AEA==");
    EXPECT_EQ(TTextCodec::DecodeBase64("+/8AEA=="), binary);
    EXPECT_THROW(TTextCodec::DecodeBase64("Zm9v*"), std::runtime_error);
    // Missing padding is accepted, so what is refused here is the "-" and "_" of the URL alphabet.
    // The two decoders do not accept each other's special digits.
    EXPECT_THROW(TTextCodec::DecodeBase64("-_8"), std::runtime_error);
}

TEST(TextCodec, Base64Url) {
    const std::string binary("\xFB\xFF\x00\x10", 4);
    EXPECT_EQ(TTextCodec::EncodeBase64Url(binary), "-_8AEA");  // no padding
    EXPECT_EQ(TTextCodec::DecodeBase64Url("-_8AEA"), binary);
    // Padding is never written in the URL form, but it is tolerated when read.
    EXPECT_EQ(TTextCodec::DecodeBase64Url("-_8AEA=="), binary);
    EXPECT_EQ(TTextCodec::EncodeBase64Url("f"), "Zg");
    EXPECT_EQ(TTextCodec::EncodeBase64Url("foobar"), "Zm9vYmFy");
    // A JWT header as tokens carry it.
    EXPECT_EQ(TTextCodec::DecodeBase64Url("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9"), R"({"alg":"HS256","typ":"JWT"})");
    EXPECT_THROW(TTextCodec::DecodeBase64Url("+/8"), std::runtime_error);
}

}  // namespace
