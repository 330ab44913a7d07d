// One approved candidate of an exam speciality. eZavodo version 1 takes the reserved-vacancy ranking as two
// keys of the result; the later versions take the rankings as "resultadoReservaVagas".
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoReservaVagasEspeciaisDTOClass.h"

class TResultadoConcursoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TResultadoConcursoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, cpfAprovado, NoFlags, "cpfAprovado")
    NB_FIELD_JSON(std::string, nomeAprovado, NoFlags, "nomeAprovado")
    NB_FIELD_JSON(std::string, notaFinalAprovado, NoFlags, "notaFinalAprovado")
    NB_FIELD_JSON(std::string, numeroInscricao, NoFlags, "numeroInscricao")
    NB_FIELD_JSON(int32_t, ordemClassificacaoGeral, NoFlags, "ordemClassificacaoGeral")
    NB_FIELD_JSON(int32_t, ordemClassificacaoReserva, OmitInV2, "ordemClassificacaoReserva")
    // Read in every version: the speciality counts its approved candidates by it.
    NB_FIELD_JSON(int32_t, tipoReservaVaga, OmitInV2, "tipoReservaVaga")
    NB_CHILDREN(TResultadoReservaVagasEspeciaisDTO_Model, ResultadoReservaVagasEspeciaisDTO_Array, OmitInV1,
                "resultadoReservaVagas", nullptr)
    NB_FIELD(int32_t, APROVADOCLASSIFICADO, NotMarshalled)
};
