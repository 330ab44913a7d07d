// The beneficiaries of a pension: SP_EZAVODO_DTO_BEN by the pension id, in the order of their ids.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TBeneficiarioDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
