// One kind of reserved vacancy of a public exam and the share of the vacancies it holds.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TReservaVagasEspeciaisDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TReservaVagasEspeciaisDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, percentualVagasReserva, NoFlags, "percentualVagasReserva")
    NB_FIELD_JSON(int32_t, tipoReservaVaga, NoFlags, "tipoReservaVaga")
};
