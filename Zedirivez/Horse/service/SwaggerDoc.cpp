/*
 * Builds the Swagger 2.0 description of the server's routes and answers the requests for it and
 * for the Swagger UI page that shows it. Calls made at registration store operations, definitions
 * and notes in process-wide containers. Document copies what was stored, derives an operation for
 * a registered route that has none, and then gives the operations their ids, error answers and tag
 * groups. Middleware answers the /swagger/doc addresses itself and lets other requests pass. One
 * mutex guards the containers, so the public methods that take it must not call one another while
 * they hold it.
 */
#include "Zedirivez/Horse/service/SwaggerDoc.h"

#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/text/Markup.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Guards Doc, Notes, DateNotes and EntityPaths. A std::mutex is not recursive: a function that
// holds it and calls AddOperation, AddDefinition or ModelDefinition would lock up. Document keeps
// it for its whole run, so the helpers it uses (DefaultOperation, AreaOf, ApplyDateNotes) take no
// lock and rely on the caller's.
std::mutex gMutex;

// The stored part of the document: just "paths" and "definitions", the rest being made by
// Document. It starts as null and becomes an object at the first addition, which is why readers
// test is_object before they look inside. Being ordered_json, it keeps members in the order of
// their insertion, and that order shows in the output.
json& Doc() {
    static json* doc = new json();  // for the process
    return *doc;
}

// What DescribeRoute added, by "<method> <document path>".
std::map<std::string, TRouteDoc>& Notes() {
    // The method in the key is in lower case and the path in DocumentPath's form, since Document
    // looks notes up by OperationName and that same form. A key such as "get /x/{id}" is found
    // however the route spelled its parameter.
    static auto* notes = new std::map<std::string, TRouteDoc>();  // for the process
    return *notes;
}

// The date shapes of definitions' members that their declaration does not tell, by definition and member.
std::map<std::string, std::map<std::string, TDateShape>>& DateNotes() {
    // Kept apart from the definitions and merged by Document, so a note may be stored before its
    // definition exists.
    static auto* notes = new std::map<std::string, std::map<std::string, TDateShape>>();  // for the process
    return *notes;
}

json Ref(const std::string& name) { return {{"$ref", "#/definitions/" + name}}; }

// A parameter built here is optional and of type string. An empty default is taken as none and
// leaves the "default" member out.
json Param(const std::string& name, const std::string& in, const std::string& description, const std::string& def = "") {
    json p = {{"name", name}, {"in", in}, {"description", description}, {"required", false}, {"type", "string"}};
    if (!def.empty()) p["default"] = def;
    return p;
}

json Response(const std::string& description, const json& example) {
    return {{"description", description}, {"examples", {{"application/json", example}}}};
}

// Trailing slashes go first, or the part after the last slash would be empty:
// "/pyx/tbl_funcionario/" gives "tbl_funcionario". A text without a slash comes back whole, and
// "/" gives an empty text.
std::string LastSegment(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The segments of a path, empty ones dropped.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    std::stringstream ss(path);
    // getline yields an empty piece for a leading or doubled slash, so "/a//b/" is cut into "",
    // "a", "", "b", of which "a" and "b" are kept.
    for (std::string segment; std::getline(ss, segment, '/');)
        if (!segment.empty()) out.push_back(segment);
    return out;
}

// The name of a route parameter written ":name", "{name}" or "{{name}}"; empty for a literal segment.
std::string ParameterName(const std::string& segment) {
    if (segment.size() > 1 && segment[0] == ':') return segment.substr(1);
    // One pair of braces is peeled per turn: "{{id}}" becomes "{id}", then "id". The size test
    // leaves "{}" as it is, so a pair of braces without a name counts as a literal. The result is
    // a name only when at least one pair came off, which the shorter length shows.
    std::string s = segment;
    while (s.size() > 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
    return s.size() < segment.size() ? s : std::string();
}

// The methods the document can name, in its own spelling.
std::string OperationName(horse::TMethodType method) {
    switch (method) {
        case horse::TMethodType::mtGet: return "get";
        case horse::TMethodType::mtPut: return "put";
        case horse::TMethodType::mtPost: return "post";
        case horse::TMethodType::mtDelete: return "delete";
        case horse::TMethodType::mtPatch: return "patch";
        case horse::TMethodType::mtHead: return "head";
        case horse::TMethodType::mtOptions: return "options";
        // An empty name tells Document to leave the route out.
        default: return "";
    }
}

// The tag of an operation without one of its own: the first segment after the "api/vN/nimbrel[/pyx]" lead
// that is not a parameter (the whole first segment for the service routes at the root).
std::string DefaultTag(const std::vector<std::string>& segments) {
    // The index passes over the lead one piece at a time, each piece being optional:
    // "/api/v1/nimbrel/pyx/rel/{id}" gives "rel" and "/checkstatus" gives "checkstatus". A version
    // is a segment of two characters that starts with v, such as "v2". If nothing but parameters
    // follows the lead, the first segment is the tag; the bare root gives "root".
    size_t i = 0;
    // The bounds test is part of the check, so a path that ends inside the lead, such as "/api",
    // makes the later checks false instead of reading past the end.
    auto is = [&](const char* word) { return i < segments.size() && platform::text::SameText(segments[i], word); };
    if (is("api")) {
        ++i;
        if (i < segments.size() && segments[i].size() == 2 && (segments[i][0] == 'v' || segments[i][0] == 'V')) ++i;
        if (is("nimbrel")) ++i;
        if (is("pyx")) ++i;
    }
    for (; i < segments.size(); ++i)
        if (ParameterName(segments[i]).empty()) return segments[i];
    return segments.empty() ? std::string("root") : segments.front();
}

// The operation of a route that documents itself by its registration (and what DescribeRoute told of it):
// its path parameters, the paging headers of a list, the headers and query keys it reads, a JSON body for
// the methods that take one, the envelope of the answer and, for a route outside the public paths, the
// bearer token.
json DefaultOperation(horse::TMethodType method, const std::string& path, const TRouteDoc* note) {
    // A route without a note is described by a default TRouteDoc, so the code below needs no null
    // checks. It must be static because doc is a reference to it.
    static const TRouteDoc kNone;
    const TRouteDoc& doc = note ? *note : kNone;
    const std::vector<std::string> segments = Segments(path);
    json parameters = json::array();
    for (const std::string& segment : segments)
        if (const std::string name = ParameterName(segment); !name.empty()) {
            json p = {{"name", name}, {"in", "path"}, {"required", true}, {"type", "string"}};
            // The noted type is laid over the string default, member by member: a noted integer
            // with bounds replaces "type" and adds the bounds, while "name", "in" and "required"
            // stay.
            if (auto type = doc.PathTypes.find(name); type != doc.PathTypes.end()) p.update(type->second);
            // This follows the overlay because the form of the example depends on the final type:
            // "5" is written as the number 5 for an integer and as the text "5" otherwise.
            // std::stoll throws when the example of an integer parameter does not start with a
            // number.
            if (auto it = doc.Examples.find(name); it != doc.Examples.end())
                p["x-example"] = p["type"] == "integer" ? json(std::stoll(it->second)) : json(it->second);
            parameters.push_back(std::move(p));
        }
    if (doc.Paged)
        for (json& p : TSwaggerDoc::PagingParameters()) parameters.push_back(std::move(p));
    for (const json& p : doc.Parameters) parameters.push_back(p);
    // These three methods get a body parameter even when no note describes one. It is then a free
    // object and not required; a described body is required and typed by its own schema.
    if (method == horse::TMethodType::mtPost || method == horse::TMethodType::mtPut ||
        method == horse::TMethodType::mtPatch)
        parameters.push_back({{"name", "body"},
                              {"in", "body"},
                              {"required", !doc.Body.is_null()},
                              {"description", "o corpo JSON da requisição"},
                              {"schema", doc.Body.is_null() ? json{{"type", "object"}} : doc.Body}});
    json success = {{"description", "successful operation"}};
    // An Answer is the schema of the whole response and wins over Data, which types just the
    // "data" member and is wrapped in the success envelope. With neither, the general envelope
    // stands.
    if (!doc.Answer.is_null()) success["schema"] = doc.Answer;
    else if (!doc.Data.is_null()) success["schema"] = TSwaggerDoc::SuccessSchema(doc.Data);
    else success["schema"] = Ref("TReturnDefault");
    json operation = {{"tags", {DefaultTag(segments)}}};
    if (!doc.Summary.empty()) operation["summary"] = doc.Summary;
    if (!doc.Description.empty()) operation["description"] = doc.Description;
    operation["parameters"] = std::move(parameters);
    json responses = json::object();
    responses[std::to_string(doc.Success)] = std::move(success);
    responses["400"] = {{"description", "fail operation"}, {"schema", Ref("TReturnDefault")}};
    // The noted failures come after the success and the standard 400, and the assignment replaces
    // an entry whole. A note for 400 therefore takes the place of the one set above, schema
    // included, and a noted status equal to doc.Success would replace the success answer.
    for (const auto& [status, description] : doc.Failures) {
        json& failure = responses[std::to_string(status)];
        failure = {{"description", description}};
        // No Content has no body.
        if (status == 204) continue;
        auto own = doc.FailureSchemas.find(status);
        // A failure without a schema of its own is typed as the envelope.
        failure["schema"] = own == doc.FailureSchemas.end() ? Ref("TReturnDefault") : own->second;
    }
    operation["responses"] = std::move(responses);
    if (!doc.SideEffects.empty()) TSwaggerDoc::MarkSideEffects(operation, doc.SideEffects);
    // Three outcomes: a noted security is copied; a public path gets an empty array, which cancels
    // the bearer requirement that Document sets at the root; any other path gets no "security"
    // member and so inherits that requirement. Document later tells these cases apart by whether
    // the member is present.
    if (!doc.Security.is_null()) operation["security"] = doc.Security;
    else if (TServerHorseAuthorization::IsPublicPath(path, TServerHorseAuthorization::PublicPaths()))
        operation["security"] = json::array();
    return operation;
}

// A unique name of an operation from its method and path, for the client generators: the method, then each
// literal segment but "api" and "nimbrel" and each parameter led by "By", as words with a capital each.
std::string OperationId(const std::string& method, const std::string& path) {
    // For "get" and "/api/v2/nimbrel/pyx/tbl_funcionario/{id}" the parts are "V2", "Pyx",
    // "TblFuncionario" and "ById", giving "getV2PyxTblFuncionarioById". Paths that differ just in
    // punctuation, such as "/a-b" and "/a_b", give the same text; Document then adds a number.
    std::string id = method;
    for (const std::string& segment : Segments(path)) {
        const std::string name = ParameterName(segment);
        if (name.empty() && (platform::text::SameText(segment, "api") || platform::text::SameText(segment, "nimbrel")))
            continue;
        if (!name.empty()) id += "By";
        bool capital = true;
        for (char c : name.empty() ? segment : name) {
            // A character that is neither letter nor digit is dropped and starts a new word. The
            // cast is needed because isalnum and toupper are undefined for negative values, which
            // a plain char can have for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                capital = true;
                continue;
            }
            id += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            capital = false;
        }
    }
    return id;
}

