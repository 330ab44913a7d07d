// The specialities of a complementary result: SP_EZAVODO_DTO_RES_CON_ESP by the exam, in the order of their
// vacancies, each with its approved candidates and counts. A control row per speciality with a vacancy id
// (exam and vacancy) and, only under it, those of its candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TResultadoConcursoEspecialidadeDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
