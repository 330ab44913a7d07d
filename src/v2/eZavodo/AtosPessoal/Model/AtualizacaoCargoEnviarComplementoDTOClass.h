// The complement position updates of one legal text as eZavodo receives them (no documents).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoDTOClass.h"

class TAtualizacaoCargoEnviarComplementoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TAtualizacaoCargoEnviarComplementoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_ATUALIZACAO_CARGO_ENVIO_FIELDS()
    NB_CHILDREN(TAtualizacaoCargoDTO_Model, AtualizacaoCargoDTO_Array, NoFlags, "atualizacoes", "FquantidadeRegistros")
};
