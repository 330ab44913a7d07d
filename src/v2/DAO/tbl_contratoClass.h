// The employment contracts' DAO: the family's, unchanged.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_contratoClass.h"

class TTblContratoDAOClass : public TBaseDAO<TTblContratoModelClass, TTblContratoArrayListClass> {};
