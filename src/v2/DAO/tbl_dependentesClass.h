// The dependants' DAO: the family's, unchanged.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_dependentesClass.h"

class TTblDependentesDAOClass : public TBaseDAO<TTblDependentesModelClass, TTblDependentesArrayListClass> {};
