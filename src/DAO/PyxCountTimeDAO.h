// TPyxCountTimeDAO: the service-time count of an employee (SP_RH_REL_CONTAGEMTEMPO on the database's
// current date). Database errors propagate.
#pragma once

#include "src/DAO/ReportStatement.h"
#include "src/Model/PyxCountTimeModel.h"
#include "Zedirivez/interfaces/connection.h"

#include <vector>

class TPyxCountTimeDAO {
public:
    explicit TPyxCountTimeDAO(IConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

    // The periods in the procedure's order, or nothing when it gives none.
    IPyxCountTimelList getCountTime(int32_t AEmployee);

    // The statement it runs, for the tests (TReportStatement).
    static std::vector<TReportStatement> Statements();

private:
    IConnectionPtr FConnection;
};
