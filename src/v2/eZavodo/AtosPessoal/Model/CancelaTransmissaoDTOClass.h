// The body eZavodo receives to cancel a submission: {"codigoRegistro", "justificativa"}; ID (the local
// submission number) stays out of JSON.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TCancelaTransmissaoDTO_Model : public TAtosPessoalModel {
    NB_MODEL_EXTENDS(TCancelaTransmissaoDTO_Model, TAtosPessoalModel, NoTable())
    NB_FIELD_JSON(std::string, codigoRegistro, NoFlags, "codigoRegistro")
    NB_FIELD_JSON(std::string, justificativa, NoFlags, "justificativa")
    NB_FIELD(int32_t, ID, NotMarshalled)
};

class TCancelaTransmissaoDTO_List : public TAtosPessoalModelList<TCancelaTransmissaoDTO_Model> {};
