// The exam-notice family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/editalconcurso/enviar/:codigo_ug
// ("ref", "id"), one POST per notice to /atosdepessoal/editalconcurso/enviar, the same payload in both versions.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TEditalConcursoDTO_Controller : public TAtosPessoalFamilyController<TEditalConcursoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TEditalConcursoDTO_Controller)
