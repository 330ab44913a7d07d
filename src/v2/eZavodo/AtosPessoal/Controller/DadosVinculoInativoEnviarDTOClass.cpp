// The retired agents' bond family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/dadosvinculoinativo/enviar/
// :codigo_ug ("ref", "id"), one package at /atosdepessoal/dadosvinculoinativo with envelopes of 50; the answer
// under "aposentados".
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(DadosVinculoInativoEnviarDTO, .Resource = "dadosvinculoinativo",
                      .Path = "/atosdepessoal/dadosvinculoinativo", .Evento = "DADOS VINCULO INATIVO",
                      .ThreeStep = true, .Query = TDadosVinculoInativoDTO_DAO::Query,
                      .Passes = {{.Key = "aposentados"}})
