// Random codes, and the reversible scrambler with its key: from the settings, or made once at random and
// kept, owner-only, in the config folder.
#include "RadOzar/RadOzarStrings.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using S = TRadOzarStrings;
using R = TTypeRandomCode;

namespace {

// Random codes are checked by length and alphabet, since their exact text cannot be foreseen; the
// scrambler is checked by exact output where key and seed are fixed, and by its way back
// elsewhere. BuildRandomHash takes "C" to scramble and "D" to restore. The ScramblerKey fixture
// gives each test an empty config folder and no key setting, so the test decides whether the key
// comes from the settings, from a file it writes, or is made on the first call. This helper is
// also true for an empty text.
bool Only(const std::string& text, const std::string& alphabet) {
    return text.find_first_not_of(alphabet) == std::string::npos;
}

const std::string kDigits = "0123456789", kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kLower = "abcdefghijklmnopqrstuvwxyz";

// The config folder and the key setting of one test, restored afterwards.
class ScramblerKey : public ::testing::Test {
protected:
    void SetUp() override {
        // Both settings are static and shared by the whole process, so the old values are saved
        // before being overwritten.
        savedDir_ = TServerPlaces::ConfigDir;
        savedKey_ = TFrameworkSettings::RandomHashKey;
        TServerPlaces::ConfigDir = dir_.Path();
        // An empty setting sends the scrambler to the key file in the folder set above.
        TFrameworkSettings::RandomHashKey.clear();
    }
    void TearDown() override {
        TServerPlaces::ConfigDir = savedDir_;
        TFrameworkSettings::RandomHashKey = savedKey_;
    }
    testing_support::TTempDir dir_;

private:
    std::string savedDir_, savedKey_;
};

}  // namespace

TEST(StringsRandom, GetRandomCodeDrawsFromTheChosenClasses) {
    const std::string digits = S::GetRandomCode(200, {R::trcNumber});
    EXPECT_EQ(digits.size(), 200u);
    EXPECT_TRUE(Only(digits, kDigits));
    EXPECT_TRUE(Only(S::GetRandomCode(200, {R::trcAlphaUpper}), kUpper));
    EXPECT_TRUE(Only(S::GetRandomCode(200, {R::trcAlphaLower}), kLower));
    // With 3000 characters the chance that one of the three classes is missing is negligible, so
    // the checks below do not fail by bad luck.
    const std::string all = S::GetRandomCode(3000, {R::trcNumber, R::trcAlphaUpper, R::trcAlphaLower});
    EXPECT_TRUE(Only(all, kDigits + kUpper + kLower));
    EXPECT_NE(all.find_first_of(kDigits), std::string::npos);
    EXPECT_NE(all.find_first_of(kUpper), std::string::npos);
    EXPECT_NE(all.find_first_of(kLower), std::string::npos);
    // No class to draw from gives an empty code, just as length 0 does.
    EXPECT_EQ(S::GetRandomCode(10, {}), "");
    EXPECT_EQ(S::GetRandomCode(0, {R::trcNumber}), "");
    // Codes drawn at once on two threads differ (each thread has its own generator).
    auto a = std::async(std::launch::async, [] { return S::GetRandomCode(32, {R::trcAlphaUpper}); });
    auto b = std::async(std::launch::async, [] { return S::GetRandomCode(32, {R::trcAlphaUpper}); });
    EXPECT_NE(a.get(), b.get());
}

TEST_F(ScramblerKey, ScramblesWithTheKeyOfTheSettings) {
    TFrameworkSettings::RandomHashKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZQ";
    // Seed 0 (AJewel 1): "a" is (0 + 97) mod 255 xor "A" = 0x20, "b" is (0x20 + 98) mod 255 xor "B" = 0xc0.
    EXPECT_EQ(S::BuildRandomHash("C", "ab", 1), "0020c0");
    // The first pair, 00, is the seed, so restoring does not depend on the last argument. Going
    // back, 0x20 xor "A" is 97, minus 0 is "a"; 0xc0 xor "B" is 130, minus the previous byte 0x20
    // is 98, "b".
    EXPECT_EQ(S::BuildRandomHash("D", "0020c0", 0), "ab");
    EXPECT_EQ(S::BuildRandomHash("D", "0020C0", 0), "ab");
    // The long text has 103 characters, more than the 27 of the key, so the key has to repeat. The
    // letter þ is 254, the largest value that mod 255 leaves unchanged.
    for (const std::string& text : std::vector<std::string>{"Senha123", "ação þ ~", std::string(100, 'z') + "fim"}) {
        for (int jewel : {1, 16, 256}) {
            const std::string scrambled = S::BuildRandomHash("C", text, jewel);
            EXPECT_TRUE(Only(scrambled, "0123456789abcdef")) << scrambled;
            EXPECT_EQ(S::BuildRandomHash("D", scrambled, 0), text) << text << " " << jewel;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("radozar.key")));  // the setting needs no file
}

