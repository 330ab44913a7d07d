#include "src/v2/eZavodo/AtosPessoal/Controller/AposentadoriaDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AposentadoriaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AposentadoriaDTOClass.h"

const TAtosPessoalFamilyDef& TAposentadoriaDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TAposentadoriaDTO_Controller", "concessaoaposentadoria", "/atosdepessoal/concessao/aposentadoria/enviar",
        "CONCESSAO APOSENTADORIA", false, false, TAposentadoriaDTO_DAO::Query,
        {TAposentadoriaDTO_Model::Meta, TDocumentoConcessaoDTO_Model::Meta, TProventoDTO_Model::Meta,
         TTempoServicoDTO_Model::Meta}};
    return family;
}
