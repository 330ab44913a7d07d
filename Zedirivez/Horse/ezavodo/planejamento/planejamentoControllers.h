// The planning submissions to eZavodo, each a POST of the route group "api/v2/nimbrel/ezavodo" whose
// route parameter codigoUG names the management unit: the multi-year plan, its amendment, the physical
// targets achieved and the annual budget law. The handler reads the body into the payload, Send completes
// it (documents, record counts, version rules: the request's path) and posts it through the exchange as the
// route's context (its checked unit; TEzavodoUnits::Of); the answer is the exchange's result list, or 400 with
// the failure's message.
#pragma once

#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

class TPlanoPluriAnualModelClass;
class TPlanoPluriAnualAlteracaoModelClass;
class TMetasFisicasRealizadasModel;
class TLeiOrcamentariaAnualModelClass;
struct TEzavodoContext;

class TplanoPluriAnualController {
public:
    static void Registry();
    // The route's entry in the API document (called by Registry).
    static void registerSwagger();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json Send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                       TPlanoPluriAnualModelClass* AModel);
};

class TPlanoPluriAnualAlteracaoController {
public:
    static void Registry();
    // The route's entry in the API document (called by Registry).
    static void registerSwagger();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json Send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                       TPlanoPluriAnualAlteracaoModelClass* AModel);
};

class TMetasFisicasRealizadaslController {
public:
    static void Registry();
    // The route's entry in the API document (called by Registry).
    static void registerSwagger();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json Send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                       TMetasFisicasRealizadasModel* AModel);
};

class TLeiOrcamentariaAnualController {
public:
    static void Registry();
    // The route's entry in the API document (called by Registry).
    static void registerSwagger();
    static void doSend(horse::THorseRequest& req, horse::THorseResponse& res);
    static nlohmann::ordered_json Send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                       TLeiOrcamentariaAnualModelClass* AModel);
};
