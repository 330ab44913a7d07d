// The route matcher: paths (any bytes, not only UTF-8) looked up in a table of literal and ":name" routes,
// and the normalisation of paths.
#include "platform/web/RouteTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Looks up fuzzed paths in one table, built on the first call and kept for the life of the
// process. The first input byte picks the method and the rest is the path. A match reported
// without callbacks, or a normalised path that changes when normalised again, traps, so the fuzzer
// records the input.
const horse::TRouteTable& Table() {
    static horse::TRouteTable* table = [] {
        auto* t = new horse::TRouteTable();
        horse::THorseCallback handler = [](horse::THorseRequest&, horse::THorseResponse&, const horse::TNextProc&) {};
        for (const char* path : {"/api/v1/nimbrel/ping", "/api/v1/nimbrel/pyx/servidor/:id", "/api/v1/:entity/:id/itens",
                                 "/api/v1/nimbrel/pyx/ipc/lote", "//x//", "/Kelvin/K", "/a/:b/c/:d/e", "/"})
            t->Add(horse::TMethodType::mtGet, path, {handler});
        t->Add(horse::TMethodType::mtAny, "/api/v1/:entity", {handler});
        t->Add(horse::TMethodType::mtPost, "/api/v1/nimbrel/pyx/ipc/lote", {handler});
        return t;
    }();
    return *table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder keeps the method between 0 and 7: byte 10 gives 2.
    auto method = static_cast<horse::TMethodType>(data[0] % 8);
    auto found = Table().Find(method, path);
    if (found.match == horse::TRouteTable::TMatch::Found && !found.callbacks) __builtin_trap();
    std::string normal = horse::TRouteTable::NormalizePath(path);
    if (horse::TRouteTable::NormalizePath(normal) != normal) __builtin_trap();
    // Joined only to exercise it: the result is not checked.
    horse::TRouteTable::JoinPath(path, path);
    return 0;
}
