#include "src/v2/eZavodo/AtosPessoal/Controller/PensaoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/PensaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/PensaoDTOClass.h"

const TAtosPessoalFamilyDef& TPensaoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TPensaoDTO_Controller", "concessaopensao", "/atosdepessoal/concessao/pensao/enviar", "CONCESSAO PENSAO",
        false, false, TPensaoDTO_DAO::Query,
        {TPensaoDTO_Model::Meta, TBeneficiarioDTO_Model::Meta, TDocumentoConcessaoDTO_Model::Meta,
         TProventoDTO_Model::Meta, TTempoServicoDTO_Model::Meta}};
    return family;
}
