// Failed logins slowed down, per login and per address. Each failed password check counts against its login and
// against the peer's address while the failures keep coming within the window (LoginFailureWindow after the last
// one). Past its free failures (LoginFreeFailures for a login, LoginFreeFailuresPerAddress for an address; 0: the
// address is not counted) each further failure closes the login or the address for a time that doubles from one
// second up to the bound (LoginBlockMax). An attempt on a closed login or address is answered 429 with
// Retry-After, its password left unchecked, so a stranger's failures close a login for at most the bound after
// the last of them; a success opens its login again. A login that does not exist is counted and answered as one
// that does.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct TLoginThrottleSettings {
    static inline int WindowSeconds = 900;
    static inline int FreeFailures = 5;
    static inline int FreeFailuresPerAddress = 20;
    static inline int BlockMaxSeconds = 60;
    // The logins and addresses kept at most; past it, only the failures of those already kept are counted.
    static inline size_t MaxKeys = 100000;
};

class TLoginThrottle {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    // The whole seconds until ALogin (in its scope: "basic", "portal") or AAddress may try again; 0: now.
    static int RetryAfter(const std::string& AScope, const std::string& ALogin, const std::string& AAddress);
    // A failed password check of ALogin from AAddress.
    static void Failed(const std::string& AScope, const std::string& ALogin, const std::string& AAddress);
    // A successful login: its failures are forgotten (the address's stay until their window ends).
    static void Succeeded(const std::string& AScope, const std::string& ALogin);

    // Tests: forgets every failure, and reads the time from AClock (nullptr: the steady clock).
    static void Reset(TClock AClock = nullptr);
};
