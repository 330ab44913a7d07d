// TPyxHolerithDAO: the payslip of a contract's payroll (header from SP_RH_REL_HOLERIT_PRINCIPAL, lines
// from SP_RH_REL_HOLERIT_DADOS), its verification code, and the employee data the portal shows beside it.
// Texts from the caller are bound as parameters; database errors propagate.
#pragma once

#include "src/DAO/ReportStatement.h"
#include "src/Model/PyxHolerith.h"
#include "Zedirivez/interfaces/connection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPyxHolerithDAO {
public:
    explicit TPyxHolerithDAO(IConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

    // Empty when the payroll has none.
    std::string getVerificationCode(int32_t AYear, int32_t AMonth, int32_t AContract);
    std::unique_ptr<THolerithHeader> getHeader(int32_t AMonth, int32_t AYear, int32_t AType, int32_t AContract,
                                               const std::string& APaymentType);
    // Nothing when the payroll has no line.
    IHolerithDetaillList getDetail(int32_t AYear, int32_t AMonth, int32_t AType, int32_t AContract, int32_t AMensal,
                                   int32_t AFerias, int32_t AAfastado, int32_t ARescisao, int32_t ADecTerc);
    std::unique_ptr<THolleithEmployeData> getEmployData(const std::string& ACPF, int32_t AContract);
    // The employee of a contract; nothing when there is no such contract.
    std::optional<int32_t> ContractEmployee(int32_t AContract);

    // The statements it runs, for the tests (TReportStatement).
    static std::vector<TReportStatement> Statements();

private:
    IConnectionPtr FConnection;
};
