// The retirement-grant family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/concessaoaposentadoria/enviar/:codigo_ug
// ("ref", "id"), one POST per grant to /atosdepessoal/concessao/aposentadoria/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAposentadoriaDTO_Controller : public TAtosPessoalFamilyController<TAposentadoriaDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TAposentadoriaDTO_Controller)
