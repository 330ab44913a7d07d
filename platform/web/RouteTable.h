// Route table: routes by method and path, with ":name" parameters, matched with PCRE2.
//
// A path is normalised before it is stored or matched: one leading "/", no trailing "/" (so "/x/" and
// "/x" are one route), repeated "/" collapsed. Literal segments match without regard to case; a ":name"
// segment matches one non-empty segment and yields the parameter "name". When several routes match a
// path, the one whose first differing segment is literal wins. Routes are added before the server
// listens and only read afterwards.
#pragma once

#include "platform/web/HorseTypes.h"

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
    std::vector<std::unique_ptr<TRoute>> routes_;
};

}  // namespace horse
