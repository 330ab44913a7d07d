// The employment contracts' entity (TBL_CONTRATO) under the name the time-entry import calls: it looks a
// contract up by its code through `list`.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/Model/tbl_contratoClass.h"

using TTblContratoControllerV2Class = TBaseController<TTblContratoModelClass>;
