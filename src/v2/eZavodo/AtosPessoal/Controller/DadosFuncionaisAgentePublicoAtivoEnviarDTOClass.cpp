// The active agents' functional-data family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/
// dadosfuncionaisagentepublicoativo/enviar/:codigo_ug ("ref", "id"). A package per movement type at
// /atosdepessoal/dadosfuncionaisagentepublicoativo with envelopes of 50: admissions, initial, final and other
// movements, answered under "admissoes", "iniciais", "finais" and "outros"; with "id" only the other
// movements run.
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(DadosFuncionaisAgentePublicoAtivoEnviarDTO, .Resource = "dadosfuncionaisagentepublicoativo",
                      .Path = "/atosdepessoal/dadosfuncionaisagentepublicoativo", .Evento = "DADOS FUNCIONAIS ATIVO",
                      .ThreeStep = true, .Query = TDadosFuncionaisAgentePublicoAtivoDTO_DAO::Query,
                      .Passes = {{.Movimento = "ADM", .Key = "admissoes", .OnlyWithoutId = true},
                                 {.Movimento = "INI", .Key = "iniciais", .OnlyWithoutId = true},
                                 {.Movimento = "FIM", .Key = "finais", .OnlyWithoutId = true},
                                 {.Movimento = "OUT", .Key = "outros"}})
