// TAtosPessoalLib: what the personnel-acts families share about their routes. Every send route exists
// under "api/v2" and "api/v3" + "/nimbrel/ezavodo/pyx/atospessoal/<resource>/<service>/:codigo_ug"; the
// version a request came in on decides the eZavodo API version of its payloads (v2 -> eZavodo v1, v3 ->
// eZavodo v2) and, for the record posts only, the eZavodo path ("/v2" in front under v3).
//
// The routes of every family come from one table (Families): a family registers its handler for its
// resource (Provide) and RegisterFamilies adds the two routes of each table entry that has one; the
// product's route registration calls it after every family has provided its handler.
#pragma once

#include "RadOzar/Modules/PYX/LibraryClass.h"
#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "src/v2/eZavodo/AtosPessoal/ConstantsClass.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The texts of a send route's answers that its API documentation repeats.
namespace atospessoal_texts {
// 409: a send of the same unit and family is running.
inline constexpr const char* kRunInProgress = "Já existe um envio em andamento para esta unidade gestora.";
// 503: the background queue is full.
inline constexpr const char* kQueueFull = "O servidor não pode iniciar o envio agora; tente novamente.";
// A run without its caller: no route's guard started it, or no request came with it.
inline constexpr const char* kNoRequest = "Requisição não informada.";
// 200 of a background send: the family's own text, else "Envio iniciado.".
inline std::string Started(const std::string& AFamilyText) { return AFamilyText.empty() ? "Envio iniciado." : AFamilyText; }
}  // namespace atospessoal_texts

// What the API documentation of a send route tells beyond its path and classes.
struct TAtosPessoalSwaggerAnswer {
    std::vector<std::string> Keys;  // an answer under keys, one run's envelope under each
    std::string Text;               // an answer whose data is this text (a send run in the background)
    bool Background = false;        // refused with 503 when the background queue is full
    nlohmann::ordered_json Body;    // a POST's JSON body; null: one body parameter per class
    std::string Description;
};

class TAtosPessoalLib : public TPYXLibrary {
public:
    // The local path of the parts: each non-empty part followed by "/"; when it holds a route parameter,
    // each ":" becomes "{{" and "}}" closes the whole path.
    static std::string GetNimbrelPathByParams(const TRecParamsPath& APath);
    // The route under both versions: group "api/vN/.../<AResource>/", route AService + "/" + AParams, GET
    // or POST (any other kind registers nothing), behind the group's guard, which answers a refused unit with
    // ARefuse and never runs ACallback for it.
    static void RegisterHorse(TTipoRequisicao ATipoRequisicao, THorseCallbackEx ACallback, TUnitRefusal ARefuse,
                              const std::string& AModule, const std::string& AResource, const std::string& AService,
                              const std::string& AParams);

    using TSwaggerAnswer = TAtosPessoalSwaggerAnswer;
    // The API documentation of one route under both versions: the path parameter "codigo_ug", each model
    // class's schema among the document's definitions (a POST names them as body parameters, a GET takes
    // the query keys "ref" and "id"), the first class as what eZavodo receives ("x-payload"), answers 200
    // with the envelope of an eZavodo answer list (or of what AAnswer tells), 400 and, for a GET, the 409 of
    // a send of the same unit already running.
    static void RegisterSwagger(const std::vector<const TModelMeta*>& AListModelClassType, const std::string& AModule,
                                const std::string& AResource, const std::string& AService, const std::string& AParams,
                                TTipoRequisicao ATipoRequisicao = TTipoRequisicao::trGet,
                                const TSwaggerAnswer& AAnswer = {});

    // "/v3/" anywhere in the path (any letter case) is version 3, else "/v2/" version 2, else undefined.
    static TNimbrelVersion GetNimbrelVersionByNimbrelPath(const std::string& APath);
    static TeZavodoVersion GeteZavodoVersionByNimbrelPath(const std::string& APath);
    static TeZavodoVersion GeteZavodoVersionByNimbrelVersion(TNimbrelVersion AVersion);
    static std::string GetNimbrelVersionByType(TNimbrelVersion AVersion);
    // The inverse of GetNimbrelVersionByType ("v2", "v3"; anything else is undefined).
    static TNimbrelVersion GetNimbrelVersionByText(const std::string& AVersion);
    static std::string GeteZavodoVersionByType(TeZavodoVersion AVersion);
    // The eZavodo path of a record post: "/v2" + AeZavodoPath for a version 3 local path.
    static std::string GeteZavodoPathByNimbrelPath(const std::string& ANimbrelPath, const std::string& AeZavodoPath);

    // A value of a live request or a snapshot; true when a non-empty value was found. trpProperty knows
    // "PathInfo", "Body", "Method" and "ContentType".
    static bool GetRequestValue(TRequestRef ARequest, TRequestProperty ARequestProperty, const std::string& AKey,
                                std::string& AValue);
    static void SetRequestValue(TRequestRef ARequest, TRequestProperty ARequestProperty, const std::string& AKey,
                                const std::string& AValue);
    static void ClearRequestValue(TRequestRef ARequest, TRequestProperty ARequestProperty, const std::string& AKey);

    // "AAAAMMDD" as a date; the zero date for any other text.
    static TDateTime GetDateFromString(const std::string& ADateAAAAMMDD);
    // "[" + ATitle + "] " + AMessage, written only with AShow.
    static void PrintLogEx(const std::string& ATitle, const std::string& AMessage, bool AShow);

    // The decoded "user" (the database user) of a verified token's subject (a context's Subject); empty when
    // absent.
    static std::string SubjectUserName(const nlohmann::ordered_json& ASubject);

    // One entry of the route table.
    struct TFamilyRoute {
        std::string Resource;
        std::string Service;
        TTipoRequisicao Verb;
    };
    // The route table: the families of the product and the cancellation, then any added by Provide.
    static std::vector<TFamilyRoute> Families();
    // The handler of a resource and the answer of a refused unit (a resource not in the table is added with
    // service "enviar" and GET). Without ARefuse a refused unit is answered as a family's failed send: 400 with
    // the refusal in the personnel acts' failure envelope (TAtosPessoalController::RefuseUnit).
    static void Provide(const std::string& AResource, THorseCallbackEx ACallback, TUnitRefusal ARefuse = nullptr);
    // Registers the two routes of each table entry that has a handler and has not been registered yet.
    static void RegisterFamilies();
};

// The request context of a live request or a snapshot.
class TCompetencia {
public:
    static TXvDadosCompetencia Dados(TRequestRef ARequest) { return GetDadosCompetencia(ARequest); }
};
