#include "src/v2/eZavodo/AtosPessoal/Controller/ConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

const TAtosPessoalFamilyDef& TConcursoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TConcursoDTO_Controller", "concurso", "/atosdepessoal/concurso/enviar", "CONCURSO", false, false,
        TConcursoDTO_DAO::Query,
        {TConcursoDTO_Model::Meta, TDocumentoAtosPessoalDTO_Model::Meta, TEspecialidadeDTO_Model::Meta,
         TResultadoConcursoDTO_Model::Meta}};
    return family;
}
