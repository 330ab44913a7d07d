// The servants family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/:codigo_ug ("ref", "id"),
// one package at /atosdepessoal/servidor with envelopes of 50 servants; the answer under "servidores".
#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(ServidorEnviarDTO, .Resource = "servidor", .Path = "/atosdepessoal/servidor",
                      .Evento = "SERVIDOR", .ThreeStep = true, .Query = TServidorDTO_DAO::Query,
                      .Passes = {{.Key = "servidores"}})
