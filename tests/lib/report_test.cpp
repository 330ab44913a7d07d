// TRequestContent: the detached copy of a request for work that runs after the answer.
#include "Zedirivez/types/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using horse::TMethodType;

// The snapshot keeps the address of the request it is given, so callers hold the returned request
// in a named variable that lives as long as that reference is used.
THorseRequest MakeRequest(TMethodType method, const std::string& methodText, const std::string& path = "/api/v1/x") {
    THorseRequest req;
    req.Init(method, methodText, path, "", "192.168.0.10", 51000);
    return req;
}

// A snapshot built without a request is a valid object with empty members, so code reading it
// needs no special case beyond the null reference.
TEST(RequestContent, WithoutARequestEverythingIsEmpty) {
    TRequestContent snap;
    EXPECT_EQ(snap.RequestReference(), nullptr);
    EXPECT_TRUE(snap.header.empty());
    EXPECT_TRUE(snap.query.empty());
    EXPECT_TRUE(snap.params.empty());
    EXPECT_EQ(snap.body, "");
    EXPECT_EQ(snap.PathInfo, "");
    EXPECT_EQ(snap.ClienteIP, "");
    EXPECT_EQ(snap.Rota, "");
    EXPECT_EQ(snap.Method, "");
}

TEST(RequestContent, CopiesNamesInLowerCaseAndValuesAsTheyAre) {
    auto req = MakeRequest(TMethodType::mtPut, "PUT", "/api/v1/nimbrel/pyx/tbl_funcionario/12");
    req.Headers().AddOrSetValue("Prefix-User", "Maria Souza");
    req.Headers().AddOrSetValue("X-Forwarded-For", "10.1.1.1, 10.2.2.2");
    req.Query().AddOrSetValue("CodigoFuncionario", "ABC");
    req.Params().AddOrSetValue("CodeEmployee", "00012");

    TRequestContent snap(&req);
    EXPECT_EQ(snap.header.Dictionary().at("prefix-user"), "Maria Souza");
    // Lookup is by exact spelling and does not fold case, so readers of a snapshot must ask for
    // names in lower case.
    EXPECT_FALSE(snap.header.ContainsKey("Prefix-User"));
    EXPECT_EQ(snap.query.Dictionary().at("codigofuncionario"), "ABC");
    EXPECT_EQ(snap.params.Dictionary().at("codeemployee"), "00012");

    EXPECT_EQ(snap.PathInfo, "/api/v1/nimbrel/pyx/tbl_funcionario/12");
    EXPECT_EQ(snap.Rota, snap.PathInfo);
    // The forwarding header wins over the connection's address, and of its comma-separated list
    // only the first entry is taken.
    EXPECT_EQ(snap.ClienteIP, "10.1.1.1");
    EXPECT_EQ(snap.RequestReference(), &req);
    // Detaching drops just the pointer. Work that outlives the request relies on this, since the
    // copied members stay usable while the pointer would dangle.
    snap.DetachRequest();
    EXPECT_EQ(snap.RequestReference(), nullptr);
    EXPECT_EQ(snap.header.Dictionary().at("prefix-user"), "Maria Souza") << "the copy outlives the reference";
}

TEST(RequestContent, NamesThatDifferOnlyInCaseCollapseIntoOneEntry) {
    auto req = MakeRequest(TMethodType::mtGet, "GET");
    req.Query().AddOrSetValue("Ano", "1");
    req.Query().AddOrSetValue("ano", "2");
    req.Query().AddOrSetValue("ANO", "3");
    TRequestContent snap(&req);
    // Only the single lower-case key is checked. Which of the values 1, 2 and 3 survives is left
    // open, so callers should not count on it.
    ASSERT_EQ(snap.query.size(), 1u);
    EXPECT_TRUE(snap.query.ContainsKey("ano"));
}

// With no forwarding header set, the address given to Init by MakeRequest is the one that is used.
TEST(RequestContent, TheClientAddressFallsBackToTheConnection) {
    auto req = MakeRequest(TMethodType::mtGet, "GET");
    TRequestContent snap(&req);
    EXPECT_EQ(snap.ClienteIP, "192.168.0.10");
}

TEST(RequestContent, KeepsTheMethodOnlyForPutPostAndDelete) {
    const std::vector<std::pair<TMethodType, std::string>> methods = {
        {TMethodType::mtGet, "GET"},   {TMethodType::mtPost, "POST"},  {TMethodType::mtPut, "PUT"},
        {TMethodType::mtDelete, "DELETE"}, {TMethodType::mtPatch, "PATCH"}, {TMethodType::mtHead, "HEAD"},
        {TMethodType::mtOptions, "OPTIONS"},
    };
    for (const auto& [method, text] : methods) {
        SCOPED_TRACE(text);
        auto req = MakeRequest(method, text);
        TRequestContent snap(&req);
        // For the other methods, GET and PATCH among them, Method stays empty, so an empty value
        // does not mean that there was no request.
        const bool kept = text == "PUT" || text == "POST" || text == "DELETE";
        EXPECT_EQ(snap.Method, kept ? text : std::string());
    }
}

