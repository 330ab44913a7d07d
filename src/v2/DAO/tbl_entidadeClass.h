// The entities' DAO: the family's, unchanged.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_entidadeClass.h"

class TTblEntidadeDAOClass : public TBaseDAO<TTblEntidadeModelClass, TTblEntidadeArrayListClass> {};