// A Host header that the document may name as its host: a name or an IPv4 address and an optional port
// (the document's form has no room for an IPv6 literal).
bool IsDocumentHost(const std::string& host) {
    // The text comes from the caller's Host header and is copied into the document, so it is
    // checked character by character. "server:8080" passes with name "server" and port "8080".
    // "[::1]:80" fails because its name would be "[", and a second colon fails as a non-digit in
    // the port.
    const size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    if (name.empty() || name.size() > 253) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    // No colon means no port, which is allowed; a colon with nothing after it is refused below.
    if (colon == std::string::npos) return true;
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The time of the last update notice that an envelope carries after one.
json UpdateVersionSchema() {
    // The Time shape gives the pattern, which also accepts an empty text; its general description
    // is then replaced by one that fits this member.
    json schema = TSwaggerDoc::DateSchema(TDateShape::Time, "10:30:00");
    schema["description"] = "a hora hh:nn:ss do último aviso de atualização (POST /notifyUpdate); só depois de um";
    return schema;
}

// The envelope of nearly every answer.
json EnvelopeSchema() {
    // The empty object under "data" is a schema without constraints, as the member may be an
    // object, a list or a text. Only "status" is required because the other members depend on the
    // outcome and on the request.
    return {{"type", "object"},
            {"description", "O envelope das respostas: \"status\"; numa falha \"message\", \"error\" e \"errorOriginal\"; "
                            "\"data\" (objeto, lista ou texto); \"paginacao\" quando a requisição pede paginação; "
                            "\"updateVersion\" depois de um aviso de atualização."},
            {"required", {"status"}},
            {"properties",
             {{"status", {{"type", "boolean"}}},
              {"message", {{"type", "string"}}},
              {"error", {{"type", "string"}}},
              {"errorOriginal", {{"type", "string"}}},
              {"data", json::object()},
              {"paginacao",
               {{"type", "object"},
                {"properties", {{"total", {{"type", "integer"}}}, {"page", {{"type", "integer"}}}, {"totalReg", {{"type", "integer"}}}}}}},
              {"updateVersion", UpdateVersionSchema()}}}};
}

// The query parameters that document a model's fields of one kind (the JSON names of its columns).
json FieldParameters(const TModelBase& model, TKindFileds kind) {
    // getFieldsToSQL chooses the columns of the wanted kind and gives them as one comma-separated
    // text. Each column is traced back to its field by putting "F" before its name: a column NOME
    // is looked up as "FNOME". A column without a field, or whose field has no JSON name, gets no
    // parameter.
    json params = json::array();
    TSQLData data = TLibRtti::getFieldsToSQL(model, "", kind, false);
    std::stringstream ss(data.Fields);
    for (std::string column; std::getline(ss, column, ',');) {
        // The blanks after a comma must go before the lookup, which needs the exact field name. A
        // piece of blanks alone becomes empty.
        size_t b = column.find_first_not_of(' ');
        column = b == std::string::npos ? std::string() : column.substr(b);
        const TFieldMeta* f = model.GetMeta().ByName("F" + column);
        if (f && !f->JsonName.empty()) params.push_back(Param(f->JsonName, "query", ""));
    }
    return params;
}

// The areas of the routes (as docs/routes.md has them): a path's area is the one of its longest prefix; an
// entity's base path is an HR table. An area groups the tags of its routes (x-tagGroups); it is the tag of
// the routes that have no entry of their own, and a path of no area keeps its default tag.
struct TArea {
    // The name serves both as the group's name and as the tag of the area's routes without an
    // entry of their own. Areas are compared by address, in the prefix table and in Document's
    // map, so an area must stay one object and not be copied.
    const char* name;
    const char* description;
};
const TArea kTokens{"Tokens", "O login (Basic) e os tokens de acesso: renovação, token curto, troca de um token externo, fim da "
                              "sessão (docs/routes.md, Tokens)."};
const TArea kHrTables{"HR tables", "As tabelas de RH sob `/api/v2/nimbrel/pyx/<tabela>`: listagem filtrada e paginada, gravação "
                                   "(um registro ou um lote numa transação) e exclusão (docs/routes.md, The HR tables)."};
const TArea kTime{"Time and attendance", "Os lançamentos de ponto, suas consultas, as diárias e a importação de movimentos "
                                         "(docs/routes.md, Time and attendance)."};
const TArea kPortal{"Employee portal", "O login do portal do servidor e a troca da sua senha (docs/routes.md, The employee "
                                       "portal)."};
const TArea kEzavodo{"eZavodo", "O sistema eZavodo do tribunal de contas: configuração por unidade gestora, login, envios do "
                                "planejamento e serviços gerais (docs/routes.md, eZavodo)."};
const TArea kActs{"Personnel acts", "Os envios dos atos de pessoal ao eZavodo, versões 2 e 3, e o cancelamento de uma remessa "
                                    "(docs/routes.md, Personnel acts)."};
const TArea kSql{"SQL", "SQL para os outros servidores da família (docs/routes.md, SQL for other servers of the family)."};
const TArea kBatches{"Accounting batches", "Os lotes da folha para a contabilidade, do período dos cabeçalhos exercicio, "
                                           "competencia e entidade (docs/routes.md, The payroll-to-accounting batches)."};
const TArea kService{"Service routes", "Estado e memória do servidor, aviso de atualização, versão do instalador, testes de "
                                       "protocolo, o vigia e o hub de mensagens (docs/routes.md, Service routes)."};
const TArea kReports{"Reports and integrations", "Relatórios da folha, contratos ativos, o cadastro de fornecedores e sanções e os "
                                                 "gastos com pessoal (docs/routes.md, Payroll reports and integrations)."};
// The order of the areas in the finished document. Document walks this list because its own map is
// keyed by pointers, whose order means nothing. An area left out here would lose its tags from
// "tags" and "x-tagGroups" while its operations still named them.
const TArea* const kAreas[] = {&kTokens, &kHrTables, &kTime, &kPortal, &kEzavodo, &kActs, &kSql, &kBatches, &kService, &kReports};

// The prefixes must be in lower case and without a closing slash, as AreaOf compares them with a
// lower-cased path and tests the next character itself. Their order is free, because the longest
// match wins. Matches end at a segment, so "auth" does not cover "authrefresh" and both need an
// entry.
const std::pair<const char*, const TArea*> kAreaPrefixes[] = {
    {"/api/v1/nimbrel/auth", &kTokens},
    {"/api/v1/nimbrel/authrefresh", &kTokens},
    {"/api/v1/nimbrel/authtemp", &kTokens},
    {"/api/v1/nimbrel/logoff", &kTokens},
    {"/api/v1/nimbrel/refresh-token-with-token", &kTokens},
    {"/api/v2/nimbrel/pyx/lancamentos", &kTime},
    {"/api/v2/nimbrel/pyx/tbl_funcionario/auth", &kPortal},
    {"/api/v2/nimbrel/pyx/tbl_funcionario/updatesenha", &kPortal},
    {"/api/v2/nimbrel/ezavodo", &kEzavodo},
    {"/api/v2/nimbrel/ezavodo/pyx/atospessoal", &kActs},
    {"/api/v3/nimbrel/ezavodo/pyx/atospessoal", &kActs},
    {"/api/v1/nimbrel/execute", &kSql},
    {"/api/v1/nimbrel/pyx/ipc", &kBatches},
    {"/checkstatus", &kService},
    {"/diag", &kService},
    {"/notifyupdate", &kService},
    {"/api/v1/nimbrel/checkversion", &kService},
    {"/testprotocol", &kService},
    {"/endtestprotocol", &kService},
    {"/startguardian", &kService},
    {"/stopguardian", &kService},
    {"/testelocalstorage", &kService},
    {"/api/v1/nimbrel/wsmessage", &kService},
    {"/api/v1/nimbrel/wsreceive", &kService},
    {"/api/v1/nimbrel/pyx/rel", &kReports},
    {"/api/v1/nimbrel/pyx/share", &kReports},
    {"/api/v1/nimbrel/tolm", &kReports},
    {"/api/v1/nimbrel/pyx/infogestao", &kReports},
};

// The document paths of the entities (RegisterEntity).
std::set<std::string>& EntityPaths() {
    // The paths are held in DocumentPath's form, the form in which Document hands paths to AreaOf.
    static auto* paths = new std::set<std::string>();  // for the process
    return *paths;
}

// Gives null for a path of no area. The caller must hold gMutex, because EntityPaths is read here.
const TArea* AreaOf(const std::string& path) {
    const std::string lower = platform::text::Lower(path);
    const TArea* area = nullptr;
    size_t longest = 0;
    for (const auto& [prefix, of] : kAreaPrefixes) {
        const std::string p = prefix;
        // The prefix must be the whole path or be followed by a slash: "/api/v1/nimbrel/authtemp"
        // starts with "/api/v1/nimbrel/auth", but the next character is "t", so it is not under
        // it.
        const bool under = lower.rfind(p, 0) == 0 && (lower.size() == p.size() || lower[p.size()] == '/');
        // "/api/v2/nimbrel/ezavodo/pyx/atospessoal" is under two prefixes, of 23 and 39
        // characters; the longer one wins and gives kActs instead of kEzavodo.
        if (under && p.size() > longest) longest = p.size(), area = of;
    }
    // The entity test comes last, so an entity whose path is under a listed prefix belongs to that
    // prefix's area.
    if (!area && EntityPaths().count(path)) area = &kHrTables;
    return area;
}

// The 401 of a request that the bearer check refused: without a token the text that the answer's schema types,
// with a refused one the JSON forms of TAPIUnauthorized (the answer's x-json-schema).
const char* const kUnauthorizedForms =
    "Sem token, o texto \"Token not found\" (text/plain, não JSON): o schema desta resposta. Com um token recusado, "
    "JSON (application/json) da forma TAPIUnauthorized (x-json-schema): token expirado, {\"status\": false, "
    "\"message\": \"Token expirado\", \"expired\": true}; token inválido, de outro grupo de entidades ou do portal fora "
    "das suas rotas, o envelope com \"status\" false, \"message\" e \"error\"; um cabeçalho Authorization que não é "
    "Bearer, {\"message\", \"error\"}.";

// The 401 of an operation behind the bearer check, its route's own refusal (ADescription) said first.
json BearerUnauthorized(const std::string& ADescription) {
    // A Swagger 2.0 response has room for one schema. It goes to the plain text of a missing
    // token, and the JSON forms are carried by the extension member "x-json-schema".
    return {{"description", ADescription + ". " + kUnauthorizedForms},
            {"schema", {{"type", "string"}, {"example", "Token not found"}}},
            {"examples", {{"text/plain", "Token not found"}}},
            {"x-json-schema", Ref("TAPIUnauthorized")}};
}

// The schema joins several forms of refusal, so it requires no member: refused credentials, for
// one, are answered without "status".
json UnauthorizedSchema() {
    return {{"type", "object"},
            {"description", "Toda forma JSON (application/json) de um 401: o envelope de uma falha, com \"expired\" "
                            "true de um token expirado, ou {\"message\", \"error\"} de credenciais recusadas. Sem token "
                            "a resposta é o texto \"Token not found\" (text/plain), que o schema do 401 tipa."},
            {"properties",
             {{"status", {{"type", "boolean"}}},
              {"message", {{"type", "string"}}},
              {"error", {{"type", "string"}}},
              {"errorOriginal", {{"type", "string"}}},
              {"expired", {{"type", "boolean"}, {"description", "true: o token expirou; faça o login de novo"}}},
              {"data", json::object()},
              {"updateVersion", UpdateVersionSchema()}}}};
}

// Gives the members of a definition the date shapes noted for it (DescribeDates), keeping an example of a
// member that has one.
void ApplyDateNotes(json& definitions) {
    // Works on Document's copy of the definitions, so the stored ones keep their first form. A
    // note whose definition or member does not exist is passed over without an error.
    for (const auto& [name, members] : DateNotes()) {
        if (!definitions.contains(name) || !definitions[name].contains("properties")) continue;
        json& properties = definitions[name]["properties"];
        for (const auto& [member, shape] : members)
            if (properties.contains(member)) properties[member] = TSwaggerDoc::DateSchema(shape);
    }
}

// The last extension decides, dot included and case respected: "swagger-ui-bundle.js.map" has the
// extension ".map" and is sent as JSON. An unlisted extension is sent as plain bytes.
const char* ContentTypeOf(const std::string& file) {
    std::string ext = fs::path(file).extension().string();
    if (ext == ".js") return "application/javascript";
    if (ext == ".css") return "text/css";
    if (ext == ".html") return "text/html; charset=UTF-8";
    if (ext == ".png") return "image/png";
    if (ext == ".json") return "application/json";
    if (ext == ".map") return "application/json";
    return "application/octet-stream";
}

// The page without the Swagger UI's files: what is missing, and how to install it.
std::string MissingUiPage(const std::string& ANote) {
    // The note contains the configured folder name, which may hold characters that mean something
    // in HTML, so it is escaped before it joins the page.
    const std::string text = platform::text::MarkupEscaped(ANote);
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n  <meta charset=\"UTF-8\">\n  <title>NIMBREL_PYX - API</title>\n"
           "</head>\n<body>\n  <h1>A página da API está sem os arquivos do Swagger UI</h1>\n  <p>" +
           text + "</p>\n  <p>O documento da API está em <a href=\"/swagger/doc/json\">/swagger/doc/json</a>.</p>\n"
           "</body>\n</html>\n";
}

// The style sheet and the script are requested under /swagger/doc/ui/, where Middleware serves
// them from UiFolder. UiMissingNote looks for these same two names, so a change of one here needs
// the same change there. showExtensions makes members such as x-side-effects visible.
const char* kPage = R"(<!DOCTYPE html>
<html lang="pt-BR">
<head>
  <meta charset="UTF-8">
  <title>NIMBREL_PYX - API</title>
  <link rel="stylesheet" href="/swagger/doc/ui/swagger-ui.css">
</head>
<body>
  <div id="swagger-ui"></div>
  <script src="/swagger/doc/ui/swagger-ui-bundle.js"></script>
  <script>
    window.ui = SwaggerUIBundle({ url: "/swagger/doc/json", dom_id: "#swagger-ui", showExtensions: true });
  </script>
</body>
</html>
)";

}  // namespace

