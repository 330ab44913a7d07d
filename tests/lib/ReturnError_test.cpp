// The validation outcome: its list of field errors kept as JSON array text.
#include "Zedirivez/lib/ReturnError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Status, success text and error list are all set to non-default values first, so a New() that
// forgot any of them would fail here. This differs from Clear(), which resets the list alone.
TEST(ReturnError, NewStartsEmptyAndSuccessful) {
    TReturnError r;
    r.status = false;
    r.messageSucesso = "Gravado";
    r.Ferror = R"([{"path":"x","message":"y"}])";
    r.New();
    EXPECT_TRUE(r.status);
    EXPECT_EQ(r.messageSucesso, "");
    EXPECT_EQ(r.error(TCastJson::tcString), "[]");
    EXPECT_EQ(r.errorCount(), 0);
}

TEST(ReturnError, AddAppendsItemsInCallOrderAndLeavesTheStatus) {
    TReturnError r;
    r.New();
    r.add(nullptr, "nome", "Campo obrigatório");
    // The message "12" is itself valid JSON, so it is stored as the number 12 without quotes,
    // while "Campo obrigatório" does not parse and becomes a JSON string.
    r.add(nullptr, "salario", "12");
    EXPECT_TRUE(r.status);  // the caller decides
    EXPECT_EQ(r.errorCount(), 2);
    EXPECT_EQ(r.error(TCastJson::tcString),
              R"([{"path":"nome","message":"Campo obrigatório"},{"path":"salario","message":12}])");
}

TEST(ReturnError, MessageIsEmbeddedAsJsonWhenItParses) {
    struct Case {
        std::string message;
        std::string stored;
    };
    // The whole message has to parse for it to be embedded raw: "12" stays a number, but "12 dias"
    // has text left over and is quoted. An empty message becomes an empty JSON string, and the
    // cut-off object is stored as text with its inner quotes escaped.
    const std::vector<Case> cases = {
        {"Informe a data de admissão", R"("Informe a data de admissão")"},
        {"12", "12"},
        {"-1.5", "-1.5"},
        {R"({"codigo":3,"texto":"duplicado"})", R"({"codigo":3,"texto":"duplicado"})"},
        {"[1,2]", "[1,2]"},
        {"true", "true"},
        {"", R"("")"},
        {"12 dias", R"("12 dias")"},
        {R"({"quebrado":)", R"("{\"quebrado\":")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TReturnError r;
        r.add(nullptr, "campo", c.message);
        EXPECT_EQ(r.error(), R"([{"path":"campo","message":)" + c.stored + "}]");
    }
}

TEST(ReturnError, ReadBackForms) {
    TReturnError r;
    r.add(nullptr, "cargo", "Código do cargo inválido");
    EXPECT_EQ(r.error(TCastJson::tcString), R"([{"path":"cargo","message":"Código do cargo inválido"}])");
    EXPECT_EQ(r.error(TCastJson::tcJson), R"([{"path":"cargo","message":"C\u00f3digo do cargo inv\u00e1lido"}])");
}

TEST(ReturnError, DamagedOrEmptyListReadsAsEmptyAndIsRepaired) {
    // The second and last samples are valid JSON but not arrays, so parsing alone is not enough
    // for a list to be accepted.
    for (const std::string damaged : {"não é JSON", "{\"path\":\"x\"}", "[1,", "42"}) {
        SCOPED_TRACE(damaged);
        TReturnError a;
        a.Ferror = damaged;
        EXPECT_EQ(a.error(), "[]");
        EXPECT_EQ(a.Ferror, "[]");

        // Each call gets its own object because a read rewrites Ferror to "[]"; on a shared object
        // the later calls would see a list that is already repaired.
        TReturnError b;
        b.Ferror = damaged;
        EXPECT_EQ(b.errorCount(), 0);
        EXPECT_EQ(b.Ferror, "[]");

        // Adding to a damaged list starts a new one instead of failing.
        TReturnError c;
        c.Ferror = damaged;
        c.add(nullptr, "nome", "obrigatório");
        EXPECT_EQ(c.errorCount(), 1);
    }

    TReturnError empty;
    empty.Ferror.clear();
    EXPECT_EQ(empty.error(), "[]");
    EXPECT_EQ(empty.errorCount(), 0);
    empty.add(nullptr, "nome", "obrigatório");
    EXPECT_EQ(empty.error(), R"([{"path":"nome","message":"obrigatório"}])");
}

TEST(ReturnError, ClearEmptiesTheListOnly) {
    TReturnError r;
    r.add(nullptr, "nome", "obrigatório");
    // False is the opposite of what New() sets, so a Clear() that also reset the status would be
    // caught.
    r.status = false;
    r.messageSucesso = "texto";
    r.Clear();
    EXPECT_EQ(r.errorCount(), 0);
    EXPECT_FALSE(r.status);
    EXPECT_EQ(r.messageSucesso, "texto");
}

}  // namespace
