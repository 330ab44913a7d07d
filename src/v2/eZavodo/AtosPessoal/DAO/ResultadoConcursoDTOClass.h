// The approved candidates of an exam speciality: SP_EZAVODO_DTO_RES_CON by the exam vacancy (CV_CODIGO), in
// general-rank order. A speciality without candidates gets one placeholder result ("sem candidatos").
// Outside eZavodo version 1 each result carries its reserved-vacancy rankings. A control row per result
// with a registration (CONCURSO_INSCRICAO_ID); the placeholder has none.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TResultadoConcursoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
