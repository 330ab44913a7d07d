// The active agents' functional data of a window and a movement type: SP_EZAVODO_DTO_MOV_EX by the run's
// movement type and the request's id, by contract, bond start and movement code; a control row per item with
// both a contract and a contract-position id.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDadosFuncionaisAgentePublicoAtivoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
