// Route table: matching by method and path, parameters, normalisation, precedence and group prefixes.
#include "platform/web/RouteTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using horse::THorseCallback;
using horse::THorseRequest;
using horse::THorseResponse;
using horse::TMethodType;
using horse::TNextProc;
using horse::TRouteTable;
using TMatch = TRouteTable::TMatch;
using TParams = std::vector<std::pair<std::string, std::string>>;

// A handler that names itself in the response body, so a test can tell which route answered.
THorseCallback Tagged(const std::string& tag) {
    return [tag](THorseRequest&, THorseResponse& res, const TNextProc&) { res.SetBody(tag); };
}

std::string Answering(const TRouteTable::TResult& r) {
    if (r.match != TMatch::Found || !r.callbacks || r.callbacks->empty()) return "<none>";
    THorseRequest req;
    THorseResponse res;
    r.callbacks->back()(req, res, [] {});
    return res.Body();
}

const char* MatchName(TMatch m) {
    switch (m) {
        case TMatch::Found: return "Found";
        case TMatch::MethodNotAllowed: return "MethodNotAllowed";
        case TMatch::NotFound: return "NotFound";
    }
    return "?";
}

class RouteTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.Add(TMethodType::mtGet, "/api/v1/users/:id", {Tagged("user-by-id")});
        table.Add(TMethodType::mtGet, "/api/v1/users/new", {Tagged("user-new")});
        table.Add(TMethodType::mtDelete, "/api/v1/users/:id", {Tagged("user-delete")});
        table.Add(TMethodType::mtPost, "/api/v1/users", {Tagged("user-post")});
        // Registered without the leading "/", with a trailing one and in another case.
        table.Add(TMethodType::mtGet, "api/v1/Users/", {Tagged("user-list")});
        table.Add(TMethodType::mtGet, "/api/v1/:entity/:year/:code", {Tagged("entity-year-code")});
        table.Add(TMethodType::mtGet, "/api/v1/report/:year/summary", {Tagged("report-summary")});
        table.Add(TMethodType::mtGet, "/api/v1/:entity/2024/:code", {Tagged("entity-2024-code")});
        table.Add(TMethodType::mtPost, "/api/v1/upload", {Tagged("upload")});
        table.Add(TMethodType::mtAny, "/any/thing", {Tagged("any")});
        table.Add(TMethodType::mtGet, "/files/report.pdf", {Tagged("file")});
        table.Add(TMethodType::mtGet, "/files/(x)+", {Tagged("file-parens")});
        table.Add(TMethodType::mtGet, "/", {Tagged("root")});
    }

    TRouteTable table;
};

struct TFindCase {
    TMethodType method;
    std::string path;
    TMatch match;
    std::string handler;  // "<none>" when nothing answers
    TParams params;
};

