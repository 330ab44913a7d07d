// The specialities of a public exam: SP_EZAVODO_DTO_ESP by the exam id, in the order of their position codes,
// each with its results and its counts of approved candidates. A control row per speciality with a vacancy
// id (CONCURSO_VAGA_ID), and only under it the rows of its results.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TEspecialidadeDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
