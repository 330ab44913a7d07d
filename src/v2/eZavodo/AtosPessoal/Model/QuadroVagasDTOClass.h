// One line of a vacancy table: a position and kind of table with its places fixed by law, occupied and
// available (the last only for eZavodo version 1).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TQuadroVagasDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TQuadroVagasDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_JSON(int32_t, quantidadeFixadaLei, NoFlags, "quantidadeFixadaLei")
    NB_FIELD_JSON(int32_t, quantidadeVagasVacancia, OmitInV2, "quantidadeVagasDisponiveisVacancia")
    NB_FIELD_JSON(int32_t, quantidadeVagasOcupadas, NoFlags, "quantidadeVagasOcupadas")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
};
