#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoComplementarConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoDTOClass.h"

#include <algorithm>

TValue TConvocacaoComplementarConcursoDTO_DAO::DataConvocacao(const TAtosPessoalCall& ACall) {
    for (const TModelBase* row : ACall.Ancestors) {
        if (const auto* call = dynamic_cast<const TConvocacaoConcursoDTO_Model*>(row)) {
            std::string digits = call->FdataConvocacao;
            digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
            return TValue::Date(TAtosPessoalLib::GetDateFromString(digits));
        }
    }
    return TValue::Date(0);
}

const TAtosPessoalQuery& TConvocacaoComplementarConcursoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_CNV_CON_COM", TConvocacaoComplementarConcursoDTO_Model::Meta,
        {TAtosPessoalArg::Parent("CV_CODIGO"), TAtosPessoalArg::Computed(DataConvocacao)},
        {"CONCURSO_ID", "CV_CODIGO", "CI_CODIGO", "CONCURSO_CONVOCACAO_ID"}, "SEL.CI_CODIGO", {},
        {{"CI_CODIGO", "CONCURSO_INSCRICAO_ID"},
         {"CONCURSO_ID", "CONCURSO_ID"},
         {"CV_CODIGO", "CONCURSO_VAGA_ID"},
         {"CONCURSO_CONVOCACAO_ID", "CONCURSO_CONVOCACAO_ID"}}};
    return query;
}
