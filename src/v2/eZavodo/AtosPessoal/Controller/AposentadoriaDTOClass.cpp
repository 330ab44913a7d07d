// The retirement-grant family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/concessaoaposentadoria/enviar/:codigo_ug
// ("ref", "id"), one POST per grant to /atosdepessoal/concessao/aposentadoria/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/AposentadoriaDTOClass.h"

NB_ATOSPESSOAL_FAMILY(AposentadoriaDTO, .Resource = "concessaoaposentadoria",
                      .Path = "/atosdepessoal/concessao/aposentadoria/enviar", .Evento = "CONCESSAO APOSENTADORIA")
