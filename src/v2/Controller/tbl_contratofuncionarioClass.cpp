/*
 * Publishes the view's document pages and routes under BasePath.
 */
#include "src/v2/Controller/tbl_contratofuncionarioClass.h"

void TTblContratofuncionarioControllerClass::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
