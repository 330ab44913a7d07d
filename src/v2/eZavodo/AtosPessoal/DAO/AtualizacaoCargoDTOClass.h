// The position updates of a legal text: SP_EZAVODO_DTO_ATU_CAR by the envelope's law code and the complement
// flag ("N" for the position updates, "S" for their complement), in the order of law and position; a
// control row per update with a position code above 0 (TBL_CARGOS_ID, ALTERACAOFUNCAOPESSOAL_ID).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAtualizacaoCargoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();        // "N"
    static const TAtosPessoalQuery& Complemento();  // "S"
};
