// The API document as a client reads it from the running server (useSwagger=1): it names exactly the routes
// of the route table, passes the Swagger validator and the linter's OpenAPI rules (both installed by
// scripts/test.sh into the build folder; skipped, saying so, when they are not there), and Redocly's rules,
// gives every operation an operationId and every answer a schema, documents what each route takes and
// answers, the token route with its Basic credentials, and tells that the bearer scheme's value is "Bearer
// <token>"; marks every operation that acts, declares every header a handler reads and gives every date
// member its shape; keeps each table's tag and texts, groups the tags by area, types every path parameter as its
// route reads it, holds of an empty list, and a client generated from it reads a login, an empty list and a
// 401 (the generator installed by scripts/test.sh; skipped, saying so, when it is not there).
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "platform/web/Horse.h"
#include "src/Auth/AuthController.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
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
const std::string kRedocly = std::string(NIMBREL_BUILD_DIR) + "/redocly/node_modules/.bin/redocly";
const std::string kClientTools = std::string(NIMBREL_BUILD_DIR) + "/client-gen/node_modules";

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

// Redocly's recommended rules find no error either (its checks of the extensions it knows, such as a body's
// named examples, go beyond the OpenAPI rules). Its warnings are printed. It runs without telemetry.
TEST(ApiDocument, PassesRedoclysRules) {
    const fs::path file = DocumentFile();
    if (!fs::exists(kRedocly))
        GTEST_SKIP() << "Redocly is not installed at " << kRedocly
                     << " (scripts/test.sh installs @redocly/cli there with npm)";
    auto run = testing_support::RunCommand({"env", "REDOCLY_TELEMETRY=off", "REDOCLY_SUPPRESS_UPDATE_NOTICE=true", kRedocly,
                                            "lint", "--format", "json", "--max-problems", "10000", file.string()},
                                           "", 300);
    ASSERT_FALSE(run.timedOut);
    const json found = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(found.is_object() && found.contains("problems")) << run.out << run.err;
    std::string errors;
    int warningCount = 0;
    for (const json& problem : found["problems"]) {
        std::string where;
        for (const json& location : problem.value("location", json::array())) where += " " + location.value("pointer", "");
        if (problem.value("severity", "") == "error")
            errors += "\n  " + problem.value("ruleId", "") + where + ": " + problem.value("message", "");
        else
            ++warningCount;
    }
    EXPECT_TRUE(errors.empty()) << "errors:" << errors;
    std::cout << warningCount << " warnings of Redocly" << std::endl;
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
            // No Content has no body, and so no schema.
            for (const auto& [status, answer] : operation["responses"].items())
                EXPECT_EQ(answer.contains("schema"), status != "204") << where << " " << status;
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
    EXPECT_EQ(answers["401"]["schema"]["$ref"], "#/definitions/TAPIUnauthorized");
    // The route answers 201 with the token in data.token: the documented 200 and the served 201 name one
    // definition, the success answer object around TAuthModel.
    for (const char* code : {"200", "201"})
        EXPECT_EQ(answers[code]["schema"], json({{"$ref", "#/definitions/TAPISucess<TAuthModel>"}})) << code;
    const json& success = doc["definitions"]["TAPISucess<TAuthModel>"];
    EXPECT_EQ(success["properties"]["status"]["type"], "boolean") << success;
    EXPECT_EQ(success["properties"]["data"]["$ref"], "#/definitions/TAuthModel") << success;
    for (const char* code : {"400", "500"}) EXPECT_EQ(answers[code]["schema"]["$ref"], "#/definitions/TAPIError") << code;
    std::vector<std::string> members;
    for (auto& [name, schema] : doc["definitions"]["TAuthModel"]["properties"].items()) {
        members.push_back(name);
        EXPECT_EQ(schema["type"], "string") << name;
    }
    EXPECT_EQ(members, (std::vector<std::string>{"emitente", "requerente", "token", "tokenRefresh"}));
    EXPECT_EQ(doc["definitions"]["TAPIError"]["properties"].size(), 2u);
}

