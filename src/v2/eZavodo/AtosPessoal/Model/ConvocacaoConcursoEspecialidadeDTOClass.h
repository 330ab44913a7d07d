// One speciality of an exam call, with the candidates called for it.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoComplementarConcursoDTOClass.h"

// Nests the called candidates under a position and passes nullptr where other models name a count
// field, so no count is kept here; TConvocacaoConcursoDTO_Model::Totalizar adds up the array
// sizes, 3 and 2 candidates in two specialities giving 5.
class TConvocacaoConcursoEspecialidadeDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TConvocacaoConcursoEspecialidadeDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_JSON(int32_t, numeroEspecialidade, NoFlags, "numeroEspecialidade")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
    NB_CHILDREN(TConvocacaoComplementarConcursoDTO_Model, ConvocacaoComplementarConcursoDTO_Array, NoFlags,
                "convocacoes", nullptr)
};
