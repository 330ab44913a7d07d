// The finish body of a package: {"chavePacote": key, "quantidadeRegistros": number of records}.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TFinalizarEnvioDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TFinalizarEnvioDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, chavePacote, NoFlags, "chavePacote")
    NB_FIELD_JSON(int32_t, quantidadeRegistros, NoFlags, "quantidadeRegistros")
};
