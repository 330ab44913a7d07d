// The API document as a client reads it from the running server (useSwagger=1): it names exactly the routes
// of the route table, passes the Swagger validator that scripts/test.sh installs into the build folder
// (skipped, saying so, when that is not installed), documents the token route with its Basic credentials
// and answer, and tells that the bearer scheme's value is "Bearer <token>".
#include "platform/web/Horse.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <set>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);

const std::string kValidator = std::string(NIMBREL_BUILD_DIR) + "/swagger-cli/node_modules/.bin/swagger-cli";

// The document as an anonymous client gets it.
json Document() {
    httplib::Client anonymous("127.0.0.1", horse::THorse::Port());
    anonymous.set_read_timeout(30, 0);
    auto res = anonymous.Get("/swagger/doc/json");
    EXPECT_TRUE(res);
    if (!res) return json();
    EXPECT_EQ(res->status, 200);
    return json::parse(res->body, nullptr, false);
}

TEST(ApiDocument, PassesTheSwaggerValidator) {
    const json doc = Document();
    ASSERT_TRUE(doc.is_object());
    if (!fs::exists(kValidator))
        GTEST_SKIP() << "the Swagger validator is not installed at " << kValidator
                     << " (scripts/test.sh installs @apidevtools/swagger-cli there with npm)";
    const fs::path file = fs::path(NIMBREL_BUILD_DIR) / "apidoc" / "swagger.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << doc.dump(2);
    auto run = testing_support::RunCommand({kValidator, "validate", file.string()}, "", 120);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("is valid"), std::string::npos) << run.out << run.err;
}

// The document and the route table name the same operations: every route the server registers (path and
// method) is documented, with the envelope as its answer and its path parameters declared, and every
// documented operation is served.
TEST(ApiDocument, NamesExactlyTheRoutesOfTheRouteTable) {
    // A route registered after the others, with no entry of its own, is documented by its registration.
    horse::THorse::Post("/api/v2/nimbrel/pyx/teste-tardio/:codigo", [](horse::THorseRequest&, horse::THorseResponse& res) {
        res.Send("{}").Status(200);
    });
    const json doc = Document();
    ASSERT_TRUE(doc.is_object());
    // A route's path as the document writes it: ":name" segments become "{name}".
    auto documentPath = [](const std::string& pattern) {
        std::string out;
        size_t start = 0;
        while (start < pattern.size()) {
            size_t end = pattern.find('/', start);
            if (end == std::string::npos) end = pattern.size();
            const std::string segment = pattern.substr(start, end - start);
            if (!segment.empty()) out += "/" + (segment[0] == ':' ? "{" + segment.substr(1) + "}" : segment);
            start = end + 1;
        }
        return out;
    };
    std::set<std::string> served, documented;
    for (const auto& [method, pattern] : horse::THorse::Routes().List()) {
        std::string name = horse::MethodTypeToText(method);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        served.insert(name + " " + documentPath(pattern));
    }
    const std::set<std::string> methods = {"get", "put", "post", "delete", "patch", "head", "options"};
    for (const auto& [path, operations] : doc["paths"].items())
        for (const auto& [method, operation] : operations.items()) {
            if (!methods.count(method)) continue;
            documented.insert(method + " " + path);
            EXPECT_TRUE(operation["responses"].contains("200") || operation["responses"].contains("201"))
                << method << " " << path;
            // Each "{name}" of the path is a declared path parameter.
            for (size_t open = path.find('{'); open != std::string::npos; open = path.find('{', open + 1)) {
                const std::string name = path.substr(open + 1, path.find('}', open) - open - 1);
                bool declared = false;
                for (const json& p : operation.value("parameters", json::array()))
                    declared = declared || (p.value("in", "") == "path" && p.value("name", "") == name);
                EXPECT_TRUE(declared) << method << " " << path << ": {" << name << "}";
            }
        }
    std::vector<std::string> undocumented, notServed;
    std::set_difference(served.begin(), served.end(), documented.begin(), documented.end(), std::back_inserter(undocumented));
    std::set_difference(documented.begin(), documented.end(), served.begin(), served.end(), std::back_inserter(notServed));
    std::string list;
    for (const auto& u : undocumented) list += "\n  not documented: " + u;
    for (const auto& n : notServed) list += "\n  documented, not served: " + n;
    EXPECT_TRUE(undocumented.empty() && notServed.empty()) << served.size() << " routes" << list;
    EXPECT_GT(served.size(), 60u);
    // A route without an entry of its own has the envelope as its answer and, unless public, its refusal.
    const json& status = doc["paths"]["/checkStatus"]["get"];
    EXPECT_EQ(status["responses"]["200"]["schema"]["$ref"], "#/definitions/TReturnDefault") << status;
    EXPECT_EQ(status["security"], json::array()) << status;
    const json& payslip =
        doc["paths"]["/api/v1/nimbrel/PYX/rel/holerith/{Month}/{Year}/{Type}/{Contract}/{PaymentType}"]["get"];
    EXPECT_TRUE(payslip["responses"].contains("401")) << payslip;
    EXPECT_FALSE(payslip.contains("security")) << payslip;
    EXPECT_TRUE(doc["definitions"]["TReturnDefault"]["properties"].contains("paginacao"));
    const json& late = doc["paths"]["/api/v2/nimbrel/pyx/teste-tardio/{codigo}"]["post"];
    EXPECT_EQ(late["tags"], json::array({"teste-tardio"})) << late;
    ASSERT_EQ(late["parameters"].size(), 2u) << late;
    EXPECT_EQ(late["parameters"][0]["name"], "codigo");
    EXPECT_EQ(late["parameters"][1]["in"], "body");
}

