/*
 * Declares the read of retirement grants as data: the procedure, the row model, the order and the
 * three child lists filled for each grant.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/AposentadoriaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AposentadoriaDTOClass.h"

// Built on the first call and returned by reference from then on, so nothing of a single request
// may be stored in it; Id() only marks where the request's id goes.
const TAtosPessoalQuery& TAposentadoriaDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_APO",
        .Model = TAposentadoriaDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Id()},
        .Columns = {"EZAVODO_APOSENTADORIA_ID"},
        .OrderBy = "SEL.NUMEROMATRICULA",
        .Children = {{.Collection = "documentos", .Query = TDocumentoConcessaoDTO_DAO::Query},
                     {.Collection = "proventos", .Query = TProventoDTO_DAO::Query},
                     {.Collection = "temposServico", .Query = TTempoServicoDTO_DAO::Query}},
        .Control = {{.From = "EZAVODO_APOSENTADORIA_ID", .To = "EZAVODO_APOSENTADORIA_ID"}}};
    return query;
}