std::string TSwaggerDoc::SwaggerDescriptionQueryList() {
    // One entry is one paragraph of the description. The second entry is made of several adjacent
    // literals that the compiler joins, so a comma lost between two entries would merge them
    // without an error. The asterisks are written as "&#42;" since a bare one can start emphasis
    // in Markdown, the format of a Swagger description.
    const char* lines[] = {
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
    std::string out;
    // The separator goes between the entries and not before the first.
    for (size_t i = 0; i < std::size(lines); ++i) out += (i ? "\n\r" : "") + std::string(lines[i]);
    return out;
}

// Gives the different spellings of a route one key: "/x/:id/", "/x/{id}" and "/x/{{id}}" all
// become "/x/{id}". A path already in this form is unchanged, so it may be passed through again.
// The case of the letters is kept, and an empty path becomes "/".
std::string TSwaggerDoc::DocumentPath(const std::string& APath) {
    std::string out;
    for (const std::string& segment : Segments(APath)) {
        const std::string name = ParameterName(segment);
        out += "/" + (name.empty() ? segment : "{" + name + "}");
    }
    return out.empty() ? "/" : out;
}

// A later call for the same path and method replaces the earlier operation. AMethod must be in the
// spelling of OperationName, such as "get": Document looks for that name to learn whether a route
// already has an entry, and would otherwise add a derived one beside it.
void TSwaggerDoc::AddOperation(const std::string& APath, const std::string& AMethod, json operation) {
    std::lock_guard lock(gMutex);
    json& doc = Doc();
    if (doc.is_null()) doc = json::object();
    doc["paths"][DocumentPath(APath)][AMethod] = std::move(operation);
}

json TSwaggerDoc::PagingParameters() {
    return json::array({Param("XV-Paginate", "header", "usa paginacao", "true"),
                        Param("offset", "header", "quantidade por pagina ", "50"),
                        Param("page", "header", "pagina atual", "1")});
}

std::string TSwaggerDoc::TagOf(const std::string& ABasePath) { return LastSegment(ABasePath); }

// Like PatternParameter, this gives the type members alone, without a name or a place. That is the
// form DefaultOperation can lay over a path parameter.
json TSwaggerDoc::IntegerParameter(int64_t AMinimum, int64_t AMaximum) {
    return {{"type", "integer"}, {"format", "int32"}, {"minimum", AMinimum}, {"maximum", AMaximum}};
}

json TSwaggerDoc::PatternParameter(const std::string& APattern) { return {{"type", "string"}, {"pattern", APattern}}; }

// One to nine digits: the largest value, 999999999, is below the 32-bit limit of 2147483647.
json TSwaggerDoc::UnitParameter() { return PatternParameter("^[0-9]{1,9}$"); }

// Stores the definitions of the model and its list, then a list, a save and a delete operation on
// the same base path. It takes the mutex just for the short step that needs it directly, as
// ModelDefinition, ListDefinition and AddOperation lock for themselves. The model instance created
// here serves to read its fields and to make the example.
void TSwaggerDoc::RegisterEntity(const std::string& ABasePath, const TModelMeta& AModel, const json& AExample,
                                 const std::vector<std::string>& ASaveEffects, const std::string& ATag) {
    auto model = AModel.Create();
    const std::string tag = ATag.empty() ? LastSegment(ABasePath) : ATag;
    const std::string name = ModelDefinition(AModel);
    const std::string list = ListDefinition(AModel);
    {
        // The block ends the lock before the AddOperation calls below, which take the same mutex.
        std::lock_guard lock(gMutex);
        EntityPaths().insert(DocumentPath(ABasePath));
    }
    json modelJson = TLibRtti::ObjectToJson(*model);
    // A real row: the example's members over the model's JSON, so that every member shows (a write-only one,
    // which the model's JSON leaves out, too).
    if (AExample.is_object())
        for (const auto& [member, value] : AExample.items()) modelJson[member] = value;
    json listExample = TReturnDefault::getReturn(true, json{{"modelArray", json::array({modelJson})}}.dump(), "");
    json failure = {{"status", false}, {"error", "Falha ao Atualizar o registro"},
                    {"data", json::array({{{"path", ""}, {"message", "Especificação do erro"}}})}};
    auto answer = [](const char* description, json schema, const json& example) {
        return json{{"description", description}, {"schema", std::move(schema)}, {"examples", {{"application/json", example}}}};
    };

    json get = {{"tags", {tag}}, {"summary", "Listagem"}, {"description", SwaggerDescriptionQueryList()}};
    json getParams = PagingParameters();
    // Each field of this kind becomes an optional query parameter, the filter of the listing,
    // placed after the paging headers.
    for (auto& p : FieldParameters(*model, TKindFileds::kfSWagProp)) getParams.push_back(p);
    getParams.push_back(Param("[r0]", "query",
                              "indica quais colunas serão retornada no response, \"Zero\" é o incremental por campo. ex: "
                              "[r0]=field1&[r1]=field2"));
    getParams.push_back(Param("orderBy", "query", "indica como será a ordenação da listagem. ex: orderBy=(field1,field2)"));
    get["parameters"] = getParams;
    get["responses"] = {{"200", answer("successful operation", SuccessSchema(Ref(list)), listExample)},
                        {"400", answer("fail operation", Ref("TReturnDefault"), failure)}};
    AddOperation(ABasePath, "get", get);

    // A save takes one record or a batch {"modelArray": [...]}, and answers the record or the batch saved.
    const json saved = {{"allOf", json::array({Ref(name), ListOf(name)})}};
    // Works on a copy, because the original failure is still needed for the delete below.
    json postFailure = failure;
    postFailure["error"] = "Falha ao inserir o registro";
    // An operation has one body: it takes either form, each shown as a named example.
    json body = {{"name", "body"},
                 {"in", "body"},
                 {"required", true},
                 {"description", "Single Records: um registro, o JSON do modelo. multiplos Records: {\"modelArray\": "
                                 "[registro, ...]}, salvos numa só transação (todos ou nenhum)."},
                 {"schema", saved},
                 {"x-examples",
                  {{"Single Records", {{"summary", "um registro"}, {"value", modelJson}}},
                   {"multiplos Records", {{"summary", "um lote, salvo numa só transação"},
                                          {"value", json{{"modelArray", json::array({modelJson})}}}}}}}};
    // The body holds its own copy of the schema, so the example is added to the request alone and
    // the answer, built from "saved" below, stays without it.
    body["schema"]["example"] = modelJson;
    json post = {{"tags", {tag}},
                 {"summary", "inserir ou alterar"},
                 {"description", "insere ou altera conforme o valor das chaves primarias"},
                 {"consumes", {"application/json"}},
                 {"parameters", json::array({body})},
                 {"responses", {{"200", answer("successful operation", APISucessSchema(name, saved), listExample)},
                                {"400", answer("fail operation", Ref("TReturnDefault"), postFailure)}}}};
    // A save is marked as a write whatever the caller lists. If ASaveEffects repeats it,
    // MarkSideEffects drops the second one.
    std::vector<std::string> saveEffects = {kWrite};
    saveEffects.insert(saveEffects.end(), ASaveEffects.begin(), ASaveEffects.end());
    MarkSideEffects(post, saveEffects);
    AddOperation(ABasePath, "post", post);

    json delFailure = failure;
    delFailure["error"] = "Falha ao exluir o registro";
    // The record to delete is named by its primary key fields as query parameters; the path has no
    // parameter for them.
    json del = {{"tags", {tag}},
                {"summary", "Delete"},
                {"description", "Deletando um item"},
                {"parameters", FieldParameters(*model, TKindFileds::kfPK)},
                {"responses", {{"200", answer("successful operation", APISucessSchema("string", {{"type", "string"}}),
                                              TReturnDefault::getReturn(true, "Registro excluido com sucesso.", ""))},
                               {"400", answer("fail operation", Ref("TReturnDefault"), delFailure)}}}};
    MarkSideEffects(del, {kWrite});
    AddOperation(ABasePath, "delete", del);
}

// Notes are merged member by member: a second call for the same definition adds to the first, and
// for a member named twice the later shape stays. For a model, the definition's name is its
// ClassName.
void TSwaggerDoc::DescribeDates(const std::string& ADefinition, const std::map<std::string, TDateShape>& AShapes) {
    std::lock_guard lock(gMutex);
    for (const auto& [member, shape] : AShapes) DateNotes()[ADefinition][member] = shape;
}

void TSwaggerDoc::MarkSideEffects(json& operation, const std::vector<std::string>& AEffects) {
    // The lookup creates the member as null when it is missing, and the next line turns it into an
    // array. An empty AEffects would therefore leave an empty list behind, which is why
    // DefaultOperation calls this just when there are effects.
    json& marks = operation["x-side-effects"];
    if (!marks.is_array()) marks = json::array();
    for (const std::string& effect : AEffects)
        if (std::find(marks.begin(), marks.end(), effect) == marks.end()) marks.push_back(effect);
}

json TSwaggerDoc::HeaderParameter(const std::string& AName, const std::string& ADescription, const std::string& AExample,
                                  bool ARequired, const char* AType) {
    json p = {{"name", AName}, {"in", "header"}, {"required", ARequired}, {"type", AType}, {"description", ADescription}};
    // An integer's example is written as a number, "2024" as 2024. The text must then start with a
    // number, since std::stoll throws on an empty or non-numeric one. For other types it is copied
    // as text.
    if (std::string(AType) == "integer") p["x-example"] = std::stoll(AExample);
    else p["x-example"] = AExample;
    return p;
}

json TSwaggerDoc::PeriodHeaders(bool AWithUser) {
    json headers = json::array(
        {HeaderParameter("exercicio", "o exercício (ano) do chamador; sem ele, 0", "2024", false, "integer"),
         HeaderParameter("competencia", "a competência (mês, 1 a 12) do chamador; sem ela, 0", "1", false, "integer"),
         HeaderParameter("entidade", "a entidade do chamador; sem ela, 0", "1", false, "integer")});
    if (AWithUser)
        headers.push_back(HeaderParameter("idusuario", "o usuário que a gravação registra; sem ele, o do token", "1",
                                          false, "integer"));
    return headers;
}

json TSwaggerDoc::NoticeHeaders() {
    return json::array(
        {HeaderParameter("prefix-user", "o prefixo do usuário nos avisos do hub de mensagens", "PYX"),
         HeaderParameter("alias", "o apelido da aplicação que recebe os avisos do hub", "nimbrel-web"),
         HeaderParameter("entidade", "a entidade a que os avisos do hub se dirigem", "1", false, "integer")});
}

// AExample replaces the shape's own example when it is not empty; the pattern and the description
// come from the table alone.
json TSwaggerDoc::DateSchema(TDateShape AShape, const std::string& AExample) {
    struct Shape {
        const char* pattern;
        const char* description;
        const char* example;
    };
    // The shapes that may be empty have their whole pattern in an optional group. DateTime nests a
    // second one for the hour: "", "05/03/2024" and "05/03/2024 10:00:00" match, while "05/03/2024
    // 10:00" does not. The anchors are needed because a schema pattern may otherwise match any
    // part of the text.
    static const std::map<TDateShape, Shape> kShapes = {
        {TDateShape::Iso,
         {R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$)",
          "data e hora em ISO 8601, em UTC (yyyy-mm-ddThh:nn:ss.zzzZ); sem data, a data zero 1899-12-30 (uma hora "
          "sem data: a hora no dia 1899-12-30)",
          "2024-01-15T00:00:00.000Z"}},
        {TDateShape::IsoOrEmpty,
         {R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)?$)",
          "data e hora em ISO 8601, em UTC (yyyy-mm-ddThh:nn:ss.zzzZ); vazio quando não há", "2024-01-15T00:00:00.000Z"}},
        {TDateShape::Date, {R"(^(\d{2}/\d{2}/\d{4})?$)", "data dd/mm/yyyy; vazio quando não há", "15/01/2024"}},
        {TDateShape::DateTime,
         {R"(^(\d{2}/\d{2}/\d{4}( \d{2}:\d{2}:\d{2})?)?$)",
          "data e hora dd/mm/yyyy hh:nn:ss (só dd/mm/yyyy à meia-noite); vazio quando não há", "05/03/2024 10:00:00"}},
        {TDateShape::Time, {R"(^(\d{2}:\d{2}:\d{2})?$)", "hora hh:nn:ss; vazio quando não há", "08:00:00"}},
        {TDateShape::Month, {R"(^\d{2}/\d{4}$)", "competência mm/yyyy", "01/2024"}},
        {TDateShape::IsoDate,
         {R"(^(\d{4}-\d{2}-\d{2})?$)", "data yyyy-mm-dd, como o eZavodo a recebe; vazio quando não há", "2025-01-10"}},
    };
    // at throws std::out_of_range for a shape without an entry, so a new TDateShape value needs a
    // row in the table.
    const Shape& shape = kShapes.at(AShape);
    return {{"type", "string"},
            {"pattern", shape.pattern},
            {"description", shape.description},
            {"example", AExample.empty() ? std::string(shape.example) : AExample}};
}

