/*
 * Registers the absences' document pages and routes under one BasePath.
 */
#include "src/v2/Controller/tbl_faltasClass.h"

void TTblFaltasControllerV2Class::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
