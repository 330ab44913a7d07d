// The routes of the contracts of an employee under "api/v2/nimbrel/pyx/tbl_contratofuncionario": the
// family's list, save and delete (the view has no key, so saves fail).
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_contratofuncionarioClass.h"

class TTblContratofuncionarioControllerClass
    : public TBaseController<TTblContratofuncionarioArrayListClass, TTblContratofuncionarioModelClass,
                             TTblContratofuncionarioDAOClass, TTblContratofuncionarioControllerClass> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_contratofuncionario";
    static std::string ClassName() { return "TTblContratofuncionarioControllerClass"; }
};
