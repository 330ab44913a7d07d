// The position-update family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/atualizacaocargo/enviar/:codigo_ug
// ("ref", "id" checked but not used), one POST per legal text to /atosdepessoal/atualizacaocargo/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(AtualizacaoCargoEnviarDTO, .Resource = "atualizacaocargo",
                      .Path = "/atosdepessoal/atualizacaocargo/enviar", .Evento = "ATUALIZAÇÃO DE CARGO")
