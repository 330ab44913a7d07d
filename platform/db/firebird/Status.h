// The status objects of the client library's calls, and their text.
#pragma once

#include <firebird/Interface.h>

#include <string>

namespace platform::db::fb {

// A status wrapper that disposes of its status object.
struct TStatus {
    explicit TStatus(Firebird::IMaster* master) : raw(master->getStatus()), wrapper(raw) {}
    ~TStatus() { raw->dispose(); }
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;
    Firebird::IStatus* raw;
    Firebird::ThrowStatusWrapper wrapper;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper; }
};

// The server's message of a failed call, lines separated by "\n".
inline std::string FormatStatus(Firebird::IUtil* util, const Firebird::IStatus* status) {
    char buf[4096];
    util->formatStatus(buf, sizeof buf, const_cast<Firebird::IStatus*>(status));
    return buf;
}

}  // namespace platform::db::fb
