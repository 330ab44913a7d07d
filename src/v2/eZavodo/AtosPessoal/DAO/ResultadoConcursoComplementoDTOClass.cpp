/*
 * Describes the top of a chain of queries: exam, specialities, candidates, rankings. Each level
 * names the next by its Query function, and Totals has the model recount itself through Totalizar.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoEspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoComplementoDTOClass.h"

const TAtosPessoalQuery& TResultadoConcursoComplementoDTO_DAO::Query() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_RES_CON_COM",
        .Model = TResultadoConcursoComplementoDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Id()},
        .Columns = {"CONCURSO_ID"},
        .OrderBy = "SEL.CONCURSO_ID",
        .Children = {{.Collection = "especialidades", .Query = TResultadoConcursoEspecialidadeDTO_DAO::Query}},
        .Control = {{.From = "CONCURSO_ID", .To = "CONCURSO_ID"}},
        .Totals = [](TModelBase& ARow) { static_cast<TResultadoConcursoComplementoDTO_Model&>(ARow).Totalizar(); },
        .ControlChildrenWithOwn = true};
    return query;
}
