#include "platform/text/SecretText.h"

#include "platform/text/JsonText.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace platform::text {

// A byte as the matcher compares it: ASCII letters in one case, so that a value echoed upper-cased (or lower)
// is found too.
unsigned char Folded(unsigned char AByte) { return AByte >= 'A' && AByte <= 'Z' ? AByte + ('a' - 'A') : AByte; }

// A set of values found in one pass over a text (Aho-Corasick over bytes, ASCII letters in either case): for each
// byte, the length of the longest value that ends there.
class TMatcher {
public:
    explicit TMatcher(const std::vector<std::string>& AValues) {
        nodes_.emplace_back();
        for (const auto& value : AValues) Add(value);
        Link();
    }
    bool Empty() const { return nodes_.size() == 1; }
    size_t Longest() const { return longest_; }
    // The state after one byte from `AState`; `AFound` is the length of the longest value that ends at it.
    int Step(int AState, unsigned char AByte, size_t& AFound) const {
        AByte = Folded(AByte);
        int s = AState;
        for (;;) {
            if (int next = Child(s, AByte); next >= 0) {
                s = next;
                break;
            }
            if (s == 0) break;
            s = nodes_[s].fail;
        }
        AFound = nodes_[s].found;
        return s;
    }

private:
    struct TNode {
        std::vector<std::pair<unsigned char, int>> next;
        int fail = 0;
        size_t found = 0;  // the longest value that ends here, by this node or a shorter suffix
    };
    int Child(int s, unsigned char c) const {
        if (s == 0 && linked_) return root_[c];
        for (const auto& [b, n] : nodes_[s].next)
            if (b == c) return n;
        return -1;
    }
    void Add(const std::string& AValue) {
        int s = 0;
        for (unsigned char b : AValue) {
            const unsigned char c = Folded(b);
            int next = Child(s, c);
            if (next < 0) {
                next = static_cast<int>(nodes_.size());
                nodes_[s].next.emplace_back(c, next);
                nodes_.emplace_back();
            }
            s = next;
        }
        nodes_[s].found = std::max(nodes_[s].found, AValue.size());
        longest_ = std::max(longest_, AValue.size());
    }
    void Link() {
        root_.fill(-1);
        for (const auto& [b, n] : nodes_[0].next) root_[b] = n;
        linked_ = true;
        std::vector<int> queue;
        for (const auto& [b, n] : nodes_[0].next) queue.push_back(n);
        for (size_t q = 0; q < queue.size(); ++q) {
            const int s = queue[q];
            for (const auto& [b, n] : nodes_[s].next) {
                int f = nodes_[s].fail;
                int to = Child(f, b);
                while (to < 0 && f != 0) {
                    f = nodes_[f].fail;
                    to = Child(f, b);
                }
                nodes_[n].fail = to >= 0 && to != n ? to : 0;
                nodes_[n].found = std::max(nodes_[n].found, nodes_[nodes_[n].fail].found);
                queue.push_back(n);
            }
        }
    }
    std::vector<TNode> nodes_;
    std::array<int, 256> root_{};  // the root's transitions, by byte (-1: none)
    bool linked_ = false;
    size_t longest_ = 0;
};

