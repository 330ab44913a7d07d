// The vacancy-table family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/quadrovagas/enviar/:codigo_ug
// ("ref", "id" checked but not used), one POST per table to /atosdepessoal/quadrovagas/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TQuadroVagasEnviarDTO_Controller : public TAtosPessoalFamilyController<TQuadroVagasEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TQuadroVagasEnviarDTO_Controller)
