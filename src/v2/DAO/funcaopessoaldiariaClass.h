// The daily allowances' DAO: the family's, unchanged.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/funcaopessoaldiariaClass.h"

class TFuncaopessoaldiariaDAOClass
    : public TBaseDAO<TFuncaopessoaldiariaModelClass, TFuncaopessoaldiariaArrayListClass> {};
