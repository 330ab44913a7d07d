// The Swagger page as a person meets it: from a build without the Swagger UI's files the page and the log at
// start say what is missing and how to install it; the document's texts, which the page renders as
// Markdown with HTML allowed, hold no text that the page would read as an unknown tag and drop.
#include "tests/fakes/ServerFixture.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "platform/web/Horse.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::ordered_json;
using testing_support::TTemporarily;

namespace {

// A build whose npm folder was never installed.
const std::string kMissingPrefix = "/nao-instalado/swagger-ui";

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    [] { TSwaggerDoc::UiFolder = kMissingPrefix + "/node_modules/swagger-ui-dist"; }));

httplib::Result Page() { return httplib::Client("127.0.0.1", horse::THorse::Port()).Get("/swagger/doc/html"); }

}  // namespace

TEST(SwaggerPage, WithoutTheUiFilesThePageAndTheStartLogSaySoAndHowToInstallThem) {
    const std::string install = "npm install --prefix " + kMissingPrefix + " swagger-ui-dist@5";
    const auto logged = testing_support::LogLinesWith("Os arquivos do Swagger UI");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(install), std::string::npos) << logged[0];

    auto page = Page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_NE(page->body.find("não estão em " + kMissingPrefix + "/node_modules/swagger-ui-dist"), std::string::npos)
        << page->body;
    EXPECT_NE(page->body.find("&quot;" + install + "&quot;"), std::string::npos) << page->body;
    EXPECT_EQ(page->body.find("swagger-ui-bundle.js\"></script>"), std::string::npos) << "no page that stays blank";

    // A folder with the bundle and not its style sheet is missing files too; with both the page is the UI's.
    testing_support::TTempDir ui;
    TTemporarily<std::string> folder(TSwaggerDoc::UiFolder, ui.Path());
    ui.Write("swagger-ui-bundle.js", "");
    page = Page();
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("não estão em " + ui.Path()), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("SwaggerUiDir"), std::string::npos) << "not an npm folder: the setting to point";
    ui.Write("swagger-ui.css", "");
    page = Page();
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<script src=\"/swagger/doc/ui/swagger-ui-bundle.js\"></script>"), std::string::npos)
        << page->body;
    EXPECT_EQ(TSwaggerDoc::UiMissingNote(), "");
}

namespace swagger_page_test {

// The tags of a text rendered as Markdown outside its code spans (`...`, where "<" shows as written):
// "<" then a letter or "/" opens one.
std::set<std::string> Tags(const std::string& AText) {
    std::set<std::string> tags;
    bool code = false;
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '`') code = !code;
        if (code || AText[i] != '<' || i + 1 >= AText.size()) continue;
        size_t from = i + 1 + (AText[i + 1] == '/');
        size_t to = from;
        while (to < AText.size() && std::isalpha(static_cast<unsigned char>(AText[to]))) ++to;
        if (to > from) tags.insert(AText.substr(from, to - from));
    }
    return tags;
}

void CollectUnknownTags(const json& ANode, const std::string& APlace, std::set<std::string>& AFound) {
    static const std::set<std::string> kHtml = {"a", "b", "br", "code", "em", "i", "li", "ol", "p", "pre", "strong", "ul"};
    if (ANode.is_object()) {
        for (const auto& [key, value] : ANode.items()) {
            if (key == "description" && value.is_string()) {
                for (const std::string& tag : Tags(value.get<std::string>()))
                    if (!kHtml.count(tag)) AFound.insert(APlace + ": <" + tag + "> in \"" + value.get<std::string>() + "\"");
            } else {
                CollectUnknownTags(value, APlace + "/" + key, AFound);
            }
        }
    } else if (ANode.is_array()) {
        for (size_t i = 0; i < ANode.size(); ++i) CollectUnknownTags(ANode[i], APlace + "/" + std::to_string(i), AFound);
    }
}

}  // namespace swagger_page_test

// "Bearer <token>" would show as "Bearer ": the page drops a tag it does not know.
TEST(SwaggerPage, TheDocumentsTextsHoldNoTagThePageWouldDrop) {
    EXPECT_EQ(swagger_page_test::Tags("`Bearer <token>` <br> a <b>x</b> 1 < 2 <token>"),
              (std::set<std::string>{"b", "br", "token"}));
    auto doc = testing_support::ApiClient()->Get("/swagger/doc/json");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->status, 200);
    std::set<std::string> found;
    swagger_page_test::CollectUnknownTags(testing_support::Body(doc), "", found);
    for (const std::string& place : found) ADD_FAILURE() << place;
    EXPECT_TRUE(found.empty()) << found.size() << " texts";
}
