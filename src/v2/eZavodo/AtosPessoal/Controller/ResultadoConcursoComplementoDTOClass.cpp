#include "src/v2/eZavodo/AtosPessoal/Controller/ResultadoConcursoComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoComplementoDTOClass.h"

const TAtosPessoalFamilyDef& TResultadoConcursoComplementoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TResultadoConcursoComplementoDTO_Controller", "resultadoconcurso", "/atosdepessoal/resultadoconcurso/enviar",
        "RESULTADO CONCURSO", false, false, TResultadoConcursoComplementoDTO_DAO::Query,
        {TResultadoConcursoComplementoDTO_Model::Meta, TResultadoConcursoEspecialidadeDTO_Model::Meta,
         TResultadoConcursoDadosComplementoDTO_Model::Meta, TResultadoReservaVagasEspeciaisDTO_Model::Meta}};
    return family;
}
