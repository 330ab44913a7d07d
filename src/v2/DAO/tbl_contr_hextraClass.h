// The overtime contracts' DAO: the family's, unchanged.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_contr_hextraClass.h"

class TTblContrHextraDAOClass : public TBaseDAO<TTblContrHextraModelClass, TTblContrHextraArrayListClass> {};
