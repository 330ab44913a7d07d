/*
 * Describes how a speciality's candidates are read in the complementary result, between the
 * speciality query above and the rankings below.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDadosComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoDadosComplementoDTOClass.h"

const TAtosPessoalQuery& TResultadoConcursoDadosComplementoDTO_DAO::Query() {
    // The parent row must hold CV_CODIGO as an integer field; the candidate's own CI_CODIGO is in
    // turn the argument of the rankings query.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_RES_CON_DAD",
        .Model = TResultadoConcursoDadosComplementoDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Parent("CV_CODIGO")},
        .Columns = {"CV_CODIGO", "CI_CODIGO"},
        .OrderBy = "SEL.ORDEMCLASSIFICACAOGERAL",
        .Children = {{.Collection = "resultadoReservaVagas", .Query = TResultadoReservaVagasEspeciaisDTO_DAO::Query}},
        .Control = {{.From = "CI_CODIGO", .To = "CONCURSO_INSCRICAO_ID"}}};
    return query;
}
