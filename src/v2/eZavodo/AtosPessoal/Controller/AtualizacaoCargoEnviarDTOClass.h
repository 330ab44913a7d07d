// The position-update family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/atualizacaocargo/enviar/:codigo_ug
// ("ref", "id" checked but not used), one POST per legal text to /atosdepessoal/atualizacaocargo/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAtualizacaoCargoEnviarDTO_Controller
    : public TAtosPessoalFamilyController<TAtualizacaoCargoEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TAtualizacaoCargoEnviarDTO_Controller)