// A save takes one body, in either of its two forms, each shown as a named example of a real row.
TEST(ApiDocument, TheSaveOperationHasOneBodyWithBothForms) {
    const json doc = Document();
    const json& post = doc["paths"]["/api/v2/nimbrel/pyx/tbl_faltas"]["post"];
    EXPECT_EQ(post["summary"], "inserir ou alterar");
    EXPECT_EQ(post["description"], "insere ou altera conforme o valor das chaves primarias");
    ASSERT_EQ(post["parameters"].size(), 1u) << post["parameters"];
    const json& body = post["parameters"][0];
    EXPECT_EQ(body["in"], "body");
    // Named examples, each an example object around its value (keyed by name, not by media type).
    const json& single = body["x-examples"]["Single Records"]["value"];
    const json& multiple = body["x-examples"]["multiplos Records"]["value"];
    ASSERT_TRUE(single.is_object()) << body;
    EXPECT_FALSE(body["x-examples"].contains("application/json")) << body;
    // The demo's first absence of contract 1, not an empty row.
    EXPECT_EQ(single["codigoContrato"], 1) << single;
    EXPECT_EQ(single["dataInicio"], "15/01/2024") << single;
    EXPECT_EQ(single["observacao"], "Faltas sem justificativa") << single;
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
    EXPECT_FALSE(login.contains("description")) << login["description"];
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
        EXPECT_EQ(post["tags"], json::array({s.tag})) << s.path;
        EXPECT_EQ(post["summary"], "Envio");
        EXPECT_EQ(post["description"], "") << s.path;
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


// ---- what a contract runner and a client generator rely on ----

using TOperationVisit = std::function<void(const std::string& method, const std::string& path, const json& operation)>;

void EachOperation(const json& doc, const TOperationVisit& visit) {
    static const std::set<std::string> methods = {"get", "put", "post", "delete", "patch", "head", "options"};
    for (const auto& [path, item] : doc["paths"].items())
        for (const auto& [method, operation] : item.items())
            if (methods.count(method)) visit(method, path, operation);
}

// The route a test of this file registers late, which tells the document nothing of itself.
bool IsTestRoute(const std::string& path) { return path.find("/teste-tardio/") != std::string::npos; }

std::vector<std::string> SideEffects(const json& operation) {
    std::vector<std::string> out;
    for (const json& e : operation.value("x-side-effects", json::array())) out.push_back(e.get<std::string>());
    return out;
}

// Every operation that sends to a peer, changes the server's state or writes says so: each one whose method
// is not GET (but the two reads that take a body), and the GET routes known to act, with the words expected
// of them; the words are of the document's vocabulary and stand in the extension alone (no description
// carries them).
TEST(ApiDocument, MarksEveryOperationThatActs) {
    const json doc = Document();
    ASSERT_TRUE(doc.is_object());
    const std::set<std::string> vocabulary = {"external-send", "server-state", "write", "external-read"};
    const std::set<std::string> reads = {"post /api/v1/nimbrel/PYX/rel/holerith/EmployeData",
                                         "post /api/v2/nimbrel/pyx/tbl_funcionario/auth"};
    size_t personnelSends = 0;
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        const std::string where = method + " " + path;
        const std::vector<std::string> effects = SideEffects(operation);
        if (method != "get" && !reads.count(where) && !IsTestRoute(path)) {
            EXPECT_FALSE(effects.empty()) << where << " acts but is not marked";
        }
        if (reads.count(where)) {
            EXPECT_TRUE(effects.empty()) << where;
        }
        const std::string description = operation.value("description", "");
        EXPECT_EQ(description.find("x-side-effects"), std::string::npos) << where << ": " << description;
        for (const std::string& effect : effects) EXPECT_TRUE(vocabulary.count(effect)) << where << ": " << effect;
        // The personnel acts' sends are GET routes that submit to eZavodo and write control rows.
        if (path.find("/atospessoal/") != std::string::npos && path.find("/enviar/") != std::string::npos) {
            ++personnelSends;
            EXPECT_EQ(method, "get") << where;
            for (const char* effect : {"external-send", "write"})
                EXPECT_NE(std::find(effects.begin(), effects.end(), effect), effects.end()) << where << " " << effect;
        }
    });
    EXPECT_EQ(personnelSends, 34u);
    // GET routes that act, and routes whose words matter to a runner.
    struct Acts {
        const char* method;
        const char* path;
        std::vector<std::string> effects;
    };
    const Acts known[] = {
        {"get", "/startGuardian", {"server-state"}},
        {"get", "/stopGuardian", {"server-state"}},
        {"get", "/testProtocol", {"server-state", "write", "external-send"}},
        {"get", "/endTestProtocol", {"server-state"}},
        {"post", "/notifyUpdate", {"server-state"}},
        {"get", "/api/v1/nimbrel/logoff", {"server-state"}},
        {"get", "/api/v1/nimbrel/authrefresh", {"server-state"}},
        {"get", "/api/v2/nimbrel/ezavodo/auth/{codigoUG}", {"external-send", "server-state"}},
        {"get", "/api/v1/nimbrel/PYX/rel/CedulaC/{year}/{CodeEmployee}", {"write"}},
        {"get", "/api/v1/nimbrel/pyx/infogestao/gastospessoal", {"server-state"}},
        {"get", "/api/v1/nimbrel/pyx/ipc/lote", {"external-read"}},
        {"get", "/api/v2/nimbrel/ezavodo/servicos-gerais/consultarPorData/{dataFim}/{dataInicio}", {"external-read"}},
        {"post", "/api/v1/nimbrel/tolm/sync", {"external-send"}},
        {"post", "/api/v2/nimbrel/ezavodo/planoPluriAnual/{codigoUG}", {"external-send", "write"}},
        {"post", "/api/v2/nimbrel/ezavodo/pyx/atospessoal/servicosGerais/cancelamentoremessa/{codigo_ug}",
         {"external-send", "write"}},
        {"post", "/api/v2/nimbrel/ezavodo/servicos-gerais/cancelarPorCodigoRegistroInformacao/{codigoUG}", {"external-send"}},
        {"post", "/api/v2/nimbrel/pyx/solicitacoes_alteracao_web", {"write", "external-send"}},
        {"post", "/api/v2/nimbrel/pyx/tbl_faltas", {"write"}},
        {"delete", "/api/v2/nimbrel/pyx/tbl_faltas", {"write"}},
        {"post", "/api/v1/nimbrel/execute", {"write", "server-state", "external-send"}},
    };
    for (const Acts& a : known) {
        const json& operation = doc["paths"][a.path][a.method];
        ASSERT_TRUE(operation.is_object()) << a.method << " " << a.path;
        EXPECT_EQ(SideEffects(operation), a.effects) << a.method << " " << a.path;
    }
    // Reads stay unmarked.
    for (const char* path : {"/api/v2/nimbrel/pyx/tbl_faltas", "/checkStatus", "/api/v1/nimbrel/pyx/ipc/lote/valor"})
        EXPECT_FALSE(doc["paths"][path]["get"].contains("x-side-effects")) << path;
}

// Every header that a route's handler reads (beside those the server reads of every request, which the
// document's description names) is declared on its operation, with an example.
TEST(ApiDocument, DeclaresEveryHeaderAHandlerReads) {
    const json doc = Document();
    const std::vector<std::string> period = {"exercicio", "competencia", "entidade"};
    const std::vector<std::string> notices = {"prefix-user", "alias", "entidade"};
    struct Reads {
        std::string method, path;
        std::vector<std::string> headers;
    };
    const std::string batches = "/api/v1/nimbrel/pyx/ipc/lote";
    const std::vector<Reads> routes = {
        {"get", batches, period},
        {"get", batches + "/valor", period},
        {"get", batches + "/detalhe", period},
        {"post", batches, {"exercicio", "entidade", "idusuario"}},
        {"put", batches, {"exercicio", "entidade", "idusuario"}},
        {"delete", batches + "/{id}", {"exercicio", "entidade"}},
        {"get", "/api/v1/nimbrel/pyx/share/vwcontratos", {"exercicio", "competencia"}},
        {"get", "/api/v1/nimbrel/pyx/share/vwcontratos/assinatura", {"exercicio", "competencia"}},
        {"get", "/api/v1/nimbrel/pyx/share/contrato/liquidar", {"exercicio", "competencia"}},
        {"get", "/api/v1/nimbrel/pyx/infogestao/gastospessoal", {"exercicio"}},
        {"get", "/api/v1/nimbrel/auth", {"keepconnection", "data", "internalSystem"}},
        {"post", "/api/v1/nimbrel/execute", {"type", "useSocket", "prefix-user", "alias", "entidade"}},
        {"get", "/testProtocol", notices},
        {"get", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/diarias", {"server", "XV-Paginate", "offset", "page"}},
        {"get", "/testeLocalStorage", {"teste-async-local"}},
        {"get", "/api/v2/nimbrel/ezavodo/pyx/atospessoal/folhapagamento/enviar/{codigo_ug}", notices},
        {"get", "/api/v3/nimbrel/ezavodo/pyx/atospessoal/ingressocontrato/enviar/{codigo_ug}", notices},
    };
    for (const Reads& r : routes) {
        const json& operation = doc["paths"][r.path][r.method];
        ASSERT_TRUE(operation.is_object()) << r.method << " " << r.path;
        for (const std::string& name : r.headers) {
            const json* found = nullptr;
            for (const json& p : operation.value("parameters", json::array()))
                if (p.value("in", "") == "header" && p.value("name", "") == name) found = &p;
            EXPECT_NE(found, nullptr) << r.method << " " << r.path << ": header " << name << " not declared";
        }
    }
    // Every declared header shows a value to send.
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        for (const json& p : operation.value("parameters", json::array()))
            if (p.value("in", "") == "header") {
                EXPECT_TRUE(p.contains("x-example") || p.contains("default")) << method << " " << path << " " << p["name"];
            }
    });
    // The batch's save says what the caller must send.
    const std::string save = doc["paths"][batches]["post"].value("description", "");
    EXPECT_EQ(save.find("cdlote 0"), std::string::npos) << save;
    EXPECT_NE(save.find("obrigatórios"), std::string::npos) << save;
}

