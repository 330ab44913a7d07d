/*
 * Loads Firebird client libraries on demand, keeping one entry per path, and sets the engine's
 * lock folder through the environment.
 */
#include "platform/db/firebird/Library.h"

#include "platform/db/DataSet.h"

#include "platform/db/Firebird.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <map>
#include <mutex>

namespace platform::db {

void UseEngineLockFolder(const std::string& folder) {
    // A FIREBIRD_LOCK already in the environment wins over `folder`.
    if (folder.empty() || std::getenv("FIREBIRD_LOCK")) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

}  // namespace platform::db

namespace platform::db::fb {

TFbLibrary& Library(const std::string& requested) {
    static std::mutex mutex;
    // The map is not destroyed at exit, and inserting into a std::map moves no element, so the
    // returned references stay valid.
    static std::map<std::string, TFbLibrary>* libs = new std::map<std::string, TFbLibrary>();  // for the process
    const std::string path = requested.empty() ? std::string("libfbclient.so.2") : requested;
    // Held while loading too, so two threads asking for the same path cannot both load it.
    std::lock_guard lock(mutex);
    auto it = libs->find(path);
    if (it != libs->end()) return it->second;
    TFbLibrary lib;
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) throw EDatabaseError("Não foi possível carregar a biblioteca cliente do Firebird " + path + ": " + dlerror());
    using TGetMaster = Firebird::IMaster* (*)();
    auto getMaster = reinterpret_cast<TGetMaster>(dlsym(lib.handle, "fb_get_master_interface"));
    // The entry is stored only after every check, so a path that failed is tried again on the next
    // call.
    if (!getMaster) throw EDatabaseError("A biblioteca " + path + " não é uma biblioteca cliente do Firebird 3 ou posterior");
    lib.master = getMaster();
    lib.provider = lib.master->getDispatcher();
    lib.util = lib.master->getUtilInterface();
    return libs->emplace(path, lib).first->second;
}

}  // namespace platform::db::fb