TEST(ApiDocument, DocumentsTheTokenRouteAndTheBearerScheme) {
    const json doc = Document();
    ASSERT_TRUE(doc.is_object());
    const json& schemes = doc["securityDefinitions"];
    EXPECT_EQ(schemes["bearer"]["type"], "apiKey");
    EXPECT_EQ(schemes["bearer"]["in"], "header");
    EXPECT_EQ(schemes["bearer"]["name"], "Authorization");
    EXPECT_NE(schemes["bearer"].value("description", "").find("\"Bearer <token>\""), std::string::npos) << schemes;
    EXPECT_EQ(schemes["basic"]["type"], "basic");
    EXPECT_NE(schemes["basic"].value("description", "").find("base-31"), std::string::npos) << schemes;
    EXPECT_EQ(doc["security"], json::parse(R"([{"bearer": []}])"));

    ASSERT_TRUE(doc["paths"].contains("/api/v1/nimbrel/auth")) << doc["paths"].dump();
    const json& login = doc["paths"]["/api/v1/nimbrel/auth"];
    ASSERT_EQ(login.size(), 1u) << login;
    const json& get = login["get"];
    EXPECT_EQ(get["tags"], json::array({"auth"}));
    EXPECT_EQ(get["summary"], "Basic Authorization");
    EXPECT_EQ(get["description"], "obtem token para utilização das rotas");
    EXPECT_EQ(get["security"], json::parse(R"([{"basic": []}])"));
    const json& answers = get["responses"];
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"200", "OK"}, {"400", "Bad Request"}, {"401", "Unauthorized"}, {"500", "Internal Server Error"}};
    for (const auto& [code, text] : texts) EXPECT_EQ(answers[code]["description"], text) << code;
    // The route answers 201 with the token in data.token.
    for (const char* code : {"200", "201"}) {
        const json& schema = answers[code]["schema"];
        EXPECT_EQ(schema["properties"]["status"]["type"], "boolean") << code;
        EXPECT_EQ(schema["properties"]["data"]["$ref"], "#/definitions/TAuthModel") << code;
    }
    for (const char* code : {"400", "401", "500"}) EXPECT_EQ(answers[code]["schema"]["$ref"], "#/definitions/TAPIError") << code;
    std::vector<std::string> members;
    for (auto& [name, schema] : doc["definitions"]["TAuthModel"]["properties"].items()) {
        members.push_back(name);
        EXPECT_EQ(schema["type"], "string") << name;
    }
    EXPECT_EQ(members, (std::vector<std::string>{"emitente", "requerente", "token", "tokenRefresh"}));
    EXPECT_EQ(doc["definitions"]["TAPIError"]["properties"].size(), 2u);
}

