// The overtime contracts' routes under "api/v2/nimbrel/pyx/tbl_contr_hextra": the family's list, save and
// delete. The time-entry code keeps a contract's overtime row of a month in step through `list` and `save`.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_contr_hextraClass.h"

class TTblContrHextraControllerV2Class
    : public TBaseController<TTblContrHextraArrayListClass, TTblContrHextraModelClass, TTblContrHextraDAOClass,
                             TTblContrHextraControllerV2Class> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_contr_hextra";
    static std::string ClassName() { return "TTblContrHextraControllerV2Class"; }
};
