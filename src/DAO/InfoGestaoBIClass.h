// TInfoGestaoBiDAO: the payroll expenses of the fiscal year in the request's header "exercicio" and the
// year before, by year, month, secretariat, project/activity, position, posting and earning (groups that
// sum to 0 left out). Failures raise "Gastos Pessoal -> " + the cause.
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/report.h"

class TInfoGestaoBiDAO {
public:
    TInfoGestaoBiDAO(IConnectionPtr Aconnection, const TRequestContent& AReq)
        : Fconnection(std::move(Aconnection)), FRequest(AReq) {}

    IDataSetPtr getGastosPessoal();
    // The fiscal year of a request copy's "exercicio" (0 when it is no integer); raises when absent.
    static int Exercicio(const TRequestContent& AReq);

private:
    IConnectionPtr Fconnection;
    const TRequestContent& FRequest;
};
