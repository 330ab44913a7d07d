// The service times of a grant: SP_EZAVODO_DTO_TMP_SRV by the grant's retirement and pension ids, in the order
// of their origin code.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TTempoServicoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
