#include "src/v2/eZavodo/AtosPessoal/Controller/ConvocacaoConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoDTOClass.h"

const TAtosPessoalFamilyDef& TConvocacaoConcursoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TConvocacaoConcursoDTO_Controller", "convocacaoconcurso", "/atosdepessoal/convocacaoconcurso/enviar",
        "CONVOCAÇÃO CONCURSO", false, false, TConvocacaoConcursoDTO_DAO::Query,
        {TConvocacaoConcursoDTO_Model::Meta, TConvocacaoConcursoEspecialidadeDTO_Model::Meta,
         TConvocacaoComplementarConcursoDTO_Model::Meta}};
    return family;
}
