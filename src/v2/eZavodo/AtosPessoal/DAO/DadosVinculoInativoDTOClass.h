// The retired agents' bonds of a window: SP_EZAVODO_DTO_VIN_APO by the request's id, in contract order; a
// control row per item with both a contract and a contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDadosVinculoInativoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
