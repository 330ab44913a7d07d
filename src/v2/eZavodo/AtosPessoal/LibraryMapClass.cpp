/*
 * Builds the send routes and their API documentation for two API versions, and gives handlers one
 * way to read or change a request. A resource's handler is stored by Provide, and RegisterFamilies
 * later pairs it with its route table entry and passes both to RegisterHorse, which adds a guarded
 * route under v2 and v3. RegisterSwagger describes the same paths separately, so path building
 * goes through GetNimbrelPathByParams in both. The handlers, the table and the set of registered
 * resources share one mutex. The remaining helpers are stateless conversions between versions,
 * paths, dates and text.
 */
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"

#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace {

// Only the path is lowered, so ASegment must already be in lower case or it can never match.
bool Contains(const std::string& APath, const char* ASegment) {
    return platform::text::Lower(APath).find(ASegment) != std::string::npos;
}

// A resource's handler and the answer of its refused unit.
struct TProvided {
    // May be empty: RegisterFamilies then skips the resource and leaves it free for a later call.
    THorseCallbackEx Handler;
    // Never empty once stored, because Provide puts the default refusal in place of a missing one.
    TUnitRefusal Refuse;
};

// Guards Provided, Table and Registered together; take it before touching any of them. It is not
// recursive, so code that holds it must not call Families or Provide.
std::mutex gProvidedMutex;
// The map lives inside the function so that it exists at its first use, even when that use comes
// from another unit's static initialisation.
std::map<std::string, TProvided>& Provided() {
    static std::map<std::string, TProvided> provided;
    return provided;
}

}  // namespace

// Empty parts are dropped with their slash, so an undefined version or a cleared service leaves no
// "//" in the path. The result ends in "/" whenever a part was given, which lets callers append a
// route directly.
std::string TAtosPessoalLib::GetNimbrelPathByParams(const TRecParamsPath& APath) {
    std::string result;
    for (const std::string& part : {APath.Prefix, GetNimbrelVersionByType(APath.NimbrelVersion), APath.System,
                                    APath.Module, APath.Resource, APath.Service, APath.Params})
        if (!part.empty()) result += part + "/";
    // For parts "a" and ":b" the joined "a/:b/" becomes "a/{{b/}}": the closing braces come once,
    // after the last slash.
    if (result.find(':') != std::string::npos) {
        std::string braced;
        for (char c : result) braced += c == ':' ? std::string("{{") : std::string(1, c);
        result = braced + "}}";
    }
    return result;
}

void TAtosPessoalLib::RegisterHorse(TTipoRequisicao ATipoRequisicao, THorseCallbackEx ACallback, TUnitRefusal ARefuse,
                                    const std::string& AModule, const std::string& AResource,
                                    const std::string& AService, const std::string& AParams) {
    // Leaves before any group is made, so another request kind registers nothing under either
    // version.
    if (ATipoRequisicao != TTipoRequisicao::trGet && ATipoRequisicao != TTipoRequisicao::trPost) return;
    for (TNimbrelVersion version : {TNimbrelVersion::thvV2, TNimbrelVersion::thvV3}) {
        TRecParamsPath path;
        path.SetDefault();
        path.Module = AModule;
        path.Resource = AResource;
        // The group path must stop at the resource, since service and parameter belong to the
        // route below. A parameter left here would also have its ":" turned into braces, and the
        // router would not see it as a parameter.
        path.Service.clear();
        path.Params.clear();
        path.NimbrelVersion = version;
        horse::THorseGroup group(GetNimbrelPathByParams(path));
        // The group's guard reads the caller and checks the route's unit once, for the handler and its run; a
        // refused unit it answers itself.
        auto handler = TEzavodoUnits::Guarded(
            "codigo_ug", GetNimbrelVersionByType(version),
            [ACallback](THorseRequest& Req, THorseResponse& Res) { ACallback(Req, Res); }, ARefuse);
        // For "enviar" and ":codigo_ug" the route is "enviar/:codigo_ug", relative to a group that
        // already ends in "/". With empty AParams the route keeps its trailing slash.
        const std::string route = AService + "/" + AParams;
        if (ATipoRequisicao == TTipoRequisicao::trGet) group.Get(route, handler);
        else group.Post(route, handler);
    }
}

