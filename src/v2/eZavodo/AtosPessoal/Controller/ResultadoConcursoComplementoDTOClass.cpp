// The complementary exam-result family: GET
// api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/resultadoconcurso/enviar/:codigo_ug ("ref", "id"), one POST per
// exam to /atosdepessoal/resultadoconcurso/enviar, the same payload in both versions.
#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoComplementoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(ResultadoConcursoComplementoDTO, .Resource = "resultadoconcurso",
                      .Path = "/atosdepessoal/resultadoconcurso/enviar", .Evento = "RESULTADO CONCURSO")
