#include "platform/web/RouteTable.h"
#include "platform/text/TextUtil.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace horse {

struct TRoute {
    TMethodType method;
    std::string pattern;
    std::vector<std::string> paramNames;
    std::vector<char> literal;  // per segment: 1 literal, 0 parameter; compared as the route's specificity
    std::vector<THorseCallback> callbacks;
    size_t order = 0;  // place in registration order
};

// The hash of the literal children's keys, looked up by string_view without a copy. (Outside the anonymous
// namespace: the tree's node, a member type of the table, holds it.)
struct TRouteKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

namespace {

template <typename F>
void ForEachSegment(std::string_view path, F&& f) {
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        if (j > i) f(path.substr(i, j - i));
        i = j;
    }
}

std::vector<std::string> SplitSegments(const std::string& path) {
    std::vector<std::string> out;
    ForEachSegment(path, [&out](std::string_view s) { out.emplace_back(s); });
    return out;
}

std::string EscapeRegex(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Room for one more element, growing as push_back would, so that the push_back after it cannot throw.
template <typename T>
void ReserveOneMore(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(v.empty() ? 16 : 2 * v.size());
}

bool IsParameter(std::string_view segment) { return segment.size() > 1 && segment[0] == ':'; }

// Appends the caseless key of a segment of valid UTF-8: ASCII letters in lower case, and the two other
// letters that PCRE2 matches with an ASCII letter (KELVIN SIGN with "k", LATIN SMALL LETTER LONG S with "s")
// replaced by that letter. Returns whether the key is all ASCII. Two segments whose keys are all ASCII match
// caselessly exactly when their keys are equal; a segment with any other non-ASCII character can only match a
// literal that has one too, and PCRE2 compares those.
bool AppendKey(std::string_view segment, std::string& out) {
    bool ascii = true;
    for (size_t i = 0; i < segment.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(segment[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
        } else if (segment.substr(i, 3) == "\xE2\x84\xAA") {
            out.push_back('k');
            i += 2;
        } else if (segment.substr(i, 2) == "\xC5\xBF") {
            out.push_back('s');
            i += 1;
        } else {
            out.push_back(static_cast<char>(c));
            ascii = false;
        }
    }
    return ascii;
}

bool ValidUtf8(std::string_view text) {
    // PCRE2 decides, as it decided when every route was a regular expression: an empty pattern in UTF mode
    // matches any valid subject and refuses an invalid one.
    static pcre2_code* const empty = [] {
        int err = 0;
        PCRE2_SIZE offset = 0;
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(""), 0, PCRE2_UTF, &err, &offset, nullptr);
    }();
    pcre2_match_data* md = pcre2_match_data_create(1, nullptr);
    int rc = pcre2_match(empty, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}

bool MethodMatches(TMethodType routeMethod, TMethodType requested) {
    if (routeMethod == TMethodType::mtAny) return true;
    if (routeMethod == requested) return true;
    // HEAD is answered by the GET route.
    return routeMethod == TMethodType::mtGet && requested == TMethodType::mtHead;
}

// Whether a is preferred to b, both matching the same path: the more literal route at the first differing
// segment, then a route of the method over one for any method, then the earlier registration.
bool Better(const TRoute& a, const TRoute& b) {
    if (a.literal != b.literal) return a.literal > b.literal;
    bool aAny = a.method == TMethodType::mtAny, bAny = b.method == TMethodType::mtAny;
    if (aAny != bAny) return bAny;
    return a.order < b.order;
}

}  // namespace

// One segment position of the tree. Literal children are keyed by their caseless key; those whose key is
// not all ASCII are also listed apart with a compiled caseless pattern of their segment.
struct TRouteTable::TNode {
    std::unordered_map<std::string, std::unique_ptr<TNode>, TRouteKeyHash, std::equal_to<>> literals;
    std::vector<TNode*> unicodeLiterals;
    std::unique_ptr<TNode> parameter;
    std::vector<TRoute*> routes;  // the routes whose pattern ends here
    pcre2_code* code = nullptr;   // of a literal child whose key is not all ASCII

    ~TNode() {
        if (code) pcre2_code_free(code);
    }
};

// A depth-first walk of the tree for one path: at each segment the literal children first, the parameter
// child only when no literal branch leads to a route of the method.
struct TRouteTable::TSearch {
    struct TSegment {
        std::string_view text;
        std::string_view key;
        bool ascii;
        size_t keyStart;
    };
    std::vector<TSegment> segments;
    TMethodType method;
    bool pathMatched = false;  // some route, of any method, matches the path
    pcre2_match_data* md = nullptr;

    ~TSearch() {
        if (md) pcre2_match_data_free(md);
    }

    const TRoute* AtEnd(const TNode& node) {
        const TRoute* best = nullptr;
        for (const TRoute* r : node.routes) {
            pathMatched = true;
            if (MethodMatches(r->method, method) && (!best || Better(*r, *best))) best = r;
        }
        return best;
    }

    static void Keep(const TRoute* candidate, const TRoute*& best) {
        if (candidate && (!best || Better(*candidate, *best))) best = candidate;
    }

    bool UnicodeMatch(const TNode& child, std::string_view text) {
        if (!child.code) return false;
        if (!md) md = pcre2_match_data_create(1, nullptr);
        return pcre2_match(child.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                           PCRE2_NO_UTF_CHECK, md, nullptr) >= 0;
    }

    const TRoute* Walk(const TNode& node, size_t i) {
        if (i == segments.size()) return AtEnd(node);
        const TSegment& seg = segments[i];
        // A route's "$" also matched before a newline that ends the path, so the last segment's literal may
        // be the segment without that newline.
        const bool trailingNewline = i + 1 == segments.size() && seg.text.size() > 1 && seg.text.back() == '\n';
        const TRoute* best = nullptr;
        if (seg.ascii) {
            if (auto it = node.literals.find(seg.key); it != node.literals.end()) Keep(Walk(*it->second, i + 1), best);
            if (trailingNewline) {
                auto it = node.literals.find(seg.key.substr(0, seg.key.size() - 1));
                if (it != node.literals.end()) Keep(Walk(*it->second, i + 1), best);
            }
        } else {
            for (const TNode* child : node.unicodeLiterals) {
                if (UnicodeMatch(*child, seg.text) ||
                    (trailingNewline && UnicodeMatch(*child, seg.text.substr(0, seg.text.size() - 1))))
                    Keep(Walk(*child, i + 1), best);
            }
        }
        if (best) return best;
        return node.parameter ? Walk(*node.parameter, i + 1) : nullptr;
    }
};

TRouteTable::TRouteTable() : root_(std::make_unique<TNode>()) {}
TRouteTable::~TRouteTable() = default;

std::string TRouteTable::NormalizePath(const std::string& path) {
    std::string out;
    ForEachSegment(path, [&out](std::string_view s) {
        out += '/';
        out += s;
    });
    return out.empty() ? "/" : out;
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

    // The pattern is compiled whole once, so that a route that PCRE2 refuses (a literal that is not valid
    // UTF-8, a pattern too large) is refused here; lookups walk the tree.
    std::string regex = "^";
    auto segs = SplitSegments(route->pattern);
    for (auto& s : segs) {
        regex += '/';
        if (IsParameter(s)) {
            route->paramNames.push_back(s.substr(1));
            route->literal.push_back(0);
            regex += "([^/]+)";
        } else {
            route->literal.push_back(1);
            regex += EscapeRegex(s);
        }
    }
    if (segs.empty()) regex += '/';
    regex += '$';
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.c_str()), regex.size(),
                                     PCRE2_CASELESS | PCRE2_UTF, &err, &errOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        throw std::invalid_argument("invalid route " + path + ": " + reinterpret_cast<char*>(msg));
    }
    pcre2_code_free(code);

    std::unique_lock lock(mutex_);
    TNode* node = root_.get();
    for (auto& s : segs) {
        if (IsParameter(s)) {
            if (!node->parameter) node->parameter = std::make_unique<TNode>();
            node = node->parameter.get();
            continue;
        }
        std::string key;
        bool ascii = AppendKey(s, key);
        auto& child = node->literals[key];
        if (!child) {
            child = std::make_unique<TNode>();
            if (!ascii) {
                std::string literal = EscapeRegex(s);
                child->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(literal.c_str()), literal.size(),
                                            PCRE2_CASELESS | PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &err,
                                            &errOffset, nullptr);
                node->unicodeLiterals.push_back(child.get());
            }
        }
        node = child.get();
    }

    // Patterns are one route when they differ only in the case of their ASCII letters; such patterns end at
    // the same node.
    ReserveOneMore(owned_);
    for (auto& existing : node->routes) {
        if (existing->method == method && platform::text::SameText(existing->pattern, route->pattern)) {
            route->order = existing->order;
            routes_[route->order] = existing = route.get();
            owned_.push_back(std::move(route));
            return;
        }
    }
    route->order = routes_.size();
    ReserveOneMore(routes_);
    node->routes.push_back(route.get());
    routes_.push_back(route.get());
    owned_.push_back(std::move(route));
}

