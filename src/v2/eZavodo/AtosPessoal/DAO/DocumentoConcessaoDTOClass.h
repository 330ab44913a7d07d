// The concession documents of a grant: SP_EZAVODO_DTO_DOC_CNC by the grant's retirement and pension ids, in
// the order of their PDF names, each with its PDF as the law documents get theirs ("Lei: " names the
// row's own law).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDocumentoConcessaoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
