/*
 * Maps a connection's character set name to an iconv encoding and converts text between encodings.
 * Convert first returns unchanged what needs no work, then runs the rest through a converter
 * cached per thread. A character that cannot be converted raises an error on the way to the
 * database and becomes "?" on the way back.
 */
#include "platform/db/firebird/CharSets.h"

#include "platform/db/DataSet.h"
#include "platform/text/TextUtil.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

namespace platform::db::fb {

namespace {

// An empty name, NONE and an unknown name share 0, which WireEncoding turns into ISO-8859-1, as it
// does OCTETS.
int CharSetId(const std::string& name) {
    const std::string n = text::Upper(name);
    if (n.empty() || n == "NONE") return 0;
    if (n == "OCTETS") return 1;
    if (n == "ASCII") return 2;
    if (n == "UNICODE_FSS") return 3;
    if (n == "UTF8") return 4;
    if (n == "ISO8859_1") return 21;
    if (n == "WIN1252") return 53;
    return 0;
}

// The code point of the UTF-8 sequence at `p` (for messages), or -1 when it is not one.
long CodePointAt(const char* p, size_t left) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (left == 0) return -1;
    if (u[0] < 0x80) return u[0];
    int n = (u[0] & 0xE0) == 0xC0 ? 2 : (u[0] & 0xF0) == 0xE0 ? 3 : (u[0] & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off by the end of the text stops here, before the loop could read past
    // `left`.
    if (n == 0 || static_cast<size_t>(n) > left) return -1;
    // The mask keeps the payload bits of the lead byte: for E2 80 99, n is 3, the mask 0x0F leaves
    // 2, and the two following bytes make it 0x2019.
    long cp = u[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((u[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (u[i] & 0x3F);
    }
    return cp;
}

}  // namespace

// The iconv name of the bytes that travel on a connection with this character set.
std::string WireEncoding(const std::string& charSet) {
    switch (CharSetId(charSet)) {
        case 3:
        case 4: return "UTF-8";
        case 53: return "WINDOWS-1252";
        case 2: return "ASCII";
        default: return "ISO-8859-1";
    }
}

std::string Convert(const std::string& text, const std::string& from, const std::string& to) {
    if (from == to || text.empty()) return text;
    // Every encoding of a connection (WireEncoding) writes ASCII as ASCII: such a text needs no converter.
    bool ascii = true;
    for (unsigned char c : text) ascii &= c < 0x80;
    if (ascii) return text;
    // One converter per direction and thread, closed when the thread ends.
    struct TConverters : std::map<std::pair<std::string, std::string>, iconv_t> {
        ~TConverters() {
            for (auto& [key, cd] : *this) iconv_close(cd);
        }
    };
    // An iconv descriptor carries conversion state, so threads must not share one at the same
    // time.
    thread_local TConverters converters;
    auto key = std::make_pair(from, to);
    auto it = converters.find(key);
    if (it == converters.end()) {
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) throw EDatabaseError("Conversão de texto indisponível: " + from + " -> " + to);
        it = converters.emplace(key, cd).first;
    }
    iconv_t cd = it->second;
    // Returns the cached converter to its initial state, since an earlier call may have left it by
    // an exception.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool toDatabase = from == "UTF-8";
    std::string out;
    out.resize(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // iconv moves both pointers and both counts as it goes, so after an error `in` stands at
        // the sequence that failed and the loop can resume there.
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // Growing may move the buffer, so the write position is rebuilt from the count of
                // bytes already written.
                size_t used = out.size() - outLeft;
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            if (toDatabase) {
                long cp = CodePointAt(in, inLeft);
                char name[24];
                std::snprintf(name, sizeof name, "U+%04lX", cp < 0 ? 0L : cp);
                throw EDatabaseError(cp < 0 ? std::string("O texto enviado ao banco de dados não é UTF-8 válido")
                                            : "O texto contém o caractere " + std::string(name) +
                                                  ", que o conjunto de caracteres do banco de dados (" + to +
                                                  ") não representa");
            }
            // Skips a single byte, so three bad bytes in a row leave three "?".
            ++in;
            --inLeft;
            // The "?" is written without iconv, so the room for it must be checked here.
            if (outLeft == 0) {
                size_t used = out.size();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
            }
            *outPtr++ = '?';
            --outLeft;
        }
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace platform::db::fb