TEST_F(RouteTableTest, FindsTheRouteForMethodAndPath) {
    const std::vector<TFindCase> cases = {
        // parameters
        {TMethodType::mtGet, "/api/v1/users/42", TMatch::Found, "user-by-id", {{"id", "42"}}},
        {TMethodType::mtGet, "/api/v1/users/AbC", TMatch::Found, "user-by-id", {{"id", "AbC"}}},
        {TMethodType::mtGet, "/api/v1/users/a.b(c)", TMatch::Found, "user-by-id", {{"id", "a.b(c)"}}},
        {TMethodType::mtGet, "/api/v1/users/42/extra", TMatch::Found, "entity-year-code",
         {{"entity", "users"}, {"year", "42"}, {"code", "extra"}}},
        {TMethodType::mtGet, "/api/v1/users/42/extra/more", TMatch::NotFound, "<none>", {}},
        // trailing and repeated "/"
        {TMethodType::mtGet, "/api/v1/users/42/", TMatch::Found, "user-by-id", {{"id", "42"}}},
        {TMethodType::mtGet, "//api///v1/users//42", TMatch::Found, "user-by-id", {{"id", "42"}}},
        {TMethodType::mtGet, "api/v1/users", TMatch::Found, "user-list", {}},
        {TMethodType::mtGet, "/api/v1/users/", TMatch::Found, "user-list", {}},
        {TMethodType::mtGet, "/", TMatch::Found, "root", {}},
        {TMethodType::mtGet, "", TMatch::Found, "root", {}},
        {TMethodType::mtGet, "///", TMatch::Found, "root", {}},
        // literal segments without regard to case
        {TMethodType::mtGet, "/API/V1/USERS/NEW", TMatch::Found, "user-new", {}},
        {TMethodType::mtGet, "/Api/V1/users", TMatch::Found, "user-list", {}},
        // the most literal route wins, decided at the first segment where the routes differ
        {TMethodType::mtGet, "/api/v1/users/new", TMatch::Found, "user-new", {}},
        {TMethodType::mtGet, "/api/v1/report/2024/summary", TMatch::Found, "report-summary", {{"year", "2024"}}},
        {TMethodType::mtGet, "/api/v1/report/2023/other", TMatch::Found, "entity-year-code",
         {{"entity", "report"}, {"year", "2023"}, {"code", "other"}}},
        {TMethodType::mtGet, "/api/v1/payroll/2024/99", TMatch::Found, "entity-2024-code",
         {{"entity", "payroll"}, {"code", "99"}}},
        // a literal route of another method does not hide the parameter route of this method
        {TMethodType::mtDelete, "/api/v1/users/new", TMatch::Found, "user-delete", {{"id", "new"}}},
        // method not allowed versus not found
        {TMethodType::mtPut, "/api/v1/users", TMatch::MethodNotAllowed, "<none>", {}},
        {TMethodType::mtPut, "/api/v1/users/42", TMatch::MethodNotAllowed, "<none>", {}},
        {TMethodType::mtGet, "/api/v1/upload", TMatch::MethodNotAllowed, "<none>", {}},
        {TMethodType::mtPost, "/api/v1/users", TMatch::Found, "user-post", {}},
        {TMethodType::mtGet, "/api/v1/nothing", TMatch::NotFound, "<none>", {}},
        {TMethodType::mtPost, "/nowhere", TMatch::NotFound, "<none>", {}},
        // HEAD is answered by the GET route, never by a route of another method
        {TMethodType::mtHead, "/api/v1/users/42", TMatch::Found, "user-by-id", {{"id", "42"}}},
        {TMethodType::mtHead, "/api/v1/users", TMatch::Found, "user-list", {}},
        {TMethodType::mtHead, "/api/v1/upload", TMatch::MethodNotAllowed, "<none>", {}},
        // a route for any method
        {TMethodType::mtPatch, "/any/thing", TMatch::Found, "any", {}},
        {TMethodType::mtGet, "/ANY/THING/", TMatch::Found, "any", {}},
        // characters that mean something to a regular expression are literal in a route
        {TMethodType::mtGet, "/files/report.pdf", TMatch::Found, "file", {}},
        {TMethodType::mtGet, "/files/reportXpdf", TMatch::NotFound, "<none>", {}},
        {TMethodType::mtGet, "/files/(x)+", TMatch::Found, "file-parens", {}},
        {TMethodType::mtGet, "/files/xx", TMatch::NotFound, "<none>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(horse::MethodTypeToText(c.method) + " " + c.path);
        auto r = table.Find(c.method, c.path);
        EXPECT_STREQ(MatchName(r.match), MatchName(c.match));
        EXPECT_EQ(Answering(r), c.handler);
        EXPECT_EQ(r.params, c.params);
    }
}

TEST(RouteTable, ReRegistrationReplacesTheHandler) {
    TRouteTable table;
    table.Add(TMethodType::mtGet, "/api/items", {Tagged("first")});
    table.Add(TMethodType::mtPost, "/api/items", {Tagged("post")});
    table.Add(TMethodType::mtGet, "api//items/", {Tagged("second")});
    EXPECT_EQ(Answering(table.Find(TMethodType::mtGet, "/api/items")), "second");
    EXPECT_EQ(Answering(table.Find(TMethodType::mtPost, "/api/items")), "post");

    // Literal segments match without regard to case, so a spelling in another case is the same route.
    table.Add(TMethodType::mtGet, "/API/Items", {Tagged("third")});
    EXPECT_EQ(Answering(table.Find(TMethodType::mtGet, "/api/items")), "third");

    using TEntry = std::pair<TMethodType, std::string>;
    EXPECT_EQ(table.List(), (std::vector<TEntry>{{TMethodType::mtGet, "/API/Items"}, {TMethodType::mtPost, "/api/items"}}));
}

TEST(RouteTable, AMethodRouteWinsOverAnAnyRouteOfTheSamePathInEitherOrder) {
    TRouteTable anyFirst;
    anyFirst.Add(TMethodType::mtAny, "/x/:id", {Tagged("any")});
    anyFirst.Add(TMethodType::mtGet, "/x/:id", {Tagged("get")});
    EXPECT_EQ(Answering(anyFirst.Find(TMethodType::mtGet, "/x/1")), "get");
    EXPECT_EQ(Answering(anyFirst.Find(TMethodType::mtPut, "/x/1")), "any");

    TRouteTable getFirst;
    getFirst.Add(TMethodType::mtGet, "/x/:id", {Tagged("get")});
    getFirst.Add(TMethodType::mtAny, "/x/:id", {Tagged("any")});
    EXPECT_EQ(Answering(getFirst.Find(TMethodType::mtGet, "/x/1")), "get");
    EXPECT_EQ(Answering(getFirst.Find(TMethodType::mtPut, "/x/1")), "any");
}

TEST(RouteTable, KeepsRouteMiddlewaresBeforeTheHandlerAndRefusesARouteWithoutHandler) {
    TRouteTable table;
    std::vector<std::string> order;
    auto step = [&order](const std::string& name) -> THorseCallback {
        return [&order, name](THorseRequest&, THorseResponse&, const TNextProc& next) {
            order.push_back(name);
            next();
        };
    };
    table.Add(TMethodType::mtGet, "/chain", {step("middleware"), step("handler")});
    auto r = table.Find(TMethodType::mtGet, "/chain");
    ASSERT_EQ(r.match, TMatch::Found);
    ASSERT_EQ(r.callbacks->size(), 2u);
    THorseRequest req;
    THorseResponse res;
    for (auto& cb : *r.callbacks) cb(req, res, [] {});
    EXPECT_EQ(order, (std::vector<std::string>{"middleware", "handler"}));

    EXPECT_THROW(table.Add(TMethodType::mtGet, "/empty", {}), std::invalid_argument);
    EXPECT_EQ(table.Find(TMethodType::mtGet, "/empty").match, TMatch::NotFound);

    table.Clear();
    EXPECT_EQ(table.Find(TMethodType::mtGet, "/chain").match, TMatch::NotFound);
    EXPECT_TRUE(table.List().empty());
}

TEST(RouteTable, JoinPathPutsOneSlashBetweenPrefixAndPath) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"api/v1/nimbrel/PYX/rel", "CedulaC/:year/:CodeEmployee", "/api/v1/nimbrel/PYX/rel/CedulaC/:year/:CodeEmployee"},
        {"/api/v1/nimbrel/PYX/rel/", "/CedulaC/:year/:CodeEmployee/", "/api/v1/nimbrel/PYX/rel/CedulaC/:year/:CodeEmployee"},
        {"api//v1", "//items", "/api/v1/items"},
        {"", "items", "/items"},
        {"/api", "", "/api"},
        {"/api", "/", "/api"},
        {"", "", "/"},
    };
    for (const auto& [prefix, path, expected] : cases) {
        SCOPED_TRACE("\"" + prefix + "\" + \"" + path + "\"");
        EXPECT_EQ(TRouteTable::JoinPath(prefix, path), expected);
    }
}

