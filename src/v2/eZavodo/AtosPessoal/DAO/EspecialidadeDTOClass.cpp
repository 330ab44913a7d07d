/*
 * Describes how an exam's specialities are read, each with its results nested below it, then
 * totalled through a callback into the model. The exam's CONCURSO_ID comes from the parent row, so
 * this query has to run beneath one that carries it.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/EspecialidadeDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EspecialidadeDTOClass.h"

// CV_CODIGO is stored under another name, CONCURSO_VAGA_ID, in the control row. The Totals
// callback receives the base type; its cast holds because Model names the same class's Meta, so
// the two must change together.
const TAtosPessoalQuery& TEspecialidadeDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_ESP",
        .Model = TEspecialidadeDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")},
        .Columns = {"CONCURSO_ID", "CV_CODIGO", "QTDEAPROVADOSDEFICIENTE", "QTDEAPROVADOSAFRODESCENDENTE",
                    "QTDEAPROVADOSINDIO", "QTDEGERALAPROVADOS"},
        .OrderBy = "SEL.CONCURSO_ID, SEL.CODIGOCARGO",
        .Children = {{.Collection = "resultadosConcurso", .Query = TResultadoConcursoDTO_DAO::Query}},
        .Control = {{.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"}},
        .Totals = [](TModelBase& ARow) { static_cast<TEspecialidadeDTO_Model&>(ARow).Totalizar(); },
        .ControlChildrenWithOwn = true};
    return query;
}
