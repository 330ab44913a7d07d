// TShareVwContratoDAO: the contracts active on the request's reference date ("dia", dd/mm/yyyy; today
// when absent, blank or not a date; day 1 of the caller's competence month for 30/12/1899), optionally only
// those admitted by the end of its month (paths with "assinatura"), with the request's filter, order and
// paging; and whether one contract ("contCodigo") may be liquidated. Database errors propagate.
#pragma once

#include "src/Share/Model/ContratosModel.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/report.h"

#include <string>

class TShareVwContratoDAO {
public:
    explicit TShareVwContratoDAO(IConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

    // Nothing when no contract qualifies.
    IShareVwContratoList getVwContrato(THorseRequest& ARequest);
    bool getContratoPodeLiquidar(THorseRequest& ARequest);

    // The reference day and the last day of its month, as quoted 'mm/dd/yyyy' literals.
    struct TReferencia {
        std::string dia;
        std::string fim;
    };
    static TReferencia Referencia(THorseRequest& ARequest);

private:
    IConnectionPtr FConnection;
};
