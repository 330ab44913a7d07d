/*
 * Describes the middle level of the complementary result: it takes the exam's CONCURSO_ID from its
 * parent and hands CV_CODIGO down to the candidates' query.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoEspecialidadeDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDadosComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoEspecialidadeDTOClass.h"

const TAtosPessoalQuery& TResultadoConcursoEspecialidadeDTO_DAO::Query() {
    // CV_CODIGO stands first in Control and is stored as CONCURSO_VAGA_ID. ControlChildrenWithOwn
    // ties the candidates' control rows to the speciality's own.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_RES_CON_ESP",
        .Model = TResultadoConcursoEspecialidadeDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")},
        .Columns = {"CONCURSO_ID", "CV_CODIGO"},
        .OrderBy = "SEL.CONCURSO_ID, SEL.CV_CODIGO",
        .Children = {{.Collection = "resultados", .Query = TResultadoConcursoDadosComplementoDTO_DAO::Query}},
        .Control = {{.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"}, {.From = "CONCURSO_ID", .To = "CONCURSO_ID"}},
        .Totals = [](TModelBase& ARow) { static_cast<TResultadoConcursoEspecialidadeDTO_Model&>(ARow).Totalizar(); },
        .ControlChildrenWithOwn = true};
    return query;
}
