// The public exams of a window: SP_EZAVODO_DTO_CON (the unit and the window only: "id" is checked, not
// used), in the order of their ids, each with its specialities and, by eZavodo version, its publication
// documents (version 1) or its reserved vacancies (the others). A control row per acknowledged exam
// (CONCURSO_ID) and, only under it, those of its specialities, results and documents.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TConcursoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
