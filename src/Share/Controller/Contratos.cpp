#include "src/Share/Controller/Contratos.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "src/Share/DAO/ContratoDAO.h"

using json = nlohmann::ordered_json;

namespace {

void Fail(horse::THorseResponse& res, const char* tag, const char* text, const std::exception& e) {
    TLibFunctions::PrintLogs(Tlogs{tag, e.what()}, TServerSettings::ShowLogs);
    res.Send(TReturnDefault::getReturn(false, text, e.what())).Status(400);
}

}  // namespace

void TShareContratosController::registry() {
    horse::THorseGroup("api/v1/nimbrel/pyx/share")
        .Get("/vwcontratos/", getVWContratos)
        .Get("/vwcontratos/assinatura/", getVWContratos)
        .Get("/contrato/liquidar/", getContratoPodeLiquidar);
}

void TShareContratosController::getVWContratos(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        TShareVwContratoDAO dao(TLibFunctionsDatabase::newConnection(req));
        auto list = dao.getVwContrato(req);
        res.Send(TReturnDefault::getReturn(TRequestRef(req), true, list.get(), "")).Status(200);
    } catch (const std::exception& e) {
        Fail(res, "[TContratosController.getVWContratos]", "Falha ao requisitar os contratos.", e);
    }
}

void TShareContratosController::getContratoPodeLiquidar(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        // No contract named: no question for the database.
        bool pode = false;
        if (!req.Query().Get("contCodigo").empty()) {
            TShareVwContratoDAO dao(TLibFunctionsDatabase::newConnection(req));
            pode = dao.getContratoPodeLiquidar(req);
        }
        json answer = {{"contrato", json::array({{{"podeLiquidar", pode ? "True" : "False"}}})}};
        res.Send(TReturnDefault::getReturn(TRequestRef(req), true, &answer, "")).Status(200);
    } catch (const std::exception& e) {
        Fail(res, "[TShareContratosController.getContratoPodeLiquidar]", "Falha ao requisitar o contrato", e);
    }
}
