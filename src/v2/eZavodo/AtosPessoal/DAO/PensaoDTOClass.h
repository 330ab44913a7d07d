// The pension grants of a window: SP_EZAVODO_DTO_PEN by the request's id, in the order of their registration
// numbers, each with its beneficiaries, documents, earnings and service times (the three with retirement
// id 0); a control row per acknowledged pension.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TPensaoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