// First prepares the schemas and sample answers, which are the same for both versions, then builds
// one operation per version. It registers no handler; it must be given the same resource, service
// and parameter as the route it describes.
void TAtosPessoalLib::RegisterSwagger(const std::vector<const TModelMeta*>& AListModelClassType,
                                      const std::string& AModule, const std::string& AResource,
                                      const std::string& AService, const std::string& AParams,
                                      TTipoRequisicao ATipoRequisicao, const TSwaggerAnswer& AAnswer) {
    using json = nlohmann::ordered_json;
    // The envelopes below refer to definitions by name, so the shared schemas are added along with
    // those of the model classes.
    for (const auto& [name, schema] : TEzavodoRetorno::Schemas()) TSwaggerDoc::AddDefinition(name, schema);
    for (const TModelMeta* model : AListModelClassType)
        if (model) TSwaggerDoc::ModelDefinition(*model);
    // The success answer: the envelope of an eZavodo answer list, under the family's keys, or of a text.
    TEzavodoRetornoList sample;
    // One item with one restriction is enough to make the example show the nested shape; an empty
    // list would show neither.
    sample.Items.emplace_back();
    sample.Items[0].FRestricoesCONs.emplace_back();
    json sampleData = sample.ToJson();
    const json run = TSwaggerDoc::SuccessSchema(TSwaggerDoc::Ref("TModelList<TEzavodoRetorno>"));
    json success = run;
    // Text takes precedence over Keys; with neither, the answer stays the plain list envelope.
    if (!AAnswer.Text.empty()) {
        sampleData = AAnswer.Text;
        success = TSwaggerDoc::APISucessSchema("string", {{"type", "string"}});
    } else if (!AAnswer.Keys.empty()) {
        // The envelope must be built before sampleData is reset on the next line, because it wraps
        // the list sample. The same envelope is then repeated under each key.
        const json envelope = TReturnDefault::getReturn(TRequestRef(), true, &sampleData, "");
        sampleData = json::object();
        json keys = json::object();
        for (const auto& key : AAnswer.Keys) {
            sampleData[key] = envelope;
            keys[key] = run;
        }
        // With keys "a" and "b", the answer's data is an object with members "a" and "b", each a
        // complete run envelope, and this object is wrapped in the outer success envelope.
        success = TSwaggerDoc::SuccessSchema({{"type", "object"}, {"properties", std::move(keys)}});
    }
    // Wraps whatever sampleData holds by now: the list, the text or the keyed envelopes.
    const json sampleAnswer = TReturnDefault::getReturn(TRequestRef(), true, &sampleData, "");
    const json failure = TReturnDefault::getReturn(false, "Especificação do erro", "Não foi possível enviar o evento para o sistema eZavodo.");
    for (TNimbrelVersion version : {TNimbrelVersion::thvV2, TNimbrelVersion::thvV3}) {
        TRecParamsPath path;
        path.SetDefault();
        path.NimbrelVersion = version;
        // Only the documentation has this fallback; RegisterHorse uses its module as given.
        path.Module = AModule.empty() ? "atospessoal" : AModule;
        path.Resource = AResource;
        path.Service.clear();
        path.Params.clear();
        // The tag is the group path up to the resource, so operations of one resource and version
        // are grouped together. Its final "/" is what allows AService to follow without a
        // separator.
        std::string tag = GetNimbrelPathByParams(path);
        // The route as RegisterHorse registers it (the document writes its parameter "{codigo_ug}").
        const std::string parameter = !AParams.empty() && AParams[0] == ':' ? AParams.substr(1) : AParams;
        // For "servidor", "enviar" and ":codigo_ug" this ends in "servidor/enviar/:codigo_ug".
        // Without a parameter it ends in "servidor/enviar/", the same trailing slash that
        // RegisterHorse gives its route.
        const std::string documented = tag + AService + "/" + (parameter.empty() ? "" : ":" + parameter);
        json parameters = json::array();
        if (!parameter.empty()) {
            json unit = {{"name", parameter}, {"in", "path"}, {"required", true}, {"type", "string"},
                         {"description", "Código da unidade gestora"}, {"x-example", "1001"}};
            // Keys returned by UnitParameter replace those of the same name set just above, so its
            // values win over the literals.
            unit.update(TSwaggerDoc::UnitParameter());
            parameters.push_back(std::move(unit));
        }
        if (ATipoRequisicao == TTipoRequisicao::trPost) {
            // An explicit body takes its name from the first class, so it is used only when that
            // class exists. Otherwise each non-null class becomes a body parameter of its own.
            if (!AAnswer.Body.is_null() && !AListModelClassType.empty() && AListModelClassType.front())
                parameters.push_back({{"name", AListModelClassType.front()->ClassName}, {"in", "body"}, {"required", true},
                                      {"schema", AAnswer.Body}});
            else
                for (const TModelMeta* model : AListModelClassType)
                    if (model)
                        parameters.push_back({{"name", model->ClassName}, {"in", "body"}, {"required", true},
                                              {"schema", TSwaggerDoc::Ref(model->ClassName)}});
        } else {
            // A send reads its window and record from the query; its payload classes are among the definitions.
            parameters.push_back({{"name", "ref"}, {"in", "query"}, {"required", true}, {"type", "string"},
                                  {"description", "Data de referência (AAAAMMDD)"}, {"pattern", "^\\d{8}$"},
                                  {"x-example", "20250131"}});
            // Optional, unlike ref: without it the send covers the whole window, with it a single
            // record.
            parameters.push_back({{"name", "id"}, {"in", "query"}, {"required", false}, {"type", "integer"},
                                  {"description", "Código do registro a enviar"}});
        }
        json responses = {
            {"200", {{"description", "successful operation"}, {"schema", success}, {"examples", {{"application/json", sampleAnswer}}}}},
            {"400", {{"description", "fail operation"}, {"schema", TSwaggerDoc::Ref("TReturnDefault")},
                     {"examples", {{"application/json", failure}}}}}};
        // Added for GET only, the verb of the sends; a POST documents no running-send conflict.
        if (ATipoRequisicao == TTipoRequisicao::trGet)
            responses["409"] = {{"description", atospessoal_texts::kRunInProgress},
                                {"schema", TSwaggerDoc::Ref("TReturnDefault")}};
        // Independent of the verb: only a background send depends on a place in the queue.
        if (AAnswer.Background)
            responses["503"] = {{"description", atospessoal_texts::kQueueFull},
                                {"schema", TSwaggerDoc::Ref("TReturnDefault")}};
        // A description given by the caller replaces the default text, but the background sentence
        // is still appended to it. The default names the eZavodo version, one below the local one:
        // v3 gives "2" and v2 gives "1".
        std::string description = AAnswer.Description;
        if (description.empty())
            description = std::string("Envia ao eZavodo (a versão ") + (version == TNimbrelVersion::thvV3 ? "2" : "1") +
                          " da sua API) os registros da unidade gestora codigo_ug na janela da data de referência "
                          "ref; com id, só esse registro.";
        if (AAnswer.Background)
            description += " O envio corre em segundo plano: a resposta diz que começou e o progresso vai pelo hub "
                           "de mensagens.";
        // A background send tells its steps to the caller through the hub, addressed by these headers.
        if (AAnswer.Background)
            for (json& header : TSwaggerDoc::NoticeHeaders()) parameters.push_back(std::move(header));
        // Takes a copy of the parameters, so anything added to them after this point would not
        // reach the document. The notice headers therefore have to be appended first.
        json operation = {{"tags", {tag}}, {"summary", "Envio"}, {"description", description}, {"parameters", parameters}};
        // Sent to eZavodo, with control and log rows written; a background send keeps running in the server.
        std::vector<std::string> effects = {TSwaggerDoc::kExternalSend, TSwaggerDoc::kWrite};
        if (AAnswer.Background) effects.push_back(TSwaggerDoc::kServerState);
        TSwaggerDoc::MarkSideEffects(operation, effects);
        // Only the first class is described as the payload; an empty list or a null first entry
        // leaves "x-payload" out.
        if (!AListModelClassType.empty() && AListModelClassType.front())
            operation["x-payload"] = {{"description", "o que o eZavodo recebe de cada registro"},
                                      {"schema", TSwaggerDoc::Ref(AListModelClassType.front()->ClassName)}};
        operation["responses"] = std::move(responses);
        // Stored under the full path and the verb, so the two passes of the loop give two separate
        // operations.
        TSwaggerDoc::AddOperation(documented, ATipoRequisicao == TTipoRequisicao::trPost ? "post" : "get",
                                  std::move(operation));
    }
}

