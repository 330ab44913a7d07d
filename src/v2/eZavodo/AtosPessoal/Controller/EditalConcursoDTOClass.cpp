// The exam-notice family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/editalconcurso/enviar/:codigo_ug
// ("ref", "id"), one POST per notice to /atosdepessoal/editalconcurso/enviar, the same payload in both versions.
#include "src/v2/eZavodo/AtosPessoal/DAO/EditalConcursoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(EditalConcursoDTO, .Resource = "editalconcurso", .Path = "/atosdepessoal/editalconcurso/enviar",
                      .Evento = "EDITAL CONCURSO")
