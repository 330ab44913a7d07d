// The API document (Swagger 2.0) built from the route table and what the controllers add, and the middleware
// that serves
// it ("/swagger/doc/json") with its page ("/swagger/doc/html", Swagger UI served from disk, so it works
// offline; its files under "/swagger/doc/ui/"). The server installs the middleware only with useSwagger=1.
//
// Every route of the route table is in the document: a route whose registration added an operation of its
// own (AddOperation, RegisterEntity) shows that one; any other gets the operation its registration tells:
// method, path, path parameters, a JSON body for POST, PUT and PATCH, the envelope (TReturnDefault) as its
// answers, and outside the public paths the bearer token. Operations are kept under the path as the route
// table writes it, its ":name" parameters written "{name}".
//
// Security schemes of the document: "bearer" (every operation unless it names its own: the header
// Authorization with the value "Bearer <token>") and "basic" (the login route: the login and the password
// in the server's base-31 form).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <string>

class TSwaggerDoc {
public:
    // The entity's GET (list), POST (save) and DELETE operations under its base path, tagged with the base
    // path's last segment.
    static void RegisterEntity(const std::string& ABasePath, const TModelMeta& AModel);
    // The path as the document writes it: one leading "/", no trailing one, parameters ":name" (or "{name}",
    // "{{name}}") written "{name}".
    static std::string DocumentPath(const std::string& APath);
    // One operation of a path (a route's path: ":name" or "{name}" parameters); `operation` is a Swagger
    // operation object.
    static void AddOperation(const std::string& APath, const std::string& AMethod, nlohmann::ordered_json operation);
    // A named schema of the document's "definitions"; operations refer to it as "#/definitions/<name>".
    static void AddDefinition(const std::string& AName, nlohmann::ordered_json schema);
    // The schema of a model's JSON object: its members, each typed by the value an empty model writes.
    static nlohmann::ordered_json ModelSchema(const TModelMeta& AModel);
    // The schema of a JSON object as an example shows it: its members, each typed by its value.
    static nlohmann::ordered_json JsonSchema(const nlohmann::ordered_json& AExample);
    // A response object with a description and an example of its JSON answer.
    static nlohmann::ordered_json ExampleResponse(const std::string& ADescription, const nlohmann::ordered_json& AExample);
    // The answer objects that describe the envelope in the document: a failure {"status", "error"}
    // (TAPIError) and a success {"status", "data"} around the schema given (TAPISucess<T>).
    static nlohmann::ordered_json APIErrorSchema();
    static nlohmann::ordered_json APISucessSchema(const std::string& ATypeName, nlohmann::ordered_json dataSchema);
    static nlohmann::ordered_json Document();
    static void Clear();

    // The description of the filter language shown on every listing.
    static std::string SwaggerDescriptionQueryList();

    // The folder of the Swagger UI files (swagger-ui-dist).
    static inline std::string UiFolder;

    // Serves the document, the page and the page's files; other requests go on.
    static horse::THorseCallback Middleware();
};
