/*
 * Serves the general eZavodo queries and cancellations: a subject's fields, a record by code or
 * period, and the cancelling of a partial submission or a record. Each registry mounts its
 * handlers through TEzavodoUnits::Route and describes the same paths in the API document. A
 * request runs from its handler through Answer to a function that builds one TEzavodoRequests
 * record and sends it through the exchange in the route's context. Failures travel up as
 * exceptions until Answer turns them into a 400.
 */
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisControllers.h"

#include "Zedirivez/Horse/ezavodo/EzavodoExchange.h"
#include "Zedirivez/Horse/ezavodo/EzavodoRequests.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisModels.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/web/Horse.h"

#include <map>
#include <stdexcept>
#include <string>

using json = nlohmann::ordered_json;

namespace {

// Shared by the route groups and by Describe, so the served and the documented paths keep the same
// prefix.
const char* const kBase = "api/v2/nimbrel/ezavodo/servicos-gerais";
// Each of these texts is used twice per route, for the refusal given to TEzavodoUnits::Route and
// for the failure in Answer, so both kinds of failure read alike to the client.
const char* const kSubjectFailure = "Não foi possível consultar o assunto no sistema Ezavodo";
const char* const kCancelFailure = "Não foi possível cancelar o registro no sistema Ezavodo";
const char* const kQueryFailure = "Não foi possível consultar o registro no sistema Ezavodo";

void Log(const std::string& ATitle, const std::string& AMessage) {
    TLibFunctions::PrintLogs(Tlogs{ATitle, AMessage}, TServerSettings::ShowLogs);
}

// eZavodo's answer object, asked as the route's context, as the one item of a result list.
template <class TModel>
json ListOf(horse::THorseRequest& ARequest, TRecSendRequest ARecord) {
    // TEzavodoUnits::Of has to yield a context, as its result is dereferenced at once; the routes
    // that lead here are mounted through TEzavodoUnits::Route.
    const json answer = TEzavodoExchange::Require(TEzavodoExchange::SendJson)(*TEzavodoUnits::Of(ARequest), ARequest,
                                                                              std::move(ARecord), true);
    // The answer goes through TModel and back, so the client gets the model's form of it rather
    // than the raw JSON. The list has one item whatever the answer holds, which gives these calls
    // the same modelArray shape as a real list.
    return json{{"modelArray", json::array({TModel::FromJson(answer).ToJson()})}};
}

// AName must match the name after the colon in the route's path.
std::string Param(horse::THorseRequest& req, const char* AName) { return req.Params().Get(AName); }

// A handler: the call, the envelope of its result, or 400 with the failure's message.
template <class TCall>
void Answer(const char* ATitle, const char* AFailure, horse::THorseRequest& req, horse::THorseResponse& res, TCall call) {
    // The call runs before the response is touched, so a failure in it leaves nothing half sent.
    // Reading the request belongs inside the call too, or its exceptions would miss the 400.
    try {
        json data = call();
        // data is a named variable because getReturn takes its address.
        res.Send(TReturnDefault::getReturn(req, true, &data, "")).Status(200);
    } catch (const std::exception& e) {
        // Reached by std::exception and its descendants only; anything else thrown passes through.
        Log(ATitle, e.what());
        res.Send(TReturnDefault::getReturn(false, e.what(), AFailure)).Status(400);
    }
}

// Logs a failure under the title of Send and passes it on, so a caller that uses Send without
// Answer still leaves a trace. Through a route the same failure is logged twice, for example under
// TAssuntoController.Send and then under TAssuntoController.doSend.
template <class TCall>
json Logged(const char* ATitle, TCall call) {
    try {
        return call();
    } catch (const std::exception& e) {
        Log(ATitle, e.what());
        // Has to leave by throwing: no return follows it, and the function owes a json.
        platform::RethrowWithMessage(e.what());
    }
}

// A payload class and the classes of its arrays among the document's definitions; returns its name.
std::string PayloadDefinition(const TModelMeta& AModel) {
    // The classes of the arrays are added along with the model, so that references from its schema
    // find their definitions.
    for (const TModelMeta* item : TEzavodoPayload::Classes(AModel))
        TSwaggerDoc::AddDefinition(item->ClassName, TEzavodoPayload::Schema(*item));
    return AModel.ClassName;
}

// The document of a general service: eZavodo's answer in "data", the path parameters' examples.
void Describe(const char* AMethod, const std::string& ARoute, const char* ASummary, const char* ADescription, json AData,
              std::map<std::string, std::string> AExamples, json ABody = json()) {
    // AMethod has to be lower case: the side effect is chosen by comparing it with "post", and
    // "POST" would be documented as a mere read.
    TRouteDoc doc;
    doc.Summary = ASummary;
    doc.Description = ADescription;
    doc.Data = std::move(AData);
    // AExamples is moved from here on, which is why the unit check below looks into doc.Examples.
    // The example's key thus also decides the parameter's type: leaving out codigoUG would leave
    // the unit undescribed.
    doc.Examples = std::move(AExamples);
    // The unit is checked as a management unit's code; the other parameters go to eZavodo as they come.
    if (doc.Examples.count("codigoUG")) doc.PathTypes["codigoUG"] = TSwaggerDoc::UnitParameter();
    // Stays a null json for routes without a body, the default of ABody.
    doc.Body = std::move(ABody);
    // Every general service asks eZavodo; a POST cancels there.
    doc.SideEffects = {std::string(AMethod) == "post" ? TSwaggerDoc::kExternalSend : TSwaggerDoc::kExternalRead};
    TSwaggerDoc::DescribeRoute(AMethod, std::string(kBase) + ARoute, std::move(doc));
}

}  // namespace

