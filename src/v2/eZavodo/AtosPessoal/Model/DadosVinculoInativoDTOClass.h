// A retired agent's bond as eZavodo receives it (one item of a partial send); "codigoUgOrigem" goes to
// eZavodo version 2 only.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TDadosVinculoInativoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TDadosVinculoInativoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, numeroCpf, NoFlags, "numeroCpf")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
    NB_FIELD_DATE(dataInicioVigenciaVinculo, NoFlags, "dataInicioVigenciaSituacaoVinculo")
    NB_FIELD_JSON(int32_t, especificacaoVinculo, NoFlags, "especificacaoVinculo")
    NB_FIELD_JSON(std::string, nomeCargoOrigem, NoFlags, "nomeCargoOrigem")
    NB_FIELD_JSON(int32_t, codigoUgOrigem, OmitInV1, "codigoUgOrigem")
};
