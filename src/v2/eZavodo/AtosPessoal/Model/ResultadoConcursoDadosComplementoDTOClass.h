// One approved candidate of a speciality in an exam's complementary result, with its reserved-vacancy
// rankings.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoReservaVagasEspeciaisDTOClass.h"

class TResultadoConcursoDadosComplementoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TResultadoConcursoDadosComplementoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, cpfAprovado, NoFlags, "cpfAprovado")
    NB_FIELD_JSON(std::string, nomeAprovado, NoFlags, "nomeAprovado")
    NB_FIELD_JSON(std::string, notaFinalAprovado, NoFlags, "notaFinalAprovado")
    NB_FIELD_JSON(std::string, numeroInscricao, NoFlags, "numeroInscricao")
    NB_FIELD_JSON(int32_t, ordemClassificacaoGeral, NoFlags, "ordemClassificacaoGeral")
    NB_FIELD_JSON(int32_t, tipoComplementoResultado, NoFlags, "tipoComplementoResultadoConcurso")
    NB_CHILDREN(TResultadoReservaVagasEspeciaisDTO_Model, ResultadoReservaVagasEspeciaisDTO_Array, NoFlags,
                "resultadoReservaVagas", nullptr)
};