// A member that holds a date (by its name) has the shape it is answered in: a pattern and an example that
// matches it, or, for eZavodo's own texts passed on, a description that says so; and what the answers of
// a table carry matches the pattern of each member.
TEST(ApiDocument, GivesEveryDateMemberItsShape) {
    const json doc = Document();
    const std::regex dateName(
        "^(dt|data|hora|inicio|fim|nascimento|admissao|demissao|periodo|competencia|entrada[0-9]|saida[0-9]|"
        "updateVersion|updateTime|ref$)|Data|Dt|Dat|Hora|Nasc|Admissao|Emissao|Inicio|Periodo|Competencia|DATA|"
        "(^|_)(dt|data)(_|$)");
    // Names that match and hold no date.
    const std::set<std::string> notDates = {"tipo_admissao", "numeroPortariaAdmissao", "inicioTpFalta", "fimTpFalta",
                                            "quantidadeCargaHoraria", "qtdCargaHoraria", "data"};
    size_t shaped = 0;
    std::function<void(const json&, const std::string&)> walk = [&](const json& schema, const std::string& where) {
        if (!schema.is_object()) return;
        const json properties = schema.value("properties", json::object());
        for (const auto& [name, member] : properties.items()) {
            const std::string at = where + "." + name;
            if (member.value("type", "") == "string" && std::regex_search(name, dateName) && !notDates.count(name)) {
                const std::string description = member.value("description", "");
                if (description.find("como o eZavodo a envia") != std::string::npos) continue;
                ++shaped;
                EXPECT_TRUE(member.contains("pattern")) << at << " has no shape";
                EXPECT_TRUE(member.contains("example") && !description.empty()) << at;
            }
            if (member.contains("pattern") && member.contains("example")) {
                const std::string example = member["example"];
                EXPECT_TRUE(std::regex_search(example, std::regex(member["pattern"].get<std::string>()))) << at << " " << example;
            }
            walk(member, at);
        }
        if (schema.contains("items")) walk(schema["items"], where + "[]");
        for (const json& part : schema.value("allOf", json::array())) walk(part, where);
    };
    for (const auto& [name, schema] : doc["definitions"].items()) walk(schema, name);
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        for (const auto& [status, answer] : operation["responses"].items()) walk(answer.value("schema", json::object()), method + " " + path);
        for (const json& p : operation.value("parameters", json::array())) walk(p.value("schema", json::object()), method + " " + path);
    });
    EXPECT_GT(shaped, 150u);

    // A row as the list answers it: a date column (dd/mm/yyyy), a date-time member (ISO, a time on the zero
    // date) and an empty one.
    testing_support::Sql("UPDATE OR INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, DATA_INICIO, DATA_FIM, "
                         "HORA_INICIO, DATAMOD) VALUES (9051, 1, 2024, 2, '2024-02-07', NULL, '08:00', '2024-02-08') "
                         "MATCHING (CODIGO_CONTRATO, CODIGO)");
    auto res = testing_support::ApiClient()->Get("/api/v2/nimbrel/pyx/tbl_faltas?codigoContrato=9051");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const json rows = json::parse(res->body)["data"]["modelArray"];
    ASSERT_EQ(rows.size(), 1u) << res->body;
    const json& members = doc["definitions"]["TTblFaltasModelClass"]["properties"];
    for (const char* name : {"dataInicio", "dataFim", "horaInicio", "horaFim", "datamod", "datacadastro"}) {
        const std::string value = rows[0][name];
        EXPECT_TRUE(std::regex_search(value, std::regex(members[name].value("pattern", "^$")))) << name << " " << value;
    }
    EXPECT_EQ(rows[0]["dataInicio"], "07/02/2024");
    EXPECT_EQ(rows[0]["horaInicio"].get<std::string>().rfind("1899-12-30T", 0), 0u) << rows[0]["horaInicio"];
    testing_support::Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 9051");
}

