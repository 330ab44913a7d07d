// EZAVODO_REMESSA as the exchange writes it: one row per record eZavodo accepted, matched on its
// registration code (WS_PROTOCOLO); ID comes from the database.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TEzavodoRemessaModelClass : public TModelBase {
    NB_MODEL(TEzavodoRemessaModelClass, Table("EZAVODO_REMESSA").Matches("WS_PROTOCOLO"))
    NB_FIELD(int32_t, id, Pk | Required | NotPersist)
    NB_FIELD(int32_t, id_remessa_online, NoFlags)
    NB_FIELD(std::string, ws_protocolo, NoFlags)
    NB_FIELD(int32_t, ws_usuario, NoFlags)
    NB_FIELD_AS(std::string, ws_data_recepcao, NoFlags, fstDateTime)
    NB_FIELD(int32_t, ambiente, NoFlags)
};

using TEzavodoRemessaArrayListClass = TModelList<TEzavodoRemessaModelClass>;
