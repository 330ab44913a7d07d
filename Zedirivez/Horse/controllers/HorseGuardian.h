// THorseGuardian: the watchdog that keeps the companion update service (the systemd unit ServiceName)
// running. Armed, it checks QuickIntervalMs after a start or a route call, and IntervalMs after each
// check: a unit that is not active is started through systemctl and the start logged with the state
// found. One check runs at a time, on the worker pool "guardian"; a stop (GET /stopGuardian, or the
// server's end) holds from then on, also over a check that is running. GET /startGuardian arms it again.
// Both routes need an administrator's or technician's token (others are answered 403).
#pragma once

#include "platform/web/HorseTypes.h"

#include <chrono>
#include <cstdint>
#include <string>

class THorseGuardian {
public:
    static inline std::string ServiceName;
    static inline int QuickIntervalMs = 5000;
    static inline int IntervalMs = 500000;
    static constexpr const char* kPool = "guardian";

    static void Registry();
    static bool doStartGuardian();
    static bool doStopGuardian();
    static void startGuardian(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void stopGuardian(horse::THorseRequest& Req, horse::THorseResponse& Res);
    // One check: the service started when it is not running.
    static void onGuardian();
    // Disarms and waits for a check under way to end (the server stops).
    static void finalize();

    static bool IsArmed();
    // Checks done since the process started, and a wait for the count to reach `count`.
    static uint64_t Checks();
    static bool WaitChecks(uint64_t count, std::chrono::milliseconds timeout);
};