// The 401 as served: behind the bearer check its schema is the text of a request without a token
// (text/plain, among what the operation produces), its JSON forms those of TAPIUnauthorized (x-json-schema);
// an expired, invalid or non-Bearer token is answered JSON with the members of that schema.
TEST(ApiDocument, DocumentsThe401AsServed) {
    const json doc = Document();
    const json& schema = doc["definitions"]["TAPIUnauthorized"];
    ASSERT_TRUE(schema.is_object());
    size_t guardedCount = 0;
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        if (!operation["responses"].contains("401")) return;
        const json& refused = operation["responses"]["401"];
        const std::string where = method + " " + path;
        const std::string description = refused.value("description", "");
        EXPECT_EQ(description.find("Unauthorized. Unauthorized."), std::string::npos) << where;
        if (refused.contains("x-json-schema")) {
            ++guardedCount;
            EXPECT_EQ(refused["schema"]["type"], "string") << where;
            EXPECT_EQ(refused["examples"], json({{"text/plain", "Token not found"}})) << where;
            EXPECT_EQ(refused["x-json-schema"]["$ref"], "#/definitions/TAPIUnauthorized") << where;
            EXPECT_NE(description.find("\"Token not found\" (text/plain"), std::string::npos) << where;
            EXPECT_EQ(operation["produces"], json({"application/json", "text/plain"})) << where;
        } else if (refused["schema"].value("type", "") != "string") {
            // A route's own JSON 401 outside the bearer check (the login's, the portal's).
            EXPECT_EQ(refused["schema"]["$ref"], "#/definitions/TAPIUnauthorized") << where;
        }
    });
    EXPECT_GT(guardedCount, 100u);
    const json& guarded = doc["paths"]["/api/v2/nimbrel/pyx/tbl_faltas"]["get"]["responses"]["401"];
    EXPECT_TRUE(guarded.contains("x-json-schema")) << guarded;
    // A route's own refusal is said before the bearer check's forms.
    const std::string sync = doc["paths"]["/api/v1/nimbrel/tolm/sync"]["post"]["responses"]["401"]["description"];
    EXPECT_EQ(sync.rfind("Unauthorized: token ausente ou inválido, ou do portal do servidor. Sem token", 0), 0u) << sync;

    httplib::Client anonymous("127.0.0.1", horse::THorse::Port());
    auto none = anonymous.Get("/api/v2/nimbrel/pyx/tbl_faltas");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 401);
    EXPECT_EQ(none->body, "Token not found");
    EXPECT_EQ(none->get_header_value("Content-Type").rfind("text/plain", 0), 0u) << none->get_header_value("Content-Type");
    auto temp = testing_support::ApiClient()->Get("/api/v1/nimbrel/authTemp?seconds=0");
    ASSERT_TRUE(temp);
    const std::string dead = json::parse(temp->body)["data"]["token"];
    const auto members = [&](const httplib::Result& r) {
        EXPECT_EQ(r->get_header_value("Content-Type").rfind("application/json", 0), 0u) << r->get_header_value("Content-Type");
        const json answer = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << r->body;
        for (const auto& [name, value] : answer.items()) {
            ASSERT_TRUE(schema["properties"].contains(name)) << name << " of " << r->body;
            const std::string type = schema["properties"][name].value("type", "");
            if (type == "boolean") {
                EXPECT_TRUE(value.is_boolean()) << name;
            } else if (type == "string") {
                EXPECT_TRUE(value.is_string()) << name;
            }
        }
    };
    auto expired = anonymous.Get("/api/v2/nimbrel/pyx/tbl_faltas", {{"Authorization", "Bearer " + dead}});
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 401);
    EXPECT_EQ(json::parse(expired->body, nullptr, false).value("expired", false), true) << expired->body;
    members(expired);
    auto basic = anonymous.Get("/api/v2/nimbrel/pyx/tbl_faltas", {{"Authorization", "Basic eDp5"}});
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->status, 401);
    members(basic);
    auto invalid = anonymous.Get("/api/v2/nimbrel/pyx/tbl_faltas", {{"Authorization", "Bearer abc"}});
    ASSERT_TRUE(invalid);
    members(invalid);
    // The employee data's failure: No Content, documented without a body.
    const json& noContent = doc["paths"]["/api/v1/nimbrel/PYX/rel/holerith/EmployeData"]["post"]["responses"]["204"];
    EXPECT_FALSE(noContent.contains("schema")) << noContent;
}

// The reads whose answer is a list of rows or {} type their rows; the members always there are required.
TEST(ApiDocument, TypesEveryAnswer) {
    const json doc = Document();
    EXPECT_EQ(doc.dump().find("x-items"), std::string::npos);
    for (const char* path : {"/api/v1/nimbrel/pyx/infogestao/gastospessoal",
                             "/api/v2/nimbrel/pyx/lancamentos/apontamentos/diarias/complementar/{ano}"}) {
        const json& data = doc["paths"][path]["get"]["responses"]["200"]["schema"]["properties"]["data"];
        EXPECT_EQ(data["items"]["type"], "object") << path << " " << data;
        EXPECT_FALSE(data["items"]["properties"].empty()) << path;
        EXPECT_FALSE(data["items"]["required"].empty()) << path;
    }
    EXPECT_EQ(doc["definitions"]["TReturnDefault"]["required"], json::array({"status"}));
    EXPECT_EQ(doc["definitions"]["TPaginacao"]["required"].size(), 3u);
}

// The errors of `value` against `schema` of the document (its $ref, allOf, type, x-nullable, required,
// properties, items and pattern), one line each; empty when it holds.
std::string SchemaErrors(const json& doc, const json& schema, const json& value, const std::string& where) {
    if (!schema.is_object()) return "";
    if (schema.contains("$ref")) {
        const std::string ref = schema["$ref"];
        return SchemaErrors(doc, doc["definitions"][ref.substr(ref.rfind('/') + 1)], value, where);
    }
    std::string errors;
    for (const json& part : schema.value("allOf", json::array())) errors += SchemaErrors(doc, part, value, where);
    if (value.is_null() && schema.value("x-nullable", false)) return errors;
    const std::string type = schema.value("type", "");
    const bool typed = type.empty() || (type == "object" && value.is_object()) || (type == "array" && value.is_array()) ||
                       (type == "string" && value.is_string()) || (type == "boolean" && value.is_boolean()) ||
                       (type == "integer" && value.is_number_integer()) || (type == "number" && value.is_number());
    if (!typed) return errors + "\n  " + where + ": " + value.dump() + " is no " + type;
    if (value.is_object()) {
        for (const json& name : schema.value("required", json::array()))
            if (!value.contains(name.get<std::string>())) errors += "\n  " + where + ": required " + name.dump() + " missing";
        const json properties = schema.value("properties", json::object());
        for (const auto& [name, member] : value.items())
            if (properties.contains(name)) errors += SchemaErrors(doc, properties[name], member, where + "." + name);
    }
    if (value.is_array() && schema.contains("items"))
        for (size_t i = 0; i < value.size(); ++i)
            errors += SchemaErrors(doc, schema["items"], value[i], where + "[" + std::to_string(i) + "]");
    if (value.is_string() && schema.contains("pattern") &&
        !std::regex_search(value.get<std::string>(), std::regex(schema["pattern"].get<std::string>())))
        errors += "\n  " + where + ": " + value.dump() + " does not match " + schema["pattern"].dump();
    return errors;
}

