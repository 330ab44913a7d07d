// Whether a desktop session is at hand: DISPLAY or WAYLAND_DISPLAY set to a non-empty value. No Qt here:
// the server's start reads it to choose between its main form and the console.
#pragma once

#include <cstdlib>

namespace platform::desktop {

inline bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace platform::desktop