// A second note for the same route replaces the first. The note is used just for a route without a
// stored operation: one added by AddOperation is taken as it is.
void TSwaggerDoc::DescribeRoute(const std::string& AMethod, const std::string& APath, TRouteDoc ADoc) {
    std::lock_guard lock(gMutex);
    Notes()[platform::text::Lower(AMethod) + " " + DocumentPath(APath)] = std::move(ADoc);
}

// A later definition of the same name replaces the earlier one. TReturnDefault, TPaginacao and
// TAPIUnauthorized are set again by Document, so a definition stored here under one of those names
// does not reach the output.
void TSwaggerDoc::AddDefinition(const std::string& AName, json schema) {
    std::lock_guard lock(gMutex);
    json& doc = Doc();
    if (doc.is_null()) doc = json::object();
    doc["definitions"][AName] = std::move(schema);
}

// The leading :: picks the function at the top of this file. A plain Ref would find this member
// first and call itself without end.
json TSwaggerDoc::Ref(const std::string& AName) { return ::Ref(AName); }

json TSwaggerDoc::ArrayOf(const std::string& AName) { return {{"type", "array"}, {"items", ::Ref(AName)}}; }

// An object with a "modelArray" of the named items. RegisterEntity uses it for a batch and
// ListDefinition extends it with the page block.
json TSwaggerDoc::ListOf(const std::string& AName) {
    return {{"type", "object"}, {"properties", {{"modelArray", ArrayOf(AName)}}}};
}

