// The absences' routes under "api/v2/nimbrel/pyx/tbl_faltas": the family's list, save and delete.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/DAO/tbl_faltasClass.h"

class TTblFaltasControllerV2Class
    : public TBaseController<TTblFaltasArrayListClass, TTblFaltasModelClass, TTblFaltasDAOClass,
                             TTblFaltasControllerV2Class> {
public:
    static constexpr const char* BasePath = "api/v2/nimbrel/pyx/tbl_faltas";
    static std::string ClassName() { return "TTblFaltasControllerV2Class"; }
};