TEST(RouteTable, AJoinedGroupRouteMatchesAndNamesItsParametersAsWritten) {
    TRouteTable table;
    table.Add(TMethodType::mtGet, TRouteTable::JoinPath("api/v1/nimbrel/PYX/rel", "CedulaC/:year/:CodeEmployee"),
              {Tagged("cedula")});
    auto r = table.Find(TMethodType::mtGet, "/api/v1/nimbrel/pyx/rel/cedulac/2024/00123");
    EXPECT_EQ(Answering(r), "cedula");
    EXPECT_EQ(r.params, (TParams{{"year", "2024"}, {"CodeEmployee", "00123"}}));
}

struct TRouteCase {
    TMethodType method;
    std::string pattern;
    std::string tag;
};

void Check(const TRouteTable& table, const std::vector<TFindCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(horse::MethodTypeToText(c.method) + " " + c.path);
        auto r = table.Find(c.method, c.path);
        EXPECT_STREQ(MatchName(r.match), MatchName(c.match));
        EXPECT_EQ(Answering(r), c.handler);
        EXPECT_EQ(r.params, c.params);
    }
}

// Cases where a tree of segments could pick another route than the rule: a literal branch that leads
// nowhere for this method must give way to the parameter branch, the first differing segment decides
// however many literals follow, and routes of one shape are ordered by method and then by registration.
TEST(RouteTable, PrecedenceAndBacktracking) {
    const std::vector<TRouteCase> routes = {
        {TMethodType::mtGet, "/users/:id", "user"},
        {TMethodType::mtGet, "/users/new/form", "new-form"},
        {TMethodType::mtPost, "/users/new", "new-post"},
        {TMethodType::mtGet, "/r/lit/x/y", "lit-x-y"},
        {TMethodType::mtGet, "/r/:p/x/z", "p-x-z"},
        {TMethodType::mtGet, "/r/:p/:q/w", "p-q-w"},
        {TMethodType::mtGet, "/m/:a/:b/:c", "m-params"},
        {TMethodType::mtGet, "/:s/b/c/d", "s-literals"},
        {TMethodType::mtGet, "/m/b/c/:d", "m-b-c-d"},
        {TMethodType::mtGet, "/t/:x", "t-x"},
        {TMethodType::mtGet, "/t/:x/:y", "t-x-y"},
        {TMethodType::mtGet, "/t/:y", "t-y-later"},
        {TMethodType::mtPut, "/o/b", "o-b-put"},
        {TMethodType::mtGet, "/o/:x/c", "o-x-c"},
        {TMethodType::mtHead, "/h/:x", "h-head"},
        {TMethodType::mtGet, "/h/:x", "h-get"},
        {TMethodType::mtAny, "/n/:x", "n-any"},
        {TMethodType::mtAny, "/n/lit", "n-lit-any"},
        {TMethodType::mtGet, "/Files/Report", "files-report"},
        {TMethodType::mtGet, "/files/:name", "files-name"},
        {TMethodType::mtGet, "/:only", "one-param"},
        {TMethodType::mtGet, "/", "root"},
        {TMethodType::mtGet, "/kelvin", "kelvin"},
        {TMethodType::mtGet, "/caf\xC3\xA9/:x", "cafe"},
        {TMethodType::mtGet, "/CAF\xC3\x89/:x", "cafe-upper"},
        {TMethodType::mtGet, "/p/:x/end", "p-end"},
    };
    TRouteTable table;
    for (auto& r : routes) table.Add(r.method, r.pattern, {Tagged(r.tag)});

    Check(table, {
        // the literal "new" leads only to a longer route and to a POST route: the parameter route answers
        {TMethodType::mtGet, "/users/new", TMatch::Found, "user", {{"id", "new"}}},
        {TMethodType::mtPost, "/users/new", TMatch::Found, "new-post", {}},
        {TMethodType::mtGet, "/users/new/form", TMatch::Found, "new-form", {}},
        {TMethodType::mtPut, "/users/new", TMatch::MethodNotAllowed, "<none>", {}},
        // the literal branch fails two segments further down: back to the parameter, then to the next one
        {TMethodType::mtGet, "/r/lit/x/y", TMatch::Found, "lit-x-y", {}},
        {TMethodType::mtGet, "/r/lit/x/z", TMatch::Found, "p-x-z", {{"p", "lit"}}},
        {TMethodType::mtGet, "/r/lit/x/w", TMatch::Found, "p-q-w", {{"p", "lit"}, {"q", "x"}}},
        {TMethodType::mtGet, "/r/lit/x/v", TMatch::NotFound, "<none>", {}},
        // the first differing segment decides, not the number of literals
        {TMethodType::mtGet, "/m/b/c/d", TMatch::Found, "m-b-c-d", {{"d", "d"}}},
        {TMethodType::mtGet, "/m/x/c/d", TMatch::Found, "m-params", {{"a", "x"}, {"b", "c"}, {"c", "d"}}},
        {TMethodType::mtGet, "/q/b/c/d", TMatch::Found, "s-literals", {{"s", "q"}}},
        // routes of one shape: the earlier registration, its parameter names; the segment count decides too
        {TMethodType::mtGet, "/t/1", TMatch::Found, "t-x", {{"x", "1"}}},
        {TMethodType::mtGet, "/t/1/2", TMatch::Found, "t-x-y", {{"x", "1"}, {"y", "2"}}},
        // a PUT literal route matches the path, the GET route is a segment longer: 405
        {TMethodType::mtGet, "/o/b", TMatch::MethodNotAllowed, "<none>", {}},
        {TMethodType::mtGet, "/o/b/c", TMatch::Found, "o-x-c", {{"x", "b"}}},
        // HEAD: a HEAD route and a GET route of one shape, the earlier registration answers
        {TMethodType::mtHead, "/h/1", TMatch::Found, "h-head", {{"x", "1"}}},
        {TMethodType::mtGet, "/h/1", TMatch::Found, "h-get", {{"x", "1"}}},
        // a literal route for any method beats a parameter route for any method
        {TMethodType::mtDelete, "/n/lit", TMatch::Found, "n-lit-any", {}},
        {TMethodType::mtDelete, "/n/other", TMatch::Found, "n-any", {{"x", "other"}}},
        // literal siblings in other cases
        {TMethodType::mtGet, "/FILES/report", TMatch::Found, "files-report", {}},
        {TMethodType::mtGet, "/files/Reports", TMatch::Found, "files-name", {{"name", "Reports"}}},
        // one segment: the root, a literal, a parameter
        {TMethodType::mtGet, "/", TMatch::Found, "root", {}},
        {TMethodType::mtGet, "/KELVIN", TMatch::Found, "kelvin", {}},
        {TMethodType::mtGet, "/users", TMatch::Found, "one-param", {{"only", "users"}}},
        // PCRE2's caseless UTF matching: the Kelvin sign is a "k", and letters beyond ASCII have cases; two
        // spellings of one word are two routes, the earlier answers
        {TMethodType::mtGet, "/\xE2\x84\xAA" "elvin", TMatch::Found, "kelvin", {}},
        {TMethodType::mtGet, "/Caf\xC3\x89/1", TMatch::Found, "cafe", {{"x", "1"}}},
        {TMethodType::mtGet, "/\xC3\xA9t\xC3\xA9", TMatch::Found, "one-param", {{"only", "\xC3\xA9t\xC3\xA9"}}},
        // a path that is not valid UTF-8 matches no route, not even a parameter
        {TMethodType::mtGet, "/caf\xC3", TMatch::NotFound, "<none>", {}},
        {TMethodType::mtGet, "/p/\xFF/end", TMatch::NotFound, "<none>", {}},
        // a route's last literal also matches it followed by a newline that ends the path (PCRE2's "$"),
        // a parameter takes the newline with it
        {TMethodType::mtGet, "/p/1/end\n", TMatch::Found, "p-end", {{"x", "1"}}},
        {TMethodType::mtGet, "/p/1\n/end", TMatch::Found, "p-end", {{"x", "1\n"}}},
        {TMethodType::mtGet, "/t/1\n", TMatch::Found, "t-x", {{"x", "1\n"}}},
        {TMethodType::mtGet, "/r/lit/x/y\n\n", TMatch::NotFound, "<none>", {}},
    });
}

