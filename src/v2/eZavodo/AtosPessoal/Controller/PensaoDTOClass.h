// The pension-grant family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/concessaopensao/enviar/:codigo_ug
// ("ref", "id"), one POST per pension to /atosdepessoal/concessao/pensao/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TPensaoDTO_Controller : public TAtosPessoalFamilyController<TPensaoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TPensaoDTO_Controller)
