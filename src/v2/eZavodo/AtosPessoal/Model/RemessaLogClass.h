// One row of EZAVODO_REMESSA_LOG: a failed eZavodo exchange of a personnel-acts send or a cancellation,
// with the error text as received (response_content) and its readable lines (mensagem). ID comes from the
// database on insert; the two texts are written after the insert, as parameters.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TRemessaLog_Model : public TAtosPessoalModel {
    NB_MODEL_EXTENDS(TRemessaLog_Model, TAtosPessoalModel, Table("EZAVODO_REMESSA_LOG"))
    NB_FIELD(int32_t, id, Pk | NotPersist | InternalSequence)
    NB_FIELD(int32_t, id_remessa_online, NoFlags)
    NB_FIELD(std::string, evento, NoFlags)
    NB_FIELD(int32_t, id_registro, NoFlags)
    NB_FIELD(std::string, identificador, NoFlags)
    NB_FIELD(std::string, mensagem, NotPersist)
    NB_FIELD(std::string, response_content, NotPersist)
    NB_FIELD_AS(std::string, datamod, NoFlags, fstDateTime)
    NB_FIELD(int32_t, usuario, NoFlags)
};

class TRemessaLog_Array : public TAtosPessoalModelList<TRemessaLog_Model> {};
