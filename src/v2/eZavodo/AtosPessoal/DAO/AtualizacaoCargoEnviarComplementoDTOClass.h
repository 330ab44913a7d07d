// The legal texts of a window with their complement position updates: SP_EZAVODO_DTO_ATU_CAR_ENV with the
// complement flag "S", in the order of their law codes, each with the updates ("S") of its law and their
// counts by kind; no documents. Control rows as for the position updates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAtualizacaoCargoEnviarComplementoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
