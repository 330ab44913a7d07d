// The masks of what leaves the process: a secret found in every spelling a peer may echo it in, and nothing
// else touched.
#include "platform/text/SecretText.h"

#include "tests/fakes/Spellings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::text;
using testing_support::EveryBytePercent;
using testing_support::EveryByteEscaped;

namespace {

class SecretMasks : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = ConfiguredSecrets();
        SetConfiguredSecrets({"T5/Senha:Ok=Zx", "chaveção€9"});
    }
    void TearDown() override { SetConfiguredSecrets(previous_); }
    std::vector<std::string> previous_;
};

}  // namespace

TEST_F(SecretMasks, ASecretIsMaskedInEverySpellingAPeerEchoesItIn) {
    const std::string s = "T5/Senha:Ok=Zx";
    const struct {
        const char* name;
        std::string form;
    } cases[] = {
        {"as it is", s},
        {"reserved bytes percent-encoded, upper case", "T5%2FSenha%3AOk%3DZx"},
        {"reserved bytes percent-encoded, lower case", "T5%2fSenha%3aOk%3dZx"},
        {"every byte percent-encoded, upper case", EveryBytePercent(s, true)},
        {"every byte percent-encoded, lower case", EveryBytePercent(s, false)},
        {"every character as \\u00XX", EveryByteEscaped(s)},
        {"JSON-escaped slash", "T5\\/Senha:Ok=Zx"},
        {"a CRLF in the middle", "T5/Sen\r\nha:Ok=Zx"},
        {"an escaped CRLF in the middle", "T5/Sen\\r\\nha:Ok=Zx"},
        {"a percent-encoded line break", "T5/Senha%0D%0A:Ok=Zx"},
        {"spellings mixed", "T5%2f\\u0053enha%3AOk\\u003dZx"},
        {"a character outside ASCII escaped", "chave\\u00e7\\u00e3o\\u20ac9"},
        {"a character outside ASCII percent-encoded", "chave%C3%A7%C3%A3o%E2%82%AC9"},
        {"escaped twice (a peer's JSON inside a JSON string)", "T5\\\\u002fSenha\\\\u003aOk\\\\u003dZx"},
        {"percent-encoded twice", "T5%252FSenha%253aOk%253DZx"},
        {"upper-cased", "T5/SENHA:OK=ZX"},
        {"lower-cased, percent-encoded", "t5%2fsenha%3aok%3dzx"},
        {"split by a tab", "T5/Sen\tha:Ok=Zx"},
        {"split by an escaped tab", "T5/Sen\\tha:Ok=Zx"},
        {"split by a percent-encoded tab", "T5/Senha%09:Ok=Zx"},
        {"upper-cased and split by a tab, outside ASCII", "CHAVE\u00e7\u00e3o\t\u20ac9"},
    };
    for (const auto& c : cases) {
        const std::string text = "recebido: <" + c.form + "> fim";
        EXPECT_EQ(MaskForExit(text), "recebido: <***> fim") << c.name << ": " << text;
        // A call's own secret, in its work, the same.
        EXPECT_EQ(MaskValues("x" + c.form + "y", {}), "x***y") << c.name;
    }
}

TEST_F(SecretMasks, OtherTextIsLeftAsItIs) {
    const std::string texts[] = {
        "T5/Senha:Ok=Z",             // a part of it
        "T5/Senha:Ok=Zy",            // another last letter
        "T5/Senha :Ok=Zx",           // a blank inside it
        "%2G %zz \\u12 \\x \\",      // escapes that are none
        "café %41 \\u0041 \r\n",     // escapes of other text
        "",
    };
    for (const auto& t : texts) EXPECT_EQ(MaskForExit(t), t) << t;
    // Values shorter than four bytes are not looked for; longer ones that overlap are masked whole.
    EXPECT_EQ(MaskValues("abc abcdef", {"abc", "bcdef", "abcd"}), "abc ***");
    EXPECT_EQ(MaskValues("xx%41bcdyy", {"Abcd", "x%41b"}), "x***yy");
}

TEST_F(SecretMasks, ACallsSecretsMaskWhatLeavesFromItsWorkOnly) {
    EXPECT_EQ(MaskForExit("tok-da-unidade"), "tok-da-unidade");
    EXPECT_FALSE(TCallSecretsScope::CalledOut());
    {
        TCallSecretsScope work;
        TCallSecretsScope::Note({"tok-da-unidade", "ab"});
        EXPECT_TRUE(TCallSecretsScope::CalledOut());
        EXPECT_EQ(MaskForExit("a tok%2Dda%2Dunidade b ab"), "a *** b ab");
        {
            TCallSecretsScope inner;  // a job run inside the work keeps what the work knows
            EXPECT_EQ(MaskForExit("tok-da-unidade"), "***");
        }
        EXPECT_EQ(MaskForExit("T5/Senha:Ok=Zx"), "***");
    }
    EXPECT_EQ(MaskForExit("tok-da-unidade"), "tok-da-unidade");
    TCallSecretsScope::Note({"fora-de-tudo"});  // outside every scope nothing is kept
    EXPECT_EQ(MaskForExit("fora-de-tudo"), "fora-de-tudo");
}

TEST_F(SecretMasks, ALongTextIsMaskedInOnePass) {
    // Many near-matches in a row: each byte is read a bounded number of times.
    std::string text(1 << 22, 'T');
    text += "T5/Senha:Ok=Zx";
    const std::string masked = MaskForExit(text);
    EXPECT_EQ(masked.size(), (size_t{1} << 22) + 3);
    EXPECT_EQ(masked.substr(masked.size() - 4), "T***");
}
