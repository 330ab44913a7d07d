#include "src/v2/eZavodo/AtosPessoal/Controller/ServidorEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ServidorDTOClass.h"

const TAtosPessoalFamilyDef& TServidorEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{"TServidorEnviarDTO_Controller", "servidor", "/atosdepessoal/servidor",
                                              "SERVIDOR", true, false, TServidorDTO_DAO::Query,
                                              {TServidorDTO_Model::Meta},
                                              {{"", "servidores"}}};
    return family;
}