// A list that matched no row answers "data" {} (as does a page past the last): its schema holds of that answer
// as of a list with rows, so no member of a list's data is required; the empty lists of a table, of the time
// entries' lookups and of a month without entries, paged or not, are checked against the document.
TEST(ApiDocument, AListThatMatchedNoRowIsTrueToItsSchema) {
    const json doc = Document();
    for (const auto& [name, definition] : doc["definitions"].items())
        if (name.rfind("TModelList<", 0) == 0) {
            EXPECT_FALSE(definition.contains("required")) << name << " " << definition["required"];
        }
    struct Read {
        const char* documented;  // the operation's path in the document
        std::string asked;       // the request
        int page;                // the page asked for with XV-Paginate; 0: no paging
        bool empty;              // no row answers
    };
    // One row of the table, so that its list answers both ways.
    testing_support::Sql("UPDATE OR INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, DATA_INICIO) VALUES "
                         "(9052, 1, 2024, 2, '2024-02-07') MATCHING (CODIGO_CONTRATO, CODIGO)");
    const std::string none = "codigoContrato=987654", one = "codigoContrato=9052";
    const Read reads[] = {
        {"/api/v2/nimbrel/pyx/tbl_faltas", "/api/v2/nimbrel/pyx/tbl_faltas?" + none, 0, true},
        {"/api/v2/nimbrel/pyx/tbl_faltas", "/api/v2/nimbrel/pyx/tbl_faltas?" + none, 1, true},
        {"/api/v2/nimbrel/pyx/tbl_faltas", "/api/v2/nimbrel/pyx/tbl_faltas?" + one, 99, true},
        {"/api/v2/nimbrel/pyx/tbl_faltas", "/api/v2/nimbrel/pyx/tbl_faltas?" + one, 0, false},
        {"/api/v2/nimbrel/pyx/tbl_faltas", "/api/v2/nimbrel/pyx/tbl_faltas?" + one, 1, false},
        {"/api/v2/nimbrel/pyx/lancamentos/apontamentos/cargos",
         "/api/v2/nimbrel/pyx/lancamentos/apontamentos/cargos?carCodigo=987654", 1, true},
        {"/api/v2/nimbrel/pyx/lancamentos/apontamentos/{ano}/{mes}", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/1901/1",
         0, true},
        {"/api/v2/nimbrel/ezavodo/config", "/api/v2/nimbrel/ezavodo/config?codUg=987654", 0, true},
    };
    auto api = testing_support::ApiClient();
    for (const Read& r : reads) {
        const std::string where = r.asked + (r.page ? " page " + std::to_string(r.page) : "");
        httplib::Headers headers;
        if (r.page) headers = {{"XV-Paginate", "true"}, {"offset", "5"}, {"page", std::to_string(r.page)}};
        auto res = api->Get(r.asked, headers);
        ASSERT_TRUE(res) << where;
        ASSERT_EQ(res->status, 200) << where << " " << res->body;
        const json answer = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << where << " " << res->body;
        if (r.empty) {
            EXPECT_EQ(answer["data"], json::object()) << where << " " << res->body;
        } else {
            EXPECT_FALSE(answer["data"].value("modelArray", json::array()).empty()) << where << " " << res->body.substr(0, 300);
        }
        const json& schema = doc["paths"][r.documented]["get"]["responses"]["200"]["schema"];
        ASSERT_TRUE(schema.is_object()) << r.documented;
        const std::string errors = SchemaErrors(doc, schema, answer, "answer");
        EXPECT_TRUE(errors.empty()) << where << ":" << errors;
    }
    testing_support::Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 9052");
}

