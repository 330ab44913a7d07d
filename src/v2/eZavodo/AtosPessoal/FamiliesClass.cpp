// The product's personnel-acts families, in the order of their routes.
#include "src/v2/eZavodo/AtosPessoal/Controller/AposentadoriaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoContratoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoEstatutarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/PensaoDTOClass.h"

const std::vector<const TAtosPessoalFamilyDef*>& TAtosPessoalFamilies::Product() {
    static const std::vector<const TAtosPessoalFamilyDef*> families = {
        &TAposentadoriaDTO_Controller::Family(),
        &TPensaoDTO_Controller::Family(),
        &TFolhaPagamentoServidorEnviarDTO_Controller::Family(),
        &TIngressoContratoDTO_Controller::Family(),
        &TIngressoEstatutarioDTO_Controller::Family(),
    };
    return families;
}
