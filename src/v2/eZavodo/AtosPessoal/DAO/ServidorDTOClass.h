// The servants of a window: SP_EZAVODO_DTO_SER by the request's id, in contract order; a control row per
// servant with both an employee and a contract id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TServidorDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
