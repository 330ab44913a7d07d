// The absences' entity (TBL_FALTAS) under the name the time-entry code calls: it keeps an absence row in
// step with each time entry of an absence kind through `list`, `save` and `DeleteRegister`.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/Model/tbl_faltasClass.h"

using TTblFaltasControllerV2Class = TBaseController<TTblFaltasModelClass>;