json TSwaggerDoc::ModelSchema(const TModelMeta& AModel) {
    json properties = json::object();
    // A child list is written as an array of references to its item's ClassName. The definition
    // itself is not made here but by ModelDefinition, which follows the children; a schema used on
    // its own needs them added.
    auto child = [&properties](const TChildMeta& c) {
        if (c.Marshalled && !c.JsonName.empty() && c.ItemMeta)
            properties[c.JsonName] = ArrayOf(c.ItemMeta().ClassName);
    };
    // Index of the next child to place. Children are put among the fields by Position: with fields
    // A, B, C and a child of Position 1, the order is A, child, B, C. The index just moves
    // forward, so Children must be sorted by Position. The placing comes before the skip of
    // unmarshalled fields, so a child is not held back by one.
    size_t next = 0;
    for (size_t i = 0; i < AModel.Fields.size(); ++i) {
        for (; next < AModel.Children.size() && AModel.Children[next].Position <= i; ++next) child(AModel.Children[next]);
        const TFieldMeta& f = AModel.Fields[i];
        if (!f.Marshalled || f.JsonName.empty()) continue;
        json p;
        switch (f.Kind) {
            // A number may be the "no value", written null.
            case TFieldKind::Integer: p = {{"type", "integer"}, {"format", "int32"}, {"x-nullable", true}}; break;
            case TFieldKind::Int64: p = {{"type", "integer"}, {"format", "int64"}, {"x-nullable", true}}; break;
            case TFieldKind::Double: p = {{"type", "number"}, {"format", "double"}, {"x-nullable", true}}; break;
            // A field that suppresses zero has the shape that allows an empty text; otherwise a
            // missing date appears as the zero date.
            case TFieldKind::DateTime: p = DateSchema(f.SuppressZero ? TDateShape::IsoOrEmpty : TDateShape::Iso); break;
            case TFieldKind::String: {
                // A text that holds a date, as a list of the database writes it.
                const TFieldSubType kind = f.Props ? f.Props->FieldSubType : fstString;
                if (kind == fstDate) p = DateSchema(TDateShape::Date);
                else if (kind == fstDateTime) p = DateSchema(TDateShape::DateTime);
                else if (kind == fstTTime) p = DateSchema(TDateShape::Time);
                else p = {{"type", "string"}};
                break;
            }
            case TFieldKind::Boolean: p = {{"type", "boolean"}}; break;
        }
        // Set after the switch, so for a date field it replaces the description that its shape
        // gave.
        if (f.WriteOnly) p["description"] = "só na gravação: as respostas não o trazem";
        properties[f.JsonName] = std::move(p);
    }
    // Places the children whose Position is at or beyond the number of fields, and all of them for
    // a model without fields.
    for (; next < AModel.Children.size(); ++next) child(AModel.Children[next]);
    return {{"type", "object"}, {"properties", std::move(properties)}};
}

