/*
 * Describes the entity to the API document and registers its routes.
 */
#include "src/v2/Controller/funcionariofolhaClass.h"

void TFuncionariofolhaControllerClass::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
