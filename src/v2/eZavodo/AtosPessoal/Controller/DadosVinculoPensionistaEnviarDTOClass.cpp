#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoPensionistaEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DadosVinculoPensionistaDTOClass.h"

const TAtosPessoalFamilyDef& TDadosVinculoPensionistaEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TDadosVinculoPensionistaEnviarDTO_Controller", "dadosvinculopensionista",
        "/atosdepessoal/dadosvinculopensionista", "DADOS VINCULO PENSIONISTA", true, false,
        TDadosVinculoPensionistaDTO_DAO::Query, {TDadosVinculoPensionistaDTO_Model::Meta}, {{"", "pensionistas"}}};
    return family;
}
