// TLibFunctions scramblers: the keyed stream cipher as reversed hexadecimal, the one-byte complement in
// the Windows-1252 code page, and the 35-position permutation with its inverse.
#include "Zedirivez/lib/LibFunctionsCrypt.h"

#include "Zedirivez/lib/TextCodec.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

TEST(Scramblers, RC4HashKnownOutputs) {
    struct TCase {
        std::string plain, password, expected;
    };
    // Computed independently from the cipher's description (modulo 255, S followed by the key bytes).
    const std::vector<TCase> cases = {
        {"abc", "key", "A1BEA0"},
        {"Senha123", "XV", "1146A9DE7E31D3B0"},
        {"ação", "chave", "7008197A"},  // one byte per character: the low byte of its code
        {"", "k", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TLibFunctions::RC4Hash(c.plain, c.password), c.expected) << c.plain;
    EXPECT_THROW(TLibFunctions::RC4Hash("abc", ""), std::invalid_argument);
}

TEST(Scramblers, EndCryptComplementsInTheWindowsCodePage) {
    // 200 - 65 - 1 = 134: Windows-1252 0x86 is the dagger, U+2020.
    EXPECT_EQ(TLibFunctions::EndCrypt("A", 200), "\u2020");
    EXPECT_EQ(TLibFunctions::EndCrypt("A", 456), "\u2020");
    // 0 - 48 - 1 = 207 (Ï); the result has as many characters as the text.
    EXPECT_EQ(TLibFunctions::EndCrypt("00", 0), "ÏÏ");

    const std::vector<std::string> texts = {"José da Silva – €100", "abc", "", "ÿ\u2020\u0081x"};
    for (uint16_t key : {uint16_t(0), uint16_t(200), uint16_t(456), uint16_t(65535)}) {
        for (const auto& t : texts) {
            std::string once = TLibFunctions::EndCrypt(t, key);
            EXPECT_EQ(TTextCodec::Length(once), TTextCodec::Length(t));
            EXPECT_EQ(TLibFunctions::EndCrypt(once, key), t) << t << " key " << key;
        }
    }
}

TEST(Scramblers, TrocaAndDestrocaAreInverse) {
    const std::string blanks5(5, ' ');
    const std::vector<std::string> texts = {"JOAO", "", "José Ção", std::string(30, 'x'), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"};
    for (const auto& t : texts) {
        std::string scrambled = TLibFunctions::troca(t);
        EXPECT_EQ(TTextCodec::Length(scrambled), 35u);
        std::string justified = std::string(30 - TTextCodec::Length(t), ' ') + t;
        EXPECT_EQ(TLibFunctions::destroca(scrambled), justified + blanks5) << t;
    }
    // A text of 31 to 35 characters keeps them all; a longer one keeps its first 35.
    const std::string t35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    EXPECT_EQ(TLibFunctions::destroca(TLibFunctions::troca(t35)), t35);
    EXPECT_EQ(TLibFunctions::destroca(TLibFunctions::troca(t35 + "9XYZ")), t35);
    EXPECT_EQ(TLibFunctions::destroca(TLibFunctions::troca("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234    ");

    // The permutation really moves characters: every position of a 35-character text lands once.
    std::string scrambled = TLibFunctions::troca(t35);
    EXPECT_NE(scrambled, t35);
    EXPECT_EQ(std::set<char>(scrambled.begin(), scrambled.end()), std::set<char>(t35.begin(), t35.end()));

    // destroca drops every "." before placing the characters.
    std::string withDots = TLibFunctions::troca("JOAO");
    withDots.insert(3, ".");
    withDots += ".";
    std::string joao(35, ' ');
    joao.replace(26, 4, "JOAO");
    EXPECT_EQ(TLibFunctions::destroca(withDots), joao);
}
