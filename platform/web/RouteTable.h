// Route table: routes by method and path, with ":name" parameters.
//
// A path is normalised before it is stored or matched: one leading "/", no trailing "/" (so "/x/" and
// "/x" are one route), repeated "/" collapsed. Literal segments match without regard to case (as PCRE2
// compares caselessly in UTF mode, so "K" also matches the Kelvin sign); a ":name" segment matches one
// non-empty segment and yields the parameter "name". When several routes match a path, the one whose first
// differing segment is literal wins; among routes of the same shape a route of the method wins over one for
// any method, then the earlier registration. A path that is not valid UTF-8 matches no route.
//
// Routes are kept in a tree of segments, so a lookup costs in proportion to the path's segments, not to
// the number of routes. Add, Find, List and Clear may run at the same time on any threads (most routes are
// added before the server listens, some after). A found route's callbacks stay valid as long as the table
// lives, even if the route is replaced or the table cleared meanwhile: replaced and cleared routes are kept
// until the table goes.
#pragma once

#include "platform/web/HorseTypes.h"
#include "platform/web/SpreadSharedMutex.h"

#include <memory>
#include <string>
#include <vector>

namespace horse {

struct TRoute;

class TRouteTable {
public:
    TRouteTable();
    ~TRouteTable();
    TRouteTable(const TRouteTable&) = delete;
    TRouteTable& operator=(const TRouteTable&) = delete;

    // Adds callbacks for a method and path; the last callback is the handler, the others run before it
    // as route middlewares. A second registration of the same method and path replaces the first.
    void Add(TMethodType method, const std::string& path, std::vector<THorseCallback> callbacks);

    enum class TMatch { Found, MethodNotAllowed, NotFound };
    struct TResult {
        TMatch match = TMatch::NotFound;
        const std::vector<THorseCallback>* callbacks = nullptr;
        std::vector<std::pair<std::string, std::string>> params;
    };
    TResult Find(TMethodType method, const std::string& path) const;

    // Every registered method and normalised pattern, in registration order.
    std::vector<std::pair<TMethodType, std::string>> List() const;

    void Clear();

    static std::string NormalizePath(const std::string& path);
    // Joins a group prefix and a route path with one "/".
    static std::string JoinPath(const std::string& prefix, const std::string& path);

private:
    struct TNode;
    struct TSearch;

    mutable TSpreadSharedMutex mutex_;
    std::unique_ptr<TNode> root_;
    std::vector<TRoute*> routes_;                  // in registration order; a replacement keeps its place
    std::vector<std::unique_ptr<TRoute>> owned_;  // every route ever added
};

}  // namespace horse
