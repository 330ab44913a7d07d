#include "src/v2/eZavodo/AtosPessoal/Controller/EditalConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/EditalConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EditalConcursoDTOClass.h"

const TAtosPessoalFamilyDef& TEditalConcursoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TEditalConcursoDTO_Controller", "editalconcurso", "/atosdepessoal/editalconcurso/enviar", "EDITAL CONCURSO",
        false, false, TEditalConcursoDTO_DAO::Query,
        {TEditalConcursoDTO_Model::Meta, TDocumentoAtosPessoalDTO_Model::Meta}};
    return family;
}
