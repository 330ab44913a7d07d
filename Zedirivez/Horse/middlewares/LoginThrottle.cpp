/*
 * Keeps failure counts in one in-memory map, with logins under the prefix "l|" and addresses under
 * "a|". The public methods take gThrottleMutex, and the helpers, which lock nothing themselves,
 * rely on it being held. Callers ask RetryAfter before checking a password and report the outcome
 * with Failed or Succeeded; nothing here waits or rejects by itself. The counts live in the
 * process and do not outlast it.
 */
#include "Zedirivez/Horse/middlewares/LoginThrottle.h"

#include "platform/text/TextUtil.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace loginthrottle {

using TTime = std::chrono::steady_clock::time_point;

// A default closedUntil is the clock's epoch, so a new entry is open until Count closes it.
struct TFailures {
    int count = 0;
    TTime last{};
    TTime closedUntil{};
};

std::mutex gThrottleMutex;
std::unordered_map<std::string, TFailures> gThrottleKeys;
TLoginThrottle::TClock gThrottleClock;

TTime Now() { return gThrottleClock ? gThrottleClock() : std::chrono::steady_clock::now(); }

// Trimmed and upper-cased, so " ana " and "ANA" share one count; the scope keeps equal logins of
// different scopes apart.
std::string LoginKey(const std::string& AScope, const std::string& ALogin) {
    return "l|" + AScope + "|" + platform::text::Upper(platform::text::Trim(ALogin));
}

std::string AddressKey(const std::string& AAddress) { return "a|" + AAddress; }

// Both conditions are needed: with a block set longer than the window, the time since the last
// failure alone would drop a key that is still closed.
bool Expired(const TFailures& AFailures, TTime ANow) {
    return ANow - AFailures.last > std::chrono::seconds(TLoginThrottleSettings::WindowSeconds) &&
           ANow >= AFailures.closedUntil;
}

// The seconds, rounded up, until a key opens.
int SecondsUntil(const std::string& AKey, TTime ANow) {
    auto it = gThrottleKeys.find(AKey);
    if (it == gThrottleKeys.end() || ANow >= it->second.closedUntil) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.closedUntil - ANow).count();
    // 1001 ms left gives 2000 / 1000 = 2; rounding down would invite the client back while the key
    // is still closed.
    return static_cast<int>((left + 999) / 1000);
}

// One more failure of a key; past AFree failures it closes for 1, 2, 4 ... seconds, at most the bound.
void Count(const std::string& AKey, int AFree, TTime ANow) {
    auto it = gThrottleKeys.find(AKey);
    if (it == gThrottleKeys.end()) {
        // The sweep over the whole map runs only when a new key meets a full one.
        if (gThrottleKeys.size() >= TLoginThrottleSettings::MaxKeys) {
            for (auto k = gThrottleKeys.begin(); k != gThrottleKeys.end();) k = Expired(k->second, ANow) ? gThrottleKeys.erase(k) : std::next(k);
            if (gThrottleKeys.size() >= TLoginThrottleSettings::MaxKeys) return;
        }
        it = gThrottleKeys.emplace(AKey, TFailures{}).first;
    }
    TFailures& f = it->second;
    if (Expired(f, ANow)) f = TFailures{};
    ++f.count;
    f.last = ANow;
    // With 5 free failures the 6th gives over = 1 and closes for 1 second, the 7th for 2, the 8th
    // for 4; the 12th would give 64 and is held to 60.
    const int over = f.count - AFree;
    if (over <= 0) return;
    const int bound = std::max(1, TLoginThrottleSettings::BlockMaxSeconds);
    // Past 30 the shift is skipped, as it would soon overflow an int.
    const int seconds = over > 30 ? bound : std::min(bound, 1 << (over - 1));
    // The later end wins, so a new failure does not shorten a block already running.
    f.closedUntil = std::max(f.closedUntil, ANow + std::chrono::seconds(seconds));
}

}  // namespace loginthrottle

int TLoginThrottle::RetryAfter(const std::string& AScope, const std::string& ALogin, const std::string& AAddress) {
    std::lock_guard lock(loginthrottle::gThrottleMutex);
    const loginthrottle::TTime now = loginthrottle::Now();
    // The longer of the two waits is returned, since both keys must be open.
    int seconds = loginthrottle::SecondsUntil(loginthrottle::LoginKey(AScope, ALogin), now);
    if (TLoginThrottleSettings::FreeFailuresPerAddress > 0)
        seconds = std::max(seconds, loginthrottle::SecondsUntil(loginthrottle::AddressKey(AAddress), now));
    return seconds;
}

void TLoginThrottle::Failed(const std::string& AScope, const std::string& ALogin, const std::string& AAddress) {
    std::lock_guard lock(loginthrottle::gThrottleMutex);
    const loginthrottle::TTime now = loginthrottle::Now();
    loginthrottle::Count(loginthrottle::LoginKey(AScope, ALogin), TLoginThrottleSettings::FreeFailures, now);
    if (TLoginThrottleSettings::FreeFailuresPerAddress > 0)
        loginthrottle::Count(loginthrottle::AddressKey(AAddress), TLoginThrottleSettings::FreeFailuresPerAddress, now);
}

void TLoginThrottle::Succeeded(const std::string& AScope, const std::string& ALogin) {
    std::lock_guard lock(loginthrottle::gThrottleMutex);
    loginthrottle::gThrottleKeys.erase(loginthrottle::LoginKey(AScope, ALogin));
}

// Entries and clock change under one lock, so times taken from the old clock are not compared with
// the new one.
void TLoginThrottle::Reset(TClock AClock) {
    std::lock_guard lock(loginthrottle::gThrottleMutex);
    loginthrottle::gThrottleKeys.clear();
    loginthrottle::gThrottleClock = std::move(AClock);
}
