// The earnings of a grant: SP_EZAVODO_DTO_PRV by the grant's retirement and pension ids, in the order of their ids.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TProventoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
