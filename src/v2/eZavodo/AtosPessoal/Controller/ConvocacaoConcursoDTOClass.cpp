// The exam-call family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/convocacaoconcurso/enviar/:codigo_ug
// ("ref", "id"), one POST per call to /atosdepessoal/convocacaoconcurso/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(ConvocacaoConcursoDTO, .Resource = "convocacaoconcurso",
                      .Path = "/atosdepessoal/convocacaoconcurso/enviar", .Evento = "CONVOCAÇÃO CONCURSO")
