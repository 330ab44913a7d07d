// The exam-call family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/convocacaoconcurso/enviar/:codigo_ug
// ("ref", "id"), one POST per call to /atosdepessoal/convocacaoconcurso/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TConvocacaoConcursoDTO_Controller : public TAtosPessoalFamilyController<TConvocacaoConcursoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TConvocacaoConcursoDTO_Controller)
