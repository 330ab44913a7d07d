// The credential text encoding (8-bit characters packed into 5-bit symbols) and its binary helpers.
#include "Zedirivez/lib/LibSystemSecurity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// 32 symbols are exactly what five bits can number, so every five-bit group has a symbol of its
// own.
TEST(LibSystemSecurity, AlphabetHas32DistinctDigitsAndCapitals) {
    const std::string alphabet = TLibSystemSecurity::Alphabet;
    ASSERT_EQ(alphabet.size(), 32u);
    // A repeated symbol would stand for two values and could not be decoded.
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 32u);
    for (char c : alphabet) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << c;
}

// "A" is 65, or 01000001. Split into fives it gives 01000 and 001, the second filled with zeros on
// the right to 00100, hence "84". "é" is two bytes in UTF-8 but a single character of code 233, so
// it also takes two symbols.
TEST(LibSystemSecurity, EncodesToKnownTexts) {
    // Fixed texts: other programs of the product read and write the same symbols.
    struct Case {
        std::string plain;
        std::string encoded;
    };
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"A", "84"},
                                           {"a", "C4"},
                                           {"Abc12", "85H66C9J"},
                                           {"SYSDBA", "ADCN6H2284"},
                                           {"masterkey", "DNGQ6X35E9NPAY8"},
                                           {"é", "X4"}}) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(TLibSystemSecurity::EncodeBase31(c.plain), c.encoded);
        EXPECT_EQ(TLibSystemSecurity::DecodeBase31(c.encoded), c.plain);
    }
}

TEST(LibSystemSecurity, EncodedLengthIsEightBitsPerCharacterInFiveBitSymbols) {
    for (size_t n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const std::string plain(n, 'x');
        const std::string encoded = TLibSystemSecurity::EncodeBase31(plain);
        // Adding 4 before the whole division rounds 8n/5 up: one character needs 12/5 = 2 symbols,
        // five need 44/5 = 8 with no filling bits.
        EXPECT_EQ(encoded.size(), (8 * n + 4) / 5);
        EXPECT_EQ(TLibSystemSecurity::DecodeBase31(encoded), plain);
    }
    EXPECT_EQ(TLibSystemSecurity::EncodeBase31("x").size(), 2u);
    EXPECT_EQ(TLibSystemSecurity::EncodeBase31("12345").size(), 8u);
}

TEST(LibSystemSecurity, RoundTripsEveryCodeBelow256) {
    std::string all;
    // Starts at 0, so the text also carries a zero byte through both directions.
    for (char32_t c = 0; c < 256; ++c) {
        // UTF-8 of each code point, as texts are held inside the program.
        if (c < 0x80) all += static_cast<char>(c);
        else {
            // Two-byte form: the upper bits go in the first byte and the lower six in the second,
            // so 233 becomes C3 A9.
            all += static_cast<char>(0xC0 | (c >> 6));
            all += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(TLibSystemSecurity::EncodeBase31(all)), all);
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(TLibSystemSecurity::EncodeBase31("Sênha#Çé 2024")), "Sênha#Çé 2024");
}

// Each character gets eight bits, so a longer code is cut at the right and cannot be recovered.
// What comes back is character 130, which is C2 82 in UTF-8.
TEST(LibSystemSecurity, CodesAbove255KeepTheirFirstEightBinaryDigits) {
    // 8364 is 10000010101100 in binary; its first eight digits are 130.
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(TLibSystemSecurity::EncodeBase31("€")), "\xC2\x82");
    EXPECT_EQ(TLibSystemSecurity::EncodeBase31("€"), TLibSystemSecurity::EncodeBase31("\xC2\x82"));
}

TEST(LibSystemSecurity, DecoderSkipsSymbolsOutsideTheAlphabet) {
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("8c4"), "A") << "lower case is not in the alphabet";
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("8-4 \n"), "A");
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("abc"), "");
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("ILOU"), "") << "letters left out of the alphabet";
    // The length 3 keeps the zero byte inside the string. The literal is split because "\04" would
    // be read as one octal escape.
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(std::string("8\0" "4", 3)), "A");
    // Left-over bits that do not make a whole character are dropped.
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("8"), "");
    // Three symbols are 15 bits: eight make the "A" and the other seven are dropped.
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("845"), "A");
}

TEST(LibSystemSecurity, BinaryHelpers) {
    // Zero is the odd one out, with 32 digits. Other values have no leading zeros, and a negative
    // one is a minus sign followed by its magnitude, not two's complement.
    EXPECT_EQ(TLibSystemSecurity::IntToBin(0), std::string(32, '0'));
    EXPECT_EQ(TLibSystemSecurity::IntToBin(1), "1");
    EXPECT_EQ(TLibSystemSecurity::IntToBin(5), "101");
    EXPECT_EQ(TLibSystemSecurity::IntToBin(255), "11111111");
    EXPECT_EQ(TLibSystemSecurity::IntToBin(8364), "10000010101100");
    EXPECT_EQ(TLibSystemSecurity::IntToBin(-5), "-101");

    EXPECT_EQ(TLibSystemSecurity::BinToInt(""), 0);
    EXPECT_EQ(TLibSystemSecurity::BinToInt("101"), 5);
    EXPECT_EQ(TLibSystemSecurity::BinToInt("00101"), 5);
    EXPECT_EQ(TLibSystemSecurity::BinToInt("11111"), 31);
    EXPECT_EQ(TLibSystemSecurity::BinToInt(std::string(32, '0')), 0);

    EXPECT_EQ(TLibSystemSecurity::Expo(2, 0), 1);
    EXPECT_EQ(TLibSystemSecurity::Expo(2, 10), 1024);
    EXPECT_EQ(TLibSystemSecurity::Expo(3, 4), 81);
    EXPECT_EQ(TLibSystemSecurity::Expo(-2, 3), -8);

    // True fills on the left and false on the right, after outer blanks are trimmed. A text
    // already too long keeps its first digits, the same cut that turns 8364 into 130 in the
    // encoding.
    EXPECT_EQ(TLibSystemSecurity::Zeros("101", 8, true), "00000101");
    EXPECT_EQ(TLibSystemSecurity::Zeros("101", 5, false), "10100");
    EXPECT_EQ(TLibSystemSecurity::Zeros(" 12 ", 5, true), "00012");
    EXPECT_EQ(TLibSystemSecurity::Zeros("10000010101100", 8, true), "10000010");
    EXPECT_EQ(TLibSystemSecurity::Zeros("123", 3, false), "123");
    EXPECT_EQ(TLibSystemSecurity::Zeros("", 3, true), "000");
}

}  // namespace