TEST_F(ScramblerKey, WhatItRefuses) {
    TFrameworkSettings::RandomHashKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZQ";
    // Refusals in this test come back as an empty text, not as an exception, so a caller has to
    // look at the result.
    EXPECT_EQ(S::BuildRandomHash("C", "", 10), "");
    EXPECT_EQ(S::BuildRandomHash("X", "abc", 10), "");
    // The mode letter is case-sensitive.
    EXPECT_EQ(S::BuildRandomHash("c", "abc", 10), "");
    EXPECT_EQ(S::BuildRandomHash("C", "preço 10€", 10), "");  // a character the scrambler cannot write
    EXPECT_EQ(S::BuildRandomHash("D", "0020c", 0), "");       // not whole pairs
    EXPECT_EQ(S::BuildRandomHash("D", "00zz", 0), "");
}

TEST_F(ScramblerKey, WithoutASettingAKeyIsMadeOnceAndKeptOwnerOnly) {
    // AJewel 1 fixes the seed at 0, so the repeated call below must give the same text as long as
    // the key is the same.
    const std::string scrambled = S::BuildRandomHash("C", "abc", 1);
    const std::string file = dir_.File("radozar.key");
    ASSERT_TRUE(std::filesystem::exists(file));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = dir_.Read("radozar.key");
    EXPECT_EQ(key.size(), 28u);  // 27 letters and a line end
    EXPECT_TRUE(Only(key.substr(0, 27), kUpper));
    EXPECT_EQ(S::BuildRandomHash("D", scrambled, 0), "abc");
    EXPECT_EQ(S::BuildRandomHash("C", "abc", 1), scrambled);
    // Later calls read the key file and must not write a new key into it.
    EXPECT_EQ(dir_.Read("radozar.key"), key);
}

TEST_F(ScramblerKey, AKeptKeyIsReusedAndABrokenOneRefused) {
    dir_.Write("radozar.key", "ABCDEFGHIJKLMNOPQRSTUVWXYZQ\n");
    // The line end in the file is not part of the key: the result equals the one with the same key
    // in the settings.
    EXPECT_EQ(S::BuildRandomHash("C", "ab", 1), "0020c0");

    testing_support::TTempDir broken;
    broken.Write("radozar.key", "abc\n");
    TServerPlaces::ConfigDir = broken.Path();
    // A broken file raises instead of being replaced, as a new key would make texts scrambled with
    // the old one unreadable. The folder changed within the test, so this also shows that a key
    // used earlier does not hide the new folder's file.
    EXPECT_THROW(S::BuildRandomHash("C", "ab", 1), std::runtime_error);
}

TEST_F(ScramblerKey, ThreadsAskingAtOnceShareOneKey) {
    std::promise<void> go;
    // The threads wait on this shared future, so that they ask for the missing key as close
    // together as possible.
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(std::async(std::launch::async, [start] {
            start.wait();
            return S::BuildRandomHash("C", "mesma chave", 1);
        }));
    go.set_value();
    std::set<std::string> distinct;
    for (auto& r : results) distinct.insert(r.get());
    // Text and seed are the same in all eight calls, so a second result could only come from a
    // second key.
    EXPECT_EQ(distinct.size(), 1u);
    // The key left in the file has to be the one the threads used, or their texts could not be
    // restored later.
    TFrameworkSettings::RandomHashKey = dir_.Read("radozar.key").substr(0, 27);
    EXPECT_EQ(S::BuildRandomHash("C", "mesma chave", 1), *distinct.begin());
}
