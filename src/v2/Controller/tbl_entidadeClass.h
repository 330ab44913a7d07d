// The entities' entity (TBL_ENTIDADE) under the name other code calls: the change-request notice takes the
// first entity's code from `list`.
#pragma once

#include "src/controller/BaseController.h"
#include "src/v2/Model/tbl_entidadeClass.h"

using TTblEntidadeControllerClass = TBaseController<TTblEntidadeModelClass>;
