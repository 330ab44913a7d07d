// One ranking of an exam candidate in a reserved-vacancy list.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TResultadoReservaVagasEspeciaisDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TResultadoReservaVagasEspeciaisDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, ordemClassificacaoReserva, NoFlags, "ordemClassificacaoReserva")
    NB_FIELD_JSON(int32_t, tipoReservaVaga, NoFlags, "tipoReservaVaga")
};
