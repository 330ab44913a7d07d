/*
 * Finds out whether a display can be opened by trying it through the display libraries, loaded at
 * run time. The list of platforms comes from the environment, and an X11 or Wayland entry is
 * tested by a real connection that is closed again at once. The first entry without a problem ends
 * the search with an empty text; otherwise the reasons are joined with "; ".
 */
#include "platform/desktop/Display.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform::desktop {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A library of the display, loaded for one check and let go again.
class TLibrary {
public:
    explicit TLibrary(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~TLibrary() {
        if (handle_) dlclose(handle_);
    }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    template <class F>
    F Symbol(const char* name) const {
        // A missing library and a missing symbol both give null, so callers need to test only the
        // pointers.
        return handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_;
};

// Empty when the X11 display of DISPLAY opens, else why not.
std::string X11Problem() {
    const std::string display = Env("DISPLAY");
    if (display.empty()) return "DISPLAY não está definida";
    const std::string named = "DISPLAY=" + display;
    // Has to outlive the calls below: the function pointers are valid only while the library is
    // loaded.
    TLibrary xcb("libxcb.so.1");
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = xcb.Symbol<Connect>("xcb_connect");
    auto hasError = xcb.Symbol<HasError>("xcb_connection_has_error");
    auto disconnect = xcb.Symbol<Disconnect>("xcb_disconnect");
    if (!connect || !hasError || !disconnect) return named + ": libxcb.so.1 não pôde ser carregada";
    // A null name makes libxcb read DISPLAY itself. A failed connection normally is not null, so
    // the error has to be asked for.
    void* connection = connect(nullptr, nullptr);
    // A failed connection is an error object of its own, which is let go the same way.
    const int error = connection ? hasError(connection) : 1;
    if (connection) disconnect(connection);
    if (error == 0) return "";
    return named + " não abre nenhum display (erro " + std::to_string(error) + " do X11)";
}

// Empty when the Wayland display of WAYLAND_DISPLAY (or the default one) opens, else why not.
std::string WaylandProblem() {
    const std::string display = Env("WAYLAND_DISPLAY");
    const std::string named = "WAYLAND_DISPLAY=" + (display.empty() ? std::string("(vazia)") : display);
    TLibrary wayland("libwayland-client.so.0");
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    auto connect = wayland.Symbol<Connect>("wl_display_connect");
    auto disconnect = wayland.Symbol<Disconnect>("wl_display_disconnect");
    if (!connect || !disconnect) return named + ": libwayland-client.so.0 não pôde ser carregada";
    // With a null name the library takes WAYLAND_DISPLAY, or "wayland-0" when that is unset.
    void* connection = connect(nullptr);
    if (!connection) return named + " não abre nenhum display Wayland";
    disconnect(connection);
    return "";
}

// The platforms Qt tries, in order.
std::vector<std::string> Platforms() {
    std::vector<std::string> out;
    const std::string chosen = Env("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        size_t start = 0;
        // "wayland;xcb:a=b" gives "wayland" and "xcb". The last entry sets start to size() + 1,
        // which ends the loop.
        while (start <= chosen.size()) {
            size_t end = chosen.find(';', start);
            if (end == std::string::npos) end = chosen.size();
            std::string name = chosen.substr(start, end - start);
            name = name.substr(0, name.find(':'));  // "xcb:option=value"
            if (!name.empty()) out.push_back(Lower(name));
            start = end + 1;
        }
        return out;
    }
    // The two variables are joined so that "gnome" is found in either one; "ubuntu:GNOME" is
    // lowered first and so keeps Wayland off the list.
    const std::string desktop = Lower(Env("XDG_CURRENT_DESKTOP") + " " + Env("XDG_SESSION_DESKTOP"));
    if (Env("XDG_SESSION_TYPE") == "wayland" && desktop.find("gnome") == std::string::npos) out.push_back("wayland");
    out.push_back("xcb");
    return out;
}

}  // namespace

std::string DisplayProblem() {
    std::string problems;
    for (const std::string& platform : Platforms()) {
        std::string problem;
        // The prefix test also takes names such as "wayland-egl". A name of neither kind leaves
        // problem empty and so counts as open.
        if (platform == "xcb") problem = X11Problem();
        else if (platform.rfind("wayland", 0) == 0) problem = WaylandProblem();
        if (problem.empty()) return "";
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    // No problems at this point means that the list was empty, as with QT_QPA_PLATFORM=";".
    return problems.empty() ? "nenhuma plataforma de display em QT_QPA_PLATFORM" : problems;
}

}  // namespace platform::desktop
