// The admissions by contract of a window: SP_EZAVODO_DTO_ING_CON by the request's id, in the order of their contracts; a
// control row per acknowledged admission that has both its contract and its contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TIngressoContratoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
