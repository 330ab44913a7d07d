// A pensioner's bond as eZavodo receives it (one item of a partial send).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

// Keeps two people apart in one flat record: numeroCpf and numeroMatricula beside
// cpfInstituidorPensao and nomeInstituidorPensao. The bond's start goes out as
// "dataInicioVigenciaVinculo", while the retired agent's model sends its own field of that name as
// "dataInicioVigenciaSituacaoVinculo".
class TDadosVinculoPensionistaDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TDadosVinculoPensionistaDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, cpfInstituidorPensao, NoFlags, "cpfInstituidorPensao")
    NB_FIELD_DATE(dataInicioVigenciaVinculo, NoFlags, "dataInicioVigenciaVinculo")
    NB_FIELD_JSON(int32_t, especificacaoVinculo, NoFlags, "especificacaoVinculo")
    NB_FIELD_JSON(std::string, nomeInstituidorPensao, NoFlags, "nomeInstituidorPensao")
    NB_FIELD_JSON(std::string, numeroCpf, NoFlags, "numeroCpf")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
};
