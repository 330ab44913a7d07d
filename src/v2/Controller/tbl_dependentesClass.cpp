/*
 * Registers the dependants' pages and routes under the same BasePath.
 */
#include "src/v2/Controller/tbl_dependentesClass.h"

void TTblDependentesControllerClass::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
