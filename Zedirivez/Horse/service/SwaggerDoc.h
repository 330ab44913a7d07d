// The API document (Swagger 2.0) built from the route table and what the controllers add, and the
// middleware that serves it ("/swagger/doc/json") with its page ("/swagger/doc/html", Swagger UI served
// from disk, so it works offline; its files under "/swagger/doc/ui/"). The server installs the middleware
// only with useSwagger=1.
//
// Every route of the route table is in the document: a route whose registration added an operation of its
// own (AddOperation, RegisterEntity) shows that one; any other gets the operation its registration tells:
// method, path, path parameters, a JSON body for POST, PUT and PATCH, the envelope (TReturnDefault) as its
// answers, and outside the public paths the bearer token, with what DescribeRoute added for it. Operations are kept under the path as the route
// table writes it, its ":name" parameters written "{name}".
//
// Security schemes of the document: "bearer" (every operation unless it names its own: the header
// Authorization with the value "Bearer <token>"), "refresh" (the renewal route: the same header with the
// refresh token of a login made with "keepconnection: true") and "basic" (the login route: the login and the
// password in the server's base-31 form).
//
// Every operation the document serves has an operationId (from its method and path, unique), a schema for
// each answer (the envelope around the route's model where the route tells it, the plain envelope
// otherwise), the 500 of an exception that escapes a route and, behind the bearer check, its 401: the text
// "Token not found" of a request without a token as the answer's schema (text/plain among what the operation
// produces), the JSON forms of a refused token as TAPIUnauthorized in the answer's "x-json-schema" (a JSON 401
// outside the check has that schema itself). Path parameters are typed as their routes read them
// (TRouteDoc::PathTypes). An operation keeps the tag, summary and
// description its registration gave; one without an entry of its own is tagged with its area of the routes.
// The areas group the tags in the extension "x-tagGroups" (which Redoc reads), each area listing the tags of
// its routes; they change no tag. What an operation does beyond answering is the extension "x-side-effects"
// alone. A date member has the pattern of its shape (TDateShape). The model classes are definitions named
// after the class, a child collection an array of its item class; a list is "TModelList<class>" as the server
// writes it: {"modelArray": [...], "paginacao": {"total", "page", "totalReg"}} with texts in the paging
// block, or {} when no row matched (so no member of it is required).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a route's registration tells the document of a route that has no operation of its own (see
// TSwaggerDoc::DescribeRoute); every member may stay empty.
struct TRouteDoc {
    std::string Summary;
    std::string Description;
    int Success = 200;                    // the status of the success answer
    nlohmann::ordered_json Data;          // the schema of the success envelope's "data"; null: any value
    nlohmann::ordered_json Answer;        // the success answer's schema when it is no envelope; null: the envelope
    bool Paged = false;                   // a list that reads the paging headers
    nlohmann::ordered_json Parameters = nlohmann::ordered_json::array();  // the headers and query keys it reads
    nlohmann::ordered_json Body;          // the schema of a JSON body; null: any JSON object (methods with a body)
    std::map<std::string, std::string> Examples;  // an example value of each path parameter
    // Each path parameter's type as the route parses it (IntegerParameter, PatternParameter, ...); a parameter
    // not named here is a text taken as it comes.
    std::map<std::string, nlohmann::ordered_json> PathTypes;
    std::map<int, std::string> Failures;  // answers beside 400, 401 and 500: status and description (a 204 without body)
    std::map<int, nlohmann::ordered_json> FailureSchemas;  // a failure's schema when it is no envelope
    nlohmann::ordered_json Security;      // null: the bearer token (none on a public path); else the operation's own
    std::vector<std::string> SideEffects;  // what the route does beyond answering (TSwaggerDoc::kExternalSend, ...)
};

// The shapes of the dates that answers carry, each with its pattern, description and example.
enum class TDateShape {
    Iso,          // a date-time member: ISO 8601 in UTC, the zero date 1899-12-30 when it holds none
    IsoOrEmpty,   // the same, "" when it holds none
    Date,         // a text of a date column: dd/mm/yyyy, "" when none
    DateTime,     // a text of a timestamp column: dd/mm/yyyy hh:nn:ss (dd/mm/yyyy at midnight), "" when none
    Time,         // a text of a time column: hh:nn:ss, "" when none
    Month,        // a competence: mm/yyyy
    IsoDate,      // a text that a payload carries to eZavodo: yyyy-mm-dd, "" when none
};

class TSwaggerDoc {
public:
    // The side effects the document marks on an operation ("x-side-effects" and its description), so that a
    // contract runner or a client generator can leave such operations out: it sends to a peer outside the
    // server, changes the server's own state, or writes to the database or to files. kExternalRead marks
    // an operation that only asks an outside peer.
    static constexpr const char* kExternalSend = "external-send";
    static constexpr const char* kServerState = "server-state";
    static constexpr const char* kWrite = "write";
    static constexpr const char* kExternalRead = "external-read";
    // Marks an operation object with its side effects (the words above).
    static void MarkSideEffects(nlohmann::ordered_json& operation, const std::vector<std::string>& AEffects);

