// The API document as a client reads it from the running server (useSwagger=1): it names exactly the routes
// of the route table, passes the Swagger validator and the linter's OpenAPI rules (both installed by
// scripts/test.sh into the build folder; skipped, saying so, when they are not there), gives every operation
// an operationId and every answer a schema, documents what each route takes and answers, the token route
// with its Basic credentials, and tells that the bearer scheme's value is "Bearer <token>".
#include "platform/web/Horse.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);

const std::string kValidator = std::string(NIMBREL_BUILD_DIR) + "/swagger-cli/node_modules/.bin/swagger-cli";
const std::string kLinter = std::string(NIMBREL_BUILD_DIR) + "/spectral/node_modules/.bin/spectral";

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

// The served document, written where the tools read it.
fs::path DocumentFile() {
    const json doc = Document();
    EXPECT_TRUE(doc.is_object());
    const fs::path file = fs::path(NIMBREL_BUILD_DIR) / "apidoc" / "swagger.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << doc.dump(2);
    return file;
}

TEST(ApiDocument, PassesTheSwaggerValidator) {
    const fs::path file = DocumentFile();
    if (!fs::exists(kValidator))
        GTEST_SKIP() << "the Swagger validator is not installed at " << kValidator
                     << " (scripts/test.sh installs @apidevtools/swagger-cli there with npm)";
    auto run = testing_support::RunCommand({kValidator, "validate", file.string()}, "", 120);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("is valid"), std::string::npos) << run.out << run.err;
}

// The linter's OpenAPI rules ("spectral:oas") find no error: every example is of its schema's type, every
// operationId unique, every path parameter declared. Its warnings are printed.
TEST(ApiDocument, PassesTheLintersOpenApiRules) {
    const fs::path file = DocumentFile();
    if (!fs::exists(kLinter))
        GTEST_SKIP() << "the linter is not installed at " << kLinter
                     << " (scripts/test.sh installs @stoplight/spectral-cli there with npm)";
    const fs::path rules = file.parent_path() / ".spectral.yaml";
    std::ofstream(rules, std::ios::binary | std::ios::trunc) << "extends: [\"spectral:oas\"]\n";
    auto run = testing_support::RunCommand(
        {kLinter, "lint", "--ruleset", rules.string(), "--format", "json", "--quiet", file.string()}, "", 300);
    ASSERT_FALSE(run.timedOut);
    const json found = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(found.is_array()) << run.out << run.err;
    std::string errors, warnings;
    int warningCount = 0;
    for (const json& result : found) {
        std::string where;
        for (const json& step : result.value("path", json::array())) where += "/" + (step.is_string() ? step.get<std::string>() : step.dump());
        const std::string line = "\n  " + result.value("code", "") + " " + where + ": " + result.value("message", "");
        if (result.value("severity", 9) == 0) errors += line;
        else if (result.value("severity", 9) == 1) ++warningCount, warnings += line;
    }
    EXPECT_TRUE(errors.empty()) << "errors:" << errors;
    std::cout << warningCount << " warnings of the linter:" << warnings << std::endl;
}

// What a client generator and a contract tester read: every operation has a unique operationId, every
// answer a schema, every path parameter and every required key of the query or the headers an example.
TEST(ApiDocument, EveryOperationHasAnIdAndEveryAnswerASchema) {
    const json doc = Document();
    ASSERT_TRUE(doc.is_object());
    std::set<std::string> ids;
    size_t operations = 0;
    const std::set<std::string> methods = {"get", "put", "post", "delete", "patch", "head", "options"};
    for (const auto& [path, item] : doc["paths"].items())
        for (const auto& [method, operation] : item.items()) {
            if (!methods.count(method)) continue;
            ++operations;
            const std::string where = method + " " + path;
            ASSERT_TRUE(operation.contains("operationId")) << where;
            EXPECT_TRUE(ids.insert(operation["operationId"].get<std::string>()).second) << where << " " << operation["operationId"];
            for (const auto& [status, answer] : operation["responses"].items())
                EXPECT_TRUE(answer.contains("schema")) << where << " " << status;
            for (const json& p : operation.value("parameters", json::array())) {
                if (p.value("in", "") != "body" && (p.value("in", "") == "path" || p.value("required", false))) {
                    EXPECT_TRUE(p.contains("x-example") || p.contains("default")) << where << " " << p["name"];
                }
            }
        }
    EXPECT_EQ(ids.size(), operations);
    // Stable: the id comes from the method and the path.
    EXPECT_EQ(doc["paths"]["/api/v2/nimbrel/pyx/tbl_faltas"]["get"]["operationId"], "getV2PyxTblFaltas");
    EXPECT_EQ(doc["paths"]["/api/v2/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/{codigo_ug}"]["get"]["operationId"],
              "getV2EzavodoPyxAtospessoalServidorEnviarByCodigoUg");
    // Every tag used is listed.
    std::set<std::string> listed;
    for (const json& tag : doc["tags"]) listed.insert(tag["name"].get<std::string>());
    for (const auto& [path, item] : doc["paths"].items())
        for (const auto& [method, operation] : item.items())
            for (const json& tag : operation.value("tags", json::array())) EXPECT_TRUE(listed.count(tag.get<std::string>())) << tag;
}

