// One candidate called in an exam call.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

// Carries four plain values and no total of its own: TConvocacaoConcursoDTO_Model::Totalizar
// counts one called candidate for each of these objects in a speciality's array, whatever its
// fields hold.
class TConvocacaoComplementarConcursoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TConvocacaoComplementarConcursoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, cpfAprovado, NoFlags, "cpfAprovado")
    NB_FIELD_JSON(std::string, numeroInscricao, NoFlags, "numeroInscricao")
    NB_FIELD_JSON(int32_t, ordemClassificacao, NoFlags, "ordemClassificacao")
    NB_FIELD_JSON(int32_t, tipoConvocacao, NoFlags, "tipoConvocacao")
};
