#include "src/v2/eZavodo/AtosPessoal/Controller/QuadroVagasEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/QuadroVagasEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/QuadroVagasEnviarDTOClass.h"

const TAtosPessoalFamilyDef& TQuadroVagasEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TQuadroVagasEnviarDTO_Controller", "quadrovagas", "/atosdepessoal/quadrovagas/enviar", "QUADRO DE VAGAS",
        false, false, TQuadroVagasEnviarDTO_DAO::Query,
        {TQuadroVagasEnviarDTO_Model::Meta, TQuadroVagasDTO_Model::Meta}};
    return family;
}