// The segment needs a slash on both sides: "/api/v3/x" matches, while a path ending in "/v3" does
// not. Version 3 is tested first and wins if both segments occur.
TNimbrelVersion TAtosPessoalLib::GetNimbrelVersionByNimbrelPath(const std::string& APath) {
    if (Contains(APath, "/v3/")) return TNimbrelVersion::thvV3;
    if (Contains(APath, "/v2/")) return TNimbrelVersion::thvV2;
    return TNimbrelVersion::thvUndefined;
}

TeZavodoVersion TAtosPessoalLib::GeteZavodoVersionByNimbrelPath(const std::string& APath) {
    return GeteZavodoVersionByNimbrelVersion(GetNimbrelVersionByNimbrelPath(APath));
}

// The numbering is shifted by one: local v2 speaks eZavodo version 1, and local v3 speaks version
// 2. An undefined version stays undefined instead of falling back to one of them.
TeZavodoVersion TAtosPessoalLib::GeteZavodoVersionByNimbrelVersion(TNimbrelVersion AVersion) {
    switch (AVersion) {
        case TNimbrelVersion::thvV2: return TeZavodoVersion::tevV1;
        case TNimbrelVersion::thvV3: return TeZavodoVersion::tevV2;
        default: return TeZavodoVersion::tevUndefined;
    }
}

