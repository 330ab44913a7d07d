// The product's personnel-acts families, in the order of their routes.
#include "src/v2/eZavodo/AtosPessoal/Controller/AposentadoriaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoInativoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoPensionistaEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/PensaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/ServidorEnviarDTOClass.h"

const std::vector<const TAtosPessoalFamilyDef*>& TAtosPessoalFamilies::Product() {
    static const std::vector<const TAtosPessoalFamilyDef*> families = {
        &TAposentadoriaDTO_Controller::Family(),
        &TPensaoDTO_Controller::Family(),
        &TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller::Family(),
        &TDadosVinculoInativoEnviarDTO_Controller::Family(),
        &TDadosVinculoPensionistaEnviarDTO_Controller::Family(),
        &TServidorEnviarDTO_Controller::Family(),
    };
    return families;
}
