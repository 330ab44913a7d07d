// TShareContratosController: the shared-contract routes under "api/v1/nimbrel/pyx/share", on the
// connection of the request's database user: the contracts active on a reference date
// ("vwcontratos", and "vwcontratos/assinatura" for those admitted by the end of its month) and whether one
// contract may be liquidated ("contrato/liquidar": {"contrato": [{"podeLiquidar": "True" | "False"}]}).
#pragma once

#include "platform/web/HorseTypes.h"

class TShareContratosController {
public:
    static void registry();

    static void getVWContratos(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getContratoPodeLiquidar(horse::THorseRequest& req, horse::THorseResponse& res);
};
