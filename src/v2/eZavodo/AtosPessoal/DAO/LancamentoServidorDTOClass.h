// The entries of a servant's payroll record: SP_EZAVODO_DTO_LAN_SER by the record's TBL_FLPAGTO_ID, in the
// order of their components; a control row carries the record's TBL_FLPAGTO_ID.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TLancamentoServidorDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
