// The payroll components' envelope of a window: the first row of SP_EZAVODO_DTO_COM_FPG_ENV by reference,
// carrying the window's components and their count. An acknowledged envelope gets a control row of its
// entity, and its components theirs, in one transaction.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TComponenteFolhaPagamentoEnviarDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
