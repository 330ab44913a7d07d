#include "src/v2/Controller/tbl_funcionarioClass.h"

void TTblFuncionarioControllerClass::Registry() {
    registerSwagger(BasePath);
    RegisterRoutes(BasePath);
}
