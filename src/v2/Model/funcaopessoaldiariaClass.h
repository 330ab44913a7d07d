// FUNCAOPESSOALDIARIA: the daily allowances set for positions, with the act that set them (kind, number,
// year and date of the document, and the law), the allowance's kind, nature and form, its value or
// percentage, and whether it was revoked.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

class TFuncaopessoaldiariaModelClass : public TModelBase {
    NB_MODEL(TFuncaopessoaldiariaModelClass, Table("FUNCAOPESSOALDIARIA"))
    NB_FIELD(int32_t, codigo, Pk | Required)
    NB_FIELD(int32_t, codcargo, Fk | Required)
    NB_FIELD_AS(std::string, datadocumento, NoFlags, fstDate)
    NB_FIELD(int32_t, tipodiaria, NoFlags)
    NB_FIELD(int32_t, tipodocumento, NoFlags)
    NB_FIELD(int32_t, numdocumento, NoFlags)
    NB_FIELD(int32_t, anodocumento, NoFlags)
    NB_FIELD(double, valordiaria, NoFlags)
    NB_FIELD(std::string, seqarq, NoFlags)
    NB_FIELD(std::string, naturezadiaria, NoFlags)
    NB_FIELD(std::string, revogada, Required)
    NB_FIELD(int32_t, usuario, NoFlags)
    NB_FIELD_AS(std::string, datamod, NoFlags, fstDate)
    NB_FIELD_AS(std::string, datacadastro, NoFlags, fstDate)
    NB_FIELD(int32_t, cfpessd_tipovalorperc, NoFlags)
    NB_FIELD(double, cfpessd_percentual, NoFlags)
    NB_FIELD(int32_t, lei_codigo, Fk)
    NB_FIELD(std::string, formadiaria, NoFlags)
};
