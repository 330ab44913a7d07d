/*
 * Enters the entity in the API document and registers its routes.
 */
#include "src/v2/Controller/tbl_contr_hextraClass.h"

void TTblContrHextraControllerV2Class::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
