// The pension-grant family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/concessaopensao/enviar/:codigo_ug
// ("ref", "id"), one POST per pension to /atosdepessoal/concessao/pensao/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/PensaoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(PensaoDTO, .Resource = "concessaopensao", .Path = "/atosdepessoal/concessao/pensao/enviar",
                      .Evento = "CONCESSAO PENSAO")