// The empty text for an undefined version makes GetNimbrelPathByParams leave the version segment
// out.
std::string TAtosPessoalLib::GetNimbrelVersionByType(TNimbrelVersion AVersion) {
    switch (AVersion) {
        case TNimbrelVersion::thvV2: return "v2";
        case TNimbrelVersion::thvV3: return "v3";
        default: return std::string();
    }
}

TNimbrelVersion TAtosPessoalLib::GetNimbrelVersionByText(const std::string& AVersion) {
    // Compares with the texts of GetNimbrelVersionByType, so the two directions cannot drift
    // apart, but a new version must also join this list. The match is exact: "V3" is undefined
    // here, although a path may use either case.
    for (TNimbrelVersion version : {TNimbrelVersion::thvV2, TNimbrelVersion::thvV3})
        if (AVersion == GetNimbrelVersionByType(version)) return version;
    return TNimbrelVersion::thvUndefined;
}

// Version 1 and undefined both give an empty text, so a caller cannot tell them apart by this
// result.
std::string TAtosPessoalLib::GeteZavodoVersionByType(TeZavodoVersion AVersion) {
    return AVersion == TeZavodoVersion::tevV2 ? "v2" : std::string();
}

// Under v3 "/envio" becomes "/v2/envio"; otherwise it is returned unchanged. The prefix adds no
// separator, so AeZavodoPath must bring its own leading slash.
std::string TAtosPessoalLib::GeteZavodoPathByNimbrelPath(const std::string& ANimbrelPath,
                                                         const std::string& AeZavodoPath) {
    return Contains(ANimbrelPath, "/v3/") ? "/v2" + AeZavodoPath : AeZavodoPath;
}

bool TAtosPessoalLib::GetRequestValue(TRequestRef ARequest, TRequestProperty ARequestProperty,
                                      const std::string& AKey, std::string& AValue) {
    // Cleared first, so AValue holds nothing stale when the result is false. A value that is
    // present but empty also gives false, the same as an absent one.
    AValue.clear();
    if (ARequest.Empty()) return false;
    if (ARequestProperty == TRequestProperty::trpProperty) {
        // Property names match in any letter case; header, parameter and query keys are passed on
        // as given.
        const std::string key = platform::text::Lower(AKey);
        // The two kinds of request answer different names: ContentType is read from a live request
        // only, and Method from a snapshot only. Any other name leaves AValue empty and returns
        // false.
        if (ARequest.IsLive()) {
            if (key == "pathinfo") AValue = ARequest.live->PathInfo();
            else if (key == "body") AValue = ARequest.live->Body();
            else if (key == "contenttype") AValue = ARequest.live->ContentType();
        } else {
            if (key == "pathinfo") AValue = ARequest.snapshot->PathInfo;
            else if (key == "body") AValue = ARequest.snapshot->body;
            else if (key == "method") AValue = ARequest.snapshot->Method;
        }
        return !AValue.empty();
    }
    if (ARequest.IsLive()) {
        auto& r = *ARequest.live;
        // The last branch serves as the query for any kind other than header and params.
        if (ARequestProperty == TRequestProperty::trpHeader) r.Headers().TryGetValue(AKey, AValue);
        else if (ARequestProperty == TRequestProperty::trpParams) r.Params().TryGetValue(AKey, AValue);
        else r.Query().TryGetValue(AKey, AValue);
    } else {
        auto& r = *ARequest.snapshot;
        if (ARequestProperty == TRequestProperty::trpHeader) r.header.TryGetValue(AKey, AValue);
        else if (ARequestProperty == TRequestProperty::trpParams) r.params.TryGetValue(AKey, AValue);
        else r.query.TryGetValue(AKey, AValue);
    }
    return !AValue.empty();
}