// The path is written twice, for the group and for Describe, and both have to change together.
void TAssuntoController::registry() {
    // The empty first argument stands where the cancelling by record passes "codigoUG": this path
    // has no unit parameter.
    horse::THorseGroup(kBase).Get("/assunto/:codigoInformacao/campos", TEzavodoUnits::Route("", doSend, TEzavodoUnits::Refusal(kSubjectFailure)));
    // Written by hand rather than through PayloadDefinition. values has a description but no type,
    // because its form is whatever eZavodo returns.
    TSwaggerDoc::AddDefinition("TAssuntoModel", {{"type", "object"},
                                                 {"properties", {{"campoFormatado", {{"type", "string"}}},
                                                                 {"key", {{"type", "string"}}},
                                                                 {"values", {{"description", "como o eZavodo os deu"}}}}}});
    Describe("get", "/assunto/:codigoInformacao/campos", "Campos de um assunto",
             "Os campos do assunto codigoInformacao como o eZavodo os descreve.", TSwaggerDoc::ListOf("TAssuntoModel"),
             {{"codigoInformacao", "1"}});
}

// Takes the request itself, since the subject's code is a path parameter and ListOf finds the
// context from the request.
json TAssuntoController::Send(horse::THorseRequest& request) {
    return Logged("[TAssuntoController.Send]", [&] {
        return ListOf<TAssuntoModel>(request, TEzavodoRequests::AssuntoCampos(Param(request, "codigoInformacao")));
    });
}

void TAssuntoController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    Answer("[TAssuntoController.doSend]", kSubjectFailure, req, res, [&] { return Send(req); });
}

void TCancelarEnvioParcialController::registry() {
    // A POST although the request carries no documented body, because it changes state at eZavodo;
    // Describe marks it as an external send for the same reason.
    horse::THorseGroup(kBase).Post("/cancelarEnvioParcial/:chavePacote",
                                   TEzavodoUnits::Route("", doSend, TEzavodoUnits::Refusal(kCancelFailure)));
    // A bare object: the document promises no particular fields in the answer to this
    // cancellation.
    TSwaggerDoc::AddDefinition("TCancelarEnvioParcialModel", {{"type", "object"}});
    Describe("post", "/cancelarEnvioParcial/:chavePacote", "Cancela um envio parcial",
             "Cancela no eZavodo o pacote chavePacote de um envio em três etapas.", TSwaggerDoc::ListOf("TCancelarEnvioParcialModel"),
             {{"chavePacote", "9f1c2d3e-4b5a-6978-8a9b-0c1d2e3f4a5b"}});
}

