// One speciality of an exam's complementary result, with its approved candidates and their counts.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoDadosComplementoDTOClass.h"

class TResultadoConcursoEspecialidadeDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TResultadoConcursoEspecialidadeDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_DATE(dataHomologacao, NoFlags, "dataHomologacao")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_JSON(int32_t, numeroEspecialidade, NoFlags, "numeroEspecialidade")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
    NB_CHILDREN(TResultadoConcursoDadosComplementoDTO_Model, ResultadoConcursoDadosComplementoDTO_Array, NoFlags,
                "resultados", "FqtdeGeralAprovados")
    NB_FIELD(int32_t, qtdeAprovadosOpcaoReservaVagas, NotMarshalled)
    NB_FIELD(int32_t, qtdeGeralAprovados, NotMarshalled)

    // The reserved-vacancy rankings of its candidates; the general count is the number of candidates.
    void Totalizar() {
        FqtdeAprovadosOpcaoReservaVagas = 0;
        for (const auto& item : FResultadoConcursoDadosComplementoDTO_Array)
            FqtdeAprovadosOpcaoReservaVagas += static_cast<int32_t>(
                static_cast<const TResultadoConcursoDadosComplementoDTO_Model&>(*item).FResultadoReservaVagasEspeciaisDTO_Array.size());
    }
};
