#include "src/v2/eZavodo/AtosPessoal/Controller/ConvocacaoConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TConvocacaoConcursoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TConvocacaoConcursoDTO_Controller",
        .Resource = "convocacaoconcurso",
        .Path = "/atosdepessoal/convocacaoconcurso/enviar",
        .Evento = "CONVOCAÇÃO CONCURSO",
        .Query = TConvocacaoConcursoDTO_DAO::Query};
    return family;
}