    // The entity's GET (list), POST (save) and DELETE operations under its base path, tagged ATag (empty:
    // TagOf the base path), with the summaries "Listagem", "inserir ou alterar" and "Delete" and their
    // descriptions. AExample holds members of a real row (the demo's): the save's example is the model's JSON
    // with them. A save and a delete write; ASaveEffects are what a save does besides.
    static void RegisterEntity(const std::string& ABasePath, const TModelMeta& AModel,
                               const nlohmann::ordered_json& AExample = nlohmann::ordered_json(),
                               const std::vector<std::string>& ASaveEffects = {}, const std::string& ATag = "");
    // The tag of a base path: its last "/"-separated part ("api/v2/nimbrel/pyx/tbl_faltas": "tbl_faltas").
    static std::string TagOf(const std::string& ABasePath);
    // The date shapes of members of a definition that its declaration does not tell (a text member that
    // holds a date, a date of another shape): the document gives each member its shape.
    static void DescribeDates(const std::string& ADefinition, const std::map<std::string, TDateShape>& AShapes);
    // The path as the document writes it: one leading "/", no trailing one, parameters ":name" (or "{name}",
    // "{{name}}") written "{name}".
    static std::string DocumentPath(const std::string& APath);
    // One operation of a path (a route's path: ":name" or "{name}" parameters); `operation` is a Swagger
    // operation object.
    static void AddOperation(const std::string& APath, const std::string& AMethod, nlohmann::ordered_json operation);
    // What the operation of a route without one of its own says beyond what its registration tells
    // (APath as the route is registered, AMethod "get", "post", ...).
    static void DescribeRoute(const std::string& AMethod, const std::string& APath, TRouteDoc ADoc);
    // A named schema of the document's "definitions"; operations refer to it as "#/definitions/<name>".
    static void AddDefinition(const std::string& AName, nlohmann::ordered_json schema);
    // {"$ref": "#/definitions/<AName>"}.
    static nlohmann::ordered_json Ref(const std::string& AName);
    // An array of a definition's objects, and a list of them as a batch carries it ({"modelArray": [...]}).
    static nlohmann::ordered_json ArrayOf(const std::string& AName);
    static nlohmann::ordered_json ListOf(const std::string& AName);
    // The schema of a model's JSON object from its declaration: each member typed by its kind (numbers may
    // be null, the "no value"), a child collection an array of its item class's definition.
    static nlohmann::ordered_json ModelSchema(const TModelMeta& AModel);
    // The definition of a model class and of its child classes, unless there; returns the class name.
    static std::string ModelDefinition(const TModelMeta& AModel);
    // The definition "TModelList<class>" of a list of the model (and the model's); returns its name.
    static std::string ListDefinition(const TModelMeta& AModel);
    // The schema of a JSON value as an example shows it: objects by their members, arrays by their first
    // item, each typed by its value (null left untyped).
    static nlohmann::ordered_json JsonSchema(const nlohmann::ordered_json& AExample);
    // The paging headers of a list: "XV-Paginate", "offset", "page".
    static nlohmann::ordered_json PagingParameters();
    // The type of a path parameter as its route reads it: a whole number as TBrFormat::TryStrToInt reads it
    // (32 bits, within the bounds the route checks), a text that matches APattern, a management unit's code
    // (one to nine digits, as the eZavodo configuration keys it).
    static nlohmann::ordered_json IntegerParameter(int64_t AMinimum = INT32_MIN, int64_t AMaximum = INT32_MAX);
    static nlohmann::ordered_json PatternParameter(const std::string& APattern);
    static nlohmann::ordered_json UnitParameter();
    // A header the route reads, with an example of its value.
    static nlohmann::ordered_json HeaderParameter(const std::string& AName, const std::string& ADescription,
                                                  const std::string& AExample, bool ARequired = false,
                                                  const char* AType = "string");
    // The headers of the caller's period: "exercicio", "competencia", "entidade" (and "idusuario", the user
    // that a save records, with AWithUser).
    static nlohmann::ordered_json PeriodHeaders(bool AWithUser = false);
    // The headers that address the hub notices of a route to the caller: "prefix-user", "alias", "entidade".
    static nlohmann::ordered_json NoticeHeaders();
    // A string schema of a date member in its shape, with AExample (or the shape's own) as its example.
    static nlohmann::ordered_json DateSchema(TDateShape AShape, const std::string& AExample = "");
    // A response object with a description and an example of its JSON answer.
    static nlohmann::ordered_json ExampleResponse(const std::string& ADescription, const nlohmann::ordered_json& AExample);
    // The answer objects that describe the envelope in the document: a failure {"status", "error"}
    // (TAPIError) and a success {"status", "data", "updateVersion"} around the schema given (TAPISucess<T>).
    static nlohmann::ordered_json APIErrorSchema();
    static nlohmann::ordered_json APISucessSchema(const std::string& ATypeName, nlohmann::ordered_json dataSchema);
    // The success envelope around a data schema, titled after the definition it refers to (untitled when it
    // refers to none).
    static nlohmann::ordered_json SuccessSchema(const nlohmann::ordered_json& ADataSchema);
    // The document; AHost (the Host header of the request that asks for it) becomes its "host" when it is
    // a host name or address with an optional port.
    static nlohmann::ordered_json Document(const std::string& AHost = "");
    static void Clear();

    // The description of the filter language shown on every listing.
    static std::string SwaggerDescriptionQueryList();

    // The folder of the Swagger UI files (swagger-ui-dist).
    static inline std::string UiFolder;
    // Empty when the folder holds the files the page loads; else what is missing and how to install it, for
    // the page and the log at start.
    static std::string UiMissingNote();

    // Serves the document, the page and the page's files; other requests go on.
    static horse::THorseCallback Middleware();
};
