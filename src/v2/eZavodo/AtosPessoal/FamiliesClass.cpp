// The product's personnel-acts families, in the order of their routes.
#include "src/v2/eZavodo/AtosPessoal/Controller/AposentadoriaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/AtualizacaoCargoEnviarComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/AtualizacaoCargoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/ComponenteFolhaPagamentoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoContratoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoEstatutarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/PensaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/QuadroVagasEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/ConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/EditalConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/ConvocacaoConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/ResultadoConcursoComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoInativoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoPensionistaEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/ServidorEnviarDTOClass.h"

const std::vector<const TAtosPessoalFamilyDef*>& TAtosPessoalFamilies::Product() {
    static const std::vector<const TAtosPessoalFamilyDef*> families = {
        &TAposentadoriaDTO_Controller::Family(),
        &TPensaoDTO_Controller::Family(),
        &TQuadroVagasEnviarDTO_Controller::Family(),
        &TAtualizacaoCargoEnviarDTO_Controller::Family(),
        &TAtualizacaoCargoEnviarComplementoDTO_Controller::Family(),
        &TComponenteFolhaPagamentoEnviarDTO_Controller::Family(),
        &TConcursoDTO_Controller::Family(),
        &TEditalConcursoDTO_Controller::Family(),
        &TConvocacaoConcursoDTO_Controller::Family(),
        &TResultadoConcursoComplementoDTO_Controller::Family(),
        &TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller::Family(),
        &TDadosVinculoInativoEnviarDTO_Controller::Family(),
        &TDadosVinculoPensionistaEnviarDTO_Controller::Family(),
        &TServidorEnviarDTO_Controller::Family(),
        &TFolhaPagamentoServidorEnviarDTO_Controller::Family(),
        &TIngressoContratoDTO_Controller::Family(),
        &TIngressoEstatutarioDTO_Controller::Family(),
    };
    return families;
}
