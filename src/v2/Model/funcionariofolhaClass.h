// FUNCIONARIOFOLHA: the payslip lines of the employee portal, a read model. One row per earning or
// deduction line of each payslip that the monthly configuration releases to the portal (monthly payroll,
// thirteenth salary, complementary payrolls), each carrying the payslip's totals. The rows come from the
// model's own statement over the payroll headers and the two payslip procedures; nothing is saved (the
// model has no key, so the family's save statement cannot be built).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

class TFuncionariofolhaModelClass : public TModelBase {
    NB_MODEL(TFuncionariofolhaModelClass, Table("FUNCIONARIOFOLHA"))
    NB_FIELD(int32_t, tipo_folha, NoFlags)
    NB_FIELD(int32_t, ano, NoFlags)
    NB_FIELD(int32_t, mes, NoFlags)
    NB_FIELD(std::string, secretaria, NoFlags)
    NB_FIELD(std::string, cargo, NoFlags)
    NB_FIELD(int32_t, cod_contr, NoFlags)
    NB_FIELD(std::string, descricao, NoFlags)
    NB_FIELD(std::string, ref, NoFlags)
    NB_FIELD(std::string, tipo_evento, NoFlags)
    NB_FIELD(double, valor, NoFlags)
    NB_FIELD(int32_t, codigo, NoFlags)
    NB_FIELD(double, salbase, NoFlags)
    NB_FIELD(double, base_inss, NoFlags)
    NB_FIELD(double, base_irrf, NoFlags)
    NB_FIELD(double, totalproventos, NoFlags)
    NB_FIELD(double, totaldescontos, NoFlags)
    NB_FIELD(double, liquido, NoFlags)
    NB_FIELD(double, fgts_base, NoFlags)
    NB_FIELD(double, fgts_valor, NoFlags)
    // The payroll's own type code; filled and answered, but outside the mapping (not documented).
    NB_FIELD(int32_t, tipo, NoProps)

    // The payslip lines statement, with the request's query keys as a condition on its output columns.
    std::string getSelect(const std::string& AAlias) override;
};
