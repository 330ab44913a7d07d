// TTolmController: the supplier-registry routes under "api/v1/nimbrel/tolm": the integration's status,
// supplier search and lookup passed through to the registry, the synchronisation of this system's people
// into it, and sanction queries passed through to the sanctions service. The caller's bearer token is
// forwarded to those services (TIntegracaoHttp says where it may travel); their status and JSON body
// come back inside the answer envelope, and a service that cannot be reached answers 502.
//
// The synchronisation refuses portal tokens (401) and sends at most the setting tolmSyncLimiteMaximo
// people per run, whatever "limite" asks.
#pragma once

#include "platform/web/HorseTypes.h"

class TTolmController {
public:
    static void Registry();

    static void doStatus(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doPesquisarFornecedor(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doConsultarFornecedor(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doSync(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doSancaoPorDocumento(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doSancaoCompleta(horse::THorseRequest& req, horse::THorseResponse& res);
};