namespace {

// A character the reading passes over: a line break or a tab, which a peer may put inside an echoed value.
bool IsBreak(unsigned long c) { return c == '\r' || c == '\n' || c == '\t'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" decoded and "+" read as a blank, as a query value is read.
std::string QueryDecode(const std::string& AText) {
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '%' && i + 2 < AText.size() && HexValue(AText[i + 1]) >= 0 && HexValue(AText[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(AText[i + 1]) * 16 + HexValue(AText[i + 2]));
            i += 2;
        } else {
            out += AText[i] == '+' ? ' ' : AText[i];
        }
    }
    return out;
}

// The four hexadecimal digits at `i` as a number, or -1.
long Hex4(const std::string& AText, size_t i) {
    if (i + 4 > AText.size()) return -1;
    long v = 0;
    for (size_t k = i; k < i + 4; ++k) {
        const int h = HexValue(AText[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

void AppendUtf8(std::string& AOut, unsigned long cp) {
    if (cp < 0x80) {
        AOut += static_cast<char>(cp);
    } else if (cp < 0x800) {
        AOut += static_cast<char>(0xC0 | (cp >> 6));
        AOut += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        AOut += static_cast<char>(0xE0 | (cp >> 12));
        AOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        AOut += static_cast<char>(0xF0 | (cp >> 18));
        AOut += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        AOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One escaped character at `i`: a percent-encoded byte (either case), a JSON escape (a UTF-16 pair as one
// character) or nothing (false). Its code point (or, percent-encoded, its byte: `AByte`) goes to `ACode`, its
// end to `AEnd`.
bool ReadEscape(const std::string& AText, size_t i, unsigned long& ACode, size_t& AEnd, bool& AByte) {
    if (i >= AText.size()) return false;
    const char c = AText[i];
    AByte = c == '%';
    if (c == '%' && i + 2 < AText.size() && HexValue(AText[i + 1]) >= 0 && HexValue(AText[i + 2]) >= 0) {
        ACode = static_cast<unsigned long>(HexValue(AText[i + 1]) * 16 + HexValue(AText[i + 2]));
        AEnd = i + 3;
        return true;
    }
    if (c != '\\' || i + 1 >= AText.size()) return false;
    const char e = AText[i + 1];
    if (e == 'u') {
        long cp = Hex4(AText, i + 2);
        if (cp < 0) return false;
        AEnd = i + 6;
        if (cp >= 0xD800 && cp < 0xDC00 && AEnd + 1 < AText.size() && AText[AEnd] == '\\' && AText[AEnd + 1] == 'u') {
            const long low = Hex4(AText, AEnd + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                AEnd += 6;
            }
        }
        ACode = static_cast<unsigned long>(cp);
        return true;
    }
    static const char kEscapes[] = "\"\\/bfnrt";
    static const char kMeanings[] = "\"\\/\b\f\n\r\t";
    for (size_t k = 0; kEscapes[k]; ++k)
        if (e == kEscapes[k]) {
            ACode = static_cast<unsigned char>(kMeanings[k]);
            AEnd = i + 2;
            return true;
        }
    return false;
}

// The unit of the text's reading that starts at `i`: an escaped character, or the byte itself. An escaped "\"
// or "%" that starts an escape with the text after it is read with it, so that a text escaped twice (a peer's
// JSON inside a JSON string, a percent-encoded "%") reads as its value too. Its bytes go to `AOut` (line breaks and
// tabs, read or decoded, give none: a value cut by one is still found); the unit's end is returned.
size_t ReadUnit(const std::string& AText, size_t i, std::string& AOut) {
    unsigned long code = 0;
    size_t end = 0;
    bool byte = false;
    if (!ReadEscape(AText, i, code, end, byte)) {
        const char c = AText[i];
        if (!IsBreak(static_cast<unsigned char>(c))) AOut += c;
        return i + 1;
    }
    if (code == '\\' || code == '%') {
        // The escaped introducer and what follows it, as one escape.
        std::string again(1, static_cast<char>(code));
        again.append(AText, end, 11);
        unsigned long inner = 0;
        size_t innerEnd = 0;
        bool innerByte = false;
        if (ReadEscape(again, 0, inner, innerEnd, innerByte) && innerEnd > 1) {
            code = inner;
            byte = innerByte;
            end += innerEnd - 1;
        }
    }
    if (IsBreak(code)) return end;
    if (byte) AOut += static_cast<char>(code);
    else AppendUtf8(AOut, code);
    return end;
}

// Where each value stands in the text, as [begin, end) of the text, in order and merged: as its bytes stand,
// and in the text's reading (ReadUnit), where a match covers the units its bytes came from.
std::vector<std::pair<size_t, size_t>> Spans(const std::string& AText, const TMatcher& AMatcher) {
    std::vector<std::pair<size_t, size_t>> spans;
    auto add = [&spans](size_t b, size_t e) {
        if (!spans.empty() && b <= spans.back().second) spans.back().second = std::max(spans.back().second, e);
        else spans.emplace_back(b, e);
    };
    std::vector<std::pair<size_t, size_t>> literal;
    int state = 0;
    size_t found = 0;
    for (size_t i = 0; i < AText.size(); ++i) {
        state = AMatcher.Step(state, static_cast<unsigned char>(AText[i]), found);
        if (found) literal.emplace_back(i + 1 - found, i + 1);
    }
    // The reading: the text's offset of the unit of each of the last bytes read, in a ring as long as the
    // longest value.
    std::vector<std::pair<size_t, size_t>> read;
    const size_t ringSize = AMatcher.Longest();
    std::vector<size_t> ring(ringSize);
    size_t count = 0;
    state = 0;
    std::string bytes;
    for (size_t i = 0; i < AText.size();) {
        bytes.clear();
        const size_t end = ReadUnit(AText, i, bytes);
        for (unsigned char b : bytes) {
            ring[count % ringSize] = i;
            ++count;
            state = AMatcher.Step(state, b, found);
            if (found) read.emplace_back(ring[(count - found) % ringSize], end);
        }
        i = end;
    }
    // Both lists are ordered by their ends; merged by their beginnings.
    std::vector<std::pair<size_t, size_t>> all;
    all.reserve(literal.size() + read.size());
    all.insert(all.end(), literal.begin(), literal.end());
    all.insert(all.end(), read.begin(), read.end());
    std::sort(all.begin(), all.end());
    for (const auto& [b, e] : all) add(b, e);
    return spans;
}

// The values looked for: each without its line breaks and tabs, those of kMinSecretLength bytes or more, each once.
std::vector<std::string> Patterns(const std::vector<std::string>& AValues) {
    std::vector<std::string> out;
    for (const auto& value : AValues) {
        std::string v;
        for (char c : value)
            if (!IsBreak(static_cast<unsigned char>(c))) v += c;
        if (v.size() < kMinSecretLength || std::find(out.begin(), out.end(), v) != out.end()) continue;
        out.push_back(std::move(v));
    }
    return out;
}

// The configured secrets and their matcher, replaced whole by SetConfiguredSecrets.
struct TConfigured {
    std::vector<std::string> values;
    std::vector<std::string> patterns;
    std::shared_ptr<const TMatcher> matcher = std::make_shared<TMatcher>(std::vector<std::string>{});
};
std::mutex gSecretsMutex;
std::shared_ptr<const TConfigured> gSecrets = std::make_shared<TConfigured>();

std::shared_ptr<const TConfigured> Configured() {
    std::lock_guard lock(gSecretsMutex);
    return gSecrets;
}

// The query part of a URL: where it begins (after "?") and ends (before "#"); npos when none.
void QueryBounds(const std::string& AUrl, size_t& ABegin, size_t& AEnd) {
    ABegin = AUrl.find('?');
    AEnd = AUrl.find('#', ABegin == std::string::npos ? 0 : ABegin);
    if (AEnd == std::string::npos) AEnd = AUrl.size();
    if (ABegin != std::string::npos) ++ABegin;
}

// Where the user part's password of a URL lies ("scheme://user:password@host"): false when it has none.
bool PasswordBounds(const std::string& AUrl, size_t& ABegin, size_t& AEnd) {
    const size_t scheme = AUrl.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t authorityEnd = AUrl.find_first_of("/?#", start);
    const size_t at = AUrl.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start) return false;
    const size_t colon = AUrl.find(':', start);
    if (colon == std::string::npos || colon > at) return false;
    ABegin = colon + 1;
    AEnd = at;
    return true;
}

}  // namespace

bool IsSecretName(const std::string& AName) {
    const std::string name = Lower(AName);
    if (name == "key") return true;
    static const char* const parts[] = {"authorization", "token", "senha", "password", "passwd", "psswd",  "pwd",
                                        "secret",        "segredo", "apikey", "api_key", "api-key", "codigoacesso"};
    return std::any_of(std::begin(parts), std::end(parts),
                       [&](const char* p) { return name.find(p) != std::string::npos; });
}

std::string MaskUrl(const std::string& AUrl) {
    std::string out;
    size_t copied = 0;
    size_t pb = 0, pe = 0;
    if (PasswordBounds(AUrl, pb, pe)) {
        out.append(AUrl, 0, pb);
        out += kSecretMask;
        copied = pe;
    }
    size_t qb = 0, qe = 0;
    QueryBounds(AUrl, qb, qe);
    if (qb == std::string::npos || qb < copied) {
        out.append(AUrl, copied, std::string::npos);
        return out;
    }
    out.append(AUrl, copied, qb - copied);
    for (size_t i = qb; i < qe;) {
        size_t end = AUrl.find('&', i);
        if (end == std::string::npos || end > qe) end = qe;
        const size_t eq = AUrl.find('=', i);
        if (eq != std::string::npos && eq < end && IsSecretName(QueryDecode(AUrl.substr(i, eq - i))) && eq + 1 < end) {
            out.append(AUrl, i, eq + 1 - i);
            out += kSecretMask;
        } else {
            out.append(AUrl, i, end - i);
        }
        if (end < qe) out += '&';
        i = end + 1;
    }
    out.append(AUrl, qe, std::string::npos);
    return out;
}

std::vector<std::string> CallSecrets(const std::string& AUrl,
                                     const std::vector<std::pair<std::string, std::string>>& AHeaders) {
    std::vector<std::string> out;
    for (const auto& [name, value] : AHeaders) {
        if (!IsSecretName(name)) continue;
        out.push_back(value);
        // "Bearer abc", "Basic dXNl...": the credential without its scheme word.
        const std::string trimmed = Trim(value);
        if (const size_t blank = trimmed.find(' '); blank != std::string::npos) out.push_back(Trim(trimmed.substr(blank)));
    }
    size_t qb = 0, qe = 0;
    QueryBounds(AUrl, qb, qe);
    for (size_t i = qb; qb != std::string::npos && i < qe;) {
        size_t end = AUrl.find('&', i);
        if (end == std::string::npos || end > qe) end = qe;
        const size_t eq = AUrl.find('=', i);
        if (eq != std::string::npos && eq < end && IsSecretName(QueryDecode(AUrl.substr(i, eq - i)))) {
            const std::string sent = AUrl.substr(eq + 1, end - eq - 1);
            out.push_back(sent);
            out.push_back(QueryDecode(sent));
        }
        i = end + 1;
    }
    size_t pb = 0, pe = 0;
    if (PasswordBounds(AUrl, pb, pe)) {
        out.push_back(AUrl.substr(pb, pe - pb));
        out.push_back(QueryDecode(AUrl.substr(pb, pe - pb)));
    }
    return out;
}

TSecretMask::TSecretMask(const std::vector<std::string>& AValues) {
    std::shared_ptr<const TConfigured> configured = Configured();
    if (AValues.empty()) {
        matcher_ = configured->matcher;
        return;
    }
    std::vector<std::string> values = configured->patterns;
    values.insert(values.end(), AValues.begin(), AValues.end());
    matcher_ = std::make_shared<TMatcher>(Patterns(values));
}

std::string TSecretMask::Apply(std::string AText) const {
    if (AText.empty() || matcher_->Empty()) return AText;
    const auto spans = Spans(AText, *matcher_);
    if (spans.empty()) return AText;
    std::string out;
    out.reserve(AText.size());
    size_t from = 0;
    for (const auto& [b, e] : spans) {
        out.append(AText, from, b - from);
        out += kSecretMask;
        from = e;
    }
    out.append(AText, from, std::string::npos);
    return out;
}

std::string MaskValues(std::string AText, const std::vector<std::string>& AValues) {
    if (AText.empty()) return AText;
    return TSecretMask(AValues).Apply(std::move(AText));
}

void SetConfiguredSecrets(std::vector<std::string> AValues) {
    AValues.erase(std::remove_if(AValues.begin(), AValues.end(), [](const std::string& v) { return v.empty(); }),
                  AValues.end());
    auto configured = std::make_shared<TConfigured>();
    configured->patterns = Patterns(AValues);
    configured->matcher = std::make_shared<TMatcher>(configured->patterns);
    configured->values = std::move(AValues);
    std::lock_guard lock(gSecretsMutex);
    gSecrets = std::move(configured);
}

std::vector<std::string> ConfiguredSecrets() { return Configured()->values; }

// ---- the secrets of the calls of a piece of work -------------------------------------------------------

struct TCallSecretsScope::TWork {
    std::mutex mutex;
    std::vector<std::string> values;  // the patterns, each once
    std::atomic<bool> calledOut{false};
    std::atomic<unsigned long> version{0};  // one more with every new value
};

namespace {

thread_local std::shared_ptr<TCallSecretsScope::TWork> gWork;

// The mask this thread last made, and what it was made from.
struct TMaskCache {
    std::shared_ptr<TCallSecretsScope::TWork> work;
    unsigned long version = 0;
    std::shared_ptr<const void> configured;
    std::unique_ptr<TSecretMask> mask;
};
thread_local TMaskCache gMaskCache;

}  // namespace

TCallSecretsScope::TCallSecretsScope() : previous_(gWork) {
    auto work = std::make_shared<TWork>();
    // An inner piece of work still masks what the outer one's calls carried.
    if (previous_) {
        std::lock_guard lock(previous_->mutex);
        work->values = previous_->values;
        work->calledOut = previous_->calledOut.load();
        work->version = previous_->version.load();
    }
    gWork = std::move(work);
}

TCallSecretsScope::TCallSecretsScope(std::shared_ptr<TWork> AWork) : previous_(gWork) {
    gWork = AWork ? std::move(AWork) : std::make_shared<TWork>();
}

TCallSecretsScope::~TCallSecretsScope() { gWork = std::move(previous_); }

std::shared_ptr<TCallSecretsScope::TWork> TCallSecretsScope::Share() { return gWork; }

void TCallSecretsScope::Note(const std::vector<std::string>& AValues) {
    TWork* work = gWork.get();
    if (!work) return;
    work->calledOut = true;
    const std::vector<std::string> patterns = Patterns(AValues);
    if (patterns.empty()) return;
    std::lock_guard lock(work->mutex);
    for (const auto& v : patterns) {
        if (std::find(work->values.begin(), work->values.end(), v) != work->values.end()) continue;
        work->values.push_back(v);
        ++work->version;
    }
}

bool TCallSecretsScope::CalledOut() { return gWork && gWork->calledOut; }

std::string MaskForExit(std::string AText) {
    if (AText.empty()) return AText;
    const std::shared_ptr<TCallSecretsScope::TWork>& work = gWork;
    if (!work || work->version == 0) return TSecretMask({}).Apply(std::move(AText));
    TMaskCache& cache = gMaskCache;
    std::shared_ptr<const void> configured = Configured();
    if (!cache.mask || cache.work != work || cache.version != work->version || cache.configured != configured) {
        std::vector<std::string> values;
        unsigned long version = 0;
        {
            std::lock_guard lock(work->mutex);
            values = work->values;
            version = work->version;
        }
        cache.mask = std::make_unique<TSecretMask>(values);
        cache.work = work;
        cache.version = version;
        cache.configured = std::move(configured);
    }
    return cache.mask->Apply(std::move(AText));
}

}  // namespace platform::text
