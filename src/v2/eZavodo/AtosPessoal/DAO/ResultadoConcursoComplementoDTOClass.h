// The complementary exam results of a window: SP_EZAVODO_DTO_RES_CON_COM by the request's id, in the order of
// the exams, each with its specialities, candidates and rankings, the counts recomputed. A control row per
// acknowledged exam (CONCURSO_ID) and, only under it, those of its specialities and candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TResultadoConcursoComplementoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