// A save takes one body, in either of its two forms, each shown as a named example.
TEST(ApiDocument, TheSaveOperationHasOneBodyWithBothForms) {
    const json doc = Document();
    const json& post = doc["paths"]["/api/v2/nimbrel/pyx/tbl_faltas"]["post"];
    EXPECT_EQ(post["summary"], "inserir ou alterar");
    EXPECT_EQ(post["description"], "insere ou altera conforme o valor das chaves primarias");
    ASSERT_EQ(post["parameters"].size(), 1u) << post["parameters"];
    const json& body = post["parameters"][0];
    EXPECT_EQ(body["in"], "body");
    const json& single = body["x-examples"]["Single Records"];
    const json& multiple = body["x-examples"]["multiplos Records"];
    ASSERT_TRUE(single.is_object()) << body;
    EXPECT_TRUE(single.contains("codigoContrato")) << single;
    EXPECT_EQ(body["schema"]["example"], single);
    EXPECT_EQ(multiple, json({{"modelArray", json::array({single})}}));
    // The list's sort example reads as the sort key accepts it.
    std::string sortText;
    for (const json& p : doc["paths"]["/api/v2/nimbrel/pyx/tbl_faltas"]["get"]["parameters"])
        if (p["name"] == "orderBy") sortText = p["description"];
    EXPECT_EQ(sortText, "indica como será a ordenação da listagem. ex: orderBy=(field1,field2)");
}

TEST(ApiDocument, DocumentsTheEzavodoLoginAndThePlanningSends) {
    const json doc = Document();
    const json& login = doc["paths"]["/api/v2/nimbrel/ezavodo/auth/{codigoUG}"]["get"];
    EXPECT_EQ(login["tags"], json::array({"ezavodo"}));
    EXPECT_EQ(login["summary"], "Autenticação no sistema do TCE Ezavodo");
    ASSERT_EQ(login["parameters"].size(), 1u) << login;
    EXPECT_EQ(login["parameters"][0]["name"], "codigoUG");
    EXPECT_EQ(login["parameters"][0]["type"], "integer");
    const json& signedIn = login["responses"]["200"];
    EXPECT_EQ(signedIn["description"], "sucessful operation");
    const json& answer = signedIn["examples"]["application/json"]["data"]["modelArray"][0];
    EXPECT_EQ(answer["chave"], "");
    EXPECT_EQ(answer["logInfo"]["usrSGIInt"], 0);
    EXPECT_EQ(login["responses"]["400"]["examples"]["application/json"]["error"],
              "Falha ao Autenticar no sistema do TCE Ezavodo");

    struct Send {
        const char* path;
        const char* tag;
        const char* body;
        const char* schema;
    };
    for (const Send& s : {
             Send{"/api/v2/nimbrel/ezavodo/planoPluriAnual/{codigoUG}", "planoplurianual",
                  "TPlanoPluriAnual", "TPlanoPluriAnualModelClass"},
             Send{"/api/v2/nimbrel/ezavodo/planoPluriAnualAlteracao/{codigoUG}",
                  "alteracaoplanoplurianual", "TPlanoPluriAnualAlteracao", "TPlanoPluriAnualAlteracaoModelClass"},
             Send{"/api/v2/nimbrel/ezavodo/planoPluriAnual/metasFisicasRealizadas/{codigoUG}",
                  "metasfisicasrealizadas", "TMetasFisicasRealizadasModel", "TMetasFisicasRealizadasModel"},
             Send{"/api/v2/nimbrel/ezavodo/leiorcamentariaanual/{codigoUG}", "leiorcamentariaanual",
                  "TLeiOrcamentariaAnual", "TLeiOrcamentariaAnualModelClass"},
         }) {
        const json& post = doc["paths"][s.path]["post"];
        ASSERT_TRUE(post.is_object()) << s.path;
        EXPECT_EQ(post["tags"], json::array({s.tag}));
        EXPECT_EQ(post["summary"], "Envio");
        ASSERT_EQ(post["parameters"].size(), 2u) << post;
        EXPECT_EQ(post["parameters"][1]["name"], s.body);
        EXPECT_EQ(post["parameters"][1]["schema"]["$ref"], std::string("#/definitions/") + s.schema);
        EXPECT_TRUE(doc["definitions"].contains(s.schema)) << s.schema;
        const json& accepted = post["responses"]["200"]["examples"]["application/json"];
        EXPECT_EQ(accepted["status"], true);
        EXPECT_EQ(accepted["data"]["modelArray"][0]["restricoesCONs"].size(), 1u) << accepted;
        const json& refused = post["responses"]["400"]["examples"]["application/json"];
        EXPECT_EQ(refused["error"], "Falha ao Atualizar o registro");
    }
    EXPECT_TRUE(doc["definitions"].contains("TModelList<TEzavodoRetorno>"));
    EXPECT_TRUE(doc["definitions"]["TDocumentosModelClass"]["properties"].contains("nomeArquivo"));
}

}  // namespace