// Adds the model's definition and those of its children and returns its name. A name already
// stored is left as it is and its children are not visited again.
std::string TSwaggerDoc::ModelDefinition(const TModelMeta& AModel) {
    {
        std::lock_guard lock(gMutex);
        const json& doc = Doc();
        // The contains tests must come first: on a const json, the [] operator with a missing key
        // is undefined behaviour. The block also ends the lock before AddDefinition takes it.
        if (doc.is_object() && doc.contains("definitions") && doc["definitions"].contains(AModel.ClassName))
            return AModel.ClassName;
    }
    // The model is stored before its children are followed. If a child leads back to this model,
    // the check above finds the name and the recursion ends.
    AddDefinition(AModel.ClassName, ModelSchema(AModel));
    for (const TChildMeta& c : AModel.Children)
        if (c.ItemMeta) ModelDefinition(c.ItemMeta());
    return AModel.ClassName;
}

// Makes sure of the item's definition first, so that the reference in the list has a target. The
// reference to TPaginacao gets its target from Document. The definition is written anew at each
// call, with the same content for the same model.
std::string TSwaggerDoc::ListDefinition(const TModelMeta& AModel) {
    const std::string item = ModelDefinition(AModel);
    const std::string name = "TModelList<" + item + ">";
    // No member is required: a list that matched no row is the empty object.
    json list = ListOf(item);
    list["description"] = "Os registros em modelArray e, quando a requisição pagina, a página em paginacao; {} "
                          "quando nenhum registro atende.";
    list["properties"]["paginacao"] = ::Ref("TPaginacao");
    AddDefinition(name, std::move(list));
    return name;
}

json TSwaggerDoc::ExampleResponse(const std::string& ADescription, const json& AExample) {
    return Response(ADescription, AExample);
}

// Derives a schema from an example value by recursion: {"id": 1, "v": [2.5]} gives an object whose
// "id" is an integer and whose "v" is an array of numbers. The type is all that is taken over; no
// member is marked as required.
json TSwaggerDoc::JsonSchema(const json& AExample) {
    // A value without a type (null) is left untyped.
    if (AExample.is_string()) return {{"type", "string"}};
    if (AExample.is_boolean()) return {{"type", "boolean"}};
    // The integer test must precede the general one, because is_number is true for integers as
    // well.
    if (AExample.is_number_integer()) return {{"type", "integer"}};
    if (AExample.is_number()) return {{"type", "number"}};
    if (AExample.is_array()) {
        json schema = {{"type", "array"}};
        // The first element stands for all the others. An empty array tells nothing of its items,
        // so their schema is left without constraints.
        schema["items"] = AExample.empty() ? json::object() : JsonSchema(AExample.front());
        return schema;
    }
    if (!AExample.is_object()) return json::object();
    json properties = json::object();
    for (auto& [name, value] : AExample.items()) properties[name] = JsonSchema(value);
    return {{"type", "object"}, {"properties", std::move(properties)}};
}

json TSwaggerDoc::APIErrorSchema() {
    return {{"type", "object"},
            {"required", {"status", "error"}},
            {"properties", {{"status", {{"type", "boolean"}}}, {"error", {{"type", "string"}}}}}};
}

json TSwaggerDoc::SuccessSchema(const json& data) {
    // A reference gives the envelope's title its type name, the part after the last slash:
    // "#/definitions/TModelList<X>" leads to the title "TAPISucess<TModelList<X>>". A schema
    // written in place has no name to show, so its title is removed below.
    if (data.is_object() && data.contains("$ref")) {
        const std::string ref = data["$ref"];
        return APISucessSchema(ref.substr(ref.rfind('/') + 1), data);
    }
    json schema = APISucessSchema("", data);
    schema.erase("title");
    return schema;
}

