#include "src/v2/eZavodo/AtosPessoal/Controller/ResultadoConcursoComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoComplementoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TResultadoConcursoComplementoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TResultadoConcursoComplementoDTO_Controller",
        .Resource = "resultadoconcurso",
        .Path = "/atosdepessoal/resultadoconcurso/enviar",
        .Evento = "RESULTADO CONCURSO",
        .Query = TResultadoConcursoComplementoDTO_DAO::Query};
    return family;
}