TRouteTable::TResult TRouteTable::Find(TMethodType method, const std::string& rawPath) const {
    TResult result;
    TSearch search;
    search.method = method;

    bool ascii = true;
    for (char c : rawPath)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (!ascii && !ValidUtf8(rawPath)) return result;

    // The keys of all segments in one buffer, filled before any view into it is taken.
    std::string keys;
    keys.reserve(rawPath.size());
    search.segments.reserve(8);
    ForEachSegment(rawPath, [&](std::string_view s) {
        size_t start = keys.size();
        bool segAscii = AppendKey(s, keys);
        search.segments.push_back({s, std::string_view(), segAscii, start});
    });
    for (size_t i = 0; i < search.segments.size(); ++i) {
        auto& seg = search.segments[i];
        size_t end = i + 1 < search.segments.size() ? search.segments[i + 1].keyStart : keys.size();
        seg.key = std::string_view(keys).substr(seg.keyStart, end - seg.keyStart);
    }

    std::shared_lock lock(mutex_);
    const TRoute* best = search.Walk(*root_, 0);
    // The root's "^/$" also matched "/" followed by a newline.
    if (!best && search.segments.size() == 1 && search.segments[0].text == "\n") best = search.AtEnd(*root_);

    if (best) {
        result.match = TMatch::Found;
        result.callbacks = &best->callbacks;
        size_t p = 0;
        for (size_t i = 0; i < best->literal.size(); ++i)
            if (!best->literal[i]) result.params.emplace_back(best->paramNames[p++], search.segments[i].text);
    } else if (search.pathMatched) {
        result.match = TMatch::MethodNotAllowed;
    }
    return result;
}

std::vector<std::pair<TMethodType, std::string>> TRouteTable::List() const {
    std::shared_lock lock(mutex_);
    std::vector<std::pair<TMethodType, std::string>> out;
    for (const TRoute* r : routes_) out.emplace_back(r->method, r->pattern);
    return out;
}

void TRouteTable::Clear() {
    std::unique_lock lock(mutex_);
    routes_.clear();
    root_ = std::make_unique<TNode>();
}

}  // namespace horse