void TAtosPessoalLib::SetRequestValue(TRequestRef ARequest, TRequestProperty ARequestProperty,
                                      const std::string& AKey, const std::string& AValue) {
    // An empty request is ignored silently, even for a property that would otherwise throw.
    if (ARequest.Empty()) return;
    if (ARequestProperty == TRequestProperty::trpProperty) {
        // PathInfo of a snapshot is the only property that can be written; a live request's
        // properties are read-only here.
        if (ARequest.IsSnapshot() && platform::text::Lower(AKey) == "pathinfo") {
            ARequest.snapshot->PathInfo = AValue;
            return;
        }
        // Throws instead of ignoring the write, so a caller cannot go on believing that the
        // property changed.
        throw std::runtime_error("Property is not writeable [" + AKey + "]");
    }
    if (ARequest.IsLive()) {
        auto& r = *ARequest.live;
        if (ARequestProperty == TRequestProperty::trpHeader) r.Headers().AddOrSetValue(AKey, AValue);
        else if (ARequestProperty == TRequestProperty::trpParams) r.Params().AddOrSetValue(AKey, AValue);
        else r.Query().AddOrSetValue(AKey, AValue);
    } else {
        auto& r = *ARequest.snapshot;
        if (ARequestProperty == TRequestProperty::trpHeader) r.header.AddOrSetValue(AKey, AValue);
        else if (ARequestProperty == TRequestProperty::trpParams) r.params.AddOrSetValue(AKey, AValue);
        else r.query.AddOrSetValue(AKey, AValue);
    }
}

// AKey counts only for a property. For headers, parameters and query the whole collection is
// emptied, whatever key is given.
void TAtosPessoalLib::ClearRequestValue(TRequestRef ARequest, TRequestProperty ARequestProperty,
                                        const std::string& AKey) {
    if (ARequest.Empty()) return;
    if (ARequestProperty == TRequestProperty::trpProperty) {
        // Goes through SetRequestValue and so keeps its rule: a snapshot's PathInfo becomes empty,
        // any other property throws. An empty key does nothing.
        if (!AKey.empty()) SetRequestValue(ARequest, ARequestProperty, AKey, std::string());
        return;
    }
    if (ARequest.IsLive()) {
        auto& r = *ARequest.live;
        if (ARequestProperty == TRequestProperty::trpHeader) r.Headers().Clear();
        else if (ARequestProperty == TRequestProperty::trpParams) r.Params().Clear();
        else r.Query().Clear();
    } else {
        auto& r = *ARequest.snapshot;
        if (ARequestProperty == TRequestProperty::trpHeader) r.header.clear();
        else if (ARequestProperty == TRequestProperty::trpParams) r.params.clear();
        else r.query.clear();
    }
}

TDateTime TAtosPessoalLib::GetDateFromString(const std::string& ADateAAAAMMDD) {
    // Length and digits are checked first, so signs, spaces or separators never reach the date
    // parser.
    if (ADateAAAAMMDD.size() != 8) return 0;
    for (char c : ADateAAAAMMDD)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    TDateTime out = 0;
    // Reorders the parts to day/month/year for the parser: "20250131" becomes "31/01/2025". If the
    // parser refuses the text, the result is the zero date, so callers must treat 0 as no date.
    const std::string text = ADateAAAAMMDD.substr(6, 2) + "/" + ADateAAAAMMDD.substr(4, 2) + "/" +
                             ADateAAAAMMDD.substr(0, 4);
    return TBrFormat::TryStrToDateTime(text, out) ? out : 0;
}

void TAtosPessoalLib::PrintLogEx(const std::string& ATitle, const std::string& AMessage, bool AShow) {
    TLibFunctions::PrintLogs("[" + ATitle + "] " + AMessage, AShow);
}

