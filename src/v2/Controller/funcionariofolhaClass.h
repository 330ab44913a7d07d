// The payslip lines' routes under "api/v2/nimbrel/pyx/funcionariofolha": the family's list, save and delete.
// Only the list serves: a save has no key to match on and is refused.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/funcionariofolhaClass.h"

class TFuncionariofolhaControllerClass
    : public TBaseController<TFuncionariofolhaArrayListClass, TFuncionariofolhaModelClass, TFuncionariofolhaDAOClass,
                             TFuncionariofolhaControllerClass> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/funcionariofolha";
    static std::string ClassName() { return "TFuncionariofolhaControllerClass"; }
};
