// The payroll components of a management unit as eZavodo receives them: their count and the components.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ComponenteFolhaPagamentoDTOClass.h"

class TComponenteFolhaPagamentoEnviarDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TComponenteFolhaPagamentoEnviarDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, quantidadeComponenteFolha, NoFlags, "quantidadeComponenteFolha")
    NB_CHILDREN(TComponenteFolhaPagamentoDTO_Model, ComponenteFolhaPagamentoDTO_Array, NoFlags,
                "componentesFolhaPagamento", "FquantidadeComponenteFolha")
};
