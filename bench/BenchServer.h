// The server of a benchmark in its own process, on the Firebird server the bench script started: its
// places under a folder, its settings (the common ones plus the benchmark's lines), initialised and
// listening; and this process's resident memory.
#pragma once

#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "bench/BenchDatabase.h"
#include "platform/text/BrFormat.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace bench {

// `extraSettings`: lines of the server's section of "Vidazori.ini" ("key=value\r\n"...); `beforeListen` runs
// once the server is initialised, before it listens (the benchmark's own routes).
inline void StartServer(const std::string& dir, const std::string& extraSettings = std::string(),
                        const std::function<void()>& beforeListen = nullptr) {
    std::filesystem::create_directories(dir + "/product/Orvane/ServidorApl");
    std::filesystem::create_directories(dir + "/log");
    const std::string cs = Env("NIMBREL_TEST_FB_HOST") + "/" + Env("NIMBREL_TEST_FB_PORT") + ":" + Env("NIMBREL_TEST_FB_DATABASE");
    std::ofstream(dir + "/product/Orvane/ServidorApl/XVSCliente.ini")
        << "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=" << cs << "|3\r\n";
    std::ofstream(dir + "/log/NIMBREL.BKP");
    std::ofstream(dir + "/Vidazori.ini") << "[NIMBREL_PYX]\r\nusePool=1\r\nShowLogs=0\r\nTokenAccessKey=bench-access\r\n"
                                            "TokenRefreshKey=bench-refresh\r\n"
                                         << extraSettings;
    setenv("NIMBREL_DB_ADMIN_PASSWORD", Env("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);
    TServerPlaces::ConfigDir = dir + "/";
    TServerPlaces::ProductDir = dir + "/product/";
    Tserver::RunMode = 2;
    Tserver::initialize();
    if (beforeListen) beforeListen();
    Tserver::StartSever(0);
}

// A bearer token of a day for SYSDBA on the bench database, entity 1.
inline std::string SysdbaToken() {
    const nlohmann::ordered_json sub = {{"index", "1"},
                                        {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                                        {"key", TLibSystemSecurity::EncodeBase31(Env("NIMBREL_TEST_FB_PASSWORD"))},
                                        {"entCodigo", 1}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
}

// Resident and peak resident size of this process (kB), from /proc/self/status.
inline long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
inline long ResidentKb() { return StatusKb("VmRSS:"); }
inline long PeakKb() { return StatusKb("VmHWM:"); }
// Starts a new peak from the present size.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The highest resident size of this process sampled every 20 ms from construction to Stop (kB).
class TPeakSampler {
public:
    TPeakSampler() : peak_(ResidentKb()), thread_([this] {
        while (!stop_.load()) {
            const long kb = ResidentKb();
            if (kb > peak_.load()) peak_.store(kb);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }) {}
    ~TPeakSampler() { Stop(); }
    long Stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return peak_.load();
    }

private:
    std::atomic<long> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The resident size once the server is idle and has given its memory back; the peak starts anew from it.
inline long SettledResidentKb() {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long kb = ResidentKb();
    ResetPeak();
    return kb;
}

}  // namespace bench
