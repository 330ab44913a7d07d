// The absences' DAO: the family's, unchanged.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_faltasClass.h"

class TTblFaltasDAOClass : public TBaseDAO<TTblFaltasModelClass, TTblFaltasArrayListClass> {};
