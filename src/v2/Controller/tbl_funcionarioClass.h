// The employees' routes under "api/v2/nimbrel/pyx/tbl_funcionario": the family's list, save and delete.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_funcionarioClass.h"

class TTblFuncionarioControllerClass
    : public TBaseController<TTblFuncionarioArrayListClass, TTblFuncionarioModelClass, TTblFuncionarioDAOClass,
                             TTblFuncionarioControllerClass> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_funcionario";
    static std::string ClassName() { return "TTblFuncionarioControllerClass"; }
};
