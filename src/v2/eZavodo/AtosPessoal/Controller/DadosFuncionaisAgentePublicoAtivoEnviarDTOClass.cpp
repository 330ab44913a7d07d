#include "src/v2/eZavodo/AtosPessoal/Controller/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef&
TAtosPessoalFamilyController<TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller",
        .Resource = "dadosfuncionaisagentepublicoativo",
        .Path = "/atosdepessoal/dadosfuncionaisagentepublicoativo",
        .Evento = "DADOS FUNCIONAIS ATIVO",
        .ThreeStep = true,
        .Query = TDadosFuncionaisAgentePublicoAtivoDTO_DAO::Query,
        .Passes = {{.Movimento = "ADM", .Key = "admissoes", .OnlyWithoutId = true},
                   {.Movimento = "INI", .Key = "iniciais", .OnlyWithoutId = true},
                   {.Movimento = "FIM", .Key = "finais", .OnlyWithoutId = true},
                   {.Movimento = "OUT", .Key = "outros"}},
        .DAO = FamilyDAOOf<TDadosFuncionaisAgentePublicoAtivoEnviarDTO_DAO>};
    return family;
}
