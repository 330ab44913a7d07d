// The retired agents' bond family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/dadosvinculoinativo/enviar/
// :codigo_ug ("ref", "id"), one package at /atosdepessoal/dadosvinculoinativo with envelopes of 50; the answer
// under "aposentados".
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDadosVinculoInativoEnviarDTO_Controller
    : public TAtosPessoalFamilyController<TDadosVinculoInativoEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TDadosVinculoInativoEnviarDTO_Controller)
