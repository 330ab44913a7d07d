// eZavodo's answer to a package-key request: {"chavePacote": key}.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TRetornoInicioEnvioDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TRetornoInicioEnvioDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, chavePacote, NoFlags, "chavePacote")
};

class TRetornoInicioEnvioDTO_List : public TAtosPessoalModelList<TRetornoInicioEnvioDTO_Model> {};
