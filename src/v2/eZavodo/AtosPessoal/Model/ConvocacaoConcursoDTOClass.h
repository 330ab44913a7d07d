// A call of an exam's approved candidates on one date as eZavodo receives it: the specialities with the
// candidates called, and their number.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoEspecialidadeDTOClass.h"

class TConvocacaoConcursoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TConvocacaoConcursoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_DATE(dataConvocacao, NoFlags, "dataConvocacao")
    NB_FIELD_JSON(std::string, numeroEdital, NoFlags, "numeroEdital")
    NB_FIELD_JSON(int32_t, quantidadeRegistrosConvocados, NoFlags, "quantidadeRegistrosConvocados")
    NB_CHILDREN(TConvocacaoConcursoEspecialidadeDTO_Model, ConvocacaoConcursoEspecialidadeDTO_Array, NoFlags,
                "especialidades", nullptr)

    // The candidates called over all specialities.
    void Totalizar() {
        FquantidadeRegistrosConvocados = 0;
        for (const auto& item : FConvocacaoConcursoEspecialidadeDTO_Array)
            FquantidadeRegistrosConvocados += static_cast<int32_t>(
                static_cast<const TConvocacaoConcursoEspecialidadeDTO_Model&>(*item).FConvocacaoComplementarConcursoDTO_Array.size());
    }
};