json TSwaggerDoc::APISucessSchema(const std::string& ATypeName, json dataSchema) {
    // Only "status" is required: "updateVersion" is absent until the first update notice.
    return {{"type", "object"},
            {"title", "TAPISucess<" + ATypeName + ">"},
            {"required", {"status"}},
            {"properties",
             {{"status", {{"type", "boolean"}}}, {"data", std::move(dataSchema)}, {"updateVersion", UpdateVersionSchema()}}}};
}

// Works in a fixed order: the head of the document, a copy of the stored parts, the fixed
// definitions, the routes without an entry, the finishing of the operations and last the tags. The
// finishing must follow the derived routes so that they get ids and error answers too. The stored
// JSON is just read, so a later call starts from the same state.
json TSwaggerDoc::Document(const std::string& AHost) {
    std::lock_guard lock(gMutex);
    const json& stored = Doc();
    // Swagger 2.0 has no bearer scheme, so both tokens are declared as an apiKey in the
    // Authorization header and the user has to type the word Bearer.
    json security = {
        {"bearer",
         {{"type", "apiKey"},
          {"name", "Authorization"},
          {"in", "header"},
          {"description", "Token de acesso de GET /api/v1/nimbrel/auth (o membro data.token da resposta). Informe o "
                          "valor `Bearer <token>`: a palavra Bearer, um espaço e o token."}}},
        {"refresh",
         {{"type", "apiKey"},
          {"name", "Authorization"},
          {"in", "header"},
          {"description", "Token de renovação: o membro data.tokenRefresh de GET /api/v1/nimbrel/auth feito com o "
                          "cabeçalho keepconnection: true. Informe o valor `Bearer <token de renovação>`. Só para "
                          "GET /api/v1/nimbrel/authrefresh."}}},
        {"basic",
         {{"type", "basic"},
          {"description", "Login e senha do usuário; a senha vai na forma base-31 do servidor (mostrada por "
                          "scripts/token.sh --encode SENHA). Só para GET /api/v1/nimbrel/auth."}}}};
    const char* description =
        "API REST de RH e folha de pagamento. Quase toda resposta é o envelope {\"status\", \"data\"}; numa falha "
        "traz \"error\" e, das falhas do banco, \"message\" e \"errorOriginal\". O token vem de GET "
        "/api/v1/nimbrel/auth (Basic) e vai no cabeçalho Authorization como `Bearer <token>`. As listagens "
        "paginam com os cabeçalhos XV-Paginate, offset e page; o bloco data.paginacao traz total (páginas), page e "
        "totalReg (registros), como textos.";
    // The headers that the server reads of every request, declared on no operation.
    const char* common =
        "\n\nCabeçalhos que o servidor lê de toda requisição: Authorization (ou Xvauthorization, que o substitui), "
        "sistema (o código do sistema chamador: o deste servidor abre o banco com o usuário ativo), AccessConnection "
        "(acIntranet: os servidores da família são chamados pelo endereço da intranet), idusuario, idsistemaorigem, "
        "Content-Encoding e Accept-Encoding (gzip), Origin (CORS) e, para o log, xvRemote, User-Agent e "
        "X-Forwarded-For. Os que uma rota lê além desses estão nos seus parâmetros. As operações com efeitos além da "
        "resposta trazem x-side-effects: external-send (envia a um sistema de fora), server-state (muda o estado do "
        "servidor), write (grava no banco ou em arquivos) e external-read (só consulta um sistema de fora).";
    json doc = {{"swagger", "2.0"},
                {"info", {{"title", TSystemIdentity::SystemName}, {"description", std::string(description) + common},
                          {"version", GetServerVersion()}}}};
    // The host is left out when the header does not fit; readers then take the host that served
    // the document.
    if (IsDocumentHost(AHost)) doc["host"] = AHost;
    doc["basePath"] = "/";
    doc["schemes"] = {"http"};
    doc["produces"] = {"application/json"};
    doc["securityDefinitions"] = std::move(security);
    // Applies to an operation without a "security" member of its own. An empty array in an
    // operation cancels it.
    doc["security"] = json::array({{{"bearer", json::array()}}});
    // Filled at the end, when the tags in use are known. Creating both members now fixes their
    // place ahead of the paths, as ordered_json keeps the order of insertion.
    doc["tags"] = json::array();
    doc["x-tagGroups"] = json::array();
    doc["paths"] = stored.is_object() && stored.contains("paths") ? stored["paths"] : json::object();
    doc["definitions"] = stored.is_object() && stored.contains("definitions") ? stored["definitions"] : json::object();
    // Set after the copy, so these three definitions win over stored ones of the same name.
    doc["definitions"]["TReturnDefault"] = EnvelopeSchema();
    doc["definitions"]["TPaginacao"] = {
        {"type", "object"},
        {"description", "A página de uma listagem, em textos: total de páginas, página atual e total de registros."},
        {"required", {"total", "page", "totalReg"}},
        {"properties", {{"total", {{"type", "string"}}}, {"page", {{"type", "string"}}}, {"totalReg", {{"type", "string"}}}}}};
    doc["definitions"]["TAPIUnauthorized"] = UnauthorizedSchema();
    // Must follow the copy of the definitions, as a note can be applied just to a definition that
    // is present.
    ApplyDateNotes(doc["definitions"]);
    // Every route registered is in the document: those without an entry of their own get the one their
    // registration tells (method, path, parameters, the envelope), so that no route can be missed.
    json& paths = doc["paths"];
    // Until the loops end, no member may be added to doc itself: ordered_json keeps members in a
    // vector, and a new one could move them and leave the reference to the paths dangling.
    const auto& notes = Notes();
    for (const auto& [method, pattern] : horse::THorse::Routes().List()) {
        const std::string name = OperationName(method);
        if (name.empty()) continue;
        const std::string path = DocumentPath(pattern);
        // An operation stored at registration wins over a derived one. The test also passes over a
        // second registration of the same route, found here as the entry just made.
        if (paths.contains(path) && paths[path].contains(name)) continue;
        // The key is built as in DescribeRoute; any difference between the two would make the note
        // go unseen.
        auto note = notes.find(name + " " + path);
        json operation = DefaultOperation(method, path, note == notes.end() ? nullptr : &note->second);
        // No entry of its own, and so no tag of its own: its area's.
        if (const TArea* area = AreaOf(path)) operation["tags"] = json::array({area->name});
        paths[path][name] = std::move(operation);
    }
    // What every operation has: a unique operationId, the 500 of an exception that escapes the route, the
    // 401 of a refused token outside the public paths; every tag used is listed, in the group of its area.
    std::set<std::string> ids;
    std::map<const TArea*, std::vector<std::string>> groups;  // each area's tags, in the order of their first use
    std::vector<std::string> others;                          // the tags of paths of no area
    auto group = [&](const TArea* area, const std::string& tag) {
        // Null stands for no area. Tags keep the order of their first use, and a repeated one is
        // added once per group.
        std::vector<std::string>& tags = area ? groups[area] : others;
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    };
    for (auto& [path, operations] : paths.items())
        for (auto& [method, operation] : operations.items()) {
            if (!operation.contains("operationId")) {
                std::string id = OperationId(method, path);
                // The number starts at 2: the first "getAB" stays as it is, a second becomes
                // "getAB2" and a third "getAB3". The bare id is made again at each turn, or the
                // numbers would pile up as in "getAB23".
                for (int n = 2; ids.count(id); ++n) id = OperationId(method, path) + std::to_string(n);
                operation["operationId"] = id;
            }
            ids.insert(operation["operationId"].get<std::string>());
            // The reference is taken after "operationId" is added, since adding a member to the
            // operation can move the others. From here until its last use, nothing may be inserted
            // in the operation.
            json& responses = operation["responses"];
            // Open: no scheme asked, or one of the alternatives asks none.
            bool open = false;
            // In a security list the entries are alternatives, and an empty one asks for nothing.
            // So [{"bearer": []}, {}] is open, as is an empty list, while a missing member means
            // the bearer of the root.
            if (operation.contains("security"))
                for (const json& alternative : operation["security"]) open = open || alternative.empty();
            open = open || (operation.contains("security") && operation["security"].empty());
            // Behind the bearer check (of the access or the refresh token): an operation that asks for its token
            // outside the public paths, or one that may go without it (from the machine itself) and documents
            // the check's refusal.
            bool checked = !operation.contains("security");
            for (const json& alternative : operation.value("security", json::array()))
                checked = checked || alternative.contains("bearer") || alternative.contains("refresh");
            const bool publicPath = TServerHorseAuthorization::IsPublicPath(path, TServerHorseAuthorization::PublicPaths());
            // Without "security" on a private path: checked and not open, so the 401 is given.
            // With [{"bearer": []}, {}]: open, so just when the operation documents a 401. With
            // basic alone or an empty list: not checked, so its own 401, if it has one, is handled
            // below.
            const bool bearer = checked && (open ? responses.contains("401") : !publicPath);
            if (bearer) {
                // Its text without a token, its JSON forms beside (a route's own refusal said first).
                const std::string own =
                    responses.contains("401") ? responses["401"].value("description", "Unauthorized") : "Unauthorized";
                responses["401"] = BearerUnauthorized(own);
            } else if (responses.contains("401")) {
                // A route's own 401: every JSON one has the schema of them all, a text stays a text.
                json& refused = responses["401"];
                // A schema that is a reference has no "type", reads as an empty text here and is
                // replaced by the common one. Only a schema of type string is kept.
                if (!refused.contains("schema") || refused["schema"].value("type", "") != "string")
                    refused["schema"] = Ref("TAPIUnauthorized");
            }
            if (!responses.contains("500"))
                responses["500"] = {{"description", "Falha ao processar a requisicao."}, {"schema", Ref("TReturnDefault")}};
            // (Last: a member added to the operation moves its responses.)
            if (bearer) operation["produces"] = {"application/json", "text/plain"};
            // The tags are gathered here for stored and derived operations alike, so a stored
            // operation keeps its own tags and they are grouped under the area of its path.
            const TArea* area = AreaOf(path);
            for (const json& tag : operation.value("tags", json::array()))
                if (tag.is_string()) group(area, tag.get<std::string>());
        }
    // The tags area by area, in the areas' order (an area's own name with its description), then those of
    // no area; the areas as groups of tags, for the readers that show them (Redoc).
    json tagGroups = json::array();
    // Writes a group in both places at once, so "tags" and "x-tagGroups" follow the same order.
    // The description goes to the one tag that bears the group's name; the others are listed by
    // name alone.
    auto list = [&](const std::string& AGroup, const std::vector<std::string>& ATags, const char* ADescription) {
        for (const std::string& tag : ATags) {
            json entry = {{"name", tag}};
            if (ADescription && tag == AGroup) entry["description"] = ADescription;
            doc["tags"].push_back(std::move(entry));
        }
        tagGroups.push_back({{"name", AGroup}, {"tags", ATags}});
    };
    for (const TArea* area : kAreas)
        if (auto it = groups.find(area); it != groups.end()) list(area->name, it->second, area->description);
    // Comes after the areas, so the routes of no area close the list. Null says that the group has
    // no description.
    if (!others.empty()) list("Other routes", others, nullptr);
    doc["x-tagGroups"] = std::move(tagGroups);
    return doc;
}

