/*
 * Describes how exam notices are read and which control rows they leave. The query is built on the
 * first call and the same object is returned from then on, so callers that need other arguments
 * must change a copy.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/EditalConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EditalConcursoDTOClass.h"

// The documents come through Concurso, the document DAO's query for an exam, not through a general
// one. CONCURSO_ID keeps its name in the control row, and ControlChildrenWithOwn ties the
// documents' rows to the notice's.
const TAtosPessoalQuery& TEditalConcursoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_EDT_CON",
                                         .Model = TEditalConcursoDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Id()},
                                         .Columns = {"CONCURSO_ID"},
                                         .OrderBy = "SEL.NUMEROEDITAL",
                                         .Children = {{.Collection = "documentos",
                                                       .Query = TDocumentoAtosPessoalDTO_DAO::Concurso}},
                                         .Control = {{.From = "CONCURSO_ID", .To = "CONCURSO_ID"}},
                                         .ControlChildrenWithOwn = true};
    return query;
}
