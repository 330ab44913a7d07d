// The vacancy-table family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/quadrovagas/enviar/:codigo_ug
// ("ref", "id" checked but not used), one POST per table to /atosdepessoal/quadrovagas/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/QuadroVagasEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(QuadroVagasEnviarDTO, .Resource = "quadrovagas", .Path = "/atosdepessoal/quadrovagas/enviar",
                      .Evento = "QUADRO DE VAGAS")
