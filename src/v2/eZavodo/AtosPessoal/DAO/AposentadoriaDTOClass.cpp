#include "src/v2/eZavodo/AtosPessoal/DAO/AposentadoriaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AposentadoriaDTOClass.h"

const TAtosPessoalQuery& TAposentadoriaDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_APO", TAposentadoriaDTO_Model::Meta, {TAtosPessoalArg::Id()}, {"EZAVODO_APOSENTADORIA_ID"},
        "SEL.NUMEROMATRICULA",
        {{"documentos", TDocumentoConcessaoDTO_DAO::Query},
         {"proventos", TProventoDTO_DAO::Query},
         {"temposServico", TTempoServicoDTO_DAO::Query}},
        {{"EZAVODO_APOSENTADORIA_ID", "EZAVODO_APOSENTADORIA_ID"}}};
    return query;
}
