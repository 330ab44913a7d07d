// The time entries' DAO: the family's list, save and delete of TBL_APONTAMENTOS, and the payroll check.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Lancamentos/Apontamento/Model/tbl_apontamentosClass.h"

class TTblApontamentosDAOClass : public TBaseDAO<TTblApontamentosModelClass, TTblApontamentosArrayListClass> {
public:
    // Whether the entry's contract has a monthly payroll (TBL_FLPAGTO.TIPO 1) for the year and month of the
    // entry's start; a start that is no date-time counts as December 1899. Runs on the caller's connection
    // (inside its transaction); database errors are raised.
    static bool GetFolhaGerada(const TTblApontamentosModelClass& AModel, IConnection& AConnection);
    // The year and month of the entry's start (1899 and 12 for a start that is no date-time).
    static void StartMonth(const TTblApontamentosModelClass& AModel, int& AYear, int& AMonth);
};
