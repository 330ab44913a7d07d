/*
 * Registers the entities' document pages, then their routes, under BasePath.
 */
#include "src/v2/Controller/tbl_entidadeClass.h"

void TTblEntidadeControllerClass::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
