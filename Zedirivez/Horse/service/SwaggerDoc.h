// The API document (Swagger 2.0) built from what the controllers register, and the middleware that serves
// it ("/swagger/doc/json") with its page ("/swagger/doc/html", Swagger UI served from disk, so it works
// offline; its files under "/swagger/doc/ui/").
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
    // One operation of a path; `operation` is a Swagger operation object.
    static void AddOperation(const std::string& APath, const std::string& AMethod, nlohmann::ordered_json operation);
    static nlohmann::ordered_json Document();
    static void Clear();

    // The description of the filter language shown on every listing.
    static std::string SwaggerDescriptionQueryList();

    // The folder of the Swagger UI files (swagger-ui-dist).
    static inline std::string UiFolder;

    // Serves the document, the page and the page's files; other requests go on.
    static horse::THorseCallback Middleware();
};
