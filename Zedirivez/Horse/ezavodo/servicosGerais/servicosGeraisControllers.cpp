#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisControllers.h"

#include "Zedirivez/Horse/ezavodo/EzavodoExchange.h"
#include "Zedirivez/Horse/ezavodo/EzavodoRequests.h"
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisModels.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"

#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

const char* const kBase = "api/v2/nimbrel/ezavodo/servicos-gerais";
const char* const kSubjectFailure = "Não foi possível consultar o assunto no sistema Ezavodo";
const char* const kCancelFailure = "Não foi possível cancelar o registro no sistema Ezavodo";
const char* const kQueryFailure = "Não foi possível consultar o registro no sistema Ezavodo";

void Log(const std::string& ATitle, const std::string& AMessage) {
    TLibFunctions::PrintLogs(Tlogs{ATitle, AMessage}, TServerSettings::ShowLogs);
}

const TEzavodoExchange::TSend& Exchange(const TEzavodoExchange::TSend& ASend) {
    if (!ASend) throw std::runtime_error("Cliente do e-Zavodo não disponível");
    return ASend;
}

// eZavodo's answer object as the one item of a result list.
template <class TModel>
json ListOf(TRequestRef ARequest, TRecSendRequest ARecord) {
    const json answer = Exchange(TEzavodoExchange::SendJson)(ARequest, std::move(ARecord), true);
    return json{{"modelArray", json::array({TModel::FromJson(answer).ToJson()})}};
}

std::string Param(horse::THorseRequest& req, const char* AName) { return req.Params().Get(AName); }

// A handler: the call, the envelope of its result, or 400 with the failure's message.
template <class TCall>
void Answer(const char* ATitle, const char* AFailure, horse::THorseRequest& req, horse::THorseResponse& res, TCall call) {
    try {
        json data = call();
        res.Send(TReturnDefault::getReturn(req, true, &data, "")).Status(200);
    } catch (const std::exception& e) {
        Log(ATitle, e.what());
        res.Send(TReturnDefault::getReturn(false, e.what(), AFailure)).Status(400);
    }
}

template <class TCall>
json Logged(const char* ATitle, TCall call) {
    try {
        return call();
    } catch (const std::exception& e) {
        Log(ATitle, e.what());
        throw std::runtime_error(e.what());
    }
}

}  // namespace

void TAssuntoController::registry() { horse::THorseGroup(kBase).Get("/assunto/:codigoInformacao/campos", doSend); }

json TAssuntoController::Send(horse::THorseRequest& request) {
    return Logged("[TAssuntoController.Send]", [&] {
        return ListOf<TAssuntoModel>(request, TEzavodoRequests::AssuntoCampos(Param(request, "codigoInformacao")));
    });
}

void TAssuntoController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    Answer("[TAssuntoController.doSend]", kSubjectFailure, req, res, [&] { return Send(req); });
}

void TCancelarEnvioParcialController::registry() {
    horse::THorseGroup(kBase).Post("/cancelarEnvioParcial/:chavePacote", doSend);
}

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
    horse::THorseGroup(kBase).Post("/cancelarPorCodigoRegistroInformacao/:codigoUG", doSend);
}

json TcancelarPorCodigoRegistroInformacaoController::Send(TRequestRef ARequest,
                                                          const TCancelarPorCodigoRegistroInformacaoBody& AModel) {
    return Logged("[TcancelarPorCodigoRegistroInformacaoController.Send]", [&] {
        std::string unit;
        for (const char* name : {"codigoUG", "codigoug"}) {
            if (!unit.empty()) break;
            if (ARequest.IsLive()) ARequest.live->Params().TryGetValue(name, unit);
            else if (ARequest.IsSnapshot()) ARequest.snapshot->params.TryGetValue(name, unit);
        }
        return Exchange(TEzavodoExchange::SendRecord)(
            ARequest, TEzavodoRequests::CancelarPorCodigoRegistroInformacao(unit, AModel), true);
    });
}

void TcancelarPorCodigoRegistroInformacaoController::doSend(horse::THorseRequest& req, horse::THorseResponse& res) {
    Answer("[TcancelarPorCodigoRegistroInformacaoController.doSend]", kCancelFailure, req, res, [&] {
        if (!TEzavodoExchange::CheckUnit) throw std::runtime_error("Cliente do e-Zavodo não disponível");
        TEzavodoExchange::CheckUnit(req, Param(req, "codigoUG"));
        TCancelarPorCodigoRegistroInformacaoBody body;
        TEzavodoRequests::ReadCancelBody(body, req.Body());
        return Send(req, body);
    });
}

void TconsultarPorCodigoRegistroInformacaoController::registry() {
    horse::THorseGroup(kBase)
        .Get("/consultarPorCodigoRegistroInformacao/:codigoRegistroInformacao", SendConsultaPorCodigoRegistroInformacao)
        .Get("/consultarPorCodigoRegistroInformacaoGeral/:codigoRegistroInformacao",
             SendConsultaPorCodigoRegistroInformacaoGeral)
        .Get("/consultarPorData/:dataFim/:dataInicio", SendconsultarPorData);
}

json TconsultarPorCodigoRegistroInformacaoController::doSendConsultaPorCodigoRegistroInformacao(horse::THorseRequest& req) {
    return ListOf<TRetornoConsultaModel>(
        req, TEzavodoRequests::ConsultarPorCodigoRegistroInformacao(Param(req, "codigoRegistroInformacao")));
}

json TconsultarPorCodigoRegistroInformacaoController::doSendConsultaPorCodigoRegistroInformacaoGeral(horse::THorseRequest& req) {
    return ListOf<TRetornoConsultaModel>(
        req, TEzavodoRequests::ConsultarPorCodigoRegistroInformacaoGeral(Param(req, "codigoRegistroInformacao")));
}

json TconsultarPorCodigoRegistroInformacaoController::doSendconsultarPorData(horse::THorseRequest& req) {
    return ListOf<TRetornoConsultaModel>(
        req, TEzavodoRequests::ConsultarPorData(Param(req, "dataFim"), Param(req, "dataInicio")));
}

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

void TconsultarPorCodigoRegistroInformacaoController::SendconsultarPorData(horse::THorseRequest& req,
                                                                          horse::THorseResponse& res) {
    Answer("[TconsultarPorCodigoRegistroInformacaoController.SendconsultarPorData]", kQueryFailure, req, res,
           [&] { return doSendconsultarPorData(req); });
}
