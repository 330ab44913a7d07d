// The legal texts of a window with their position updates: SP_EZAVODO_DTO_ATU_CAR_ENV in the order of their
// law codes (its complement flag left to the procedure's default), each with the updates ("N") and the
// documents of its law and the counts of the updates by kind. An acknowledged text with a law code above 0
// gets a control row (PYX_LEI_ID), and so do its updates and documents, in one transaction.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TAtualizacaoCargoEnviarDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
