// TRadOzarStrings: random codes and the reversible text scrambler with its key.
#include "RadOzar/RadOzarStrings.h"

#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"

#include <openssl/rand.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

// Shared by NewKey and IsKey; changing it makes key files already written fail the check.
constexpr size_t kKeyLength = 27;
constexpr const char* kKeyFile = "radozar.key";

// The calling thread's generator for codes that are not secrets.
std::mt19937& ThreadGenerator() {
    // Runs once per thread, at its first draw. Since each thread has its own generator, no lock is
    // needed.
    thread_local std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    return generator;
}

// Gives 0 to below - 1, so below must be at least 1.
int Draw(int below) { return std::uniform_int_distribution<int>(0, below - 1)(ThreadGenerator()); }

bool IsKey(const std::string& key) {
    if (key.size() != kKeyLength) return false;
    for (char c : key)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// 27 letters drawn from OpenSSL's generator, each uniform (bytes of 234 and above are drawn again).
std::string NewKey() {
    // 234 is 9 times 26, so each letter stands for nine byte values; using all 256 would favour
    // the first 22 letters. A block of 64 bytes normally suffices, and the loop draws another if
    // too many were dropped.
    std::string key;
    while (key.size() < kKeyLength) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the random generator failed");
        for (unsigned char b : bytes)
            if (b < 234 && key.size() < kKeyLength) key += static_cast<char>('A' + b % 26);
    }
    return key;
}

// Only the first line counts, trimmed of surrounding blanks. A file that cannot be opened yields
// an empty key and so ends in the same exception.
std::string ReadKeyFile(const std::string& file) {
    std::ifstream in(file);
    std::string key;
    std::getline(in, key);
    key = platform::text::Trim(key);
    if (!IsKey(key)) throw std::runtime_error("the scrambler key in " + file + " is not 27 upper-case letters");
    return key;
}

// The key kept in `file`, made and written when there is none. The file appears whole or not at all: the
// key is written to a private temporary file (mode 0600) that is then linked to its name, which fails
// when another process made it first; then that one's key is read.
std::string LoadOrCreateKey(const std::string& file) {
    if (access(file.c_str(), F_OK) == 0) return ReadKeyFile(file);
    const std::string key = NewKey();
    // The temporary file lies beside the final one because a hard link cannot cross file systems.
    // mkstemp writes the real name over the X's, so temp must be modifiable.
    std::string temp = file + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error("cannot create the scrambler key file " + file + ": " + std::strerror(errno));
    const std::string line = key + "\n";
    // The steps stop at the first failure, and a partial write counts as one. The fsync comes
    // before the link so that the final name is not given to data still unsaved.
    const bool written = fchmod(fd, 0600) == 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         fsync(fd) == 0;
    close(fd);
    // link refuses an existing name, where rename would replace a key that another process may
    // already be using.
    const int linked = written ? link(temp.c_str(), file.c_str()) : -1;
    // Saved at once, because unlink may change errno before it is tested.
    const int err = errno;
    unlink(temp.c_str());
    if (linked == 0) return key;
    if (written && err == EEXIST) return ReadKeyFile(file);
    throw std::runtime_error("cannot create the scrambler key file " + file + ": " + std::strerror(err));
}

