// Whether a desktop session is at hand, without Qt: the server's start reads it to choose between its main
// form and the console.
//
// HasDisplay: DISPLAY or WAYLAND_DISPLAY is set to a non-empty value.
// DisplayProblem: empty when the display Qt would use opens; otherwise why it does not ("DISPLAY=:9 ...").
// It follows Qt's choice of platform: QT_QPA_PLATFORM when set (a ";" list, tried in turn), else Wayland on
// a Wayland session (XDG_SESSION_TYPE=wayland outside GNOME) before X11, else X11. An X11 display is opened
// through libxcb, a Wayland one through libwayland-client, both loaded at run time (the program links no
// display library); other platforms (offscreen, minimal, ...) need no display and count as open.
#pragma once

#include <cstdlib>
#include <string>

namespace platform::desktop {

inline bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

std::string DisplayProblem();

}  // namespace platform::desktop
