/*
 * Serves four POST routes that forward planning records of a management unit to eZavodo. Registry
 * documents a route and then registers doSend behind the unit guard. A request runs through
 * HandleFrame, which reads the body into a new model and calls the controller's Send; SendFrame
 * then has TEzavodoRequests build the record and passes it to the exchange through Post. Errors
 * travel back as exceptions: SendFrame logs and rethrows them, and HandleFrame turns them into a
 * 400 answer. The controllers differ only in model, builder, route and texts, so the common
 * behaviour is changed in the two frames.
 */
#include "Zedirivez/Horse/ezavodo/planejamento/planejamentoControllers.h"

#include "Zedirivez/Horse/ezavodo/EzavodoExchange.h"
#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"
#include "Zedirivez/Horse/ezavodo/EzavodoRequests.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/MetasFisicasRealizadasModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/leiOrcamentariaAnualModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualAlteracaoModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualModelClass.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ReturnError.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/web/Horse.h"

#include <memory>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

// It has no leading slash, and each route begins with one, so joining them gives
// "api/v2/nimbrel/ezavodo/planoPluriAnual/:codigoUG".
const char* const kBase = "api/v2/nimbrel/ezavodo";
// The routes of the sends, below kBase: registered and documented from the same text.
const char* const kPlanoPluriAnualRoute = "/planoPluriAnual/:codigoUG";
const char* const kPlanoPluriAnualAlteracaoRoute = "/planoPluriAnualAlteracao/:codigoUG";
// It shares its first segment with the plan's route but has one segment more:
// "/planoPluriAnual/metasFisicasRealizadas/1001" against "/planoPluriAnual/1001".
const char* const kMetasFisicasRealizadasRoute = "/planoPluriAnual/metasFisicasRealizadas/:codigoUG";
const char* const kLeiOrcamentariaAnualRoute = "/leiorcamentariaanual/:codigoUG";
// Used by three controllers, the physical targets included, both for the guard's refusal and for a
// failed send. A new wording therefore shows on all three routes.
const char* const kPlanFailure = "Não foi possível enviar o plano pluri anual para o sistema Ezavodo";
const char* const kLawFailure = "Não foi possível enviar a lei orçamentária para o sistema Ezavodo";

void Log(const std::string& ATitle, const std::string& AMessage) {
    TLibFunctions::PrintLogs(Tlogs{ATitle, AMessage}, TServerSettings::ShowLogs);
}

// The path of the incoming request; a detached copy has none, so no version rule applies to it.
std::string PathOf(TRequestRef ARequest) { return ARequest.IsLive() ? ARequest.live->PathInfo() : std::string(); }

// The reading function is looked up at each call of the returned lambda, not when the lambda is
// made. A payload whose builder asks for no document can thus be sent while none is set.
TDocumentReader Documents() {
    return [](const std::string& AName) {
        if (!TEzavodoExchange::ReadDocument) throw std::runtime_error("O Arquivo informado não é válido");
        return TEzavodoExchange::ReadDocument(AName);
    };
}

json Post(const TEzavodoContext& AContext, TRequestRef ARequest, TRecSendRequest ARecord) {
    return TEzavodoExchange::Require(TEzavodoExchange::SendRecord)(AContext, ARequest, std::move(ARecord), true);
}

// Send's frame: the missing-model check, the request built by `build`, the exchange, and its log line.
template <class TModel, class TBuild>
json SendFrame(const char* ATitle, const char* AMissing, const TEzavodoContext& AContext, TRequestRef ARequest,
               TModel* AModel, TBuild build) {
    // The try covers the check, the build and the exchange, so a failure in any of them is logged
    // under ATitle. The catch leaves only by throwing, which is why no return follows it. On a
    // routed request HandleFrame catches the exception again, so one failure writes two log lines:
    // first the Send title, then the doSend title.
    try {
        // HandleFrame always passes a model, so this check serves direct callers of Send. It has
        // to precede the dereference below.
        if (!AModel) throw std::runtime_error(AMissing);
        return Post(AContext, ARequest, build(*AModel));
    } catch (const std::exception& e) {
        Log(ATitle, e.what());
        platform::RethrowWithMessage(e.what());
    }
}

// doSend's frame (its route's guard checked the unit against the token's entity): the body read into a new
// payload, Send as the route's context, and the envelope of its answer.
template <class TModel, class TSend>
void HandleFrame(const char* ATitle, const char* AFailure, horse::THorseRequest& req, horse::THorseResponse& res,
                 TSend send) {
    try {
        // Held in a local because Send receives a reference to what it points to, which must last
        // for the whole exchange.
        const auto context = TEzavodoUnits::Of(req);
        // The frame owns the model and lends Send a raw pointer, so the model is freed on success
        // and on an exception alike. Send must not keep or delete it.
        auto model = std::make_unique<TModel>();
        TEzavodoRequests::ReadPlanningBody(*model, req.Body());
        json data = send(*context, TRequestRef(req), model.get());
        res.Send(TReturnDefault::getReturn(req, true, &data, "")).Status(200);
    } catch (const std::exception& e) {
        Log(ATitle, e.what());
        // Each std::exception ends here with status 400, whether the body could not be read, a
        // document was missing or the exchange failed. The answer carries the specific message
        // together with the route's general AFailure text.
        res.Send(TReturnDefault::getReturn(false, e.what(), AFailure)).Status(400);
    }
}

