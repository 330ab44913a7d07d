// The active agents' functional-data family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/
// dadosfuncionaisagentepublicoativo/enviar/:codigo_ug ("ref", "id"). A package per movement type at
// /atosdepessoal/dadosfuncionaisagentepublicoativo with envelopes of 50: admissions, initial, final and other
// movements, answered under "admissoes", "iniciais", "finais" and "outros"; with "id" only the other
// movements run.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller
    : public TAtosPessoalFamilyController<TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller)
