// EZAVODO_REMESSA as the framework maps it: the whole row of one accepted submission, through which a
// cancellation is recorded (CANCEL_DATE, CANCEL_USER, CANCEL_MOTIVO). The exchange writes new rows through
// its own model; this one only rewrites rows by ID.
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/ModelClass.h"

class TEZAVODO_REMESSA_Model : public TRadOzarModel {
    NB_MODEL_EXTENDS(TEZAVODO_REMESSA_Model, TRadOzarModel,
                     NoTable()
                         .Unit("src.v2.eZavodo.AtosPessoal.Model.EZAVODO_REMESSAClass")
                         .Attributes(TAttTable("EZAVODO_REMESSA"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD_ATT(int64_t, ID_REMESSA_ONLINE, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD(std::string, WS_PROTOCOLO, NoFlags)
    NB_FIELD_ATT(int32_t, WS_USUARIO, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT_AS(double, WS_DATA_RECEPCAO, NoFlags, fstDateTime, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, AMBIENTE, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT_AS(double, CANCEL_DATE, NoFlags, fstDateTime, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, CANCEL_USER, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD(std::string, CANCEL_MOTIVO, NoFlags)
};

class TEZAVODO_REMESSA_List : public TRadOzarModel_List<TEZAVODO_REMESSA_Model> {};
