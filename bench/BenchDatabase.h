// The Firebird server a benchmark script started (NIMBREL_TEST_FB_*), for the benchmarks' direct fetches.
#pragma once

#include "platform/db/Firebird.h"

#include <cstdlib>
#include <string>

namespace bench {

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A direct attachment to that server as SYSDBA (ISO8859_1).
inline platform::db::TFbAttachParams DirectAttachParams() {
    platform::db::TFbAttachParams p;
    p.Host = Env("NIMBREL_TEST_FB_HOST");
    p.Port = std::atoi(Env("NIMBREL_TEST_FB_PORT").c_str());
    p.Database = Env("NIMBREL_TEST_FB_DATABASE");
    p.UserName = "SYSDBA";
    p.Password = Env("NIMBREL_TEST_FB_PASSWORD");
    p.CharSet = "ISO8859_1";
    return p;
}

}  // namespace bench
