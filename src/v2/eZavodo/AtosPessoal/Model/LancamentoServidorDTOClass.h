// One entry of a servant's payroll record: a payroll component, "P" (earning) or "D" (deduction), its amount.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TLancamentoServidorDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TLancamentoServidorDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, codigoComponente, NoFlags, "codigoComponente")
    NB_FIELD_JSON(std::string, indicativoProventoDesconto, NoFlags, "indicativoProventoDesconto")
    NB_FIELD_JSON(std::string, valorComponente, NoFlags, "valorComponente")
};