// The document names the host it was fetched from, when the Host header is one the document's form takes.
TEST(ApiDocument, NamesTheHostItWasFetchedFrom) {
    EXPECT_EQ(Document()["host"], "127.0.0.1:" + std::to_string(horse::THorse::Port()));
    httplib::Client anonymous("127.0.0.1", horse::THorse::Port());
    for (const char* host : {"api.example:8080", "evil/x y", "[::1]:80", "a:b"}) {
        auto res = anonymous.Get("/swagger/doc/json", {{"Host", host}});
        ASSERT_TRUE(res) << host;
        const json doc = json::parse(res->body, nullptr, false);
        if (std::string(host) == "api.example:8080") EXPECT_EQ(doc["host"], host);
        else EXPECT_FALSE(doc.contains("host")) << host;
    }
}

// A list answers its rows in data.modelArray and its page in data.paginacao, whose values are texts; the
// success answer names the route's model, its example is the success envelope as an object.
TEST(ApiDocument, ListsNameTheirModelAndTheirPageAsServed) {
    const json doc = Document();
    const json& page = doc["definitions"]["TPaginacao"]["properties"];
    for (const char* member : {"total", "page", "totalReg"}) EXPECT_EQ(page[member]["type"], "string") << member;
    struct List {
        const char* path;
        const char* list;
    };
    for (const List& l : {List{"/api/v2/nimbrel/pyx/tbl_faltas", "TModelList<TTblFaltasModelClass>"},
                          List{"/api/v2/nimbrel/pyx/lancamentos/apontamentos/{ano}/{mes}", "TModelList<TTblApontamentosModelClass>"},
                          List{"/api/v2/nimbrel/pyx/lancamentos/apontamentos/cargos", "TModelList<TApontamentoCargosModelClass>"},
                          List{"/api/v1/nimbrel/pyx/share/vwcontratos", "TShareVwContratoList"},
                          List{"/api/v1/nimbrel/pyx/ipc/lote", "TIpcArrayList<TIpcLote>"}}) {
        const json& get = doc["paths"][l.path]["get"];
        ASSERT_TRUE(get.is_object()) << l.path;
        const json& schema = get["responses"]["200"]["schema"];
        EXPECT_EQ(schema["properties"]["status"]["type"], "boolean") << l.path;
        EXPECT_EQ(schema["properties"]["data"]["$ref"], std::string("#/definitions/") + l.list) << l.path;
        EXPECT_FALSE(schema["properties"].contains("paginacao")) << l.path;
        EXPECT_EQ(doc["definitions"][l.list]["properties"]["paginacao"]["$ref"], "#/definitions/TPaginacao") << l.list;
        std::vector<std::string> names;
        for (const json& p : get["parameters"]) names.push_back(p["name"]);
        for (const char* header : {"XV-Paginate", "offset", "page"})
            EXPECT_NE(std::find(names.begin(), names.end(), header), names.end()) << l.path << " " << header;
    }
    const json& rows = doc["definitions"]["TModelList<TTblFaltasModelClass>"]["properties"]["modelArray"];
    EXPECT_EQ(rows["items"]["$ref"], "#/definitions/TTblFaltasModelClass");
    // A number may be the "no value", written null.
    EXPECT_EQ(doc["definitions"]["TTblFaltasModelClass"]["properties"]["codigoContrato"]["x-nullable"], true);
    const json& example = doc["paths"]["/api/v2/nimbrel/pyx/tbl_faltas"]["get"]["responses"]["200"]["examples"]["application/json"];
    EXPECT_EQ(example["status"], true);
    EXPECT_TRUE(example["data"]["modelArray"][0].contains("codigoContrato")) << example;
    // A child collection is an array of its item class.
    const json& grant = doc["definitions"]["TAposentadoriaDTO_Model"]["properties"];
    EXPECT_EQ(grant["documentos"]["items"]["$ref"], "#/definitions/TDocumentoConcessaoDTO_Model") << grant;
    // A planning payload's array likewise.
    EXPECT_EQ(doc["definitions"]["TPlanoPluriAnualModelClass"]["properties"]["programas"]["items"]["$ref"],
              "#/definitions/TProgramasModelClass");
}