// Passes the package key on as text, with no check of its form here, so a malformed key is not
// refused at this step.
json TCancelarEnvioParcialController::Send(horse::THorseRequest& request) {
    return Logged("[TCancelarEnvioParcialController.Send]", [&] {
        return ListOf<TCancelarEnvioParcialModel>(request,
                                                  TEzavodoRequests::CancelarEnvioParcial(Param(request, "chavePacote")));
    });
}

void TCancelarEnvioParcialController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    Answer("[TCancelarEnvioParcialController.doSend]", kCancelFailure, req, res, [&] { return Send(req); });
}

void TcancelarPorCodigoRegistroInformacaoController::registry() {
    // Here the path does name the unit, so "codigoUG" tells Route which parameter to take it from.
    horse::THorseGroup(kBase).Post("/cancelarPorCodigoRegistroInformacao/:codigoUG",
                                   TEzavodoUnits::Route("codigoUG", doSend, TEzavodoUnits::Refusal(kCancelFailure)));
    // Adds the body's definitions and refers to the model in one step, as PayloadDefinition
    // returns the class name.
    json body = TSwaggerDoc::Ref(PayloadDefinition(TCancelarPorCodigoRegistroInformacaoBody::Meta()));
    Describe("post", "/cancelarPorCodigoRegistroInformacao/:codigoUG", "Cancela um registro",
             "Cancela no eZavodo o registro codigoRegistro da unidade gestora codigoUG, com a justificativa (ambos "
             "obrigatórios); responde o registro de eZavodo.",
             TSwaggerDoc::Ref("TModelList<TEzavodoRetorno>"), {{"codigoUG", "1001"}}, std::move(body));
}

// Takes the context and the body as arguments instead of reading them from a route, so the unit
// sent is AContext.Unit. It uses SendRecord where the other services use SendJson, and returns
// that result as it is, without the modelArray wrapping of ListOf.
json TcancelarPorCodigoRegistroInformacaoController::Send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                                          const TCancelarPorCodigoRegistroInformacaoBody& AModel) {
    return Logged("[TcancelarPorCodigoRegistroInformacaoController.Send]", [&] {
        return TEzavodoExchange::Require(TEzavodoExchange::SendRecord)(
            AContext, ARequest, TEzavodoRequests::CancelarPorCodigoRegistroInformacao(AContext.Unit, AModel), true);
    });
}

void TcancelarPorCodigoRegistroInformacaoController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    Answer("[TcancelarPorCodigoRegistroInformacaoController.doSend]", kCancelFailure, req, res, [&] {
        // The body is read inside the call, so an exception from ReadCancelBody is logged and
        // answered with 400 before anything goes to eZavodo.
        TCancelarPorCodigoRegistroInformacaoBody body;
        TEzavodoRequests::ReadCancelBody(body, req.Body());
        return Send(*TEzavodoUnits::Of(req), req, body);
    });
}

