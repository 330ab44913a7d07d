#include "platform/web/RouteTable.h"
#include "platform/text/TextUtil.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace horse {

struct TRoute {
    TMethodType method;
    std::string pattern;
    std::vector<std::string> paramNames;
    std::vector<int> specificity;  // 1 per literal segment, 0 per parameter
    pcre2_code* code = nullptr;
    std::vector<THorseCallback> callbacks;

    ~TRoute() {
        if (code) pcre2_code_free(code);
    }
};

namespace {

std::vector<std::string> SplitSegments(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string EscapeRegex(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool MethodMatches(TMethodType routeMethod, TMethodType requested) {
    if (routeMethod == TMethodType::mtAny) return true;
    if (routeMethod == requested) return true;
    // HEAD is answered by the GET route.
    return routeMethod == TMethodType::mtGet && requested == TMethodType::mtHead;
}

}  // namespace

TRouteTable::TRouteTable() = default;
TRouteTable::~TRouteTable() = default;

std::string TRouteTable::NormalizePath(const std::string& path) {
    auto segs = SplitSegments(path);
    if (segs.empty()) return "/";
    std::string out;
    for (auto& s : segs) {
        out += '/';
        out += s;
    }
    return out;
}

std::string TRouteTable::JoinPath(const std::string& prefix, const std::string& path) {
    return NormalizePath(prefix + "/" + path);
}

void TRouteTable::Add(TMethodType method, const std::string& path, std::vector<THorseCallback> callbacks) {
    if (callbacks.empty()) throw std::invalid_argument("route without handler: " + path);
    auto route = std::make_unique<TRoute>();
    route->method = method;
    route->pattern = NormalizePath(path);
    route->callbacks = std::move(callbacks);

    std::string regex = "^";
    auto segs = SplitSegments(route->pattern);
    for (auto& s : segs) {
        regex += '/';
        if (s.size() > 1 && s[0] == ':') {
            route->paramNames.push_back(s.substr(1));
            route->specificity.push_back(0);
            regex += "([^/]+)";
        } else {
            route->specificity.push_back(1);
            regex += EscapeRegex(s);
        }
    }
    if (segs.empty()) regex += '/';
    regex += '$';

    int err = 0;
    PCRE2_SIZE errOffset = 0;
    route->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.c_str()), regex.size(),
                                PCRE2_CASELESS | PCRE2_UTF, &err, &errOffset, nullptr);
    if (!route->code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        throw std::invalid_argument("invalid route " + path + ": " + reinterpret_cast<char*>(msg));
    }
    pcre2_jit_compile(route->code, PCRE2_JIT_COMPLETE);

    // Patterns are one route when they differ only in the case of their letters, as literal segments match
    // without regard to case.
    for (auto& existing : routes_) {
        if (existing->method == method && platform::text::SameText(existing->pattern, route->pattern)) {
            existing = std::move(route);
            return;
        }
    }
    routes_.push_back(std::move(route));
}

TRouteTable::TResult TRouteTable::Find(TMethodType method, const std::string& rawPath) const {
    TResult result;
    const std::string path = NormalizePath(rawPath);
    const TRoute* best = nullptr;
    bool pathMatched = false;
    pcre2_match_data* md = nullptr;
    std::vector<std::pair<std::string, std::string>> bestParams;

    for (auto& r : routes_) {
        if (!md) md = pcre2_match_data_create(16, nullptr);
        int rc = pcre2_match(r->code, reinterpret_cast<PCRE2_SPTR>(path.c_str()), path.size(), 0, 0, md, nullptr);
        if (rc < 0) continue;
        pathMatched = true;
        if (!MethodMatches(r->method, method)) continue;
        bool better = !best || r->specificity > best->specificity ||
                      (r->specificity == best->specificity && best->method == TMethodType::mtAny &&
                       r->method != TMethodType::mtAny);
        if (!better) continue;
        best = r.get();
        bestParams.clear();
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        for (size_t i = 0; i < r->paramNames.size(); ++i) {
            size_t b = ov[2 * (i + 1)], e = ov[2 * (i + 1) + 1];
            bestParams.emplace_back(r->paramNames[i], path.substr(b, e - b));
        }
    }
    if (md) pcre2_match_data_free(md);

    if (best) {
        result.match = TMatch::Found;
        result.callbacks = &best->callbacks;
        result.params = std::move(bestParams);
    } else if (pathMatched) {
        result.match = TMatch::MethodNotAllowed;
    }
    return result;
}

std::vector<std::pair<TMethodType, std::string>> TRouteTable::List() const {
    std::vector<std::pair<TMethodType, std::string>> out;
    for (auto& r : routes_) out.emplace_back(r->method, r->pattern);
    return out;
}

void TRouteTable::Clear() { routes_.clear(); }

}  // namespace horse
