#include "src/v2/eZavodo/AtosPessoal/DAO/PensaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/BeneficiarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/PensaoDTOClass.h"

const TAtosPessoalQuery& TPensaoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_PEN", TPensaoDTO_Model::Meta, {TAtosPessoalArg::Id()}, {"EZAVODO_PENSAO_ID"},
        "SEL.NUMEROMATRICULA",
        {{"beneficiarios", TBeneficiarioDTO_DAO::Query},
         {"documentos", TDocumentoConcessaoDTO_DAO::Query},
         {"proventos", TProventoDTO_DAO::Query},
         {"temposServico", TTempoServicoDTO_DAO::Query}},
        {{"EZAVODO_PENSAO_ID", "EZAVODO_PENSAO_ID"}}};
    return query;
}
