// scripts/token.sh --encode: the shell's base-31 form of a password is the server's
// (TLibSystemSecurity::EncodeBase31), byte for byte, also for non-ASCII text and bytes that are not UTF-8;
// the password may come as an argument or on standard input. The login mode is tested against the
// running server in tests/auth.
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "tests/fakes/RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kScript = std::string(NIMBREL_SOURCE_DIR) + "/scripts/token.sh";

using testing_support::RunCommand;

TEST(TokenScript, EncodesLikeTheServer) {
    const std::vector<std::string> passwords = {
        "admin",
        "a",
        "segredo",
        "0123456789",
        "p@ss w:rd'\"$`\\!*?~",
        "  espaços  ",
        "pão-de-açúcar",
        "ÇÃÕÉÍÓÚçãõéíóú",
        "€uro",                    // above 255: its first eight binary digits
        "日本語",
        "😀 smile",                // four bytes
        "\xE9t\xE9",               // Latin-1 bytes, not UTF-8: each byte stands for itself
        "\xC3(",                   // a lead byte without its continuation
        "\xC0\xAF",                // overlong form
        "\xED\xA0\x80",            // a UTF-16 surrogate, three bytes
        "\xF0\x9F\x98",            // a cut four-byte sequence
        "\xF4\x90\x80\x80",        // above U+10FFFF
        "\xFF\xFE",
    };
    for (const std::string& p : passwords) {
        const std::string expected = TLibSystemSecurity::EncodeBase31(p) + "\n";
        auto arg = RunCommand({"bash", kScript, "--encode", p});
        EXPECT_EQ(arg.exitCode, 0) << p << ": " << arg.err;
        EXPECT_EQ(arg.out, expected) << p;
        // From standard input, one line.
        auto in = RunCommand({"bash", kScript, "--encode"}, p + "\n");
        EXPECT_EQ(in.exitCode, 0) << p << ": " << in.err;
        EXPECT_EQ(in.out, expected) << p;
    }
    // The form the README gives for the demo user's password.
    EXPECT_EQ(RunCommand({"bash", kScript, "--encode", "admin"}).out, "C5J6TTBE\n");
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31("C5J6TTBE"), "admin");
    EXPECT_EQ(RunCommand({"bash", kScript, "--encode", ""}).out, "\n");
}

TEST(TokenScript, MistakesOnTheCommandLineShowTheUsage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--encode", "a", "b"}, {"http://127.0.0.1:1"}, {"--login", "u", "p"},
          {"http://127.0.0.1:1", "u", "p", "extra"}}) {
        std::vector<std::string> all = {"bash", kScript};
        all.insert(all.end(), args.begin(), args.end());
        auto run = RunCommand(all);
        EXPECT_EQ(run.exitCode, 2) << all.size();
        EXPECT_NE(run.err.find("usage: scripts/token.sh"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
