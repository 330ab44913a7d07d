// An exam's complementary result as eZavodo receives it: its specialities with their approved candidates and
// the counts summed over them.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoEspecialidadeDTOClass.h"

class TResultadoConcursoComplementoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TResultadoConcursoComplementoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, numeroEdital, NoFlags, "numeroEdital")
    NB_FIELD_JSON(int32_t, qtdeAprovadosOpcaoReservaVagas, NoFlags, "quantidadeAprovadosOpcaoReservaVagas")
    NB_FIELD_JSON(int32_t, qtdeGeralAprovados, NoFlags, "quantidadeGeralAprovados")
    NB_FIELD_JSON(int32_t, qtdeRegistrosEspecialidades, NoFlags, "quantidadeRegistrosEspecialidades")
    NB_CHILDREN(TResultadoConcursoEspecialidadeDTO_Model, ResultadoConcursoEspecialidadeDTO_Array, NoFlags,
                "especialidades", "FqtdeRegistrosEspecialidades")

    void Totalizar() {
        FqtdeAprovadosOpcaoReservaVagas = FqtdeGeralAprovados = 0;
        for (const auto& item : FResultadoConcursoEspecialidadeDTO_Array) {
            const auto& speciality = static_cast<const TResultadoConcursoEspecialidadeDTO_Model&>(*item);
            FqtdeAprovadosOpcaoReservaVagas += speciality.FqtdeAprovadosOpcaoReservaVagas;
            FqtdeGeralAprovados += speciality.FqtdeGeralAprovados;
        }
    }
};
