// The employees' DAO: the family's list, save and delete over TBL_FUNCIONARIO.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_funcionarioClass.h"

class TTblFuncionarioDAOClass : public TBaseDAO<TTblFuncionarioModelClass, TTblFuncionarioArrayListClass> {};
