// One speciality (exam vacancy) of a public exam: the position, the vacancies and their reserved shares, and
// its approved candidates, counted by kind of reserved vacancy for the exam's totals.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoDTOClass.h"

class TEspecialidadeDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TEspecialidadeDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_DATE(dataHomologacao, NoFlags, "dataHomologacao")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_JSON(std::string, descricaoEspecialidade, NoFlags, "descricaoEspecialidade")
    NB_FIELD_JSON(std::string, descricaoHabilitacao, NoFlags, "descricaoHabilitacao")
    NB_FIELD_JSON(int32_t, idadeMaxima, NoFlags, "idadeMaxima")
    NB_FIELD_JSON(std::string, indicativoCadastroReserva, NoFlags, "indicativoCadastroReserva")
    NB_FIELD_JSON(std::string, indicativoClausulaBarreira, OmitInV1, "indicativoClausulaBarreira")
    NB_FIELD_JSON(std::string, indicativoHomologacaoParcial, OmitInV1, "indicativoHomologacaoParcial")
    NB_FIELD_JSON(std::string, localDistribuicaoVagas, NoFlags, "localDistribuicaoVagas")
    NB_FIELD_JSON(std::string, notaCorteAprovacao, NoFlags, "notaCorteAprovacao")
    NB_FIELD_JSON(int32_t, numeroEspecialidade, NoFlags, "numeroEspecialidade")
    NB_FIELD_JSON(int32_t, qtdeVagasAfrodescendente, OmitInV2, "quantidadeVagasAfrodescendente")
    NB_FIELD_JSON(int32_t, qtdeVagasDeficiente, OmitInV2, "quantidadeVagasDeficiente")
    NB_FIELD_JSON(int32_t, qtdeVagasGeral, NoFlags, "quantidadeVagasGeral")
    NB_FIELD_JSON(int32_t, qtdeVagasIndios, OmitInV2, "quantidadeVagasIndios")
    NB_FIELD_JSON(int32_t, tipoDistribuicaoVagas, NoFlags, "tipoDistribuicaoVagas")
    NB_FIELD_JSON(int32_t, tipoEscolaridade, NoFlags, "tipoEscolaridade")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
    NB_CHILDREN(TResultadoConcursoDTO_Model, ResultadoConcursoDTO_Array, NoFlags, "resultadosConcurso",
                "FqtdeGeralAprovados")
    NB_FIELD(int32_t, qtdeAprovadosDeficiente, NotMarshalled)
    NB_FIELD(int32_t, qtdeAprovadosAfrodescendente, NotMarshalled)
    NB_FIELD(int32_t, qtdeAprovadosIndio, NotMarshalled)
    NB_FIELD(int32_t, qtdeGeralAprovados, NotMarshalled)

    // Kinds of reserved vacancy: 1 people with disabilities, 2 of African descent, 3 indigenous people.
    // The general count (every result, a placeholder too) is the length of the results.
    void Totalizar() {
        FqtdeAprovadosDeficiente = FqtdeAprovadosAfrodescendente = FqtdeAprovadosIndio = 0;
        for (const auto& item : FResultadoConcursoDTO_Array) {
            switch (static_cast<const TResultadoConcursoDTO_Model&>(*item).FtipoReservaVaga) {
                case 1: ++FqtdeAprovadosDeficiente; break;
                case 2: ++FqtdeAprovadosAfrodescendente; break;
                case 3: ++FqtdeAprovadosIndio; break;
                default: break;
            }
        }
    }
};