// Gives an empty text when both files are in place, else the explanation for the page. The
// error_code form of is_regular_file makes a missing or unreadable folder count as absent files
// instead of throwing.
std::string TSwaggerDoc::UiMissingNote() {
    std::error_code ec;
    // A copy without closing slashes: the filename of "node_modules/swagger-ui-dist/" is empty,
    // and the test for the npm folder below would fail. A lone "/" is kept.
    std::string name = UiFolder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const fs::path folder(name);
    if (!name.empty() && fs::is_regular_file(folder / "swagger-ui-bundle.js", ec) &&
        fs::is_regular_file(folder / "swagger-ui.css", ec))
        return "";
    // The folder npm installs into: the one that holds node_modules/swagger-ui-dist.
    const bool npmFolder = folder.filename() == "swagger-ui-dist" && folder.parent_path().filename() == "node_modules";
    // For "/opt/ui/node_modules/swagger-ui-dist" the prefix is "/opt/ui", since npm adds the two
    // last folders itself. Any other folder gets the placeholder PASTA, and the end of the note
    // then tells which setting must point to the installed files.
    const std::string prefix = npmFolder ? folder.parent_path().parent_path().string() : "PASTA";
    std::string note = "Os arquivos do Swagger UI (swagger-ui-bundle.js e swagger-ui.css, do pacote npm "
                       "swagger-ui-dist) não estão em " +
                       (UiFolder.empty() ? std::string("(pasta não configurada)") : UiFolder) +
                       ": instale-os com \"npm install --prefix " + prefix + " swagger-ui-dist@5\"";
    note += npmFolder ? " (scripts/run.sh e scripts/test.sh o fazem na pasta swagger-ui do build) e recarregue a página"
                      : " e aponte a chave SwaggerUiDir do Vidazori.ini para PASTA/node_modules/swagger-ui-dist";
    return note + ".";
}

void TSwaggerDoc::Clear() {
    std::lock_guard lock(gMutex);
    // An empty object rather than null; either is accepted by the methods that add to it.
    // Operations and definitions must be registered again to reappear.
    Doc() = json::object();
    Notes().clear();
}

horse::THorseCallback TSwaggerDoc::Middleware() {
    return [](horse::THorseRequest& req, horse::THorseResponse& res, const horse::TNextProc& next) {
        // Other methods are passed on untouched, even for the addresses below.
        if (req.MethodType() != horse::TMethodType::mtGet && req.MethodType() != horse::TMethodType::mtHead) {
            next();
            return;
        }
        std::string path = req.PathInfo();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path == "/swagger/doc/json") {
            res.Send(Document(req.Headers().Get("Host"))).Status(200);
            res.WriteContent();
            // Leaving by this exception keeps next from being called, so no later handler works on
            // a request already answered. The other answers below end in the same way.
            throw horse::EHorseCallbackInterrupted();
        }
        if (path == "/swagger/doc/html") {
            // Checked at each request, so the page works as soon as the files are installed,
            // without a restart.
            const std::string missing = UiMissingNote();
            res.SendBytes(missing.empty() ? std::string(kPage) : MissingUiPage(missing), "text/html; charset=UTF-8");
            res.Status(200);
            res.AddHeader("Content-Disposition", "inline");
            throw horse::EHorseCallbackInterrupted();
        }
        // The closing slash was removed above, so a request for "/swagger/doc/ui/" itself no
        // longer starts with this prefix and goes on to next.
        const std::string prefix = "/swagger/doc/ui/";
        if (path.rfind(prefix, 0) == 0) {
            // Only plain file names of the UI folder are served.
            std::string name = path.substr(prefix.size());
            // A slash or two dots in the name could lead out of the folder, so "../x" and "a/b"
            // are answered with 404.
            bool plain = !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos;
            fs::path file = fs::path(UiFolder) / name;
            std::error_code ec;
            // Without a configured folder the joined path would be relative and be looked up in
            // the working directory, hence the test of UiFolder.
            if (plain && !UiFolder.empty() && fs::is_regular_file(file, ec)) {
                // Binary mode keeps the bytes as they are on platforms that translate line ends,
                // which would damage an image. The whole file is read into memory before it is
                // sent.
                std::ifstream in(file, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                res.SendBytes(std::move(bytes), ContentTypeOf(name));
                res.AddHeader("Content-Disposition", "inline");
                res.Status(200);
            } else {
                // An unknown file under the prefix is answered here and not left to later
                // handlers.
                res.Send("Not Found").Status(404);
            }
            throw horse::EHorseCallbackInterrupted();
        }
        next();
    };
}
