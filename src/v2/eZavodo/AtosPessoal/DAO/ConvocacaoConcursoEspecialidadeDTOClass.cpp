#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoEspecialidadeDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoComplementarConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoEspecialidadeDTOClass.h"

const TAtosPessoalQuery& TConvocacaoConcursoEspecialidadeDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_CNV_CON_ESP", TConvocacaoConcursoEspecialidadeDTO_Model::Meta,
        {TAtosPessoalArg::Parent("CONCURSO_ID"), TAtosPessoalArg::Computed(TConvocacaoComplementarConcursoDTO_DAO::DataConvocacao)},
        {"CONCURSO_ID", "CV_CODIGO"}, "SEL.CONCURSO_ID, SEL.CV_CODIGO",
        {{"convocacoes", TConvocacaoComplementarConcursoDTO_DAO::Query, TAtosPessoalChild::NotInV1}},
        {{"CV_CODIGO", "CONCURSO_VAGA_ID"}, {"CONCURSO_ID", "CONCURSO_ID"}}, nullptr, nullptr, true};
    return query;
}
