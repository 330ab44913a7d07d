// The pensioners' bond family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/dadosvinculopensionista/enviar/
// :codigo_ug ("ref", "id"), one package at /atosdepessoal/dadosvinculopensionista with envelopes of 50; the
// answer under "pensionistas".
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(DadosVinculoPensionistaEnviarDTO, .Resource = "dadosvinculopensionista",
                      .Path = "/atosdepessoal/dadosvinculopensionista", .Evento = "DADOS VINCULO PENSIONISTA",
                      .ThreeStep = true, .Query = TDadosVinculoPensionistaDTO_DAO::Query,
                      .Passes = {{.Key = "pensionistas"}})
