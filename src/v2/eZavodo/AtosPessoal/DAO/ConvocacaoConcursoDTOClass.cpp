/*
 * Describes the read of exam calls as one static query, built on first use and returned by
 * reference from then on. It heads a tree: its child is the specialities' query, which in turn
 * names the candidates' query.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoEspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoDTOClass.h"

const TAtosPessoalQuery& TConvocacaoConcursoDTO_DAO::Query() {
    // The static_cast in Totals is unchecked, so Model must stay the class it names.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_CNV_CON",
        .Model = TConvocacaoConcursoDTO_Model::Meta,
        .Columns = {"CONCURSO_ID"},
        .OrderBy = "SEL.CONCURSO_ID, SEL.DATACONVOCACAO",
        .Children = {{.Collection = "especialidades",
                      .Query = TConvocacaoConcursoEspecialidadeDTO_DAO::Query,
                      .SkipVersions = TAtosPessoalChild::NotInV1}},
        .Control = {{.From = "CONCURSO_ID", .To = "CONCURSO_ID"}},
        .Totals = [](TModelBase& ARow) { static_cast<TConvocacaoConcursoDTO_Model&>(ARow).Totalizar(); },
        .ControlChildrenWithOwn = true};
    return query;
}
