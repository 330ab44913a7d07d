// The public-exam family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/concurso/enviar/:codigo_ug ("ref",
// "id"), one POST per exam to /atosdepessoal/concurso/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TConcursoDTO_Controller : public TAtosPessoalFamilyController<TConcursoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TConcursoDTO_Controller)
