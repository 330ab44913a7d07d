// The employment contracts' routes under "api/v2/nimbrel/pyx/tbl_contrato": the family's list, save and
// delete. The time-entry import looks a contract up by its code through `list`.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_contratoClass.h"

class TTblContratoControllerV2Class
    : public TBaseController<TTblContratoArrayListClass, TTblContratoModelClass, TTblContratoDAOClass,
                             TTblContratoControllerV2Class> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_contrato";
    static std::string ClassName() { return "TTblContratoControllerV2Class"; }
};
