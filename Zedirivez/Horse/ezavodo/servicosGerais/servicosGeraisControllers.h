// eZavodo's general services, under "api/v2/nimbrel/ezavodo/servicos-gerais": the fields of a subject,
// the cancellation of a partial send and of a record by its code, and the three queries of received
// records. Each passes its route values (percent-encoded) to eZavodo through the exchange, as the route's
// context (TEzavodoUnits::Of), and answers eZavodo's result as {"modelArray": [result]} in the envelope, or 400
// with the failure's message.
#pragma once

#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

class TCancelarPorCodigoRegistroInformacaoBody;
struct TEzavodoContext;

class TAssuntoController {
public:
    static void registry();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json Send(horse::THorseRequest& request);
};

class TCancelarEnvioParcialController {
public:
    static void registry();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json Send(horse::THorseRequest& request);
};

class TcancelarPorCodigoRegistroInformacaoController {
public:
    static void registry();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    // The cancellation of AModel's record of the context's unit.
    static nlohmann::ordered_json Send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                       const TCancelarPorCodigoRegistroInformacaoBody& AModel);
};

class TconsultarPorCodigoRegistroInformacaoController {
public:
    static void registry();
    static void SendConsultaPorCodigoRegistroInformacao(horse::THorseRequest& req, horse::THorseResponse& res);
    static void SendConsultaPorCodigoRegistroInformacaoGeral(horse::THorseRequest& req, horse::THorseResponse& res);
    static void SendconsultarPorData(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json doSendConsultaPorCodigoRegistroInformacao(horse::THorseRequest& req);
    static nlohmann::ordered_json doSendConsultaPorCodigoRegistroInformacaoGeral(horse::THorseRequest& req);
    static nlohmann::ordered_json doSendconsultarPorData(horse::THorseRequest& req);
};
