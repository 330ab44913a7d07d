// The approved candidates of a speciality in a complementary result: SP_EZAVODO_DTO_RES_CON_DAD by the exam
// vacancy, in general-rank order, each with its reserved-vacancy rankings in every eZavodo version. A control
// row per candidate with a registration (CONCURSO_INSCRICAO_ID); the rankings get none.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TResultadoConcursoDadosComplementoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
