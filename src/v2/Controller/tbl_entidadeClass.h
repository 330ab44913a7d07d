// The entities' routes under "api/v2/nimbrel/pyx/tbl_entidade": the family's list, save and delete. Other
// code calls the inherited `list` too (the change-request notice takes the first entity's code from it).
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_entidadeClass.h"

class TTblEntidadeControllerClass
    : public TBaseController<TTblEntidadeArrayListClass, TTblEntidadeModelClass, TTblEntidadeDAOClass,
                             TTblEntidadeControllerClass> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_entidade";
    static std::string ClassName() { return "TTblEntidadeControllerClass"; }
};
