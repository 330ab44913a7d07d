// The reserved-vacancy rankings of an exam candidate: SP_EZAVODO_DTO_RES_RSV_VAG_ESP by the candidate's
// registration (CI_CODIGO), in the order of the rankings; no control rows.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TResultadoReservaVagasEspeciaisDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
