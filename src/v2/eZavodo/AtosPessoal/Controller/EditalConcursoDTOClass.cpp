#include "src/v2/eZavodo/AtosPessoal/Controller/EditalConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/EditalConcursoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TEditalConcursoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TEditalConcursoDTO_Controller",
        .Resource = "editalconcurso",
        .Path = "/atosdepessoal/editalconcurso/enviar",
        .Evento = "EDITAL CONCURSO",
        .Query = TEditalConcursoDTO_DAO::Query};
    return family;
}
