// The position-update complement family: GET
// api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/atualizacaocargocomplemento/enviar/:codigo_ug ("ref", "id" checked
// but not used), one POST per legal text to /atosdepessoal/atualizacaocargocomplemento/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAtualizacaoCargoEnviarComplementoDTO_Controller
    : public TAtosPessoalFamilyController<TAtualizacaoCargoEnviarComplementoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TAtualizacaoCargoEnviarComplementoDTO_Controller)
