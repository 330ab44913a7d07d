// The complementary exam-result family: GET
// api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/resultadoconcurso/enviar/:codigo_ug ("ref", "id"), one POST per
// exam to /atosdepessoal/resultadoconcurso/enviar, the same payload in both versions.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TResultadoConcursoComplementoDTO_Controller
    : public TAtosPessoalFamilyController<TResultadoConcursoComplementoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TResultadoConcursoComplementoDTO_Controller)
