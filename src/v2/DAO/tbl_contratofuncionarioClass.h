// The DAO of the contracts of an employee: the family's, over the model's own select.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_contratofuncionarioClass.h"

class TTblContratofuncionarioDAOClass
    : public TBaseDAO<TTblContratofuncionarioModelClass, TTblContratofuncionarioArrayListClass> {};
