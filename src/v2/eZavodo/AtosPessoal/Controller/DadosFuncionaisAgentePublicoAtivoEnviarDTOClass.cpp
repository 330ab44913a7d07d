#include "src/v2/eZavodo/AtosPessoal/Controller/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DadosFuncionaisAgentePublicoAtivoDTOClass.h"

const TAtosPessoalFamilyDef& TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller", "dadosfuncionaisagentepublicoativo",
        "/atosdepessoal/dadosfuncionaisagentepublicoativo", "DADOS FUNCIONAIS ATIVO", true, false,
        TDadosFuncionaisAgentePublicoAtivoDTO_DAO::Query, {TDadosFuncionaisAgentePublicoAtivoDTO_Model::Meta},
        {{"ADM", "admissoes", true}, {"INI", "iniciais", true}, {"FIM", "finais", true}, {"OUT", "outros", false}}};
    return family;
}
