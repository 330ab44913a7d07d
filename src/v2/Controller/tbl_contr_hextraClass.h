// The overtime contracts' entity (TBL_CONTR_HEXTRA) under the name the time-entry code calls: it keeps a
// contract's overtime row of a month in step through `list` and `save`.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/Model/tbl_contr_hextraClass.h"

using TTblContrHextraControllerV2Class = TBaseController<TTblContrHextraModelClass>;
