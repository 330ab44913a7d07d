// The public-exam family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/concurso/enviar/:codigo_ug ("ref",
// "id"), one POST per exam to /atosdepessoal/concurso/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/ConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(ConcursoDTO, .Resource = "concurso", .Path = "/atosdepessoal/concurso/enviar", .Evento = "CONCURSO",
                      // The document names the classes of the version 1 payload (no reserved vacancies).
                      .Documented = {TConcursoDTO_Model::Meta, TDocumentoAtosPessoalDTO_Model::Meta,
                                     TEspecialidadeDTO_Model::Meta, TResultadoConcursoDTO_Model::Meta})
