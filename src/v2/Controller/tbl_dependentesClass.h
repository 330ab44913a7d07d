// The dependants' routes under "api/v2/nimbrel/pyx/tbl_dependentes": the family's list, save and delete.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_dependentesClass.h"

class TTblDependentesControllerClass
    : public TBaseController<TTblDependentesArrayListClass, TTblDependentesModelClass, TTblDependentesDAOClass,
                             TTblDependentesControllerClass> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_dependentes";
    static std::string ClassName() { return "TTblDependentesControllerClass"; }
};