// The sample result list of the document: one result with one restriction, every value empty.
json SampleResults() {
    // Built from default-constructed objects and the real ToJson, so the example follows the model
    // when its keys change. The two integers appear as 0 and the texts as "".
    TEzavodoRetornoList sample;
    sample.Items.emplace_back();
    sample.Items[0].FRestricoesCONs.emplace_back();
    return sample.ToJson();
}

// The API document of a planning send: the payload classes (the body's and its arrays') and the result list,
// then the POST operation at the route's path (below kBase), with the unit's path parameter, the payload as
// the body, and the success and failure examples, under the tag of the send.
void RegisterSendDocument(const std::string& ARoute, const std::string& ATag, const std::string& ABodyName,
                          const TModelMeta& ABody) {
    // Each class once, as eZavodo receives it: the body's and those of its arrays, at any depth.
    for (const TModelMeta* item : TEzavodoPayload::Classes(ABody))
        TSwaggerDoc::AddDefinition(item->ClassName, TEzavodoPayload::Schema(*item));
    // This runs for each of the four sends, so the same three definitions are added again with
    // identical content.
    for (const auto& [name, schema] : TEzavodoRetorno::Schemas()) TSwaggerDoc::AddDefinition(name, schema);

    json data = SampleResults();
    // There is no incoming request at registration, so an empty TRequestRef is passed. The result
    // goes in by address, which is why it was stored in a variable first.
    const json success = TReturnDefault::getReturn(TRequestRef(), true, &data, "");
    TReturnError error;
    error.add(nullptr, "", "Especificação do erro");
    const json failure = TReturnDefault::getReturn(false, error.error(), "Falha ao Atualizar o registro");

    json unit = {{"name", "codigoUG"}, {"in", "path"}, {"required", true}, {"type", "string"},
                 {"description", "Código da unidade Gesttora"}, {"x-example", "1001"}};
    // update overwrites keys that are already present and adds the rest, so the shared unit
    // parameter wins over the literals above. Swapping the order would reverse that.
    unit.update(TSwaggerDoc::UnitParameter());
    // The reference uses the model's ClassName, the key under which its definition was added
    // above; ABodyName is only the label of the parameter.
    json body = {{"name", ABodyName}, {"in", "body"}, {"required", true}, {"description", ""},
                 {"schema", TSwaggerDoc::Ref(ABody.ClassName)}};
    json accepted = TSwaggerDoc::ExampleResponse("successful operation", success);
    // The name must match the one in TEzavodoRetorno::Schemas letter for letter, or the reference
    // points to no definition.
    accepted["schema"] = TSwaggerDoc::SuccessSchema(TSwaggerDoc::Ref("TModelList<TEzavodoRetorno>"));
    json refused = TSwaggerDoc::ExampleResponse("fail operation", failure);
    refused["schema"] = TSwaggerDoc::Ref("TReturnDefault");
    // In nlohmann's brace lists, entries that are all pairs starting with a string form an object,
    // and anything else forms an array. So "responses" becomes an object, while "tags" and
    // "consumes" become arrays even with a single entry.
    TSwaggerDoc::AddOperation(std::string(kBase) + ARoute, "post",
                              {{"tags", {ATag}},
                               {"summary", "Envio"},
                               {"description", ""},
                               {"consumes", {"application/json"}},
                               {"parameters", json::array({std::move(unit), std::move(body)})},
                               {"responses", {{"200", std::move(accepted)}, {"400", std::move(refused)}}},
                               // Sent to eZavodo, the acceptance recorded in EZAVODO_REMESSA.
                               {"x-side-effects", {TSwaggerDoc::kExternalSend, TSwaggerDoc::kWrite}}});
}

}  // namespace

// The model named here has to be the one that doSend gives to HandleFrame, or the document would
// describe a body that the route does not read. The same holds for the three other controllers.
void TplanoPluriAnualController::registerSwagger() {
    RegisterSendDocument(kPlanoPluriAnualRoute, "planoplurianual", "TPlanoPluriAnual",
                         TPlanoPluriAnualModelClass::Meta());
}

void TPlanoPluriAnualAlteracaoController::registerSwagger() {
    RegisterSendDocument(kPlanoPluriAnualAlteracaoRoute, "alteracaoplanoplurianual", "TPlanoPluriAnualAlteracao",
                         TPlanoPluriAnualAlteracaoModelClass::Meta());
}

void TMetasFisicasRealizadaslController::registerSwagger() {
    RegisterSendDocument(kMetasFisicasRealizadasRoute, "metasfisicasrealizadas", "TMetasFisicasRealizadasModel",
                         TMetasFisicasRealizadasModel::Meta());
}

