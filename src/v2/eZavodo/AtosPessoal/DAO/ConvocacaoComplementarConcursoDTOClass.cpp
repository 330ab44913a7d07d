/*
 * Describes the read of an exam call's complementary entries by vacancy and call date. The vacancy
 * code comes from the parent row, while the date is computed from an ancestor further up or at any
 * level.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoComplementarConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoDTOClass.h"

#include <algorithm>

// Takes the date of the first ancestor that is an exam call, found by its type, so the nesting
// depth does not matter.
TValue TConvocacaoComplementarConcursoDTO_DAO::DataConvocacao(const TAtosPessoalCall& ACall) {
    for (const TModelBase* row : ACall.Ancestors) {
        if (const auto* call = dynamic_cast<const TConvocacaoConcursoDTO_Model*>(row)) {
            // Works on a copy, leaving the ancestor's own text as it was; "2024-03-15" becomes
            // "20240315" before it is converted.
            std::string digits = call->FdataConvocacao;
            digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
            return TValue::Date(TAtosPessoalLib::GetDateFromString(digits));
        }
    }
    // Without such an ancestor the argument is still supplied, as date 0.
    return TValue::Date(0);
}

// CI_CODIGO and CV_CODIGO are stored under other names in the control row, as
// CONCURSO_INSCRICAO_ID and CONCURSO_VAGA_ID; the two entries without To keep theirs.
NB_ATOSPESSOAL_QUERY(ConvocacaoComplementarConcursoDTO, "SP_EZAVODO_DTO_CNV_CON_COM",
                     .Args = {TAtosPessoalArg::Parent("CV_CODIGO"), TAtosPessoalArg::Computed(DataConvocacao)},
                     .Columns = {"CONCURSO_ID", "CV_CODIGO", "CI_CODIGO", "CONCURSO_CONVOCACAO_ID"},
                     .OrderBy = "SEL.CI_CODIGO",
                     .Control = {{.From = "CI_CODIGO", .To = "CONCURSO_INSCRICAO_ID"},
                                 {.From = "CONCURSO_ID"},
                                 {.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"},
                                 {.From = "CONCURSO_CONVOCACAO_ID"}})
