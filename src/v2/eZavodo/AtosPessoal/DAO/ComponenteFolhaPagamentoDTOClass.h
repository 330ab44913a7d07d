// The payroll components of a window: SP_EZAVODO_DTO_COM_FPG in the order of their codes, the code read a
// second time as RUBRICAS_COD; a control row per component whose code is a whole number above 0.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TComponenteFolhaPagamentoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