// Each HR table's three operations keep the tag, summaries and descriptions the table's documentation
// registers: the tag is the last part of its base path, and the texts are the generic controller's.
TEST(ApiDocument, TagsAndDescribesEveryTableAsItsDocumentationRegisters) {
    const json doc = Document();
    const char* const listLines[] = {
        "Listagem Geral",
        "Você pode utilizar a busca para filtrar por <br>intervalos, sequência ou ambos.<br><br>as buscas devem ser "
        "separadas por ';'  <br>(ponto-e-vírgula).<br><br>Para uma sequência, utilize '-' (hífen), <b>ex: 1-3.</b><br>Para "
        "itens fora de sequência, utilize o ponto-e-<br>vírgula, <b>ex: 1;5;9.</b><br>Para excluir apenas um item do "
        "filtro, utilize o '&#42;' (asterisco), <strong>ex: 1-9;&#42;8.</strong><br>",
        "",
        "todos que não são nulos. ex: field=IS_NOT_EMPTY('valor')",
        "contém o número. ex: field=NUMBER_CONTAINING('valor')",
        "contém o texto. ex: field=CONTAINING('valor')",
        "data menor ou igual ou nulo. ex: field=LESS_EQUALS_DATE_NULL('valor')",
        "data menor ou igual. ex: field=LESS_EQUALS_DATE('valor')",
        "data menor que. ex: field=LESS_DATE('valor')",
        "data maior ou nulo. ex: field=GREATER_DATE_NULL('valor')",
        "data maior que. ex: field=GREATER_DATE('valor')",
        "data nula. ex: field=DATE_NULL('valor')",
        "data igual. ex: field=DATE('valor')",
        "texto que inicia com. ex: field=STARTING_WITH('valor')",
        "texto que não inicia com. ex: field=NOT_STARTING_WITH('valor')",
        "texto ou número, menor ou igual. ex: field=LESS_EQUALS(valor)",
        "texto ou número, menor. ex: field=LESS(valor)",
        "texto ou número, maior. ou igual ex: field=GREATER_EQUALS(valor)",
        "texto ou número, maior. ex: field=GREATER(valor)",
        "número igual. ex: field=NUMBER_EQUALS('valor')",
        "texto diferente de. ex: field=NOT_EQUALS('valor')",
        "texto igual. ex: field=EQUALS('valor')",
        "número entre. ex: field=NUMBER_IN(valor1,valor2)",
    };
    std::string listing;
    for (const char* line : listLines) listing += (listing.empty() ? "" : "\n\r") + std::string(line);
    struct Table {
        const char* path;
        const char* tag;
        const char* group;  // the area that groups the tag
    };
    const Table tables[] = {
        {"/api/v2/nimbrel/pyx/tbl_funcionario", "tbl_funcionario", "HR tables"},
        {"/api/v2/nimbrel/pyx/tbl_contratofuncionario", "tbl_contratofuncionario", "HR tables"},
        {"/api/v2/nimbrel/pyx/funcionariofolha", "funcionariofolha", "HR tables"},
        {"/api/v2/nimbrel/pyx/solicitacoes_alteracao_web", "solicitacoes_alteracao_web", "HR tables"},
        {"/api/v2/nimbrel/pyx/tbl_dependentes", "tbl_dependentes", "HR tables"},
        {"/api/v2/nimbrel/pyx/tbl_entidade", "tbl_entidade", "HR tables"},
        {"/api/v2/nimbrel/pyx/tbl_faltas", "tbl_faltas", "HR tables"},
        {"/api/v2/nimbrel/pyx/tbl_contr_hextra", "tbl_contr_hextra", "HR tables"},
        {"/api/v2/nimbrel/pyx/tbl_contrato", "tbl_contrato", "HR tables"},
        {"/api/v2/nimbrel/pyx/funcaopessoaldiaria", "funcaopessoaldiaria", "HR tables"},
        // The time entries are documented under their controller's base path, api/v2/nimbrel/pyx/lancamentos.
        {"/api/v2/nimbrel/pyx/lancamentos/tbl_apontamentos", "lancamentos", "Time and attendance"},
        {"/api/v2/nimbrel/ezavodo/config", "config", "eZavodo"},
    };
    std::map<std::string, std::set<std::string>> groups;
    for (const json& group : doc["x-tagGroups"])
        for (const json& tag : group["tags"]) groups[group["name"].get<std::string>()].insert(tag.get<std::string>());
    std::set<std::string> covered;
    for (const Table& t : tables) {
        covered.insert(t.path);
        const json& item = doc["paths"][t.path];
        struct Operation {
            const char* method;
            const char* summary;
            std::string description;
        };
        for (const Operation& o : {Operation{"get", "Listagem", listing},
                                   Operation{"post", "inserir ou alterar", "insere ou altera conforme o valor das chaves primarias"},
                                   Operation{"delete", "Delete", "Deletando um item"}}) {
            const json& operation = item[o.method];
            ASSERT_TRUE(operation.is_object()) << o.method << " " << t.path;
            EXPECT_EQ(operation["tags"], json::array({t.tag})) << o.method << " " << t.path;
            EXPECT_EQ(operation["summary"], o.summary) << o.method << " " << t.path;
            EXPECT_EQ(operation["description"], o.description) << o.method << " " << t.path;
        }
        EXPECT_TRUE(groups[t.group].count(t.tag)) << t.tag << " not in the group " << t.group;
    }
    // Every table of the document is a case above.
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        if (method == "get" && operation.value("summary", "") == "Listagem") {
            EXPECT_TRUE(covered.count(path)) << path << " is a table without a case";
        }
    });

    // The other operations whose registration gives their tag, summary and description.
    struct Registered {
        const char* method;
        const char* path;
        const char* tag;
        const char* summary;
        const char* description;  // nullptr: none
        const char* group;
    };
    const Registered registered[] = {
        {"get", "/api/v1/nimbrel/auth", "auth", "Basic Authorization", "obtem token para utilização das rotas", "Tokens"},
        {"get", "/api/v2/nimbrel/ezavodo/auth/{codigoUG}", "ezavodo", "Autenticação no sistema do TCE Ezavodo", nullptr,
         "eZavodo"},
        {"post", "/api/v2/nimbrel/ezavodo/planoPluriAnual/{codigoUG}", "planoplurianual", "Envio", "", "eZavodo"},
        {"post", "/api/v2/nimbrel/ezavodo/planoPluriAnualAlteracao/{codigoUG}", "alteracaoplanoplurianual", "Envio", "",
         "eZavodo"},
        {"post", "/api/v2/nimbrel/ezavodo/planoPluriAnual/metasFisicasRealizadas/{codigoUG}", "metasfisicasrealizadas",
         "Envio", "", "eZavodo"},
        {"post", "/api/v2/nimbrel/ezavodo/leiorcamentariaanual/{codigoUG}", "leiorcamentariaanual", "Envio", "", "eZavodo"},
    };
    for (const Registered& r : registered) {
        const json& operation = doc["paths"][r.path][r.method];
        ASSERT_TRUE(operation.is_object()) << r.method << " " << r.path;
        EXPECT_EQ(operation["tags"], json::array({r.tag})) << r.path;
        EXPECT_EQ(operation["summary"], r.summary) << r.path;
        if (r.description) {
            EXPECT_EQ(operation["description"], r.description) << r.path;
        } else {
            EXPECT_FALSE(operation.contains("description")) << r.path << " " << operation["description"];
        }
        EXPECT_TRUE(groups[r.group].count(r.tag)) << r.tag << " not in the group " << r.group;
    }
    // A personnel-acts send: tagged with its path without service and parameter, one tag per act and version.
    for (const char* version : {"v2", "v3"}) {
        const std::string base = std::string("api/") + version + "/nimbrel/ezavodo/pyx/atospessoal/servidor/";
        const json& send = doc["paths"]["/" + base + "enviar/{codigo_ug}"]["get"];
        EXPECT_EQ(send["tags"], json::array({base})) << version;
        EXPECT_EQ(send["summary"], "Envio") << version;
        EXPECT_TRUE(groups["Personnel acts"].count(base)) << base;
    }
}

// The areas of the routes group the tags (x-tagGroups, in their order) and change none: every tag used is
// listed once and stands in one group; a route without an entry of its own is tagged with its area, whose
// tag is described; the HR tables' group lists one tag per table.
TEST(ApiDocument, GroupsTheTagsByArea) {
    const json doc = Document();
    const std::vector<std::string> areas = {"Tokens", "HR tables", "Time and attendance", "Employee portal", "eZavodo",
                                            "Personnel acts", "SQL", "Accounting batches", "Service routes",
                                            "Reports and integrations"};
    std::vector<std::string> names;
    std::map<std::string, std::string> groupOf;
    for (const json& group : doc["x-tagGroups"]) {
        names.push_back(group["name"]);
        for (const json& tag : group["tags"])
            EXPECT_TRUE(groupOf.emplace(tag.get<std::string>(), group["name"].get<std::string>()).second)
                << tag << " in two groups";
    }
    // The late test route of this file has no area.
    if (!names.empty() && names.back() == "Other routes") names.pop_back();
    EXPECT_EQ(names, areas);
    std::map<std::string, int> listed;
    for (const json& tag : doc["tags"]) {
        const std::string name = tag["name"];
        ++listed[name];
        EXPECT_TRUE(groupOf.count(name)) << name << " in no group";
        const bool area = std::find(areas.begin(), areas.end(), name) != areas.end();
        EXPECT_EQ(!tag.value("description", "").empty(), area) << tag;
    }
    for (const auto& [name, count] : listed) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(listed.size(), groupOf.size());
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        ASSERT_EQ(operation["tags"].size(), 1u) << method << " " << path;
        EXPECT_TRUE(listed.count(operation["tags"][0].get<std::string>())) << method << " " << path;
    });
    struct Area {
        const char* method;
        const char* path;
        const char* tag;
    };
    for (const Area& a : {Area{"get", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/cargos", "Time and attendance"},
                          Area{"post", "/api/v2/nimbrel/pyx/tbl_funcionario/updatesenha", "Employee portal"},
                          Area{"get", "/api/v1/nimbrel/authrefresh", "Tokens"},
                          Area{"get", "/checkStatus", "Service routes"},
                          Area{"post", "/api/v1/nimbrel/execute", "SQL"},
                          Area{"get", "/api/v2/nimbrel/ezavodo/servicos-gerais/consultarPorData/{dataFim}/{dataInicio}", "eZavodo"}})
        EXPECT_EQ(doc["paths"][a.path][a.method]["tags"], json::array({a.tag})) << a.path;
    size_t tables = 0;
    for (const auto& [tag, group] : groupOf) tables += group == "HR tables";
    EXPECT_EQ(tables, 10u);
    EXPECT_EQ(groupOf.count("HR tables"), 0u);
}

