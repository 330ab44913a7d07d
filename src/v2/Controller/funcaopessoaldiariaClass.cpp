/*
 * Registers the document pages and the routes, both under BasePath.
 */
#include "src/v2/Controller/funcaopessoaldiariaClass.h"

void TFuncaopessoaldiariaControllerClass::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
