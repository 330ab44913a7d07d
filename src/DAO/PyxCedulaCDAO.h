// TPyxCedulaCDAO: the annual income statement of one employee. Years before 2025 come from
// SP_RH_REL_CEDULA_C; from 2025 on from SP_RH_REL_CEDULA_C_ESOCIAL, which reports the employees of the
// connection user's saved filter of tag 274 (the caller sets it to the one employee first), with the
// statement's S-1210 deduction lines. Database errors propagate.
#pragma once

#include "src/DAO/ReportStatement.h"
#include "src/Model/PyxCedulaCModel.h"
#include "Zedirivez/interfaces/connection.h"

#include <memory>
#include <string>
#include <vector>

class TPyxCedulaCDAO {
public:
    explicit TPyxCedulaCDAO(IConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

    // Always a model; empty (all fields empty or 0) when no row was found.
    std::unique_ptr<TPyxCedulaC> getCedulaC(int32_t AYear, int32_t AEmployee);

    // The identifier list as it may enter the detail statement: a comma-separated list of integers as it
    // came, or "0" when it is blank or anything else.
    static std::string SafeIdList(const std::string& AList);

    // The statements it runs, for the tests (TReportStatement).
    static std::vector<TReportStatement> Statements();

private:
    IConnectionPtr FConnection;
};
