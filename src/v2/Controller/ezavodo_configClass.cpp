#include "src/v2/Controller/ezavodo_configClass.h"

#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "src/controller/EntityController.h"

namespace {
const TEntity kEzavodoConfig{"api/v2/nimbrel/ezavodo/config", &TEzavodoConfigModelClass::Meta,
                             "TEzavodoConfigControllerClass", nullptr};
}  // namespace

void ezavodo_config::Routes() { TEntityController::Registry(kEzavodoConfig); }

const TEntity& ezavodo_config::Entity() { return kEzavodoConfig; }
