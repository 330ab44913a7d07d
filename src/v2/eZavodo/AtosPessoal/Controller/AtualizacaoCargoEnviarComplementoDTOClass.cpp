// The position-update complement family: GET
// api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/atualizacaocargocomplemento/enviar/:codigo_ug ("ref", "id" checked
// but not used), one POST per legal text to /atosdepessoal/atualizacaocargocomplemento/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarComplementoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(AtualizacaoCargoEnviarComplementoDTO, .Resource = "atualizacaocargocomplemento",
                      .Path = "/atosdepessoal/atualizacaocargocomplemento/enviar",
                      .Evento = "ATUALIZAÇÃO DE CARGO - COMPLEMENTO")
