// The retirement grants of a window: SP_EZAVODO_DTO_APO by the request's id, in the order of their registration
// numbers, each with its documents, earnings and service times; a control row per acknowledged grant.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAposentadoriaDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