TEST(RequestContent, AJsonBodyIsStoredCompactAndOtherBodiesUnchanged) {
    struct TCase {
        std::string sent;
        std::string stored;
    };
    // Compacting drops the blanks between tokens but keeps the members in the order sent, here "b"
    // before "a". A body that does not parse is kept byte for byte, including its outer blanks.
    const std::vector<TCase> cases = {
        {"{\n  \"b\" : 1 ,\r\n\t\"a\": [1, 2, {\"c\" : null}] }\n", R"({"b":1,"a":[1,2,{"c":null}]})"},
        {" [ 1 , \"dois\" ] ", R"([1,"dois"])"},
        {"{\"nome\": \"Jos\xC3\xA9 \\\"Z\\\"\"}", "{\"nome\":\"Jos\xC3\xA9 \\\"Z\\\"\"}"},
        {"codigo=1&nome=x", "codigo=1&nome=x"},
        {"{\"unterminated\": ", "{\"unterminated\": "},
        {"  plain text ", "  plain text "},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        auto req = MakeRequest(TMethodType::mtPost, "POST");
        // The header says JSON in every case, even for the form text and the cut-off object, so it
        // is the parse that decides whether a body is rewritten.
        req.Headers().AddOrSetValue("Content-Type", "application/json");
        req.SetBody(c.sent);
        TRequestContent snap(&req);
        EXPECT_EQ(snap.body, c.stored);
    }
}

TEST(RequestContent, AMultipartBodyBecomesAnObjectWithTheFirstFieldAsContent) {
    auto req = MakeRequest(TMethodType::mtPost, "POST");
    // The mixed case and the boundary parameter show that the media type is recognised without
    // regard to case and with text after it.
    req.Headers().AddOrSetValue("Content-Type", "Multipart/Form-Data; boundary=----b");
    // The raw body is set to something recognisable that must not reach the snapshot: its content
    // comes from the parsed fields instead.
    req.SetBody("------b\r\nraw multipart bytes\r\n------b--");
    req.ContentFields().push_back({"descricao", "he said \"hi\"\nthen left", "", ""});
    // A second field, here a file, is left out altogether; only the first field's text is carried
    // over.
    req.ContentFields().push_back({"arquivo", "second", "a.pdf", "application/pdf"});

    TRequestContent snap(&req);
    // The field text is written as a JSON string, so quotes and line breaks keep the body valid JSON.
    auto parsed = nlohmann::ordered_json::parse(snap.body, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << snap.body;
    EXPECT_EQ(parsed, (nlohmann::ordered_json{{"contentType", "multiPartForm"}, {"content", "he said \"hi\"\nthen left"}}));
    // The exact text is compared too, which fixes the compact form and puts contentType before
    // content.
    EXPECT_EQ(snap.body, R"({"contentType":"multiPartForm","content":"he said \"hi\"\nthen left"})");

    auto empty = MakeRequest(TMethodType::mtPost, "POST");
    empty.Headers().AddOrSetValue("Content-Type", "multipart/form-data; boundary=x");
    // Without any field the object keeps its shape and content is an empty string, so a reader can
    // count on both members being there.
    TRequestContent noFields(&empty);
    EXPECT_EQ(noFields.body, R"({"contentType":"multiPartForm","content":""})");
}

TEST(RequestContent, ToJsonStringWritesTextMembersInEnumerationOrderAndNothingWhenEmpty) {
    // A null pointer and an empty collection both give an empty string, not "{}", so the result
    // must be checked before it is parsed as JSON.
    EXPECT_EQ(TRequestContent::ToJsonString(nullptr), "");
    TRequestValue empty;
    EXPECT_EQ(TRequestContent::ToJsonString(&empty), "");

    // The names are added as idusuario, competencia, nome but come out with competencia first: the
    // order is that of the container, not of insertion. The value "12" stays a quoted string and
    // is not turned into a number.
    TRequestValue values;
    values.AddOrSetValue("idusuario", "12");
    values.AddOrSetValue("competencia", "202405");
    values.AddOrSetValue("nome", "Jo\xC3\xA3o \"J\"");
    const std::string text = TRequestContent::ToJsonString(&values);
    EXPECT_EQ(text, "{\"competencia\":\"202405\",\"idusuario\":\"12\",\"nome\":\"Jo\xC3\xA3o \\\"J\\\"\"}");
    EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded());
}

}  // namespace