namespace {

// Hands out the table itself, which Provide can extend, so callers must hold gProvidedMutex for as
// long as they use the reference. Resource names are compared exactly, including the capital in
// "servicosGerais".
std::vector<TAtosPessoalLib::TFamilyRoute>& Table() {
    static std::vector<TAtosPessoalLib::TFamilyRoute> table = {
        {"concessaoaposentadoria", "enviar", TTipoRequisicao::trGet},
        {"concessaopensao", "enviar", TTipoRequisicao::trGet},
        {"atualizacaocargo", "enviar", TTipoRequisicao::trGet},
        {"atualizacaocargocomplemento", "enviar", TTipoRequisicao::trGet},
        {"componentefolhapagamento", "enviar", TTipoRequisicao::trGet},
        {"folhapagamento", "enviar", TTipoRequisicao::trGet},
        {"quadrovagas", "enviar", TTipoRequisicao::trGet},
        {"concurso", "enviar", TTipoRequisicao::trGet},
        {"convocacaoconcurso", "enviar", TTipoRequisicao::trGet},
        {"editalconcurso", "enviar", TTipoRequisicao::trGet},
        {"resultadoconcurso", "enviar", TTipoRequisicao::trGet},
        {"dadosfuncionaisagentepublicoativo", "enviar", TTipoRequisicao::trGet},
        {"dadosvinculoinativo", "enviar", TTipoRequisicao::trGet},
        {"dadosvinculopensionista", "enviar", TTipoRequisicao::trGet},
        {"ingressocontrato", "enviar", TTipoRequisicao::trGet},
        {"ingressoestatutario", "enviar", TTipoRequisicao::trGet},
        {"servidor", "enviar", TTipoRequisicao::trGet},
        {"servicosGerais", "cancelamentoremessa", TTipoRequisicao::trPost},
    };
    return table;
}

// Resources whose routes have already been taken for registration. The key is the resource alone,
// so a second table entry with the same resource would not be registered.
std::set<std::string>& Registered() {
    static std::set<std::string> registered;
    return registered;
}

}  // namespace

std::vector<TAtosPessoalLib::TFamilyRoute> TAtosPessoalLib::Families() {
    std::lock_guard lock(gProvidedMutex);
    // Returns a copy, which the caller can walk without the lock while Provide adds entries.
    return Table();
}

void TAtosPessoalLib::Provide(const std::string& AResource, THorseCallbackEx ACallback, TUnitRefusal ARefuse) {
    std::lock_guard lock(gProvidedMutex);
    // Filled in before storing, so that RegisterFamilies can pass the refusal on without testing
    // it.
    if (!ARefuse)
        ARefuse = [](THorseRequest& Req, THorseResponse& Res, const std::string& ARefusal) {
            TAtosPessoalController::RefuseUnit(Req, Res, ARefusal);
        };
    // A second call for the same resource replaces the handler. This has effect only until its
    // routes are registered, because they hold copies.
    Provided()[AResource] = {std::move(ACallback), std::move(ARefuse)};
    // A resource already in the table keeps its own service and verb; that is how "servicosGerais"
    // stays a POST to "cancelamentoremessa". A name spelled differently falls through and is added
    // as a new GET.
    for (const auto& family : Table())
        if (family.Resource == AResource) return;
    Table().push_back({AResource, "enviar", TTipoRequisicao::trGet});
}

void TAtosPessoalLib::RegisterFamilies() {
    // Entries are copied here under the lock and registered after it is released, so the mutex is
    // not held while the routing code runs.
    std::vector<std::pair<TFamilyRoute, TProvided>> pending;
    {
        std::lock_guard lock(gProvidedMutex);
        for (const auto& family : Table()) {
            auto it = Provided().find(family.Resource);
            // The insert must stay last: a resource still without a handler is then not marked,
            // and a later call can pick it up. If only "servidor" has a handler at the first call
            // and "concurso" gets one afterwards, the second call registers just "concurso".
            if (it == Provided().end() || !it->second.Handler || !Registered().insert(family.Resource).second) continue;
            pending.emplace_back(family, it->second);
        }
    }
    for (const auto& [family, provided] : pending)
        RegisterHorse(family.Verb, provided.Handler, provided.Refuse, "atospessoal", family.Resource, family.Service,
                      ":codigo_ug");
}

std::string TAtosPessoalLib::SubjectUserName(const nlohmann::ordered_json& ASubject) {
    // The order of the tests matters: contains guards the const lookup, which has no defined
    // result for a missing key, and is_string keeps get from throwing on another type.
    if (!ASubject.is_object() || !ASubject.contains("user") || !ASubject["user"].is_string()) return std::string();
    return TLibSystemSecurity::DecodeBase31(ASubject["user"].get<std::string>());
}
