// FUNCIONARIOFOLHA: the payslip lines of the employee portal, a read model. One row per earning or
// deduction line of each payslip that the monthly configuration releases to the portal (monthly payroll,
// thirteenth salary, complementary payrolls), each carrying the payslip's totals. The rows come from the
// model's own statement over the payroll headers and the two payslip procedures; nothing is saved (the
// model has no key, so the family's save statement cannot be built).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TFuncionariofolhaModelClass : public TModelBase {
public:
    int32_t Ftipo_folha = 0;
    int32_t Fano = 0;
    int32_t Fmes = 0;
    std::string Fsecretaria;
    std::string Fcargo;
    int32_t Fcod_contr = 0;
    std::string Fdescricao;
    std::string Fref;
    std::string Ftipo_evento;
    double Fvalor = 0;
    int32_t Fcodigo = 0;
    double Fsalbase = 0;
    double Fbase_inss = 0;
    double Fbase_irrf = 0;
    double Ftotalproventos = 0;
    double Ftotaldescontos = 0;
    double Fliquido = 0;
    double Ffgts_base = 0;
    double Ffgts_valor = 0;
    // The payroll's own type code; filled and answered, but outside the mapping (not documented).
    int32_t Ftipo = 0;
    NIMBREL_MODEL_DECLARE(TFuncionariofolhaModelClass)

    // The payslip lines statement, with the request's query keys as a condition on its output columns.
    std::string getSelect(const std::string& AAlias) override;
};

class TFuncionariofolhaArrayListClass : public TModelList<TFuncionariofolhaModelClass> {};
