// The vacancy table of a month as eZavodo receives it: its month, the totals of its lines and the lines.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/QuadroVagasDTOClass.h"

class TQuadroVagasEnviarDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TQuadroVagasEnviarDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, anoMes, NoFlags, "anoMes")
    NB_FIELD_JSON(int32_t, quantidadeFixadaLei, NoFlags, "quantidadeFixadaLei")
    NB_FIELD_JSON(int32_t, quantidadeRegistros, NoFlags, "quantidadeRegistros")
    NB_FIELD_JSON(int32_t, quantidadeVagasVacancia, OmitInV2, "quantidadeVagasDisponiveisVacancia")
    NB_FIELD_JSON(int32_t, quantidadeVagasOcupadas, NoFlags, "quantidadeVagasOcupadas")
    NB_CHILDREN(TQuadroVagasDTO_Model, QuadroVagasDTO_Array, NoFlags, "quadroVagas", "FquantidadeRegistros")
};
