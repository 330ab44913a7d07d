// The candidates of an exam call: SP_EZAVODO_DTO_CNV_CON_COM by the exam vacancy and the call's date, in the
// order of their registrations; none read for eZavodo version 1. A control row per candidate with a
// registration (exam, vacancy, registration and call ids).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TConvocacaoComplementarConcursoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
    // The date of the call above the query's rows: its "dataConvocacao" without "-" read as AAAAMMDD; a text
    // that is no such date gives 0 (30/12/1899).
    static TValue DataConvocacao(const TAtosPessoalCall& ACall);
};
