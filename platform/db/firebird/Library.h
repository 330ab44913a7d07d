// The Firebird client library of a path, loaded once for the process (dlopen) and kept.
#pragma once

#include <firebird/Interface.h>

#include <string>

namespace platform::db::fb {

struct TFbLibrary {
    void* handle = nullptr;
    Firebird::IMaster* master = nullptr;
    Firebird::IProvider* provider = nullptr;
    Firebird::IUtil* util = nullptr;
};

// The library at `requested` ("libfbclient.so.2" when empty); raises EDatabaseError when it cannot be loaded
// or is not a client library of Firebird 3 or later.
TFbLibrary& Library(const std::string& requested);

}  // namespace platform::db::fb