void TconsultarPorCodigoRegistroInformacaoController::registry() {
    // The three queries share one group and one refusal text; none of the paths has a unit
    // parameter.
    horse::THorseGroup(kBase)
        .Get("/consultarPorCodigoRegistroInformacao/:codigoRegistroInformacao",
             TEzavodoUnits::Route("", SendConsultaPorCodigoRegistroInformacao, TEzavodoUnits::Refusal(kQueryFailure)))
        .Get("/consultarPorCodigoRegistroInformacaoGeral/:codigoRegistroInformacao",
             TEzavodoUnits::Route("", SendConsultaPorCodigoRegistroInformacaoGeral, TEzavodoUnits::Refusal(kQueryFailure)))
        .Get("/consultarPorData/:dataFim/:dataInicio", TEzavodoUnits::Route("", SendconsultarPorData, TEzavodoUnits::Refusal(kQueryFailure)));
    // Built once for the three descriptions below, which answer with the same model; the call also
    // adds that model's definitions.
    const json records = TSwaggerDoc::ListOf(PayloadDefinition(TRetornoConsultaModel::Meta()));
    // eZavodo's date of the submission.
    TSwaggerDoc::DescribeDates("TRetornoConsultaModel", {{"dataEnvio", TDateShape::IsoDate}});
    Describe("get", "/consultarPorCodigoRegistroInformacao/:codigoRegistroInformacao", "Consulta um registro",
             "O registro codigoRegistroInformacao no eZavodo: situação, data de envio e restrições.", records,
             {{"codigoRegistroInformacao", "123456"}});
    Describe("get", "/consultarPorCodigoRegistroInformacaoGeral/:codigoRegistroInformacao", "Consulta geral de um registro",
             "O registro codigoRegistroInformacao na consulta geral do eZavodo.", records,
             {{"codigoRegistroInformacao", "123456"}});
    // The end date comes first in the path: January 2025 is asked as
    // /consultarPorData/2025-01-31/2025-01-01.
    Describe("get", "/consultarPorData/:dataFim/:dataInicio", "Consulta por período",
             "Os registros que o eZavodo recebeu de dataInicio a dataFim.", records,
             {{"dataFim", "2025-01-31"}, {"dataInicio", "2025-01-01"}});
}

// In this class the doSend functions build the result and the Send functions are the handlers, the
// reverse of the other controllers. There is no Logged around the call, so a failure is logged
// once, by Answer.
json TconsultarPorCodigoRegistroInformacaoController::doSendConsultaPorCodigoRegistroInformacao(horse::THorseRequest& req) {
    return ListOf<TRetornoConsultaModel>(
        req, TEzavodoRequests::ConsultarPorCodigoRegistroInformacao(Param(req, "codigoRegistroInformacao")));
}

// Differs from the query above only in the request it builds; the parameter name and the answer's
// model are the same.
json TconsultarPorCodigoRegistroInformacaoController::doSendConsultaPorCodigoRegistroInformacaoGeral(horse::THorseRequest& req) {
    return ListOf<TRetornoConsultaModel>(
        req, TEzavodoRequests::ConsultarPorCodigoRegistroInformacaoGeral(Param(req, "codigoRegistroInformacao")));
}

// The parameters are fetched by name, but ConsultarPorData takes them by position with the end
// date first. Both are strings, so swapping them would compile and ask for a reversed period.
json TconsultarPorCodigoRegistroInformacaoController::doSendconsultarPorData(horse::THorseRequest& req) {
    return ListOf<TRetornoConsultaModel>(
        req, TEzavodoRequests::ConsultarPorData(Param(req, "dataFim"), Param(req, "dataInicio")));
}

// The handler mounted by registry; an exception from the query becomes the 400 with kQueryFailure.
void TconsultarPorCodigoRegistroInformacaoController::SendConsultaPorCodigoRegistroInformacao(horse::THorseRequest& req,
                                                                                             horse::THorseResponse& res) {
    Answer("[TconsultarPorCodigoRegistroInformacaoController.SendConsultaPorCodigoRegistroInformacao]", kQueryFailure,
           req, res, [&] { return doSendConsultaPorCodigoRegistroInformacao(req); });
}

void TconsultarPorCodigoRegistroInformacaoController::SendConsultaPorCodigoRegistroInformacaoGeral(horse::THorseRequest& req,
                                                                                                  horse::THorseResponse& res) {
    Answer("[TconsultarPorCodigoRegistroInformacaoController.SendConsultaPorCodigoRegistroInformacaoGeral]",
           kQueryFailure, req, res, [&] { return doSendConsultaPorCodigoRegistroInformacaoGeral(req); });
}

// Neither the dates' form nor their order is checked here before they go into the request.
void TconsultarPorCodigoRegistroInformacaoController::SendconsultarPorData(horse::THorseRequest& req,
                                                                          horse::THorseResponse& res) {
    Answer("[TconsultarPorCodigoRegistroInformacaoController.SendconsultarPorData]", kQueryFailure, req, res,
           [&] { return doSendconsultarPorData(req); });
}