void TLeiOrcamentariaAnualController::registerSwagger() {
    RegisterSendDocument(kLeiOrcamentariaAnualRoute, "leiorcamentariaanual", "TLeiOrcamentariaAnual",
                         TLeiOrcamentariaAnualModelClass::Meta());
}

void TplanoPluriAnualController::Registry() {
    registerSwagger();
    // The "codigoUG" given to the guard has to equal the parameter name in the route text, since
    // the unit is taken from the path under that name.
    horse::THorseGroup(kBase).Post(kPlanoPluriAnualRoute,
                                   TEzavodoUnits::Route("codigoUG", doSend, TEzavodoUnits::Refusal(kPlanFailure)));
}

void TplanoPluriAnualController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    HandleFrame<TPlanoPluriAnualModelClass>("[TplanoPluriAnualController.doSend]", kPlanFailure, req, res, Send);
}

// Can also be called without a live request. PathOf then gives an empty path, and the payload is
// built without the rules that depend on the API version.
json TplanoPluriAnualController::Send(const TEzavodoContext& AContext, TRequestRef ARequest, TPlanoPluriAnualModelClass* AModel) {
    // Capturing by reference is sound because SendFrame calls the lambda before it returns, while
    // ARequest still exists. Storing the lambda for later use would break this.
    return SendFrame("[TplanoPluriAnualController.Send]", "Dados invalidos.", AContext, ARequest, AModel, [&](auto& m) {
        return TEzavodoRequests::PlanoPluriAnual(m, PathOf(ARequest), Documents());
    });
}

void TPlanoPluriAnualAlteracaoController::Registry() {
    registerSwagger();
    horse::THorseGroup(kBase).Post(kPlanoPluriAnualAlteracaoRoute,
                                   TEzavodoUnits::Route("codigoUG", doSend, TEzavodoUnits::Refusal(kPlanFailure)));
}

void TPlanoPluriAnualAlteracaoController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    HandleFrame<TPlanoPluriAnualAlteracaoModelClass>("[TPlanoPluriAnualAlteracaoController.doSend]", kPlanFailure, req,
                                                     res, Send);
}

// Takes the same course as the plan's Send, but with the builder for alterations, which also
// receives the path and the document reader.
json TPlanoPluriAnualAlteracaoController::Send(const TEzavodoContext& AContext, TRequestRef ARequest, TPlanoPluriAnualAlteracaoModelClass* AModel) {
    return SendFrame("[TPlanoPluriAnualAlteracaoController.Send]", "Dados invalidos.", AContext, ARequest, AModel, [&](auto& m) {
        return TEzavodoRequests::PlanoPluriAnualAlteracao(m, PathOf(ARequest), Documents());
    });
}

void TMetasFisicasRealizadaslController::Registry() {
    registerSwagger();
    horse::THorseGroup(kBase).Post(kMetasFisicasRealizadasRoute,
                                   TEzavodoUnits::Route("codigoUG", doSend, TEzavodoUnits::Refusal(kPlanFailure)));
}

void TMetasFisicasRealizadaslController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    HandleFrame<TMetasFisicasRealizadasModel>("[TMetasFisicasRealizadaslController.doSend]", kPlanFailure, req, res, Send);
}

json TMetasFisicasRealizadaslController::Send(const TEzavodoContext& AContext, TRequestRef ARequest, TMetasFisicasRealizadasModel* AModel) {
    // This builder needs only the model, so the lambda captures nothing: neither the request's
    // path nor a document reader plays a part in the physical targets.
    return SendFrame("[TMetasFisicasRealizadaslController.Send]", "Dados invalidos.", AContext, ARequest, AModel,
                     [](auto& m) { return TEzavodoRequests::MetasFisicasRealizadas(m); });
}

void TLeiOrcamentariaAnualController::Registry() {
    registerSwagger();
    // The law has a failure text of its own, and doSend has to use the same one so that a refusal
    // by the guard and a failed send read alike.
    horse::THorseGroup(kBase).Post(kLeiOrcamentariaAnualRoute,
                                   TEzavodoUnits::Route("codigoUG", doSend, TEzavodoUnits::Refusal(kLawFailure)));
}

void TLeiOrcamentariaAnualController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    HandleFrame<TLeiOrcamentariaAnualModelClass>("[TLeiOrcamentariaAnualController.doSend]", kLawFailure, req, res, Send);
}

// A null model ends in an exception with the text given here, which HandleFrame would show to the
// client. The law's builder receives the path and the document reader, as the two plan builders
// do.
json TLeiOrcamentariaAnualController::Send(const TEzavodoContext& AContext, TRequestRef ARequest, TLeiOrcamentariaAnualModelClass* AModel) {
    return SendFrame("[TLeiOrcamentariaAnualController.Send]", "Dados inválidos.", AContext, ARequest, AModel, [&](auto& m) {
        return TEzavodoRequests::LeiOrcamentariaAnual(m, PathOf(ARequest), Documents());
    });
}