TEST(RouteTable, FindsEachOfAThousandRoutes) {
    struct TEntry {
        TMethodType method;
        std::string pattern;
        std::string path;  // a path of the route, in other letter case
        TParams params;
    };
    std::vector<TEntry> entries;
    for (int t = 0; t < 180; ++t) {
        const std::string table = "api/v2/nimbrel/pyx/Tabela" + std::to_string(t);
        const std::string path = "/API/V2/Nimbrel/PYX/tabela" + std::to_string(t);
        const std::string id = std::to_string(1000 + t);
        entries.push_back({TMethodType::mtGet, table, path, {}});
        entries.push_back({TMethodType::mtPost, table, path, {}});
        entries.push_back({TMethodType::mtGet, table + "/:id", path + "/" + id, {{"id", id}}});
        entries.push_back({TMethodType::mtPut, table + "/:id", path + "/" + id, {{"id", id}}});
        entries.push_back({TMethodType::mtDelete, table + "/:id", path + "/" + id, {{"id", id}}});
    }
    for (int r = 0; r < 100; ++r)
        entries.push_back({TMethodType::mtGet, "api/v1/nimbrel/pyx/rel/Relatorio" + std::to_string(r) + "/:year/:code",
                           "/api/v1/nimbrel/pyx/rel/relatorio" + std::to_string(r) + "/2024/" + std::to_string(r),
                           {{"year", "2024"}, {"code", std::to_string(r)}}});
    ASSERT_EQ(entries.size(), 1000u);

    TRouteTable table;
    for (size_t i = 0; i < entries.size(); ++i)
        table.Add(entries[i].method, entries[i].pattern, {Tagged("route" + std::to_string(i))});
    ASSERT_EQ(table.List().size(), 1000u);

    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        SCOPED_TRACE(horse::MethodTypeToText(e.method) + " " + e.path);
        auto r = table.Find(e.method, e.path);
        EXPECT_EQ(Answering(r), "route" + std::to_string(i));
        EXPECT_EQ(r.params, e.params);
    }
    Check(table, {
        {TMethodType::mtPatch, "/api/v2/nimbrel/pyx/Tabela17/5", TMatch::MethodNotAllowed, "<none>", {}},
        {TMethodType::mtDelete, "/api/v2/nimbrel/pyx/Tabela179", TMatch::MethodNotAllowed, "<none>", {}},
        {TMethodType::mtGet, "/api/v2/nimbrel/pyx/Tabela180", TMatch::NotFound, "<none>", {}},
        {TMethodType::mtGet, "/api/v2/nimbrel/pyx/Tabela17/5/6", TMatch::NotFound, "<none>", {}},
        {TMethodType::mtGet, "/api/v1/nimbrel/pyx/rel/Relatorio5/2024", TMatch::NotFound, "<none>", {}},
    });
}

