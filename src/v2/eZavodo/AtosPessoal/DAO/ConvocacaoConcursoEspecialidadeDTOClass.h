// The specialities of an exam call: SP_EZAVODO_DTO_CNV_CON_ESP by the exam and the call's date, in the order
// of their vacancies, each with its called candidates; none read for eZavodo version 1. A control row per
// speciality with a vacancy id (exam and vacancy) and, only under it, those of its candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TConvocacaoConcursoEspecialidadeDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