// Every path parameter is typed as its route reads it: an integer with the bounds the route takes (a 32-bit
// whole number, or the range it checks), a text with the pattern it checks, or a text the route passes on as it
// comes (the general services' keys, the sanction's entity type, the payslip's payment type); each example is of
// its type. At the bounds the server answers as the document says.
TEST(ApiDocument, TypesEveryPathParameterAsItsRouteReadsIt) {
    const json doc = Document();
    const std::set<std::string> texts = {"codigoInformacao", "chavePacote", "codigoRegistroInformacao", "dataFim",
                                         "dataInicio", "tipo", "PaymentType"};
    size_t typed = 0;
    EachOperation(doc, [&](const std::string& method, const std::string& path, const json& operation) {
        for (const json& p : operation.value("parameters", json::array())) {
            if (p.value("in", "") != "path" || IsTestRoute(path)) continue;
            const std::string where = method + " " + path + " " + p.value("name", "");
            if (p["type"] == "integer") {
                ++typed;
                ASSERT_TRUE(p.contains("minimum") && p.contains("maximum")) << where;
                EXPECT_EQ(p["format"], "int32") << where;
                EXPECT_GE(p["minimum"].get<int64_t>(), INT32_MIN) << where;
                EXPECT_LE(p["maximum"].get<int64_t>(), INT32_MAX) << where;
                ASSERT_TRUE(p["x-example"].is_number_integer()) << where;
                EXPECT_GE(p["x-example"], p["minimum"]) << where;
                EXPECT_LE(p["x-example"], p["maximum"]) << where;
            } else if (p.contains("pattern")) {
                ++typed;
                EXPECT_EQ(p["type"], "string") << where;
                EXPECT_TRUE(std::regex_search(p["x-example"].get<std::string>(), std::regex(p["pattern"].get<std::string>())))
                    << where << " " << p["x-example"];
            } else {
                EXPECT_TRUE(texts.count(p["name"])) << where << " is an untyped text";
            }
        }
    });
    EXPECT_GT(typed, 70u);

    struct Typed {
        const char* method;
        const char* path;
        const char* name;
        const char* type;
        int64_t minimum, maximum;  // of an integer
        const char* pattern;       // of a text; nullptr: none
    };
    const int64_t lo = INT32_MIN, hi = INT32_MAX;
    const char* unit = "^[0-9]{1,9}$";
    const std::string rel = "/api/v1/nimbrel/PYX/rel/holerith/{Month}/{Year}/{Type}/{Contract}/{PaymentType}";
    const Typed cases[] = {
        {"get", "/api/v2/nimbrel/ezavodo/auth/{codigoUG}", "codigoUG", "integer", 0, 999999999, nullptr},
        {"post", "/api/v2/nimbrel/ezavodo/planoPluriAnual/{codigoUG}", "codigoUG", "string", 0, 0, unit},
        {"get", "/api/v3/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/{codigo_ug}", "codigo_ug", "string", 0, 0, unit},
        {"post", "/api/v2/nimbrel/ezavodo/pyx/atospessoal/servicosGerais/cancelamentoremessa/{codigo_ug}", "codigo_ug",
         "string", 0, 0, unit},
        {"post", "/api/v2/nimbrel/ezavodo/servicos-gerais/cancelarPorCodigoRegistroInformacao/{codigoUG}", "codigoUG",
         "string", 0, 0, unit},
        {"get", "/api/v1/nimbrel/tolm/fornecedor/{documento}", "documento", "string", 0, 0,
         "^([0-9]{11}|[0-9A-Za-z]{12}[0-9]{2})$"},
        {"get", "/api/v1/nimbrel/tolm/sancao/{ibge}/{tipo}/{documento}", "ibge", "string", 0, 0, "^[0-9]{7}$"},
        {"get", "/api/v1/nimbrel/tolm/sancao/{ibge}/{tipo}/{documento}", "tipo", "string", 0, 0, nullptr},
        {"get", rel.c_str(), "Month", "integer", lo, hi, nullptr},
        {"get", rel.c_str(), "PaymentType", "string", 0, 0, nullptr},
        {"get", "/api/v1/nimbrel/PYX/rel/CedulaC/{year}/{CodeEmployee}", "year", "integer", lo, hi, nullptr},
        {"delete", "/api/v1/nimbrel/pyx/ipc/lote/{id}", "id", "integer", lo, hi, nullptr},
        {"get", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/{ano}/{mes}", "ano", "integer", 1, 9999, nullptr},
        {"get", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/{ano}/{mes}", "mes", "integer", 1, 12, nullptr},
        {"get", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/diarias/complementar/{ano}", "ano", "integer", lo, hi, nullptr},
        {"delete", "/api/v2/nimbrel/pyx/lancamentos/apontamentos/{id}", "id", "integer", lo, hi, nullptr},
    };
    for (const Typed& c : cases) {
        const json* found = nullptr;
        const json parameters = doc["paths"][c.path][c.method].value("parameters", json::array());
        for (const json& p : parameters)
            if (p.value("in", "") == "path" && p.value("name", "") == c.name) found = &p;
        ASSERT_NE(found, nullptr) << c.path << " " << c.name;
        const json& p = *found;
        EXPECT_EQ(p["type"], c.type) << c.path << " " << c.name;
        if (std::string(c.type) == "integer") {
            EXPECT_EQ(p["minimum"], c.minimum) << c.path << " " << c.name;
            EXPECT_EQ(p["maximum"], c.maximum) << c.path << " " << c.name;
        }
        EXPECT_EQ(p.value("pattern", ""), c.pattern ? c.pattern : "") << c.path << " " << c.name;
    }

    // The server reads them so: within the bounds the route answers, past them it refuses the value.
    struct Read {
        std::string path;
        int status;
    };
    const std::string month = "/api/v2/nimbrel/pyx/lancamentos/apontamentos/";
    const Read reads[] = {
        {"/api/v1/nimbrel/PYX/rel/CountTime/2147483647", 200}, {"/api/v1/nimbrel/PYX/rel/CountTime/-2147483648", 200},
        {"/api/v1/nimbrel/PYX/rel/CountTime/2147483648", 400}, {"/api/v1/nimbrel/PYX/rel/CountTime/1x", 400},
        {month + "9999/12", 200}, {month + "1/1", 200}, {month + "9999/13", 400}, {month + "0/12", 400},
        {month + "10000/1", 400},
    };
    auto api = testing_support::ApiClient();
    for (const Read& r : reads) {
        auto res = api->Get(r.path);
        ASSERT_TRUE(res) << r.path;
        EXPECT_EQ(res->status, r.status) << r.path << " " << res->body.substr(0, 200);
    }
}

// The employee data's example is the demo's: the CPF of a demo employee and one of that employee's contracts,
// with a position in a secretariat (what the route's statement joins), so that the example answers the data.
TEST(ApiDocument, TheEmployeeDataExampleIsADemoEmployee) {
    const json doc = Document();
    const json example =
        doc["paths"]["/api/v1/nimbrel/PYX/rel/holerith/EmployeData"]["post"]["parameters"].back()["schema"]["example"];
    ASSERT_TRUE(example.contains("CPF") && example.contains("matricula")) << example;
    auto read = [](const char* file) {
        std::ifstream in(std::string(NIMBREL_SOURCE_DIR) + "/db/demo/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::smatch m;
    // The employee whose row holds the CPF: the first value of its VALUES list.
    const std::string employees = read("030_tbl_funcionario.sql");
    const std::string cpf = example["CPF"];
    ASSERT_TRUE(std::regex_search(employees, m, std::regex("VALUES \\((\\d+), [^;]*'" + cpf + "'"))) << cpf;
    const std::string employee = m[1];
    const std::string contract = std::to_string(example["matricula"].get<int>());
    EXPECT_TRUE(std::regex_search(read("050_tbl_contrato.sql"), std::regex("VALUES \\(" + contract + ", " + employee + ",")))
        << "contract " << contract << " of employee " << employee;
    const std::string positions = read("036_tbl_contrato_cargo.sql");
    ASSERT_TRUE(std::regex_search(positions, m, std::regex("VALUES \\(" + contract + ", \\d+, '[^']*', (\\d+),"))) << contract;
    EXPECT_TRUE(std::regex_search(read("041_tbl_secretaria.sql"), std::regex("VALUES \\(" + std::string(m[1]) + ",")))
        << "secretariat " << m[1];
}

// A TypeScript client generated from the document (openapi-typescript-codegen, installed by scripts/test.sh into
// the build folder; skipped, saying so, when it is not there) types a list's rows as optional, names one answer
// for the login's 200 and 201 and types a path parameter as the route reads it; run against the server, it logs
// in with the Basic credentials, reads an empty list ({}) and gets the 401 without a token as the text it is.
TEST(ApiDocument, AGeneratedClientReadsTheLoginAnEmptyListAndThe401) {
    const fs::path file = DocumentFile();
    const std::string generator = kClientTools + "/.bin/openapi";
    if (!fs::exists(generator) || !fs::exists(kClientTools + "/typescript"))
        GTEST_SKIP() << "the client generator is not installed at " << kClientTools
                     << " (scripts/test.sh installs openapi-typescript-codegen and typescript there with npm)";
    const fs::path client = file.parent_path() / "client";
    fs::remove_all(client);
    auto generated = testing_support::RunCommand(
        {generator, "--input", file.string(), "--output", client.string(), "--client", "fetch"}, "", 120);
    ASSERT_EQ(generated.exitCode, 0) << generated.out << generated.err;
    auto read = [&](const std::string& name) {
        std::ifstream in(client / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string list = read("models/TModelList_TTblFaltasModelClass_.ts");
    EXPECT_NE(list.find("modelArray?: Array<TTblFaltasModelClass>;"), std::string::npos) << list;
    const std::string auth = read("services/AuthService.ts");
    EXPECT_NE(auth.find("): CancelablePromise<TAPISucess_TAuthModel_> {"), std::string::npos) << auth;
    EXPECT_NE(read("services/ReportsAndIntegrationsService.ts").find("codeEmployee: number,"), std::string::npos);

    const std::string login = "NBTCLIENTE", password = "cliente-123";
    testing_support::Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    testing_support::Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO, ADM) VALUES (8802, '" +
                         login + "', 'Cliente gerado', '" + TAuthController::Inverte(TAuthController::GetHexa(password)) +
                         "', 0, 0)");
    auto run = testing_support::RunCommand(
        {"node", std::string(NIMBREL_SOURCE_DIR) + "/tests/server/GeneratedClient.cjs", client.string(), kClientTools,
         "http://127.0.0.1:" + std::to_string(horse::THorse::Port()), login, TLibSystemSecurity::EncodeBase31(password),
         "987654"},
        "", 120);
    testing_support::Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + login + "'");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const json calls = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(calls.is_object()) << run.out << run.err;
    // The login answers 201: the client gives the answer, the token in data.token.
    const json& signedIn = calls["login"];
    ASSERT_TRUE(signedIn.contains("value")) << signedIn;
    EXPECT_EQ(signedIn["value"]["status"], true) << signedIn;
    EXPECT_TRUE(signedIn["value"]["data"]["token"].is_string()) << signedIn;
    // The empty list: data is {}, the rows absent, as the client's type allows.
    const json& empty = calls["empty"];
    ASSERT_TRUE(empty.contains("value")) << empty;
    EXPECT_EQ(empty["value"]["status"], true) << empty;
    EXPECT_EQ(empty["value"]["data"], json::object()) << empty;
    // Without a token: the client's error holds the status and the text, not a JSON parse failure.
    const json& refused = calls["refused"];
    ASSERT_TRUE(refused.contains("error")) << refused;
    EXPECT_EQ(refused["error"]["name"], "ApiError") << refused;
    EXPECT_EQ(refused["error"]["status"], 401) << refused;
    EXPECT_EQ(refused["error"]["body"], "Token not found") << refused;
}

}  // namespace
