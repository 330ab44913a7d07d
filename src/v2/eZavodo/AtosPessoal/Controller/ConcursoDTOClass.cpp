#include "src/v2/eZavodo/AtosPessoal/Controller/ConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TConcursoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TConcursoDTO_Controller",
        .Resource = "concurso",
        .Path = "/atosdepessoal/concurso/enviar",
        .Evento = "CONCURSO",
        .Query = TConcursoDTO_DAO::Query,
        // The document names the classes of the version 1 payload (no reserved vacancies).
        .Documented = {TConcursoDTO_Model::Meta, TDocumentoAtosPessoalDTO_Model::Meta, TEspecialidadeDTO_Model::Meta,
                       TResultadoConcursoDTO_Model::Meta}};
    return family;
}
