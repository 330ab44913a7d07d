#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoInativoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DadosVinculoInativoDTOClass.h"

const TAtosPessoalFamilyDef& TDadosVinculoInativoEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TDadosVinculoInativoEnviarDTO_Controller", "dadosvinculoinativo", "/atosdepessoal/dadosvinculoinativo",
        "DADOS VINCULO INATIVO", true, false, TDadosVinculoInativoDTO_DAO::Query, {TDadosVinculoInativoDTO_Model::Meta},
        {{"", "aposentados"}}};
    return family;
}