// A watchdog registers routes after the server listens: lookups on other threads go on answering the
// routes they had and see the new ones once they are added.
TEST(RouteTable, RoutesAddedWhileAnotherThreadLooksUp) {
    TRouteTable table;
    for (int i = 0; i < 50; ++i)
        table.Add(TMethodType::mtGet, "/api/stable" + std::to_string(i) + "/:id", {Tagged("stable")});

    std::atomic<bool> started{false}, stop{false};
    auto reader = std::async(std::launch::async, [&table, &started, &stop] {
        std::string wrong;
        for (long n = 0; !stop; ++n) {
            auto r = table.Find(TMethodType::mtGet, "/api/stable" + std::to_string(n % 50) + "/7");
            if (Answering(r) != "stable" || r.params != TParams{{"id", "7"}}) wrong = "stable route lost";
            started = true;
            if (Answering(table.Find(TMethodType::mtGet, "/watchdog/199")) == "watchdog199") return wrong;
        }
        return std::string("the last route added never answered");
    });
    while (!started) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
        table.Add(TMethodType::mtGet, "/watchdog/" + std::to_string(i), {Tagged("watchdog" + std::to_string(i))});
        // replacements of the routes the reader uses
        table.Add(TMethodType::mtGet, "/api/stable" + std::to_string(i % 50) + "/:id", {Tagged("stable")});
    }
    if (reader.wait_for(std::chrono::seconds(60)) != std::future_status::ready) stop = true;
    EXPECT_EQ(reader.get(), "");
    EXPECT_EQ(table.List().size(), 250u);
}

TEST(RouteTable, AFoundRouteOutlivesItsReplacementAndClear) {
    TRouteTable table;
    table.Add(TMethodType::mtGet, "/x/:id", {Tagged("first")});
    auto found = table.Find(TMethodType::mtGet, "/x/1");
    table.Add(TMethodType::mtGet, "/x/:id", {Tagged("second")});
    EXPECT_EQ(Answering(table.Find(TMethodType::mtGet, "/x/1")), "second");
    table.Clear();
    EXPECT_EQ(Answering(found), "first");
}

}  // namespace
