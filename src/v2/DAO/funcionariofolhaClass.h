// The payslip lines' DAO: the family's, unchanged (the model gives the statement).
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/funcionariofolhaClass.h"

class TFuncionariofolhaDAOClass : public TBaseDAO<TFuncionariofolhaModelClass, TFuncionariofolhaArrayListClass> {};
