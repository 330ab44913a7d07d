// Route table: matching by method and path, parameters, normalisation, precedence and group prefixes.
#include "platform/web/RouteTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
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

}  // namespace