// The status and the inputs of the routes as they serve them.
TEST(ApiDocument, DocumentsTheServedStatusAndEveryInput) {
    const json doc = Document();
    const json& paths = doc["paths"];
    struct Answer {
        const char* method;
        const char* path;
        const char* status;
    };
    for (const Answer& a : {Answer{"get", "/api/v1/nimbrel/logoff", "202"}, Answer{"get", "/api/v1/nimbrel/authTemp", "201"},
                            Answer{"get", "/api/v1/nimbrel/authrefresh", "201"}, Answer{"get", "/api/v1/nimbrel/auth", "201"},
                            Answer{"get", "/api/v2/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/{codigo_ug}", "409"},
                            Answer{"get", "/api/v2/nimbrel/ezavodo/pyx/atospessoal/folhapagamento/enviar/{codigo_ug}", "503"},
                            Answer{"post", "/api/v1/nimbrel/PYX/rel/holerith/EmployeData", "204"},
                            Answer{"get", "/api/v2/nimbrel/pyx/tbl_faltas", "401"}, Answer{"get", "/checkStatus", "500"}})
        EXPECT_TRUE(paths[a.path][a.method]["responses"].contains(a.status)) << a.method << " " << a.path << " " << a.status;
    EXPECT_FALSE(paths["/api/v1/nimbrel/logoff"]["get"]["responses"].contains("200"));
    EXPECT_FALSE(paths["/checkStatus"]["get"]["responses"].contains("401"));
    // The renewal takes the refresh token, which the login issues with "keepconnection".
    EXPECT_EQ(paths["/api/v1/nimbrel/authrefresh"]["get"]["security"], json::parse(R"([{"refresh": []}])"));
    EXPECT_EQ(doc["securityDefinitions"]["refresh"]["name"], "Authorization");
    struct Input {
        const char* method;
        const char* path;
        const char* name;
        const char* in;
        bool required;
    };
    for (const Input& i : {Input{"get", "/api/v1/nimbrel/auth", "keepconnection", "header", false},
                           Input{"get", "/api/v1/nimbrel/authTemp", "seconds", "query", false},
                           Input{"get", "/api/v1/nimbrel/pyx/infogestao/gastospessoal", "exercicio", "header", true},
                           Input{"get", "/api/v2/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/{codigo_ug}", "ref", "query", true},
                           Input{"post", "/api/v1/nimbrel/execute", "type", "header", true}}) {
        const json* found = nullptr;
        for (const json& p : paths[i.path][i.method]["parameters"])
            if (p["name"] == i.name) found = &p;
        ASSERT_NE(found, nullptr) << i.path << " " << i.name;
        EXPECT_EQ((*found)["in"], i.in) << i.path << " " << i.name;
        EXPECT_EQ((*found)["required"], i.required) << i.path << " " << i.name;
    }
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
            bool success = false;
            for (const auto& [status, answer] : operation["responses"].items()) success = success || status[0] == '2';
            EXPECT_TRUE(success) << method << " " << path;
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
    // A route without an entry of its own has the envelope as its answer (the model its registration names)
    // and, unless public, its refusal.
    const json& status = doc["paths"]["/checkStatus"]["get"];
    EXPECT_EQ(status["responses"]["200"]["schema"]["properties"]["data"]["$ref"], "#/definitions/TStatusInfo") << status;
    EXPECT_EQ(status["security"], json::array()) << status;
    const json& payslip =
        doc["paths"]["/api/v1/nimbrel/PYX/rel/holerith/{Month}/{Year}/{Type}/{Contract}/{PaymentType}"]["get"];
    EXPECT_TRUE(payslip["responses"].contains("401")) << payslip;
    EXPECT_FALSE(payslip.contains("security")) << payslip;
    EXPECT_TRUE(doc["definitions"]["TReturnDefault"]["properties"].contains("paginacao"));
    const json& late = doc["paths"]["/api/v2/nimbrel/pyx/teste-tardio/{codigo}"]["post"];
    EXPECT_EQ(late["tags"], json::array({"teste-tardio"})) << late;
    EXPECT_EQ(late["responses"]["200"]["schema"]["$ref"], "#/definitions/TReturnDefault") << late;
    EXPECT_TRUE(late["responses"].contains("401")) << late;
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
    EXPECT_NE(schemes["bearer"].value("description", "").find("`Bearer <token>`"), std::string::npos) << schemes;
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
    // Named examples by media type, each an example object around its value.
    const json& single = body["x-examples"]["application/json"]["Single Records"]["value"];
    const json& multiple = body["x-examples"]["application/json"]["multiplos Records"]["value"];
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
