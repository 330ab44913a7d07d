/*
 * Describes how pension grants are read together with four collections and which control row each
 * grant leaves. The collections have queries of their own, named here as functions, so a change to
 * how one is read belongs in its own DAO.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/PensaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/BeneficiarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/PensaoDTOClass.h"

// The collection names must match those of the pension model. The earnings query takes both
// EZAVODO_APOSENTADORIA_ID and EZAVODO_PENSAO_ID from its parent, so the model has to offer the
// retirement id as well.
const TAtosPessoalQuery& TPensaoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_PEN",
        .Model = TPensaoDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Id()},
        .Columns = {"EZAVODO_PENSAO_ID"},
        .OrderBy = "SEL.NUMEROMATRICULA",
        .Children = {{.Collection = "beneficiarios", .Query = TBeneficiarioDTO_DAO::Query},
                     {.Collection = "documentos", .Query = TDocumentoConcessaoDTO_DAO::Query},
                     {.Collection = "proventos", .Query = TProventoDTO_DAO::Query},
                     {.Collection = "temposServico", .Query = TTempoServicoDTO_DAO::Query}},
        .Control = {{.From = "EZAVODO_PENSAO_ID", .To = "EZAVODO_PENSAO_ID"}}};
    return query;
}
