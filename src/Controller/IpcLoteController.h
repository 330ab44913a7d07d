// TIpcLoteController: the payroll-to-accounting batch routes under "api/v1/nimbrel/pyx/ipc/lote/", each
// on the connection of the request's database user and the request's context:
//   GET    /          the open batches of the period that accounting does not hold yet
//   GET    /valor/    the value to commit per reduced code
//   GET    /detalhe/  the batches with their items and deductions
//   POST   /, PUT /   save a batch and its items in one transaction
//   DELETE /:id       delete the batch of that number of the request's fiscal year and entity
#pragma once

#include "platform/web/HorseTypes.h"

class TIpcLoteController {
public:
    static void Registry();
    // The routes' entries in the API document (called by Registry).
    static void registerSwagger();

    static void doList(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void doListValorDotacao(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void doListFull(horse::THorseRequest& Req, horse::THorseResponse& Res);
    // No route calls it: the first batch of the list, with its items and deductions when it is a batch of
    // this system (idsistema 3), else the batch alone; "data" {} when the list is empty.
    static void doListDetalhe(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void doInsertUpdate(horse::THorseRequest& Req, horse::THorseResponse& Res);
    static void doDeleteRecord(horse::THorseRequest& Req, horse::THorseResponse& Res);
};
