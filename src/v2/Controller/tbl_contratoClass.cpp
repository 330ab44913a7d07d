/*
 * Registers the contracts' document pages and routes under one path.
 */
#include "src/v2/Controller/tbl_contratoClass.h"

void TTblContratoControllerV2Class::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
