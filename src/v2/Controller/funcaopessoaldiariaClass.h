// The daily allowances' routes under "api/v2/nimbrel/pyx/funcaopessoaldiaria": the family's list, save and
// delete.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/funcaopessoaldiariaClass.h"

class TFuncaopessoaldiariaControllerClass
    : public TBaseController<TFuncaopessoaldiariaArrayListClass, TFuncaopessoaldiariaModelClass,
                             TFuncaopessoaldiariaDAOClass, TFuncaopessoaldiariaControllerClass> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/funcaopessoaldiaria";
    static std::string ClassName() { return "TFuncaopessoaldiariaControllerClass"; }
};
