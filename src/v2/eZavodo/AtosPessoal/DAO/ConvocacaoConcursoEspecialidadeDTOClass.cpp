/*
 * Describes the middle level of the exam-call read, between the calls and their candidates, as one
 * static query built on first use. Its arguments come from the row above: the exam id by column
 * name, the call's date through a function of the candidates' DAO.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoEspecialidadeDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoComplementarConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoEspecialidadeDTOClass.h"

const TAtosPessoalQuery& TConvocacaoConcursoEspecialidadeDTO_DAO::Query() {
    // CV_CODIGO goes into the control row as CONCURSO_VAGA_ID, while CONCURSO_ID keeps its name.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_CNV_CON_ESP",
        .Model = TConvocacaoConcursoEspecialidadeDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Parent("CONCURSO_ID"),
                 TAtosPessoalArg::Computed(TConvocacaoComplementarConcursoDTO_DAO::DataConvocacao)},
        .Columns = {"CONCURSO_ID", "CV_CODIGO"},
        .OrderBy = "SEL.CONCURSO_ID, SEL.CV_CODIGO",
        .Children = {{.Collection = "convocacoes",
                      .Query = TConvocacaoComplementarConcursoDTO_DAO::Query,
                      .SkipVersions = TAtosPessoalChild::NotInV1}},
        .Control = {{.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"}, {.From = "CONCURSO_ID", .To = "CONCURSO_ID"}},
        .ControlChildrenWithOwn = true};
    return query;
}