// The scrambler's key: the setting, else the one kept in the config folder (read once per folder).
std::string ScramblerKey() {
    // The setting is looked at on each call and used as it is, without the IsKey check that a key
    // from the file must pass.
    if (!TFrameworkSettings::RandomHashKey.empty()) return TFrameworkSettings::RandomHashKey;
    static std::mutex mutex;
    static std::string keptFile, keptKey;
    const std::string file = TLibFunctions::GetExePath() + kKeyFile;
    std::lock_guard lock(mutex);
    // The lock covers both statics. keptFile is set only after the key has loaded, so a failed
    // load is tried again at the next call.
    if (file != keptFile) {
        keptKey = LoadOrCreateKey(file);
        keptFile = file;
    }
    return keptKey;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes exactly two digits, keeping the low eight bits: 10 becomes "0a". The decoder relies on
// this fixed width.
void AppendHex(std::string& out, unsigned value) {
    static const char kHex[] = "0123456789abcdef";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

}  // namespace

// Each character of the joined alphabet is equally likely, so digits with upper-case letters give
// 36 choices. No chosen type, or a length of zero or less, gives an empty code.
std::string TRadOzarStrings::GetRandomCode(int ALenght, TTypeRandomCodes AType) {
    std::string alphabet;
    if (AType.Contains(TTypeRandomCode::trcNumber)) alphabet += "1234567890";
    if (AType.Contains(TTypeRandomCode::trcAlphaUpper)) alphabet += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (AType.Contains(TTypeRandomCode::trcAlphaLower)) alphabet += "abcdefghijklmnopqrstuvwxyz";
    std::string out;
    if (alphabet.empty()) return out;
    for (int i = 0; i < ALenght; ++i) out += alphabet[static_cast<size_t>(Draw(static_cast<int>(alphabet.size())))];
    return out;
}

// "C" scrambles and "D" restores, both with the same key; texts made under another key do not come
// back. The output is a seed pair followed by one hex pair per character, each depending on the
// pair before. With seed 0 and key letter A (65), "B" (66) gives 66 xor 65 = 3, hence "0003".
std::string TRadOzarStrings::BuildRandomHash(const std::string& AAction, const std::string& ASource, int AJewel) {
    if (ASource.empty() || (AAction != "C" && AAction != "D")) return std::string();
    const std::string key = ScramblerKey();
    size_t k = 0;
    // Takes one key letter per character and starts over at the end of the key. The seed pair uses
    // none, so both directions stay in step.
    auto nextKey = [&] {
        const unsigned letter = static_cast<unsigned char>(key[k]);
        k = (k + 1) % key.size();
        return letter;
    };

    if (AAction == "C") {
        const std::u32string chars = TTextCodec::Utf8ToCodePoints(ASource);
        // The sum is taken modulo 255, so only codes 0 to 254 can be restored; one character
        // beyond that makes the whole result empty.
        for (char32_t c : chars)
            if (c >= 255) return std::string();
        // AJewel bounds the seed, which must fit in one byte. At zero or less the seed is 0 and
        // the same text always gives the same result under one key.
        const unsigned seed = AJewel > 0 ? static_cast<unsigned>(Draw(std::min(AJewel, 256))) : 0;
        std::string out;
        AppendHex(out, seed);
        unsigned previous = seed;
        for (char32_t c : chars) {
            const unsigned v = ((previous + static_cast<unsigned>(c)) % 255) ^ nextKey();
            AppendHex(out, v);
            previous = v;
        }
        return out;
    }

    if (ASource.size() % 2 != 0) return std::string();
    std::vector<unsigned> pairs;
    for (size_t i = 0; i < ASource.size(); i += 2) {
        const int hi = HexDigit(ASource[i]), lo = HexDigit(ASource[i + 1]);
        if (hi < 0 || lo < 0) return std::string();
        pairs.push_back(static_cast<unsigned>(hi * 16 + lo));
    }
    std::u32string chars;
    // The first pair is the seed. It exists because the source is neither empty nor of odd length.
    unsigned previous = pairs[0];
    for (size_t i = 1; i < pairs.size(); ++i) {
        const unsigned e = pairs[i] ^ nextKey();
        // Undoes the modulo: with previous 200 and character 100 the sum 300 was stored as 45, and
        // 45 + 255 - 200 gives 100 again.
        const unsigned code = e >= previous ? e - previous : e + 255 - previous;
        // Scrambling cannot produce this value, so the input is malformed or belongs to another
        // key. Other mismatches may pass and yield a different text.
        if (code >= 255) return std::string();
        chars += static_cast<char32_t>(code);
        previous = pairs[i];
    }
    return TTextCodec::CodePointsToUtf8(chars);
}
