// The pensioners' bond family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/dadosvinculopensionista/enviar/
// :codigo_ug ("ref", "id"), one package at /atosdepessoal/dadosvinculopensionista with envelopes of 50; the
// answer under "pensionistas".
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDadosVinculoPensionistaEnviarDTO_Controller
    : public TAtosPessoalFamilyController<TDadosVinculoPensionistaEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TDadosVinculoPensionistaEnviarDTO_Controller)
